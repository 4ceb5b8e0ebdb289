/*
 * Stands in for two ad networks on the desktop: requests become log lines, delayed events and a
 * grey rectangle on the stage. The public calls of both networks forward to the simulate functions
 * of a shared base, which answer later through report to the one listener that init stored. The
 * base keeps at most one placeholder and one close timer, so a new show replaces the last. Init
 * has to come first, because events reported before it reach only the log.
 */
#include "engine/AdNetworks.h"

#include <cstdio>

#include "engine/Display.h"
#include "engine/Engine.h"

namespace eng {

SimulatedAdNetwork::SimulatedAdNetwork(Engine& engine, std::string networkName, SimulatedAdOptions options)
    : engine_(engine), name_(std::move(networkName)), options_(options) {}

// The placeholder sits on the stage and not in this object, so it has to be taken down here or it
// would stay visible.
SimulatedAdNetwork::~SimulatedAdNetwork() {
  if (closeTimer_) engine_.timers().cancel(closeTimer_);
  if (DisplayObject* p = placeholder()) p->removeSelf();
}

void SimulatedAdNetwork::note(const std::string& line) {
  log_.push_back(line);
  std::printf("[ads] %s (simulated): %s\n", name_.c_str(), line.c_str());
}

void SimulatedAdNetwork::report(const AdEvent& e) {
  note("event " + e.phase + (e.type.empty() ? "" : " " + e.type));
  if (listener_) listener_(e);
}

// Once the token taken at show time has expired, the kept pointer is stale and null is returned
// instead.
DisplayObject* SimulatedAdNetwork::placeholder() const {
  return placeholder_.expired() ? nullptr : placeholderObj_;
}

void SimulatedAdNetwork::simulateInit(AdListener listener) {
  listener_ = std::move(listener);
  note("init");
  // The listener is already stored here, so loads still report even when "init" is held back.
  if (!options_.initialises) return;
  engine_.timers().performWithDelay(options_.initMs, [this] { report({"init", "", false}); }, 1, life_.token());
}

void SimulatedAdNetwork::simulateLoad(const std::string& adType) {
  note("load " + adType);
  // The type is captured by copy because the caller's string may be gone when the timer fires. Two
  // loads give two separate answers.
  engine_.timers().performWithDelay(
      options_.loadMs,
      [this, adType] {
        if (options_.failLoads)
          report({"failed", adType, true});
        else
          report({"loaded", adType, false});
      },
      1, life_.token());
}

void SimulatedAdNetwork::simulateShow(const std::string& adType, float y, float height) {
  // Also cancels a pending close. Otherwise an interstitial shown at 0 ms with a 1500 ms timer
  // would take down a banner shown at 1000 ms.
  simulateHide();
  note("show " + adType);
  auto rect = std::make_unique<Rect>(engine_.actualContentWidth(), height);
  rect->anchorX = rect->anchorY = 0;
  rect->setPosition(engine_.screenOriginX(), y);
  rect->setFillColor({0.55f, 0.55f, 0.55f, 1});
  rect->strokeColor = {0.3f, 0.3f, 0.3f, 1};
  rect->strokeWidth = 2;
  rect->name = "ad:" + name_ + ":" + adType;
  placeholderObj_ = engine_.stage().insert(std::move(rect));
  placeholder_ = placeholderObj_->token();
  shownType_ = adType;
  if (adType == "interstitial") {
    // The simulated user closes the full-screen ad.
    closeTimer_ = engine_.timers().performWithDelay(
        options_.interstitialMs,
        [this] {
          // Cleared first so that simulateHide does not cancel the timer that is just running. The
          // event goes out last, so the listener can show the next ad at once.
          closeTimer_ = 0;
          simulateHide();
          report({"closed", "interstitial", false});
        },
        1, life_.token());
  }
}

void SimulatedAdNetwork::simulateHide() {
  if (closeTimer_) {
    engine_.timers().cancel(closeTimer_);
    closeTimer_ = 0;
  }
  if (DisplayObject* p = placeholder()) {
    note("hide " + shownType_);
    p->removeSelf();
  }
  placeholderObj_ = nullptr;
  placeholder_.reset();
  shownType_.clear();
}

// ---------------------------------------------------------------------------

SimulatedKidSafeNetwork::SimulatedKidSafeNetwork(Engine& engine, SimulatedAdOptions options)
    : SimulatedAdNetwork(engine, "kidoz", options) {}

void SimulatedKidSafeNetwork::init(AdListener listener, const std::string&, const std::string&) {
  simulateInit(std::move(listener));
}

void SimulatedKidSafeNetwork::load(const std::string& adType, const std::string& adPosition,
                                   const std::string& handlePosition) {
  // Kept for show, which is given no position.
  position_ = adPosition;
  note("panel at " + adPosition + ", handle " + handlePosition);
  simulateLoad(adType);
}

void SimulatedKidSafeNetwork::show(const std::string& adType) {
  const Engine& e = engine();
  const float h = 110;
  // Anything but "bottom" goes to the top. With origin -20 and height 520, the bottom panel starts
  // at -20 + 520 - 110 = 390 and ends at 500.
  const float y = position_ == "bottom" ? e.screenOriginY() + e.actualContentHeight() - h : e.screenOriginY();
  simulateShow(adType, y, h);
}

void SimulatedKidSafeNetwork::hide(const std::string&) { simulateHide(); }

// ---------------------------------------------------------------------------

SimulatedMobileNetwork::SimulatedMobileNetwork(Engine& engine, SimulatedAdOptions options)
    : SimulatedAdNetwork(engine, "admob", options) {}

void SimulatedMobileNetwork::init(AdListener listener, const std::string&) { simulateInit(std::move(listener)); }

void SimulatedMobileNetwork::load(const std::string& adType, const MobileAdOptions&) { simulateLoad(adType); }

void SimulatedMobileNetwork::show(const std::string& adType, float y) {
  const Engine& e = engine();
  // An interstitial ignores y and covers the full content height.
  if (adType == "interstitial")
    simulateShow(adType, e.screenOriginY(), e.actualContentHeight());
  else
    simulateShow(adType, y, 90);
}

void SimulatedMobileNetwork::hide() { simulateHide(); }

}  // namespace eng
