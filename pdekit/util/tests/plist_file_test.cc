/*
 * Exercises the reader that turns a path into a property list, using files written to a private
 * folder. The good cases run each file format with each mutability option and try to edit the
 * result, and the bad cases expect null for the same two options. Each list that comes back
 * belongs to the test, which adopts it into a reference holder or releases it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plist_file.h"
#include "support/strict_violations.h"
#include "test_support.h"

namespace {

const char kXmlDict[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Enable</key><true/>
  <key>Items</key><array><string>A</string><integer>3</integer></array>
</dict>
</plist>
)";

const char kXmlArray[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>x</string></array></plist>
)";

class PListFileTest : public ::testing::Test {
 protected:
  // The path string is released on return, while the list is handed to the caller, who must
  // release it.
  CFPropertyListRef Read(const std::string &path, CFOptionFlags mutability) {
    auto p = tessaro::CFRef<CFTypeRef>::Adopt(MakeCF(path.c_str()));
    return MyPListCreateFromPathString(static_cast<CFStringRef>(p.get()), mutability);
  }
  PrivateFolders folders_;
};

TEST_F(PListFileTest, ParsesXmlAndBinaryWithTheRequestedMutability) {
  std::string xmlPath = folders_.Write("xml.plist", kXmlDict);

  // The same content as a binary list.
  CFPropertyListRef fromXml = Read(xmlPath, kCFPropertyListImmutable);
  ASSERT_NE(fromXml, nullptr);
  auto holdXml = tessaro::CFRef<CFTypeRef>::Adopt(fromXml);
  // The binary file is made from the parsed XML, so both files hold the same content and one set
  // of checks fits both.
  auto bin = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateData(kCFAllocatorDefault, fromXml, kCFPropertyListBinaryFormat_v1_0, 0, nullptr));
  ASSERT_NE(bin.get(), nullptr);
  auto data = static_cast<CFDataRef>(bin.get());
  std::string binPath = folders_.Write(
      "bin.plist", std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                               static_cast<size_t>(CFDataGetLength(data))));

  for (const std::string &path : {xmlPath, binPath}) {
    for (CFOptionFlags mutability : {kCFPropertyListImmutable, kCFPropertyListMutableContainers}) {
      CFPropertyListRef plist = Read(path, mutability);
      ASSERT_NE(plist, nullptr) << path;
      auto hold = tessaro::CFRef<CFTypeRef>::Adopt(plist);
      ASSERT_EQ(CFGetTypeID(plist), CFDictionaryGetTypeID());
      // The casts only satisfy the types of the editing calls below; whether the object really
      // accepts changes depends on the option it was read with.
      auto dict = static_cast<CFMutableDictionaryRef>(const_cast<void *>(plist));
      EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("Enable")), kCFBooleanTrue);
      auto items = static_cast<CFMutableArrayRef>(const_cast<void *>(CFDictionaryGetValue(dict, CFSTR("Items"))));
      ASSERT_NE(items, nullptr);
      EXPECT_EQ(CFArrayGetCount(items), 2);
      // Containers take changes only when asked for mutable containers;
      // an edit of an immutable one is reported.
      tessaro::testsupport::StrictViolationLog log;
      CFDictionarySetValue(dict, CFSTR("Added"), kCFBooleanFalse);
      CFArrayAppendValue(items, CFSTR("more"));
      bool mutableWanted = mutability == kCFPropertyListMutableContainers;
      // The log must be empty exactly when mutable containers were asked for. Both the root
      // dictionary and the nested array are edited, so an option that reached only the root would
      // fail here.
      EXPECT_EQ(log.Take().empty(), mutableWanted) << path;
      // Both containers start with two entries. An accepted edit makes three, and a refused one
      // must leave two.
      EXPECT_EQ(CFDictionaryGetCount(dict), mutableWanted ? 3 : 2) << path;
      EXPECT_EQ(CFArrayGetCount(items), mutableWanted ? 3 : 2) << path;
    }
  }
}

// The reader does not insist on a dictionary, so a caller that needs one has to check the type
// itself.
TEST_F(PListFileTest, AnyRootTypeIsReturned) {
  CFPropertyListRef plist = Read(folders_.Write("array.plist", kXmlArray), kCFPropertyListImmutable);
  ASSERT_NE(plist, nullptr);
  auto hold = tessaro::CFRef<CFTypeRef>::Adopt(plist);
  EXPECT_EQ(CFGetTypeID(plist), CFArrayGetTypeID());
}

TEST_F(PListFileTest, UnreadableOrUnparsableGivesNull) {
  std::string dir = folders_.root() + "/a-folder.plist";
  mkdir(dir.c_str(), 0755);
  std::string unreadable = folders_.Write("secret.plist", kXmlDict);
  chmod(unreadable.c_str(), 0);
  // The first 120 characters of the XML end inside the DOCTYPE line, so the cut file has a valid
  // start but no plist element. The folder covers a path that exists but has no file content to
  // read.
  const std::string paths[] = {
      folders_.root() + "/missing.plist",
      folders_.Write("empty.plist", ""),
      folders_.Write("garbage.plist", "this is not a property list\n"),
      folders_.Write("cut.plist", std::string(kXmlDict).substr(0, 120)),
      dir,
  };
  for (const auto &p : paths) {
    for (CFOptionFlags m : {kCFPropertyListImmutable, kCFPropertyListMutableContainers}) {
      CFPropertyListRef plist = Read(p, m);
      EXPECT_EQ(plist, nullptr) << p;
      // Reached with a list only when the expectation above has failed; it keeps such a failure
      // from leaking too.
      if (plist) CFRelease(plist);
    }
  }
  // Root can read a file whose permission bits are all clear, so this check means something only
  // for an ordinary user.
  if (geteuid() != 0) {
    EXPECT_EQ(Read(unreadable, kCFPropertyListImmutable), nullptr);
  }
  EXPECT_EQ(MyPListCreateFromPathString(nullptr, kCFPropertyListImmutable), nullptr);
  EXPECT_EQ(MyPListCreateFromPathString(CFSTR(""), kCFPropertyListImmutable), nullptr);
}

}  // namespace
