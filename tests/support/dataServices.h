#pragma once
// What the data fixtures share: the data services linked to one another as
// start-up links them, and a content database written for the test.
#include <functional>
#include <string>

#include "../../tools/demo/contentDb.h"
#include "classes/DataLinks.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"

namespace testsupport {

struct DataServiceRefs {
  QuestionService& questions;
  UserDataService& users;
  GameResultService& results;
  InventoryService& inventory;
  LearningSettingService& settings;
  ManifestService& manifest;
};

inline void linkDataServices(DataLinks& links, RunState& store, const DataServiceRefs& s,
                             LearningPathHooks* path, std::function<bool()> isConnected) {
  links.persistentData = &store;
  links.questionService = &s.questions;
  links.userDataService = &s.users;
  links.gameResultService = &s.results;
  links.inventoryService = &s.inventory;
  links.learningSettingService = &s.settings;
  links.manifestService = &s.manifest;
  links.learningPath = path;
  links.isConnected = std::move(isConnected);
  links.isProVersion = false;
}

// The content database at `path`: the demo catalogue, or what `content` puts
// into the bare schema.
inline bool writeTestContent(const std::string& path, const std::function<bool(db::Database&)>& content) {
  db::Database d;
  if (!d.open(path, db::Database::Mode::ReadWriteCreate)) return false;
  if (content) return d.transaction([&] { return demo::createContentSchema(d) && content(d); });
  return d.transaction([&] { return demo::fillContent(d); });
}

}  // namespace testsupport
