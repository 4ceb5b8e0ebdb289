#pragma once
// A headless engine with the data services wired as start-up wires them, on a
// content database made by the demo generator (or by the test itself) and a
// fresh user database, both in the test's documents folder.
#include <functional>
#include <string>
#include <vector>

#include "../../tools/demo/contentDb.h"
#include "classes/DataLinks.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "classes/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "support/HeadlessApp.h"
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
  explicit DataFixture(std::function<bool(db::Database&)> content = {}, testsupport::HeadlessOptions opts = {})
      : app(opts) {
    testsupport::linkDataServices(links, store, {questions, users, results, inventory, settings, manifest}, &path,
                                  [this] { return online; });
    testsupport::writeTestContent(app.documents() + "/static.db", content);
    questions.connectDB();
    users.connectDB();
  }

  testsupport::HeadlessApp app;
  PersistentData store;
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
