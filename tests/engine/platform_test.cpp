/*
 * Drives the engine's desktop platform object through HeadlessApp. A permission request must be
 * answered by its callback during the next engine step, not inside the call, and requests to the
 * platform must show up both in its log and on standard output. Every case builds its own app, so
 * settings made on one platform object do not carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

TEST(DesktopPlatform, PermissionRequestEndsOnTheNextFrameWithTheSimulatedAnswer) {
  const std::string storage = "android.permission.WRITE_EXTERNAL_STORAGE";
  for (bool grant : {true, false}) {
    SCOPED_TRACE(grant);
    HeadlessApp app;
    auto& platform = app.engine().platform();
    // The camera entry must stay denied in both runs, which shows that a grant removes just the
    // permission that was asked for.
    platform.device.deniedPermissions = {storage, "android.permission.CAMERA"};
    platform.grantPermissionRequests = grant;
    int ended = 0;
    eng::PermissionRequest req;
    req.permission = storage;
    req.urgency = "Critical";
    platform.requestPermission(req, [&] { ++ended; });
    EXPECT_EQ(ended, 0);
    app.engine().step();
    EXPECT_EQ(ended, 1);
    const auto denied = platform.deniedAppPermissions();
    EXPECT_EQ(std::count(denied.begin(), denied.end(), storage), grant ? 0 : 1);
    EXPECT_EQ(std::count(denied.begin(), denied.end(), "android.permission.CAMERA"), 1);
  }
}

TEST(DesktopPlatform, SaysWhatItIsAskedButNeverTheTrackingId) {
  HeadlessApp app;
  auto& platform = app.engine().platform();
  // Emptied here so that the size check below counts just the three calls that follow.
  platform.log.clear();
  testing::internal::CaptureStdout();
  platform.setStatusBarHidden(true);
  platform.startAnalytics("Wobbet Free", "UA-SECRET-1");
  platform.webEvent("error", "crash", "boom");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(platform.log.size(), 3u);
  EXPECT_EQ(platform.log.front(), "statusBar hidden");
  EXPECT_NE(out.find("[platform] statusBar hidden\n"), std::string::npos);
  EXPECT_EQ(out.find("UA-SECRET-1"), std::string::npos);
  for (const auto& line : platform.log) EXPECT_EQ(line.find("UA-SECRET-1"), std::string::npos);
}
