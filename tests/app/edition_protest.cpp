#include <gtest/gtest.h>

#include "app/appSettings.h"

TEST(Edition, PaidBuild) { EXPECT_TRUE(appSettings::isProVersion); }
