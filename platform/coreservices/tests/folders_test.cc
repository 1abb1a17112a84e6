/*
 * Checks folder lookup by pointing HOME, TESSARO_SYSROOT and TMPDIR into a private folder and
 * reading the references found back as paths. The lookups run without creation, with it, and
 * without it again, which shows that the flag alone decides whether a folder appears. A second
 * test pins down the exact buffer size needed for reading a path back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "coreservices.h"
#include "env_guard.h"

namespace {

// A failed read becomes a text that equals no real path, so the comparison fails visibly and the
// unfilled buffer is never read.
std::string PathOf(const FSRef &ref) {
  UInt8 buf[1024];
  if (FSRefMakePath(&ref, buf, sizeof buf) != 0) return "<error>";
  return reinterpret_cast<char *>(buf);
}

TEST(FolderLookupTest, PreferencesAndTemporaryFolders) {
  // Declared before the guard and so destroyed after it: the variables are restored first, then
  // the folder goes.
  TempFolder t;
  EnvGuard env;
  env.Set("HOME", (t.path() + "/home").c_str());
  env.Set("TESSARO_SYSROOT", (t.path() + "/root").c_str());
  env.Set("TMPDIR", (t.path() + "/spool").c_str());
  // Only the spool folder is made in advance, so the temporary-folder row starts with an existing
  // folder and the two preferences rows with a missing one.
  std::filesystem::create_directories(t.path() + "/spool");

  struct Case {
    FSVolumeRefNum domain;
    OSType type;
    std::string path;
  };
  const Case cases[] = {
      {kUserDomain, kPreferencesFolderType, t.path() + "/home/Library/Preferences"},
      {kLocalDomain, kPreferencesFolderType, t.path() + "/root/Library/Preferences"},
      {kUserDomain, kTemporaryFolderType, t.path() + "/spool"},
  };
  for (const auto &c : cases) {
    FSRef ref;
    bool exists = std::filesystem::is_directory(c.path);
    // Not created unless asked for.
    EXPECT_EQ(FSFindFolder(c.domain, c.type, kDontCreateFolder, &ref), exists ? 0 : fnfErr) << c.path;
    // Fails only if the folder was missing before the lookup and is there after it.
    EXPECT_FALSE(!exists && std::filesystem::exists(c.path)) << c.path;
    ASSERT_EQ(FSFindFolder(c.domain, c.type, kCreateFolder, &ref), 0) << c.path;
    EXPECT_EQ(PathOf(ref), c.path);
    EXPECT_TRUE(std::filesystem::is_directory(c.path));
    EXPECT_EQ(FSFindFolder(c.domain, c.type, kDontCreateFolder, &ref), 0) << c.path;
  }
  FSRef ref;
  EXPECT_EQ(FSFindFolder(kUserDomain, 0x666f6f21 /* unknown */, kCreateFolder, &ref), fnfErr);
  EXPECT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, nullptr), -50);
  // Without HOME there is no path to create, so even kCreateFolder has to fail.
  env.Set("HOME", nullptr);
  EXPECT_EQ(FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, &ref), fnfErr);
}

TEST(FolderLookupTest, PathBufferLimits) {
  TempFolder t;
  EnvGuard env;
  env.Set("TMPDIR", t.path().c_str());
  FSRef ref;
  ASSERT_EQ(FSFindFolder(kUserDomain, kTemporaryFolderType, kDontCreateFolder, &ref), 0);
  UInt8 buf[1024];
  // The text plus its terminating null. A folder name of 29 characters needs 30 bytes: 29 must be
  // refused and 30 accepted.
  size_t need = t.path().size() + 1;
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(FSRefMakePath(&ref, buf, static_cast<UInt32>(need - 1)), -50);
  EXPECT_EQ(buf[0], '#') << "nothing written when it does not fit";
  EXPECT_EQ(FSRefMakePath(&ref, buf, static_cast<UInt32>(need)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), t.path());
  // The first byte past the null must still hold the fill, even though the real buffer is larger
  // than the size passed.
  EXPECT_EQ(buf[need], '#');
  EXPECT_EQ(FSRefMakePath(nullptr, buf, sizeof buf), -50);
  EXPECT_EQ(FSRefMakePath(&ref, nullptr, sizeof buf), -50);
}

}  // namespace
