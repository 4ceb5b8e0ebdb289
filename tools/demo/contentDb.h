#pragma once
// The demo content database ("static.db") and the shipped user database, for
// the demo resource folder and for test fixtures.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Zip.h"
#include "lib/sqliteDB.h"

#include "basicGameContent.h"
#include "racingContent.h"
#include "snackCrunchContent.h"
#include "puzzleContent.h"

namespace demo {

// Every table and column of the content database that the app reads.
bool createContentSchema(db::Database& d);

struct CategorySpec {
  std::string code, title, course, subject, type, templateCode;
  int order = 0;
  int released = 1;
  std::optional<int> orderRules;
  std::optional<double> standardHigh, standardLow;
  std::string video, thumbnail, descriptor;
  int prepackaged = 0;
  std::string preAudio, postAudio;
};

CategorySpec categorySpec(std::string code, std::string title, std::string course, std::string subject,
                          std::string type, std::string templateCode, int order, int released = 1,
                          std::optional<int> orderRules = std::nullopt,
                          std::optional<double> standardHigh = std::nullopt,
                          std::optional<double> standardLow = std::nullopt);

bool addCategory(db::Database& d, const CategorySpec& c);

struct QuestionSpec {
  int64_t id = 0;
  std::string categoryCode, questionText, questionGraphic, questionAudio, answerText, answerGraphic, distractorText,
      distractorGraphic;
};

bool addQuestion(db::Database& d, const QuestionSpec& q);

struct InventorySpec {
  std::string id, slot, category;
  int order = 0;
  std::string displayName, description, audio;
};

const std::array<const char*, 8>& petIds();

// Room kinds with their default variant; with the pet itself, 13 items a pet.
struct RoomKind {
  const char* kind;
  const char* defaultVariant;
};
const std::array<RoomKind, 12>& roomKinds();

struct ContentOptions {
  int questionsPerCategory = 8;
  // Extra racing categories, each with questionsPerCategory questions (benchmarks).
  int extraCategories = 0;
  // Host and port of the video stills' addresses (fetched over HTTPS).
  std::string stillsHost = "127.0.0.1:8443";
};

// The catalogue: every pet's 13 items, in levels. The first pet with its wall,
// window, couch and rug are the starter items (Order 0), so a new child's
// first room is furnished a little; each further level holds a few items, so
// rewards come level by level.
bool addCatalogue(db::Database& d);

// A small but complete catalogue: question games of every template in both
// courses, the puzzles, the reward games, the pets' reward, videos with the
// songs of the day, books, and every pet's room items.
bool fillContent(db::Database& d, const ContentOptions& o = {});

// Writes a fresh content database file at `path`.
bool writeContentDatabase(const std::string& path, const ContentOptions& o = {});

// A ZIP holding one file at its root under `entryName`.
bool zipSingle(const std::string& archive, const std::string& entryName, const std::string& file);

// Into a resource folder: "static.db.zip", "assets/staticdb-version.txt" and "user_data.db.zip".
bool writeResourceDatabases(const std::string& resDir, int version = 1, const ContentOptions& o = {});

}  // namespace demo
