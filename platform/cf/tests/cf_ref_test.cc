// The one owner of CF references and the one UTF-8 conversion.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "cf.h"
#include "cf_ref.h"

namespace {

using tessaro::CFRef;

CFIndex Count(CFTypeRef cf) { return CFGetRetainCount(cf); }

TEST(CFRefOwner, AdoptAndRetainAreNamedAtTheCallSite) {
  // A newly created mutable string is an object of its own, so its count starts at 1 and the exact
  // counts below can be relied on.
  CFMutableStringRef raw = CFStringCreateMutable(nullptr, 0);
  {
    auto owner = CFRef<CFMutableStringRef>::Adopt(raw);  // takes the Create's reference
    EXPECT_EQ(Count(raw), 1);
    {
      auto second = CFRef<CFStringRef>::Retain(raw);  // a reference of its own
      EXPECT_EQ(Count(raw), 2);
      // Copying an owner takes another reference, 2 to 3. Moving passes the reference on, so the
      // count stays at 3 and the source is left empty.
      CFRef<CFStringRef> copy = second;
      EXPECT_EQ(Count(raw), 3);
      CFRef<CFStringRef> moved = std::move(copy);
      EXPECT_EQ(Count(raw), 3);
      EXPECT_FALSE(copy);
      EXPECT_EQ(moved.get(), raw);
      moved.reset();
      EXPECT_EQ(Count(raw), 2);
    }
    EXPECT_EQ(Count(raw), 1);
    // release gives up ownership without dropping the reference. The count stays at 1, and the
    // string would leak if it were not adopted again below.
    CFMutableStringRef handed = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_EQ(handed, raw);
    EXPECT_EQ(Count(raw), 1);
    owner = CFRef<CFMutableStringRef>::Adopt(handed);
    EXPECT_EQ(owner.as<CFStringRef>(), static_cast<CFStringRef>(raw));
  }
  // A call that replaces the object in place leaves the owner with the new one.
  auto replaced = CFRef<CFStringRef>::Adopt(CFStringCreateCopy(nullptr, CFSTR("old")));
  CFStringRef *slot = replaced.slot();
  // Between this release and the next assignment the owner holds a dangling reference, so nothing
  // may read or destroy it in that gap.
  CFRelease(*slot);
  *slot = CFStringCreateCopy(nullptr, CFSTR("new"));
  EXPECT_EQ(tessaro::ToUTF8(replaced.get()), "new");
  // Empty owners release nothing, whichever way they were made.
  CFRef<CFStringRef> none = nullptr;
  // CFRelease and CFRetain must not be given null, so the owner has to test for it itself.
  auto adoptedNull = CFRef<CFStringRef>::Adopt(nullptr);
  auto retainedNull = CFRef<CFStringRef>::Retain(nullptr);
  EXPECT_FALSE(none || adoptedNull || retainedNull);
}

TEST(CFRefUTF8, ConvertsStringsWholeAndNothingElse) {
  // The explicit length of 3 carries the NUL through. The expected text also needs its length, or
  // it would stop at "a".
  const UniChar withNul[] = {'a', 0, 'b'};
  // 0xD800 is the first half of a surrogate pair; alone it has no valid UTF-8 form.
  const UniChar lone[] = {'a', 0xD800};
  auto nul = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(nullptr, withNul, 3));
  auto surrogate = CFRef<CFStringRef>::Adopt(CFStringCreateWithCharacters(nullptr, lone, 2));
  const SInt32 one = 1;
  auto number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
  const struct {
    const char *name;
    CFTypeRef value;
    std::string text;
    // Null and the empty string both convert to empty text, so only this flag tells failure from
    // success.
    bool ok;
  } cases[] = {
      {"NULL", nullptr, "", false},
      {"a number", number.get(), "", false},
      {"empty", CFSTR(""), "", true},
      {"ASCII", CFSTR("Tray 2"), "Tray 2", true},
      {"beyond ASCII", CFSTR("\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9"), "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9", true},
      {"with a NUL", nul.get(), std::string("a\0b", 3), true},
      {"with a lone surrogate", surrogate.get(), "", false},
  };
  for (const auto &c : cases) {
    // Starts as the opposite of the expected result, so a conversion that never sets the flag
    // fails the check.
    bool ok = !c.ok;
    EXPECT_EQ(tessaro::ToUTF8(c.value, &ok), c.text) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
  }
}

}  // namespace
