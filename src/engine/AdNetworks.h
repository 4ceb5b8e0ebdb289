#pragma once
// The two ad networks as platform layers: the kid-safe network (a panel view)
// and the mobile network (banner and interstitial). A network reports through
// its listener: phase "init" once it is ready, "loaded" when an asked-for ad
// has arrived, "failed" when it could not, "closed" when the user closed a
// full-screen ad. Ids and tokens are handed in and never printed.
//
// On the desktop both are simulated: events come on timers of the frame
// clock, a shown ad is a plain grey placeholder on top of the stage, and an
// interstitial "closes" by itself after a while.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Lifetime.h"

namespace eng {

class Engine;
class DisplayObject;

struct AdEvent {
  std::string phase;  // "init", "loaded", "failed", "closed"
  std::string type;   // the ad type ("panelView", "banner", "interstitial"); "" for "init"
  bool isError = false;
};
using AdListener = std::function<void(const AdEvent&)>;

struct MobileAdOptions {
  std::string adUnitId;  // secret-ish: never printed
  bool childSafe = true;
  bool designedForFamilies = true;
  bool hasUserConsent = false;
  std::vector<std::string> keywords;
};

class KidSafeAdNetwork {
 public:
  virtual ~KidSafeAdNetwork() = default;
  virtual void init(AdListener listener, const std::string& publisherId, const std::string& securityToken) = 0;
  virtual void load(const std::string& adType, const std::string& adPosition, const std::string& handlePosition) = 0;
  virtual void show(const std::string& adType) = 0;
  virtual void hide(const std::string& adType) = 0;
};

class MobileAdNetwork {
 public:
  virtual ~MobileAdNetwork() = default;
  virtual void init(AdListener listener, const std::string& appId) = 0;
  virtual void load(const std::string& adType, const MobileAdOptions& options) = 0;
  virtual void show(const std::string& adType, float y) = 0;
  virtual void hide() = 0;
};

// How the desktop simulation behaves (the "simulation" block of the ad settings).
struct SimulatedAdOptions {
  double initMs = 300;          // until "init"
  double loadMs = 400;          // from a load until "loaded" (or "failed")
  double interstitialMs = 1500; // a shown interstitial "closes" after this
  bool initialises = true;      // false: never reports "init"
  bool failLoads = false;       // every load ends with "failed"
};

// The simulation shared by both networks.
class SimulatedAdNetwork {
 public:
  SimulatedAdNetwork(Engine& engine, std::string networkName, SimulatedAdOptions options);
  ~SimulatedAdNetwork();

  // What it was asked and what it reported, one line each (tests read it).
  const std::vector<std::string>& log() const { return log_; }
  // The placeholder on the stage, or nothing.
  DisplayObject* placeholder() const;
  const std::string& shownType() const { return shownType_; }

 protected:
  Engine& engine() { return engine_; }
  void simulateInit(AdListener listener);
  void simulateLoad(const std::string& adType);
  void simulateShow(const std::string& adType, float y, float height);
  void simulateHide();
  void note(const std::string& line);

 private:
  void report(const AdEvent& e);
  Engine& engine_;
  std::string name_;
  SimulatedAdOptions options_;
  AdListener listener_;
  std::vector<std::string> log_;
  LifeToken placeholder_;
  DisplayObject* placeholderObj_ = nullptr;
  std::string shownType_;
  uint64_t closeTimer_ = 0;
  Lifetime life_;
};

class SimulatedKidSafeNetwork : public KidSafeAdNetwork, public SimulatedAdNetwork {
 public:
  SimulatedKidSafeNetwork(Engine& engine, SimulatedAdOptions options = {});
  void init(AdListener listener, const std::string& publisherId, const std::string& securityToken) override;
  void load(const std::string& adType, const std::string& adPosition, const std::string& handlePosition) override;
  void show(const std::string& adType) override;
  void hide(const std::string& adType) override;

 private:
  std::string position_ = "top";
};

class SimulatedMobileNetwork : public MobileAdNetwork, public SimulatedAdNetwork {
 public:
  SimulatedMobileNetwork(Engine& engine, SimulatedAdOptions options = {});
  void init(AdListener listener, const std::string& appId) override;
  void load(const std::string& adType, const MobileAdOptions& options) override;
  void show(const std::string& adType, float y) override;
  void hide() override;
};

}  // namespace eng
