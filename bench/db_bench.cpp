// Storing a play and reading a category's questions, against a user database
// that holds 10,000 results of four children and a content database of 5,000
// questions. Prints "name: value unit" lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/demo/contentDb.h"
#include "benchStats.h"
#include "classes/DataLinks.h"
#include "classes/GameAnswerService.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/LearningSettingService.h"
#include "classes/ManifestService.h"
#include "classes/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "classes/stateKeys.h"
#include "engine/Engine.h"
#include "lib/uuid.h"

namespace {

void print(const char* name, const std::vector<double>& ms) {
  const bench::Stats s = bench::stats(ms);
  std::printf("%s_median: %.3f ms\n", name, s.median);
  std::printf("%s_p99: %.3f ms\n", name, s.p99);
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("wobbet-db-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "docs");
  fs::create_directories(root / "res");
  eng::EngineConfig cfg;
  cfg.documentsDir = (root / "docs").string();
  cfg.resourceDir = (root / "res").string();
  cfg.wallClock = std::make_unique<eng::FakeWallClock>();
  eng::Engine engine(std::move(cfg));
  auto* clock = static_cast<eng::FakeWallClock*>(&engine.wallClock());

  // 5,000 questions: 625 categories of 8.
  demo::ContentOptions content;
  content.extraCategories = 615;
  if (!demo::writeContentDatabase(engine.documentsPath("static.db"), content)) return 1;

  RunState store;
  DataLinks links;
  QuestionService questions(links);
  UserDataService users(links);
  GameResultService results(links);
  InventoryService inventory(links);
  LearningSettingService settings(links);
  ManifestService manifest(links);
  links.persistentData = &store;
  links.usePlatformOf(engine);
  links.questionService = &questions;
  links.userDataService = &users;
  links.gameResultService = &results;
  links.inventoryService = &inventory;
  links.learningSettingService = &settings;
  links.manifestService = &manifest;
  if (!questions.connectDB() || !users.connectDB()) return 1;

  std::vector<std::string> codes;
  for (const auto& c : questions.getAllCategoriesForDownload()) codes.push_back(c.categoryCode);
  auto question = questions.getQuestions(codes.front());
  std::printf(
      "questions_in_content: %lld count\n",
      static_cast<long long>(questions.query("SELECT count(*) AS n FROM Question")[0].integerOr("n", 0)));

  // Four children with 2,500 results each, spread over 40 categories and many days.
  std::vector<int64_t> children;
  for (int i = 0; i < 4; ++i) children.push_back(*users.createUser("child" + std::to_string(i), "pig"));
  users.db().transaction([&] {
    for (int i = 0; i < 10000; ++i) {
      clock->advance(37000);
      ResultRecord r;
      r.userId = children[i % 4];
      r.gameId = utils::uuid4();
      r.course = "en_read";
      r.category = codes[(i / 4) % 40];
      r.playerScore = 5 + i % 9;
      r.correctAnswers = r.playerScore;
      r.incorrectAnswers = i % 4;
      r.totalAnswers = r.correctAnswers + r.incorrectAnswers;
      r.playingTime = 40 + i % 50;
      r.gameOverride = 2;
      users.exec(
          "INSERT INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, IncorrectAnswers, "
          "TotalAnswers, "
          "Score, PlayingTime, GameOverride, Position, CreatedDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
          "?)",
          {r.gameId, r.userId, r.course, r.category, r.correctAnswers, r.incorrectAnswers, r.totalAnswers,
           r.playerScore, static_cast<int64_t>(r.playingTime), r.gameOverride, 1,
           db::utcDateTime(clock->nowMs())});
    }
    return true;
  });
  std::printf(
      "results_in_user_db: %lld count\n",
      static_cast<long long>(users.query("SELECT count(*) AS n FROM GameResult")[0].integerOr("n", 0)));

  users.setUser(children[1]);
  store.sub(state::selectedGame)
      .set("course", "en_read")
      .set("category", codes[7])
      .set("template", "R1")
      .set("gameOverride", 2);
  using Clock = std::chrono::steady_clock;
  std::vector<double> storeMs, questionsMs;
  for (int run = 0; run < 300; ++run) {
    GameAnswerService play(links);
    for (int a = 0; a < 12; ++a) play.addAnswer(&(*question)[a % question->size()], a % 5 != 0, 900 + a * 10);
    clock->advance(60000);
    auto t0 = Clock::now();
    auto stats = play.storeResult(55);
    auto t1 = Clock::now();
    if (!stats) return 1;
    storeMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  for (int run = 0; run < 300; ++run) {
    auto t0 = Clock::now();
    auto qs = questions.getQuestions(codes[static_cast<size_t>(run) % codes.size()]);
    auto t1 = Clock::now();
    if (!qs || qs->empty()) return 1;
    questionsMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  print("store_result_12_answers", storeMs);
  print("get_questions", questionsMs);
  std::printf("store_result_results_per_category: %lld count\n",
              static_cast<long long>(results.updateStatistic(children[1], "en_read", codes[7])->totalGames));
  questions.db().close();
  users.db().close();
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
