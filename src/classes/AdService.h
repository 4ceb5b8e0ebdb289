#pragma once
// The free edition's ads: the kid-safe network's panel beside books and
// videos, the mobile network's banner under videos and its interstitial
// between activities, steered by the ad-serve settings "adConfig.json"
// fetched from the asset server at every start.
//
// A downloaded file is checked before it replaces the saved copy, and an
// interstitial frequency that is below 1 or not a whole number turns
// interstitials off (0 would send every activity start to the ad for ever).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/AdNetworks.h"
#include "engine/Lifetime.h"

namespace eng {
class Engine;
}
class Loader;

// The ad-serve settings in use (defaults until a valid file has been read).
struct AdServeConfig {
  bool videoShow = true;
  std::string videoType = "banner";  // "banner" or "panel"
  bool bookShow = true;
  bool showInterstitial = true;
  double interstitialFrequency = 5;
  nlohmann::json raw;  // the whole object, with fields beyond these

  AdServeConfig();
  // The frequency the interstitial rule can use: a finite number of at least
  // 1 (a fraction counts as it stands: 1.5 means every third start); below 1
  // every start, even the one after the ad, would meet the rule, so nothing
  // turns interstitials off.
  std::optional<double> usableFrequency() const;
  // The dispatcher's rule: an interstitial before this activity start.
  bool interstitialDue(int64_t activitiesPlayed) const;
};

class AdService {
 public:
  struct Networks {
    std::unique_ptr<eng::KidSafeAdNetwork> kidoz;
    std::unique_ptr<eng::MobileAdNetwork> admob;
  };

  // `adSettings` is the "ads" block of the settings file: "admobAppId"
  // {apple, android}, "admobIds" {apple, android} × {banner, interstitial},
  // "kidozPublisherId", "kidozSecurityToken", and "simulation" for the
  // desktop networks. Networks not given are the desktop simulations.
  AdService(eng::Engine& engine, Loader& loader, const nlohmann::json& adSettings, Networks networks = {});
  ~AdService();
  AdService(const AdService&) = delete;
  AdService& operator=(const AdService&) = delete;

  // The object when it is valid; otherwise nothing and, in `why`, the reason.
  static std::optional<AdServeConfig> validate(const nlohmann::json& j, std::string* why = nullptr);
  static std::optional<AdServeConfig> parse(std::string_view text, std::string* why = nullptr);

  // True when a file was read (valid or not); nothing when there was none.
  std::optional<bool> loadAdServeConfig();
  void downloadAdServeConfig(std::function<void(bool applied)> onDone = {});

  void showAdmobBanner(float y = 0);
  void showAdmobInterstitial(std::function<void()> closeCB);
  void showKidozPanel(const std::string& adPosition, const std::string& handlePosition);
  void removeCurAd();

  const AdServeConfig& adServeConfig() const { return config_; }
  bool isKidozLoaded() const { return isKidozLoaded_; }
  bool isAdmobLoaded() const { return isAdmobLoaded_; }
  const std::optional<std::string>& curKidozAdType() const { return curKidozAdType_; }
  const std::optional<std::string>& curAdmobAdType() const { return curAdmobAdType_; }
  float admobBannerY() const { return admobBannerY_; }
  const eng::MobileAdOptions& admobConfig() const { return admobConfig_; }

  eng::KidSafeAdNetwork& kidoz() { return *kidoz_; }
  eng::MobileAdNetwork& admob() { return *admob_; }

 private:
  void showAdmobAd(const std::string& type, const std::string& unitId);
  void kidozEvent(const eng::AdEvent& e);
  void admobEvent(const eng::AdEvent& e);
  std::string setting(std::initializer_list<const char*> path) const;

  eng::Engine& engine_;
  Loader& loader_;
  nlohmann::json settings_;
  std::string platformKey_;  // "apple" or "android"
  std::unique_ptr<eng::KidSafeAdNetwork> kidoz_;
  std::unique_ptr<eng::MobileAdNetwork> admob_;
  AdServeConfig config_;
  bool isKidozLoaded_ = false, isAdmobLoaded_ = false;
  std::optional<std::string> curKidozAdType_, curAdmobAdType_;
  std::function<void()> admobCloseCB_;
  eng::MobileAdOptions admobConfig_;
  float admobBannerY_ = 0;
  eng::Lifetime life_;
};
