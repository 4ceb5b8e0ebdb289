#pragma once
// A headless engine with the app's core services made as start-up makes them,
// without running the whole start-up: for tests of single services and scenes.
#include <memory>
#include <string>

#include "base/Settings.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"

namespace testsupport {

class AppFixture : public HeadlessApp {
 public:
  explicit AppFixture(HeadlessOptions opts = {}, Settings settings = {});
  ~AppFixture();
  Settings settings;
};

// Runs the real start-up on a fresh headless engine.
class StartedApp : public HeadlessApp {
 public:
  explicit StartedApp(HeadlessOptions opts = {}, Settings settings = unreachableServerSettings());
  ~StartedApp();
};

}  // namespace testsupport
