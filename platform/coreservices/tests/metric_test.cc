/*
 * Runs IsMetric under combinations of TESSARO_METRIC and the locale variables. The forced value
 * wins; after it the first non-empty one of LC_ALL, LC_MEASUREMENT and LANG decides, and in this
 * table only a US locale gives false.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "env_guard.h"

namespace {

TEST(MetricTest, OverrideThenLocaleInPosixOrder) {
  struct Case {
    const char *forced, *lcAll, *lcMeasurement, *lang;
    bool metric;
  };
  // The first two rows pair the forced value with a locale of the opposite answer, so the locale
  // cannot make them pass.
  const Case cases[] = {
      {"1", "en_US.UTF-8", nullptr, nullptr, true},
      {"0", "de_DE.UTF-8", nullptr, nullptr, false},
      {nullptr, "en_US.UTF-8", nullptr, nullptr, false},
      {nullptr, "de_DE.UTF-8", nullptr, nullptr, true},
      {nullptr, "ja_JP.UTF-8", nullptr, nullptr, true},
      {nullptr, nullptr, "en_US.UTF-8", "de_DE.UTF-8", false},  // LC_MEASUREMENT before LANG
      {nullptr, "de_DE", "en_US", nullptr, true},               // LC_ALL before LC_MEASUREMENT
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", true},
      {nullptr, nullptr, nullptr, "C", true},
      {nullptr, nullptr, nullptr, "POSIX", true},
      {nullptr, nullptr, nullptr, nullptr, true},
      {nullptr, "", "", "en_US.ISO-8859-1@x", false},  // empty values do not count
  };
  for (const auto &c : cases) {
    // A guard for each row. All four variables are set or unset every time, so neither the host's
    // locale nor the row before can leak in.
    EnvGuard env;
    env.Set("TESSARO_METRIC", c.forced);
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MEASUREMENT", c.lcMeasurement);
    env.Set("LANG", c.lang);
    EXPECT_EQ(static_cast<bool>(IsMetric()), c.metric)
        << (c.forced ? c.forced : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMeasurement ? c.lcMeasurement : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
