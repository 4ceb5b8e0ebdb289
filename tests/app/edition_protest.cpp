/*
 * Starts the app through the test support code and checks two traits of the paid edition: the
 * analytics name it starts under, and a context that has an API service but no ad service.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/appSettings.h"
#include "app/AppServices.h"
#include "support/AppFixture.h"

// The paid edition reports under its own name.
TEST(Edition, PaidBuild) {
  Settings s = testsupport::unreachableServerSettings();
  s.analytics.free = {"Free name", "free-id"};
  s.analytics.pro = {"Pro name", "pro-id"};
  testsupport::StartedApp app({}, s);
  // Both names are configured, so the absence of the free one counts too.
  const auto& log = app.engine().platform().log;
  EXPECT_NE(std::find(log.begin(), log.end(), "analytics started for Pro name"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "analytics started for Free name"), log.end());
}

TEST(Edition, PaidBuildHasNoAdService) {
  testsupport::StartedApp app;
  EXPECT_NE(appServices().ctx.apiService, nullptr);
  EXPECT_EQ(appServices().ctx.adService, nullptr);
}
