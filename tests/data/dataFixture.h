#pragma once
// The data services wired as start-up wires them, on a content database made
// by the demo generator (or by the test itself) and a fresh user database,
// both in the test's documents folder. No engine: a fake clock, a seeded
// random source and two folders are all the services read.
#include <functional>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "classes/DataLinks.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Random.h"
#include "engine/WallClock.h"
#include "support/TempDir.h"
#include "support/dataServices.h"

namespace datatest {

// Records what the data services ask of the learning path.
struct PathProbe : LearningPathHooks {
  std::vector<std::string> finished;
  int resets = 0;
  void finishChallenge(const std::string& categoryCode) override { finished.push_back(categoryCode); }
  void resetChallenges() override { ++resets; }
};

struct DataFixture {
  // content: fills the content database; nothing: the demo catalogue.
  // engine: the platform of a running engine instead (for services that also
  // take its timers).
  explicit DataFixture(std::function<bool(db::Database&)> content = {}, eng::Engine* engine = nullptr) {
    testsupport::linkDataServices(links, store, {questions, users, results, inventory, settings, manifest}, &path,
                                  [this] { return online; });
    if (engine) {
      links.usePlatformOf(*engine);
    } else {
      links.clock = &clock;
      links.random = &random;
      links.documentsDir = docs.path();
      links.resourcesDir = res.path();
    }
    testsupport::writeTestContent(documents() + "/static.db", content);
    questions.connectDB();
    users.connectDB();
  }
  const std::string& documents() const { return links.documentsDir; }
  const std::string& resources() const { return links.resourcesDir; }

  testsupport::TempDir docs, res;
  eng::FakeWallClock clock;  // 2026-01-01 00:00 UTC
  eng::Random random{42};
  RunState store;
  DataLinks links;
  PathProbe path;
  bool online = true;
  QuestionService questions{links};
  UserDataService users{links};
  GameResultService results{links};
  InventoryService inventory{links};
  LearningSettingService settings{links};
  ManifestService manifest{links};
};

}  // namespace datatest
