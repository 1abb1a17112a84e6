// The colour profile store's tables and its user preference list form.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cf.h"
#include "profile_store.h"
#include "support/cf_text.h"

namespace {

// Exercises the profile store through real Core Foundation objects. Each test works on a fresh,
// zeroed context from the fixture, which fills one of the context's tables either entry by entry
// or from a user list dictionary, and then compares the result as plain strings. The write test
// chains both directions: table to dictionary, reset, dictionary back to table. Strings made with
// S belong to the caller, so each one is released after it has been handed over.
CFStringRef S(const std::string &s) { return CFStringCreateWithCString(kCFAllocatorDefault, s.c_str(), kCFStringEncodingUTF8); }

using tessaro::testsupport::Shown;

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = static_cast<ProfileContext *>(calloc(1, sizeof(ProfileContext)));
    // The resets run on memory that calloc has zeroed, so they start from null pointers and zero
    // counts and not from garbage.
    ProfileContextResetUsableProfiles(store_);
    ProfileContextResetDriverProfiles(store_);
  }
  void TearDown() override {
    // The tables are emptied before the memory goes, because free alone would not release the
    // strings that entries still refer to.
    ProfileContextResetUsableProfiles(store_);
    ProfileContextResetDriverProfiles(store_);
    free(store_);
  }
  UserProfileTable *Driver(SInt32 kind) { return ProfileContextGetDriverProfileTable(store_, kind); }
  // The result of the add is dropped, so a refused entry shows up only in the table's count. A
  // test that needs the return value calls the store function directly.
  void Add(UserProfileTable *t, const std::string &file, const std::string &name = "", const std::string &place = "Disk",
           SInt32 origin = kProfileOriginUser) {
    CFStringRef f = S(file), n = S(name), p = S(place);
    UserProfileTableAddItemWithParam(t, origin, f, n, p);
    CFRelease(f);
    CFRelease(n);
    CFRelease(p);
  }
  std::vector<std::string> Files(const UserProfileTable *t) {
    std::vector<std::string> out;
    // Reads the slots directly up to the count, which relies on the entries being packed from
    // index 0 without gaps.
    for (SInt32 i = 0; i < UserProfileTableGetCount(t); ++i) out.push_back(Shown(t->items[i].fileName));
    return out;
  }
  // A user list whose "IQ-ProfileList" holds the rows for one kind key.
  CFMutableDictionaryRef UserList(CFStringRef kindKey, const std::vector<std::vector<std::string>> &rows) {
    // The list form is four parallel arrays and not an array of rows: row i is spread over index i
    // of each array. A row therefore needs at least four strings, in the order of the keys below.
    CFMutableArrayRef arrays[4];
    for (auto &a : arrays) a = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const auto &row : rows)
      for (int i = 0; i < 4; ++i) {
        CFStringRef v = S(row[i]);
        CFArrayAppendValue(arrays[i], v);
        // The array retains what is appended, so the local reference is given up at once; the same
        // holds for the arrays and dictionaries stored further down.
        CFRelease(v);
      }
    CFMutableDictionaryRef kind = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // Column 0 of a row goes to "IQ-kind", which carries the entry's origin as text, followed by
    // file name, profile name and location.
    const CFStringRef keys[4] = {CFSTR("IQ-kind"), CFSTR("IQ-FileName"), CFSTR("IQ-ProfileName"), CFSTR("OQ-Location")};
    for (int i = 0; i < 4; ++i) {
      CFDictionarySetValue(kind, keys[i], arrays[i]);
      CFRelease(arrays[i]);
    }
    CFMutableDictionaryRef list = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(list, kindKey, kind);
    CFRelease(kind);
    CFMutableDictionaryRef user = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(user, CFSTR("IQ-ProfileList"), list);
    CFRelease(list);
    // The caller owns the returned dictionary and releases it, which frees the nested containers
    // too.
    return user;
  }
  ProfileContext *store_ = nullptr;
};

TEST_F(Store, TablesPackTheirEntriesAndStopAtThirty) {
  UserProfileTable *t = Driver(kProfileKindRGBColor);
  // Adds p0 to p30. The first thirty fill the table and p30.icc is turned away.
  for (int i = 0; i < 31; ++i) Add(t, "p" + std::to_string(i) + ".icc");
  EXPECT_EQ(UserProfileTableGetCount(t), 30);
  CFStringRef extra = S("extra.icc");
  EXPECT_EQ(UserProfileTableAddItemWithParam(t, kProfileOriginUser, extra, nullptr, nullptr), -1);
  CFRelease(extra);

  // Removing the first entry moves the rest down by one: p1 lands at index 0 and p29 at index 28.
  UserProfileTableDeleteItem(t, 0);
  EXPECT_EQ(UserProfileTableGetCount(t), 29);
  EXPECT_EQ(Files(t).front(), "p1.icc");
  EXPECT_EQ(Files(t).back(), "p29.icc");
  UserProfileTableDeleteItem(t, 29);  // not listed: nothing happens
  EXPECT_EQ(UserProfileTableGetCount(t), 29);

  CFStringRef p5 = S("p5.icc");
  // After the shift p5 sits at index 4. The second argument is the index where the search begins,
  // so starting at 5 misses it, and a start beyond the table gives -1 as well.
  EXPECT_EQ(UserProfileTableFindFileName(t, 0, p5), 4);
  EXPECT_EQ(UserProfileTableFindFileName(t, 5, p5), -1);
  EXPECT_EQ(UserProfileTableFindFileName(t, 30, p5), -1);
  CFRelease(p5);

  // Setting an entry from its own strings keeps them.
  UserProfile *e = UserProfileTableGetItem(t, 2);
  // The arguments are the very strings being replaced. Releasing the old ones before retaining the
  // new ones could leave the entry with freed strings. Index 2 holds p3 since the deletion.
  SetUserProfile(e, true, 7, e->fileName, e->profileName, e->location);
  EXPECT_EQ(Shown(e->fileName), "p3.icc");
  EXPECT_EQ(e->origin, kProfileOriginNone);  // an origin other than 1 or 2 is stored as 0
  EXPECT_EQ(UserProfileTableGetItem(t, 30), nullptr);
}

TEST_F(Store, ReadingTheUserListMergesDuplicatesAndKeepsThirty) {
  std::vector<std::vector<std::string>> rows = {{"2", "a.icc", "A", "Disk"}, {"2", "a.icc", "A", "Disk"},
                                                {"1", "b.icc", "", "ROM"}};
  // With the three rows above this makes 35 rows and 34 distinct entries. The table takes a, b and
  // n0 to n27; the rest find no room.
  for (int i = 0; i < 32; ++i) rows.push_back({"2", "n" + std::to_string(i) + ".icc", "", "Disk"});
  CFMutableDictionaryRef user = UserList(CFSTR("IQ-Destination"), rows);
  EXPECT_TRUE(ProfileContextReadDictionary(store_, user));
  UserProfileTable *t = Driver(kProfileKindDestination);
  EXPECT_EQ(UserProfileTableGetCount(t), 30);
  EXPECT_EQ(Files(t)[0], "a.icc");
  // b.icc at index 1 shows that the repeated a.icc row used no slot of its own.
  EXPECT_EQ(Files(t)[1], "b.icc");
  EXPECT_EQ(t->items[1].origin, kProfileOriginDevice);
  EXPECT_EQ(UserProfileTableGetCount(Driver(kProfileKindRGBColor)), 0);
  CFRelease(user);

  CFMutableDictionaryRef empty = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks);
  // A dictionary without a profile list makes the read fail, yet the entries of the earlier read
  // are gone afterwards: a failed read does not preserve the old contents.
  EXPECT_FALSE(ProfileContextReadDictionary(store_, empty));
  EXPECT_EQ(UserProfileTableGetCount(t), 0);
  CFRelease(empty);
}

TEST_F(Store, WritingStopsAtTheFirstEntryWithoutOriginAndReadsBack) {
  UserProfileTable *t = Driver(kProfileKindSimulation);
  Add(t, "one.icc", "One");
  // Origin 0 marks the end for the writer. The entry after it has a valid origin but is not
  // written either, hence the count of 1 below.
  Add(t, "two.icc", "Two", "Disk", 0);
  Add(t, "three.icc");
  CFMutableDictionaryRef user = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  ASSERT_TRUE(ProfileContextWriteDictionary(store_, user));
  // Values fetched from a dictionary are borrowed; they stay valid only while user is alive and
  // are not released here.
  auto list = (CFDictionaryRef)CFDictionaryGetValue(user, CFSTR("IQ-ProfileList"));
  ASSERT_NE(list, nullptr);
  auto kind = (CFDictionaryRef)CFDictionaryGetValue(list, CFSTR("IQ-Simulation"));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(CFArrayGetCount((CFArrayRef)CFDictionaryGetValue(kind, CFSTR("IQ-FileName"))), 1);
  EXPECT_EQ(Shown((CFStringRef)CFArrayGetValueAtIndex((CFArrayRef)CFDictionaryGetValue(kind, CFSTR("IQ-kind")), 0)),
            "2");

  // Emptied first, so that what is found afterwards can only have come from the dictionary.
  ProfileContextResetDriverProfiles(store_);
  ASSERT_TRUE(ProfileContextReadDictionary(store_, user));
  EXPECT_EQ(Files(Driver(kProfileKindSimulation)), std::vector<std::string>{"one.icc"});
  EXPECT_EQ(Shown(Driver(kProfileKindSimulation)->items[0].profileName), "One");
  CFRelease(user);
}

TEST_F(Store, AliasNamesFileProfileAndLocation) {
  CFStringRef file = S("a.icc"), name = S("Proof"), place = S("Disk"), empty = S("");
  CFStringRef full = ProfileContextCreateAliasArgument(store_, file, name, place);
  // An empty profile name together with a null location leaves the file name followed by three
  // dashes.
  CFStringRef bare = ProfileContextCreateAliasArgument(store_, file, empty, nullptr);
  EXPECT_EQ(Shown(full), "a.icc (Proof) Disk");
  EXPECT_EQ(Shown(bare), "a.icc ---");
  EXPECT_EQ(ProfileContextCreateAliasArgument(nullptr, file, name, place), nullptr);
  for (CFStringRef s : {file, name, place, empty, full, bare}) CFRelease(s);
}

}  // namespace
