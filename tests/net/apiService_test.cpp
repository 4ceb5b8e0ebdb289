// Server sync against the loopback API server: what each payload holds, when
// rows are marked synced, and what happens when syncs overlap or the server
// is down.
#include "classes/ApiService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "classes/GameResultService.h"
#include "net/netFixture.h"

using nettest::NetFixture;
using nlohmann::json;
using testsupport::Fault;
using testsupport::LoggedRequest;
using testsupport::Reply;

namespace {

// Joins a real ApiService to a local server that answers with `status`. Tests write rows straight
// into the user database, run sync(), then compare the server's log with the IsSynced flags.
struct ApiServiceTest : ::testing::Test, NetFixture {
  GameResultService results{links};
  std::unique_ptr<ApiService> api;
  // Read by the handler at each request, so a test can change the answer between syncs; atomic
  // because the server may read it from another thread.
  std::atomic<int> status{200};

  ApiServiceTest() {
    links.gameResultService = &results;
    links.isProVersion = false;
    server.addHandler("/api/v2/", [this](const LoggedRequest&) { return Reply{status.load(), "{}"}; });
    api = std::make_unique<ApiService>(http, links, identity());
  }
  // Fixed values that come back in the requests: store, name and version in the query, the version
  // number in each result, and the time zone as country_code.
  static ApiService::Identity identity() {
    ApiService::Identity id;
    id.targetStore = "none";
    id.appName = "Wob bet";
    id.appVersion = "1.0.1";
    id.appVersionNumber = 101;
    id.timeZone = "Europe/Test";
    return id;
  }

  // Inserts past the user service, leaving IsSynced at its column default, which the next sync
  // treats as unsent. MAX(UserId) finds the new child as long as ids grow.
  int64_t addChild(const std::string& name, const std::string& avatar) {
    users->exec("INSERT INTO \"User\" (Name, Avatar) VALUES (?, ?)", {name, avatar});
    return users->query("SELECT MAX(UserId) AS Id FROM \"User\"")[0].integerOr("Id", 0);
  }
  // The totals are the same for each game and do not depend on `answers`, which adds rows to
  // Answer. Two answers give question 101, right, 1500 and question 102, wrong, 3000.
  void addResult(const std::string& gameId, int64_t userId, int answers = 0) {
    users->exec(
        "INSERT INTO GameResult (GameId, UserId, Course, Category, CorrectAnswers, IncorrectAnswers, "
        "TotalAnswers, Score, PlayingTime, GameOverride, Position) VALUES (?, ?, 'en_alpha', 'ABC1', 3, 1, 4, "
        "120, 45, NULL, 1)",
        {gameId, userId});
    for (int i = 1; i <= answers; ++i)
      users->exec("INSERT INTO Answer (GameId, QuestionId, Correct, AnswerTime, AnswerOrder) VALUES (?, ?, ?, ?, ?)",
                  {gameId, 100 + i, i % 2, 1500 * i, i});
  }
  // The query has to return at least one row with a column named IsSynced. A column without a
  // value counts as -1 and so as not synced.
  bool synced(const std::string& sql, const db::Params& p = {}) {
    return users->query(sql, p)[0].integerOr("IsSynced", -1) == 1;
  }
  bool prefSynced(const std::string& key) { return users->getUserPref(key).value().isSynced; }
  bool childSynced(int64_t id) { return synced("SELECT IsSynced FROM \"User\" WHERE UserId = ?", {id}); }
  int64_t unsyncedResults() {
    return users->query("SELECT COUNT(*) AS N FROM GameResult WHERE IsSynced = 0")[0].integerOr("N", -1);
  }

  // One sync, run until every answer has come.
  void sync() {
    // This only starts the work; the posts and their answers are handled while waitFor runs.
    api->syncAll();
    ASSERT_TRUE(waitFor([&] { return !api->busy(); }));
    app.advance(50);  // a chained step would start in a later frame
    ASSERT_FALSE(api->busy());
  }
  // Matches the whole path: "Devices" gives the posts for the device and the children, but not
  // those to the longer ".../results" paths.
  std::vector<LoggedRequest> posts(const std::string& path) { return server.requestsFor("/api/v2/" + path); }
  std::string installationId() { return *users->getUserPref("userId")->value; }
  // Lists ids in order of arrival and keeps repeats, which the overlap test depends on. It shows
  // what the server received, whatever it answered.
  std::vector<std::string> sentGameIds() {
    std::vector<std::string> ids;
    for (const auto& r : server.log())
      if (r.path.find("/results") != std::string::npos) {
        const json body = json::parse(r.body);
        for (const auto& rec : body["data"]) ids.push_back(rec["game_id"]);
      }
    return ids;
  }
};

TEST_F(ApiServiceTest, FirstSyncSendsTheDeviceThenEachChildAndTheResults) {
  const int64_t a = addChild("Ann", "avatar3");
  const int64_t b = addChild("Bo", "avatar1");
  addResult("G-1", a, 2);
  addResult("G-2", b);
  sync();

  const std::string id = installationId();
  EXPECT_EQ(id.size(), 36u);
  const auto devices = posts("Devices");
  ASSERT_EQ(devices.size(), 3u);
  // Without a parent email the installation id goes out as username. "lite" stands in the gender
  // field because isProVersion is false.
  EXPECT_EQ(json::parse(devices[0].body),
            (json{{"gender", "lite"}, {"username", id}, {"country_code", "Europe/Test"}}));
  EXPECT_EQ(devices[0].method, "POST");
  EXPECT_EQ(devices[0].header("content-type"), "application/json");
  // The query is percent-encoded strictly: the space becomes %20, and even the dots of 1.0.1
  // become %2E.
  EXPECT_EQ(devices[0].query, "platform=none&app=Wob%20bet&version=1%2E0%2E1");
  // The two children go side by side: either may arrive first.
  json first = json::parse(devices[1].body), second = json::parse(devices[2].body);
  // After the swap `first` is Ann's post, whichever came first.
  if (first["username"] != id + "_child_" + std::to_string(a)) std::swap(first, second);
  EXPECT_EQ(first,
            (json{{"username", id + "_child_" + std::to_string(a)}, {"address", "avatar3"}, {"first_name", "Ann"}}));
  EXPECT_EQ(second["username"], id + "_child_" + std::to_string(b));

  const auto ra = posts("Devices/" + id + "_child_" + std::to_string(a) + "/results");
  ASSERT_EQ(ra.size(), 1u);
  // The whole body is compared, so an extra key fails as well as a missing one. is_correct has to
  // be the number 1 or 0, since the JSON library does not treat those as equal to true and false,
  // while is_offline is a real boolean.
  const json expected = {{"data",
                          {{{"player_id", id + "_child_" + std::to_string(a)},
                            {"game_id", "G-1"},
                            {"course", "en_alpha"},
                            {"category_code", "ABC1"},
                            {"total_answers", 4},
                            {"correct_answers", 3},
                            {"incorrect_answers", 1},
                            {"score", 120},
                            {"playing_time", 45},
                            {"opponent_score", 1},
                            {"platform", "none"},
                            {"version", 101},
                            {"is_offline", true},
                            {"answers",
                             {{{"id", 101}, {"is_correct", 1}, {"time", 1500}},
                              {{"id", 102}, {"is_correct", 0}, {"time", 3000}}}}}}}};
  EXPECT_EQ(json::parse(ra[0].body), expected);
  const auto rb = posts("Devices/" + id + "_child_" + std::to_string(b) + "/results");
  ASSERT_EQ(rb.size(), 1u);
  // The key is left out altogether, not sent as an empty list.
  EXPECT_FALSE(json::parse(rb[0].body)["data"][0].contains("answers"));  // a game without answers

  EXPECT_TRUE(prefSynced("userId"));
  EXPECT_TRUE(childSynced(a) && childSynced(b));
  EXPECT_EQ(unsyncedResults(), 0);
  // The minimum is 1 only if no Answer row is left at 0. The alias is needed because synced()
  // reads the column by that name.
  EXPECT_TRUE(synced("SELECT MIN(IsSynced) AS IsSynced FROM Answer"));

  // Nothing left: the next sync posts nothing.
  server.clearLog();
  sync();
  EXPECT_TRUE(server.log().empty());
}

TEST_F(ApiServiceTest, PaidEditionSendsNoGender) {
  // `api` was already built by the fixture, so the edition has to be looked up when the sync runs.
  links.isProVersion = true;
  sync();
  const auto devices = posts("Devices");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_FALSE(json::parse(devices[0].body).contains("gender"));
}

TEST_F(ApiServiceTest, AnEmailChangeSendsTheEmailWithoutTheId) {
  addChild("Ann", "avatar3");
  sync();
  server.clearLog();
  // The id and the child were marked by the first sync. The new preference is the one unsent
  // thing, hence a single post with no username in it.
  users->setUserPref("parentEmail", "parent@example.test");
  sync();
  const auto devices = posts("Devices");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(json::parse(devices[0].body),
            (json{{"gender", "lite"}, {"email", "parent@example.test"}, {"country_code", "Europe/Test"}}));
  EXPECT_TRUE(prefSynced("parentEmail"));
}

TEST_F(ApiServiceTest, AValueChangedWhileItsPostIsInFlightStaysUnsynced) {
  const int64_t a = addChild("Ann", "avatar3");
  users->setUserPref("parentEmail", "old@example.test");
  Fault slow;
  // The delay keeps each post unanswered long enough for the test to change a value after it was
  // sent.
  slow.delayMs = 300;
  server.setFault("/api/v2/Devices", slow);
  api->syncAll();
  ASSERT_TRUE(waitFor([&] { return posts("Devices").size() == 1; }));
  // The server has logged the post with the old address but still holds back its answer. Marking
  // the preference by name alone when that answer comes would lose the new address.
  users->setUserPref("parentEmail", "new@example.test");
  ASSERT_TRUE(waitFor([&] { return posts("Devices").size() == 2; }));  // the child's post
  // Selects the child that updateUser() then changes, while the post with the name "Ann" is in
  // flight.
  ASSERT_TRUE(users->setUser(a));
  users->updateUser("Annie", "avatar3");
  ASSERT_TRUE(waitFor([&] { return !api->busy(); }));

  // The id travelled in the same request as the email but did not change, so it is marked. Each
  // value is judged by itself, not the request as a whole.
  EXPECT_TRUE(prefSynced("userId"));
  EXPECT_FALSE(prefSynced("parentEmail"));
  EXPECT_FALSE(childSynced(a));

  server.clearFaults();
  server.clearLog();
  sync();
  const auto devices = posts("Devices");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(json::parse(devices[0].body)["email"], "new@example.test");
  EXPECT_EQ(json::parse(devices[1].body)["first_name"], "Annie");
  EXPECT_TRUE(prefSynced("parentEmail"));
  EXPECT_TRUE(childSynced(a));
}

TEST_F(ApiServiceTest, TwentyFiveResultsOfTwoChildrenGoTenASync) {
  const int64_t a = addChild("Ann", "avatar3");
  const int64_t b = addChild("Bo", "avatar1");
  // Every third game goes to Bo: 9 for him and 16 for Ann.
  for (int i = 0; i < 25; ++i) addResult("G-" + std::to_string(100 + i), i % 3 == 0 ? b : a);
  // The limit of ten holds for the sync as a whole, not for each child: 25 rows leave 15, then 5,
  // then 0.
  for (int64_t expectLeft : {15, 5, 0}) {
    server.clearLog();
    sync();
    size_t resultPosts = 0, sent = 0;
    for (const auto& r : server.log())
      if (r.path.find("/results") != std::string::npos) {
        ++resultPosts;
        sent += json::parse(r.body)["data"].size();
      }
    // Results of one child share a post, so two children make two posts at most.
    EXPECT_LE(resultPosts, 2u);
    EXPECT_EQ(sent, expectLeft == 0 ? 5u : 10u);
    EXPECT_EQ(unsyncedResults(), expectLeft);
  }
  // The first sync took the first ten in stored order.
  server.clearLog();
  // Makes all 25 rows unsent again, so that one more sync shows which ten are picked first.
  users->exec("UPDATE GameResult SET IsSynced = 0");
  sync();
  auto ids = sentGameIds();
  // The posts of the two children may arrive in either order. Sorting as text works because all
  // the numbers have three digits.
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> first10;
  for (int i = 0; i < 10; ++i) first10.push_back("G-" + std::to_string(100 + i));
  EXPECT_EQ(ids, first10);
}

TEST_F(ApiServiceTest, OverlappingSyncsNeverPostARowTwice) {
  const int64_t a = addChild("Ann", "avatar3");
  const int64_t b = addChild("Bo", "avatar1");
  for (int i = 0; i < 25; ++i) addResult("G-" + std::to_string(100 + i), i % 2 ? b : a);
  Fault slow;
  slow.delayMs = 200;
  // Holds back answers on all paths, so the later calls to syncAll() fall into a sync that is
  // still running.
  server.setFault("*", slow);
  api->syncAll();
  app.advance(20);
  api->syncAll();
  ASSERT_TRUE(waitFor([&] { return posts("Devices").size() >= 1; }));
  api->syncAll();
  ASSERT_TRUE(waitFor([&] { return !api->busy(); }));
  // A sync asked for during another may start a few frames after busy() turns false, so the test
  // runs on and waits a second time.
  app.advance(50);
  ASSERT_TRUE(waitFor([&] { return !api->busy(); }));

  EXPECT_EQ(posts("Devices").size(), 3u);  // the device once, each child once
  const auto ids = sentGameIds();
  const std::set<std::string> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size());
  // How many rows the overlapping calls send is left open; the flags just have to agree with the
  // log. Ten ids sent, for example, must leave 15 rows unsynced.
  EXPECT_EQ(unsyncedResults(), 25 - static_cast<int64_t>(ids.size()));
}

TEST_F(ApiServiceTest, NothingIsMarkedUnlessTheServerAnswers200) {
  const int64_t a = addChild("Ann", "avatar3");
  addResult("G-1", a, 1);
  users->setUserPref("parentEmail", "p@example.test");
  // Covers each kind of row a sync can mark, the preferences, the child and the result; `what`
  // names the failing case.
  auto expectNothingSynced = [&](const std::string& what) {
    EXPECT_FALSE(prefSynced("userId")) << what;
    EXPECT_FALSE(prefSynced("parentEmail")) << what;
    EXPECT_FALSE(childSynced(a)) << what;
    EXPECT_EQ(unsyncedResults(), 1) << what;
  };

  // Down: nothing listens on the address.
  Settings down;
  down.apiURL = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/api/v2/";
  down.assetServer = server.url("assets/");
  // `api` is not rebuilt, so the new address takes effect only because the service looks it up
  // when it sends.
  initConstants(down, app.engine());
  sync();
  expectNothingSynced("connection refused");
  Settings up;
  up.apiURL = server.url("api/v2/");
  up.assetServer = server.url("assets/");
  initConstants(up, app.engine());

  // Answers, but not 200.
  for (int s : {201, 204, 404, 500}) {
    status = s;
    server.clearLog();
    sync();
    EXPECT_EQ(posts("Devices").size(), 2u) << s;  // the device and the child, both again
    expectNothingSynced(std::to_string(s));
  }

  status = 200;
  server.clearLog();
  // After all the failures one good sync is enough: nothing was dropped or put off for later.
  sync();
  EXPECT_EQ(posts("Devices").size(), 2u);
  EXPECT_EQ(sentGameIds(), std::vector<std::string>{"G-1"});
  EXPECT_TRUE(prefSynced("userId") && prefSynced("parentEmail") && childSynced(a));
  EXPECT_EQ(unsyncedResults(), 0);
}

}  // namespace

TEST_F(ApiServiceTest, ATextThatIsNotUtf8NeitherStopsTheSyncNorHoldsTheOthers) {
  // The bytes FF and FE never occur in UTF-8. The JSON library by default throws when asked to
  // write such text, which would break off the sync while it builds the post.
  const int64_t a = addChild("Ann\xff\xfe", "avatar3");
  const int64_t b = addChild("Bo", "avatar1");
  addResult("G-bad", a, 1);
  // C3 opens a two-byte character, but 28 is a plain bracket and cannot complete it. So a result
  // holds a broken text as well as a name.
  users->exec("UPDATE GameResult SET Course = ? WHERE GameId = 'G-bad'", {std::string("en_\xc3\x28lpha")});
  addResult("G-good", b, 1);
  sync();  // fails here when a bad text leaves rows in flight
  // The child with the bad name is marked too; otherwise it would be sent again with each sync.
  EXPECT_TRUE(childSynced(a));
  EXPECT_TRUE(childSynced(b));
  EXPECT_EQ(unsyncedResults(), 0);
  // sentGameIds() parses each results body, and the parser rejects invalid UTF-8, so the texts
  // must have been repaired before they were sent.
  auto ids = sentGameIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"G-bad", "G-good"}));
}

// A server that takes the request and never answers holds nothing for good:
// the sync ends when the transfer times out, marks nothing, and the next one
// sends it all again.
TEST_F(ApiServiceTest, ASyncWhosePostHangsEndsAndMarksNothing) {
  const int64_t a = addChild("Ann", "avatar3");
  addResult("G-1", a, 1);
  Fault hang;
  hang.hang = true;
  server.setFault("*", hang);
  // The helper waits until busy() is false, so the test gets past this line only if the hanging
  // transfer is given up.
  sync();
  EXPECT_FALSE(prefSynced("userId"));
  EXPECT_FALSE(childSynced(a));
  EXPECT_EQ(unsyncedResults(), 1);
  server.clearFaults();
  server.clearLog();
  sync();
  // Exactly one entry: the result goes out again once, with no second copy left over from the
  // abandoned sync.
  EXPECT_EQ(sentGameIds(), std::vector<std::string>{"G-1"});
  EXPECT_TRUE(prefSynced("userId") && childSynced(a));
  EXPECT_EQ(unsyncedResults(), 0);
}
