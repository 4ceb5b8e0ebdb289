// The desktop platform: it says what it was asked and simulates the answers.
#include "engine/Platform.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"

namespace eng {

// Prints the line first and moves it into the log last, since it must not be read after the move.
// The flush makes it show at once even when stdout is a pipe.
void Platform::record(std::string line) {
  std::printf("[platform] %s\n", line.c_str());
  std::fflush(stdout);
  log.push_back(std::move(line));
}

void Platform::setIdleTimer(bool enabled) { record(std::string("idleTimer ") + (enabled ? "on" : "off")); }

void Platform::setStatusBarHidden(bool hidden) {
  record(std::string("statusBar ") + (hidden ? "hidden" : "shown"));
}

void Platform::setSystemUiVisibility(const std::string& mode) { record("systemUiVisibility " + mode); }

void Platform::deferSystemGestures(const std::string& edges) { record("deferSystemGestures " + edges); }

void Platform::setHomeIndicatorAutoHidden(bool hidden) {
  record(std::string("homeIndicatorAutoHidden ") + (hidden ? "true" : "false"));
}

// The record and the change to `deniedPermissions` are made before `onEnd` is posted, so the
// callback already finds the new state.
void Platform::requestPermission(const PermissionRequest& req, std::function<void()> onEnd) {
  record("requestPermission " + req.permission + " (" + req.urgency + ") " +
         (grantPermissionRequests ? "granted" : "refused"));
  // A grant takes every entry of that name off the denied list; a refusal leaves the list alone,
  // so a permission that wasn't listed isn't added to it.
  if (grantPermissionRequests) std::erase(device.deniedPermissions, req.permission);
  // An empty function isn't posted, because calling one throws std::bad_function_call.
  if (!onEnd) return;
  // The answer comes later, as a real popup's would.
  Engine::current().post(std::move(onEnd));
}

void Platform::openURL(const std::string& url) { record("openURL " + url); }

// Ids and keys of the analytics services are never printed.
void Platform::startAnalytics(const std::string& displayName, const std::string& /*trackingId*/) {
  record("analytics started for " + displayName);
}

void Platform::screenView(const std::string& sceneName) { record("screenView " + sceneName); }

void Platform::webEvent(const std::string& category, const std::string& action, const std::string& label) {
  record("webEvent " + category + " / " + action + " / " + label);
}

void Platform::appEvent(const std::string& name) { record("appEvent " + name); }

}  // namespace eng
