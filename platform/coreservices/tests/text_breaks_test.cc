/*
 * Checks text breaks by walking whole strings cluster by cluster, then by single queries
 * backwards, at the ends and with bad arguments. Offsets count UTF-16 units and not characters, so
 * a break may jump by several. Locators are made for a set of break types first and disposed of at
 * the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coreservices.h"

namespace {

// All forward cluster breaks of a text, walking from 0.
std::vector<UInt32> ClusterBreaks(TextBreakLocatorRef loc, const std::u16string &text) {
  std::vector<UInt32> out;
  UniCharArrayOffset pos = 0;
  while (pos < text.size()) {
    UniCharArrayOffset next = 0;
    // Each break found is the start of the next search. An error or a break that does not advance
    // ends the walk, so a fault shows up as a short list and not as an endless loop.
    if (UCFindTextBreak(loc, kUCTextBreakClusterMask, 0, reinterpret_cast<const UniChar *>(text.data()),
                        static_cast<UniCharCount>(text.size()), pos, &next) != 0 ||
        next <= pos)
      break;
    out.push_back(next);
    pos = next;
  }
  return out;
}

TEST(TextBreakTest, ComposedCharactersAreOneCluster) {
  TextBreakLocatorRef loc = nullptr;
  ASSERT_EQ(UCCreateTextBreakLocator(nullptr, 0, kUCTextBreakClusterMask | kUCTextBreakCharMask, &loc), 0);
  struct Case {
    const char *name;
    std::u16string text;
    std::vector<UInt32> breaks;
  };
  // A flag is two regional letters of two units each, so its first break is at 4. In "a\r\nb" the
  // line end stays whole, which gives 1, 3 and 4.
  const std::vector<Case> cases = {
      {"plain", u"abc", {1, 2, 3}},
      {"combining accent", u"e\u0301x", {2, 3}},
      {"two marks", u"a\u0323\u0302b", {3, 4}},
      {"surrogate pair", u"\U0001F600a", {2, 3}},
      {"flag", u"\U0001F1EF\U0001F1F5!", {4, 5}},
      {"hangul jamo", u"\u1100\u1161\u11A8x", {3, 4}},
      {"cr lf", u"a\r\nb", {1, 3, 4}},
      {"voiced kana", u"\u304b\u3099\u3042", {2, 3}},
  };
  for (const auto &c : cases) EXPECT_EQ(ClusterBreaks(loc, c.text), c.breaks) << c.name;

  // Backwards: the start of the cluster before the offset.
  std::u16string t = u"xe\u0301y";
  // Four units: x, e, the accent, y. The accented letter covers offsets 1 to 3, so going back from
  // 3 must skip the accent and land on 1.
  auto *p = reinterpret_cast<const UniChar *>(t.data());
  UniCharArrayOffset at = 99;
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakClusterMask, kUCTextBreakGoingBackwardsMask, p, 4, 3, &at), 0);
  EXPECT_EQ(at, 1u);
  // Nothing lies before the start, so the answer is 0 and not an error.
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakClusterMask, kUCTextBreakGoingBackwardsMask, p, 4, 0, &at), 0);
  EXPECT_EQ(at, 0u);
  // At the end the break is the length.
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakCharMask, 0, p, 4, 4, &at), 0);
  EXPECT_EQ(at, 4u);
  // Bad requests.
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakClusterMask, 0, p, 4, 5, &at), -50);
  // A valid type, but one this locator was not created for, which has its own error code.
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakWordMask, 0, p, 4, 0, &at), kUCTextBreakLocatorMissingType);
  EXPECT_EQ(UCFindTextBreak(nullptr, kUCTextBreakClusterMask, 0, p, 4, 0, &at), -50);
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakClusterMask, 0, p, 4, 0, nullptr), -50);
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakClusterMask, 0, nullptr, 4, 0, &at), -50);
  // Null text is acceptable only with a length of zero.
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakClusterMask, 0, nullptr, 0, 0, &at), 0);
  EXPECT_EQ(at, 0u);

  EXPECT_EQ(UCDisposeTextBreakLocator(&loc), 0);
  EXPECT_EQ(loc, nullptr);
  // The locator stays null through these refused calls, so there is nothing more to dispose of.
  EXPECT_EQ(UCCreateTextBreakLocator(nullptr, 0, 0, &loc), -50);
  EXPECT_EQ(UCCreateTextBreakLocator(nullptr, 0, 0x100, &loc), -50);
  EXPECT_EQ(UCCreateTextBreakLocator(nullptr, 0, kUCTextBreakClusterMask, nullptr), -50);
}

TEST(TextBreakTest, WordBreaks) {
  TextBreakLocatorRef loc = nullptr;
  ASSERT_EQ(UCCreateTextBreakLocator(nullptr, 0, kUCTextBreakWordMask, &loc), 0);
  std::u16string t = u"two words";
  UniCharArrayOffset at = 0;
  EXPECT_EQ(UCFindTextBreak(loc, kUCTextBreakWordMask, 0, reinterpret_cast<const UniChar *>(t.data()), 9, 0, &at), 0);
  // The word "two" ends at 3, where the space begins.
  EXPECT_EQ(at, 3u);
  UCDisposeTextBreakLocator(&loc);
}

}  // namespace
