#include <gtest/gtest.h>

#include "app/appSettings.h"
#include "app/globals.h"
#include "support/AppFixture.h"

TEST(Edition, PaidBuild) { EXPECT_TRUE(appSettings::isProVersion); }

TEST(Edition, PaidBuildHasNoAdService) {
  testsupport::StartedApp app;
  EXPECT_NE(globals().apiService, nullptr);
  EXPECT_EQ(globals().adService, nullptr);
}
