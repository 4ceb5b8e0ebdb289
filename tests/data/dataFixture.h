#pragma once
// The data services wired as start-up wires them, on a content database made
// by the demo generator (or by the test itself) and a fresh user database,
// both in the test's documents folder. No engine: the services read a fake
// clock, a seeded random source, two folders, an event queue and timers.
#include <functional>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "base/AppContext.h"
#include "base/PersistentData.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "support/DataPlatform.h"
#include "support/dataServices.h"

namespace datatest {

// Records what the data services ask of the learning path.
struct PathProbe : LearningPathHooks {
  std::vector<std::string> finished;
  int resets = 0;
  void finishChallenge(const std::string& categoryCode) override { finished.push_back(categoryCode); }
  void resetChallenges() override { ++resets; }
};

// The platform is the base, so it is made first and goes last.
struct DataFixture : testsupport::DataPlatform {
  // content: fills the content database; nothing: the demo catalogue.
  explicit DataFixture(std::function<bool(db::Database&)> content = {}) {
    testsupport::linkDataServices(links, store, {questions, users, results, inventory, settings, manifest}, &path,
                                  [this] { return online; });
    link(links);
    testsupport::writeTestContent(documents() + "/static.db", content);
    questions.connectDB();
    users.connectDB();
  }
  const std::string& documents() const { return links.documentsDir; }
  const std::string& resources() const { return links.resourcesDir; }

  RunState store;
  AppContext links;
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
