/*
 * Checks that a pro build sets the edition flag and picks the pro analytics name over the free
 * one.
 */
#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/appSettings.h"
#include "base/constants.h"

TEST(ProEdition, FlagAndAnalyticsIdentity) {
  Settings s;
  s.analytics.free = {"Free name", "free-id"};
  s.analytics.pro = {"Pro name", "pro-id"};
  initConstants(s, 0, 0);
  EXPECT_TRUE(constants().isProVersion);
  EXPECT_EQ(appSettings::analytics(s).displayName, "Pro name");
}
