#pragma once
// The learning path on a headless engine: the run-time store and the scene
// changer in the app context (as start-up makes them), the data services on a
// content database the test fills, and the network services pointed at a
// loopback server.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../../tools/demo/contentDb.h"
#include "base/Settings.h"
#include "base/constants.h"
#include "classes/ActivityService.h"
#include "classes/AutopilotService.h"
#include "base/AppContext.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LFDownloader.h"
#include "classes/LearningSettingService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "classes/OfflinePacks.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Random.h"
#include "support/AppFixture.h"
#include "support/LoopbackServer.h"
#include "support/dataServices.h"

namespace pathtest {

inline Settings serverSettings(const testsupport::LoopbackServer& s) { return testsupport::settingsFor(s); }

struct ServerFirst {
  testsupport::LoopbackServer server;
};

struct PathFixture : ServerFirst, testsupport::AppFixture {
  static constexpr int64_t noon = 1767225600000 + 12 * 3600000LL;  // 2026-01-01 12:00 UTC, a Thursday
  // content: fills the content database; nothing: the demo catalogue.
  explicit PathFixture(std::function<bool(db::Database&)> content = {}, testsupport::HeadlessOptions opts = {})
      : testsupport::AppFixture(opts, serverSettings(server)) {
    clock().set(noon);  // a result is of today when it is later than midnight
    eng::HttpTimeouts t;
    t.connectMs = 2000;
    t.lowSpeedSeconds = 2;
    http.setDefaultTimeouts(t);
    testsupport::linkDataServices(links, *appServices().ctx.persistentData, {questions, users, results, inventory, settings, manifest},
                                  &autopilot, [this] { return online; });
    links.usePlatformOf(engine());
    links.sceneManager = &*appServices().ctx.sceneManager;
    testsupport::writeTestContent(documents() + "/static.db", content);
    questions.connectDB();
    users.connectDB();
  }
  ~PathFixture() {
    links.learningPath = nullptr;
  }

  // A new child, made current.
  int64_t child(const std::string& name = "Ann") { return users.createUser(name, "pig").value_or(0); }
  // A stored result of the current child now (by the fake clock).
  void play(const std::string& category, const std::string& course, int64_t gameOverride, int64_t score = 5) {
    ResultRecord r;
    r.userId = users.currentUser().userId;
    r.gameId = "G" + std::to_string(++games);
    r.course = course;
    r.category = category;
    r.playerScore = score;
    r.playingTime = 60;
    r.gameOverride = gameOverride;
    results.storeResult(r);
  }
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& a : autopilot.challenges()) out.push_back(a->category.categoryCode);
    return out;
  }
  std::string doc(const std::string& rel) const { return documents() + "/" + rel; }
  // A fresh scene changer (a change to a missing scene holds the old one for long).
  void freshScenes() {
    AppServices& s = appServices();
    links.sceneManager = &s.own(s.sceneManager, s.ctx.sceneManager, std::make_unique<SceneManager>(engine(), s.ctx));
  }
  std::string target() { return appServices().ctx.sceneManager->loadingSceneName; }

  eng::Http http{engine()};
  AppContext links;
  bool online = true;
  int games = 0;
  eng::Random random{7};
  QuestionService questions{links};
  UserDataService users{links};
  GameResultService results{links};
  InventoryService inventory{links};
  LearningSettingService settings{links};
  ManifestService manifest{links};
  LFDownloader lf{engine(), http, links};
  Loader loader{engine(), http, links, &lf};
  OfflinePacks packs{links, loader, http, &lf};
  AutopilotService autopilot{links, &loader, random, clock()};
  ActivityService activities{links, autopilot, &loader, &packs};
};

// Content helpers.
inline bool cat(db::Database& d, const std::string& code, const std::string& course, const std::string& subject,
                const std::string& type, const std::string& tmpl, int order, int prepackaged = 0,
                const std::string& title = "") {
  demo::CategorySpec c =
      demo::categorySpec(code, title.empty() ? "Title " + code : title, course, subject, type, tmpl, order, 1, 2);
  c.prepackaged = prepackaged;
  return demo::addCategory(d, c);
}
inline bool question(db::Database& d, int64_t id, const std::string& code, const std::string& answer,
                     const std::string& graphic = "") {
  return demo::addQuestion(d, {id, code, "Q", graphic, "", answer, "", "x", ""});
}
inline bool rewards(db::Database& d, int order = 900) {
  // The reward games come with the app, so offline rounds end with one too.
  bool ok = cat(d, "REWARD01", "en_rew", "Reward Games", "Reward", "", order, 1) &&
            cat(d, "REWARD02", "en_rew", "Reward Games", "Reward", "", order + 1, 1) &&
            cat(d, "WOBBETREWARD", "en_rew", "Wobbet Reward", "Wobbet Reward", "", order + 2, 1);
  return ok && demo::addCatalogue(d);
}

}  // namespace pathtest
