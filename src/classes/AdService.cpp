/*
 * Keeps checked ad-serve settings and turns ad requests into calls on two networks. The
 * constructor reads the saved settings, starts a download of newer ones, then initialises both
 * networks. A show call only asks for a load; the network's "loaded" event does the showing, and
 * only if its type still matches the current one. Network and download callbacks capture this, so
 * they are tied to life_.
 */
#include "classes/AdService.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/constants.h"
#include "classes/Loader.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "lib/jsonInput.h"
#include "lib/utils.h"

using nlohmann::json;

namespace {

// Fills `raw` until a valid file is read. It must be kept in step by hand with the member defaults
// of AdServeConfig, which the interstitial rule reads instead.
const json defaultConfig = {{"video", {{"show", true}, {"type", "banner"}}},
                            {"book", {{"show", true}}},
                            {"showInterstitial", true},
                            {"interstitialFrequency", 5}};

// Values are taken one by one: a missing, wrongly typed or negative one keeps its default without
// affecting the others.
eng::SimulatedAdOptions simulationOf(const json& settings) {
  eng::SimulatedAdOptions o;
  auto it = settings.find("simulation");
  if (it == settings.end() || !it->is_object()) return o;
  auto number = [&](const char* key, double& out) {
    auto v = it->find(key);
    if (v != it->end() && v->is_number() && v->get<double>() >= 0) out = v->get<double>();
  };
  auto flag = [&](const char* key, bool& out) {
    auto v = it->find(key);
    if (v != it->end() && v->is_boolean()) out = v->get<bool>();
  };
  number("initMs", o.initMs);
  number("loadMs", o.loadMs);
  number("interstitialMs", o.interstitialMs);
  flag("initialises", o.initialises);
  flag("failLoads", o.failLoads);
  return o;
}

bool isToken(const std::string& t) {
  if (t.size() != 32) return false;
  for (unsigned char c : t)
    if (!std::isalnum(c)) return false;
  return true;
}

}  // namespace

AdServeConfig::AdServeConfig() : raw(defaultConfig) {}

// The upper bound keeps f + 1 distinct from f in a double, which interstitialDue relies on.
std::optional<double> AdServeConfig::usableFrequency() const {
  const double f = interstitialFrequency;
  if (!std::isfinite(f) || f < 1 || f > 1e15) return std::nullopt;
  return f;
}

// Due at exact multiples of f + 1: with 5 at counts 6, 12 and 18, with 1.5 (divisor 2.5) at 5 and
// 10. A frequency of 0 would give divisor 1, met by every count, so usableFrequency has to refuse
// it first.
bool AdServeConfig::interstitialDue(int64_t activitiesPlayed) const {
  const auto f = usableFrequency();
  return showInterstitial && f && std::fmod(static_cast<double>(activitiesPlayed), *f + 1) == 0;
}

// Gives a complete config or nothing. A frequency below 1 passes here and is left to
// usableFrequency. `why` is written only on refusal.
std::optional<AdServeConfig> AdService::validate(const json& j, std::string* why) {
  auto refuse = [why](const char* reason) -> std::optional<AdServeConfig> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!j.is_object()) return refuse("not an object");
  auto nonEmptyObject = [&](const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_object() && !it->empty();
  };
  if (!nonEmptyObject("video")) return refuse("\"video\" is not a non-empty object");
  if (!nonEmptyObject("book")) return refuse("\"book\" is not a non-empty object");
  // operator[] on a const json is undefined for a missing key, so the two object checks above must
  // come first.
  const json& video = j["video"];
  const json& book = j["book"];
  auto isBool = [](const json& o, const char* key) { return o.contains(key) && o[key].is_boolean(); };
  if (!isBool(video, "show")) return refuse("\"show\" of \"video\" is not a boolean");
  if (!isBool(book, "show")) return refuse("\"show\" of \"book\" is not a boolean");
  if (!isBool(j, "showInterstitial")) return refuse("\"showInterstitial\" is not a boolean");
  if (!j.contains("interstitialFrequency") || !j["interstitialFrequency"].is_number() ||
      !std::isfinite(j["interstitialFrequency"].get<double>()))
    return refuse("\"interstitialFrequency\" is not a number");
  if (!video.contains("type") || !video["type"].is_string() ||
      (video["type"] != "banner" && video["type"] != "panel"))
    return refuse("\"type\" of \"video\" is neither \"banner\" nor \"panel\"");
  AdServeConfig c;
  c.videoShow = video["show"].get<bool>();
  c.videoType = video["type"].get<std::string>();
  c.bookShow = book["show"].get<bool>();
  c.showInterstitial = j["showInterstitial"].get<bool>();
  c.interstitialFrequency = j["interstitialFrequency"].get<double>();
  c.raw = j;
  return c;
}

std::optional<AdServeConfig> AdService::parse(std::string_view text, std::string* why) {
  auto j = jsonInput::parse(text, why);
  if (!j) return std::nullopt;
  return validate(*j, why);
}

AdService::AdService(eng::Engine& engine, Loader& loader, const json& adSettings, Networks networks)
    : engine_(engine), loader_(loader), settings_(adSettings.is_object() ? adSettings : json::object()) {
  platformKey_ = utils::isApple(engine.platform().device) ? "apple" : "android";
  const eng::SimulatedAdOptions sim = simulationOf(settings_);
  kidoz_ = networks.kidoz ? std::move(networks.kidoz) : std::make_unique<eng::SimulatedKidSafeNetwork>(engine, sim);
  admob_ = networks.admob ? std::move(networks.admob) : std::make_unique<eng::SimulatedMobileNetwork>(engine, sim);
  admobConfig_.keywords = {"game", "learning", "education", "fun"};

  loadAdServeConfig();
  downloadAdServeConfig();

  const std::string token = setting({"kidozSecurityToken"});
  // A malformed token is only reported; initialisation still goes ahead with it.
  if (!isToken(token))
    std::printf("[AdService] the kid-safe network's security token is not 32 letters and digits\n");
  kidoz_->init(eng::guarded(life_.token(), [this](const eng::AdEvent& e) { kidozEvent(e); }),
               setting({"kidozPublisherId"}), token);
  admob_->init(eng::guarded(life_.token(), [this](const eng::AdEvent& e) { admobEvent(e); }),
               setting({"admobAppId", platformKey_.c_str()}));
}

AdService::~AdService() = default;

// Walks down one key at a time, such as admobIds, apple, banner. A missing step or a value that is
// not text gives "", so callers cannot tell a missing setting from an empty one.
std::string AdService::setting(std::initializer_list<const char*> path) const {
  const json* at = &settings_;
  for (const char* key : path) {
    if (!at->is_object()) return "";
    auto it = at->find(key);
    if (it == at->end()) return "";
    at = &*it;
  }
  return at->is_string() ? at->get<std::string>() : "";
}

// Returns nothing both for a missing file and for text that is not JSON. JSON that fails validate
// still returns true with config_ unchanged, so true alone does not prove that new settings are in
// use.
std::optional<bool> AdService::loadAdServeConfig() {
  const auto text = eng::files::readFile(engine_.documentsPath(constants().docPath.adConfigFile));
  if (!text) {
    std::printf("adConfig.json not loaded as it doesn't exist yet\n");
    return std::nullopt;
  }
  std::string why;
  auto j = jsonInput::parse(*text, &why);
  if (!j) {
    std::printf("Failed to load adConfig.json as it is invalid (%s)\n", why.c_str());
    return std::nullopt;
  }
  if (auto c = validate(*j, &why)) {
    config_ = std::move(*c);
    std::printf("Loaded adConfig.json\n");
    if (config_.showInterstitial && !config_.usableFrequency())
      std::printf("[AdService] interstitialFrequency is below 1: no interstitials\n");
  } else {
    std::printf("Failed to load adConfig.json as it is invalid (%s)\n", why.c_str());
  }
  return true;
}

void AdService::downloadAdServeConfig(std::function<void(bool)> onDone) {
  loader_.downloadFiles(
      "adConfig.json", Loader::AssetType::pendingStaticFiles,
      eng::guarded(life_.token(), [this, onDone = std::move(onDone)](bool ok, int64_t) {
        const Constants& c = constants();
        const std::string pending = engine_.documentsPath(c.docPath.pending.adConfigFile);
        bool applied = false;
        if (ok) {
          // Checked before it replaces the saved copy: a bad answer never does.
          std::string why;
          const auto text = eng::files::readFile(pending);
          if (text && parse(*text, &why)) {
            // A failed copy skips the reload, so config_ stays as it was and `applied` stays
            // false.
            applied = eng::files::copy(pending, engine_.documentsPath(c.docPath.adConfigFile)) &&
                      loadAdServeConfig().value_or(false);
          } else {
            std::printf("[AdService] the downloaded adConfig.json is invalid (%s); the saved settings stay\n",
                        text ? why.c_str() : "unreadable");
            eng::files::remove(pending);
          }
        }
        if (onDone) onDone(applied);
      }));
}

// Before the network has initialised, the request is dropped, not queued. The position is stored
// because the banner is shown later, in admobEvent.
void AdService::showAdmobBanner(float y) {
  if (!isAdmobLoaded_) return;
  admobBannerY_ = y;
  showAdmobAd("banner", setting({"admobIds", platformKey_.c_str(), "banner"}));
}

void AdService::showAdmobInterstitial(std::function<void()> closeCB) {
  // No event will follow when nothing is loaded, so the callback runs at once.
  if (!isAdmobLoaded_) {
    if (closeCB) closeCB();
    return;
  }
  // A callback still held would never run otherwise; its promise is "once".
  if (auto displaced = std::exchange(admobCloseCB_, nullptr)) displaced();
  // Held before the load is requested, so an event that arrives during the load already finds it.
  admobCloseCB_ = std::move(closeCB);
  showAdmobAd("interstitial", setting({"admobIds", platformKey_.c_str(), "interstitial"}));
}

// One type is current at a time: after a banner request, an interstitial that finishes loading
// late is not shown.
void AdService::showAdmobAd(const std::string& type, const std::string& unitId) {
  curAdmobAdType_ = type;
  admobConfig_.adUnitId = unitId;
  admob_->load(type, admobConfig_);
}

void AdService::showKidozPanel(const std::string& adPosition, const std::string& handlePosition) {
  if (!isKidozLoaded_) return;
  curKidozAdType_ = "panelView";
  kidoz_->load("panelView", adPosition, handlePosition);
}

// Clearing the type also keeps an ad that is still loading from being shown when its event comes.
// admobCloseCB_ stays held until a closed or failed event, or the next interstitial request, runs
// it.
void AdService::removeCurAd() {
  if (curKidozAdType_) {
    kidoz_->hide(*curKidozAdType_);
    curKidozAdType_.reset();
  }
  if (curAdmobAdType_) {
    admob_->hide();
    curAdmobAdType_.reset();
  }
}

void AdService::kidozEvent(const eng::AdEvent& e) {
  std::printf("[AdService] kid-safe network: %s %s\n", e.phase.c_str(), e.type.c_str());
  if (e.phase == "init") {
    // Means that the network is initialised, not that a panel has loaded.
    isKidozLoaded_ = true;
  } else if (e.phase == "loaded" && curKidozAdType_ && e.type == *curKidozAdType_) {
    kidoz_->show(e.type);
  }
}

void AdService::admobEvent(const eng::AdEvent& e) {
  std::printf("[AdService] mobile network: %s %s\n", e.phase.c_str(), e.type.c_str());
  if (e.phase == "init") {
    isAdmobLoaded_ = true;
  } else if (e.phase == "loaded" && curAdmobAdType_ && e.type == *curAdmobAdType_) {
    admob_->show(e.type, e.type == "banner" ? admobBannerY_ : 0);
  } else if ((e.phase == "closed" || e.phase == "failed") && admobCloseCB_) {
    // Emptied before the call, so a callback that requests another interstitial has its new
    // callback kept. "failed" counts like "closed", or the caller would wait on an ad that does
    // not appear.
    auto cb = std::exchange(admobCloseCB_, nullptr);
    cb();
  }
}
