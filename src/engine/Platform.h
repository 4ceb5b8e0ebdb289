#pragma once
// Platform pieces without a desktop counterpart. The desktop implementation
// prints what it is asked and takes device facts from the settings file.
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct DeviceInfo {
  std::string platform = "desktop";  // "android", "ios" or "desktop"
  std::string targetStore = "none";  // "google", "apple" or "none"
  std::string appName = "Wobbet";
  std::string appVersion;    // empty: the system gives none
  std::string architecture;  // e.g. "x86_64", "iPad2,1"
  std::string model = "desktop";
  int pixelWidth = 960, pixelHeight = 640;
  double displayWidthInches = 0, displayHeightInches = 0;  // 0: unknown
  int apiLevel = 0;
  std::string timeZone;
  std::string connection = "wifi";  // how the device is online: "wifi" or "mobile" (mobile data)
  std::vector<std::string> deniedPermissions;  // for the desktop simulation of Android
  // A phone's keyboard covers the lower part of the screen while a text field
  // has the focus; a desktop window has a physical keyboard and no such gap.
  bool onScreenKeyboard = true;
  int keyboardHeight = 165;  // content units the screen moves up for it
};

struct PermissionRequest {
  std::string permission;
  std::string urgency;
  std::string rationaleTitle, rationaleText;
  std::string settingsTitle, settingsText;
};

class Platform {
 public:
  virtual ~Platform() = default;
  DeviceInfo device;
  // The simulated user's answer to a permission request on the desktop.
  bool grantPermissionRequests = true;

  virtual void setIdleTimer(bool enabled);
  virtual void setStatusBarHidden(bool hidden);
  virtual void setSystemUiVisibility(const std::string& mode);
  virtual void setHomeIndicatorAutoHidden(bool hidden);
  virtual std::vector<std::string> deniedAppPermissions() const { return device.deniedPermissions; }
  // Calls `onEnd` when the request has ended (the desktop grants it at once).
  virtual void requestPermission(const PermissionRequest& req, std::function<void()> onEnd);
  virtual void openURL(const std::string& url);
  // Whether the device is on mobile data (downloads of offline content wait for Wi-Fi).
  virtual bool isOnMobileData() const { return device.connection == "mobile"; }
  // iOS: the system gestures of the given screen edges ("top", "bottom", ...) wait for a second swipe.
  virtual void deferSystemGestures(const std::string& edges);

  // Analytics: mobile (screen views), web (events), app events.
  virtual void startAnalytics(const std::string& displayName, const std::string& trackingId);
  virtual void screenView(const std::string& sceneName);
  virtual void webEvent(const std::string& category, const std::string& action, const std::string& label);
  virtual void appEvent(const std::string& name);

  // What was asked, for tests.
  std::vector<std::string> log;

 protected:
  void record(std::string line);
};

}  // namespace eng
