/*
 * Starts activities through the activity service on small content databases, then checks which
 * scene was asked for and what the start left in the shared run state. The first tests start
 * chosen categories directly, to check routing and the counting of interstitials. The later ones
 * go through the autopilot's round, where f.play records a finished game and so shortens the list
 * that goToNextChallenge reads. Many expectations read state that the previous call left behind,
 * so the order of statements within a test matters.
 */
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "pathFixture.h"

using namespace pathtest;

namespace {

// Adds one category per routing case. o gives the categories their order and q numbers the
// questions across them. A failed category insert skips its question, and ok carries any failure
// to the return value.
bool routingContent(db::Database& d) {
  int o = 1;
  int64_t q = 1;
  bool ok = true;
  // Literacy and numeracy by template letter; the first question decides tracing.
  ok &= cat(d, "R1", "en_read", "Literacy", "Activity", "R1", o++) && question(d, q++, "R1", "cat");
  ok &= cat(d, "P1", "en_math", "Numeracy", "Activity", "p2", o++) && question(d, q++, "P1", "3");
  ok &= cat(d, "E1", "en_read", "Literacy", "Activity", "E1", o++) && question(d, q++, "E1", "B");
  // Templates come in both letter cases, such as "E1" and "e2", so routing that depended on case
  // would fail here.
  ok &= cat(d, "E2", "en_read", "Literacy", "Activity", "e2", o++) && question(d, q++, "E2", "cat");
  ok &= cat(d, "E3", "en_read", "Literacy", "Activity", "E3", o++);  // no questions
  ok &= cat(d, "K1", "en_math", "Numeracy", "Activity", "K1", o++) && question(d, q++, "K1", "7");
  ok &= cat(d, "K2", "en_math", "Numeracy", "Activity", "k2", o++) && question(d, q++, "K2", "dog");
  ok &= cat(d, "X1", "en_read", "Literacy", "Activity", "Z1", o++) && question(d, q++, "X1", "A");
  ok &= cat(d, "BM1", "en_brn", "Puzzles", "Activity", "M1", o++);
  // The same kind of unlisted template letter starts nothing in Literacy (X1), but a puzzle still
  // gets a game: the pattern blitz. REWARD99 likewise ends on hide and seek.
  ok &= cat(d, "BZZ", "en_brn", "Puzzles", "Activity", "Z9", o++);
  ok &= cat(d, "REWARD02", "en_rew", "Reward Games", "Reward", "", o++);
  ok &= cat(d, "REWARD99", "en_rew", "Reward Games", "Reward", "", o++);
  ok &= cat(d, "V1", "en_video", "Music", "Video", "", o++);
  ok &= cat(d, "book7", "en_book", "Story Time", "Book", "", o++);
  return ok;
}

// The code must be in the content database, because the lookup is dereferenced directly. The
// default override 2 marks an ordinary start; the tests pass 7 for a challenge.
ActivityPtr descriptor(QuestionService& qs, const std::string& code, int64_t override = 2) {
  auto a = std::make_shared<Activity>();
  a->category = *qs.getCategory(code);
  a->gameOverride = override;
  return a;
}

// A stand-in prefetch handle that counts its cancels.
std::shared_ptr<int> fakePrefetch(RunState& pd) {
  // The callback holds its own reference to the counter, so the count stays valid however long the
  // run state keeps the handle.
  auto count = std::make_shared<int>(0);
  auto h = PlainRecord::make();
  h->on("cancel", std::function<void()>([count] { ++*count; }));
  pd.set(state::challengeDownloader, h);
  return count;
}

}  // namespace

TEST(ActivityRouting, ByCourseTemplateAndTracing) {
  PathFixture f(routingContent);
  f.links.isProVersion = true;  // no interstitials here
  struct Case {
    const char* code;
    const char* scene;  // "" for none
    StateKey selection;
    bool stopsDownloads;
    bool startsWebView = false;
  };
  const Case cases[] = {
      {"R1", "scenes.racingGame", state::selectedGame, true},
      {"P1", "scenes.basicGame", state::selectedGame, true},
      {"E1", "scenes.letterTracing", state::selectedGame, true},  // first answer "B"
      {"E2", "scenes.wobbetSnack", state::selectedGame, true},    // first answer "cat"
      {"E3", "scenes.wobbetSnack", state::selectedGame, true},    // no questions: no tracing
      {"K1", "scenes.letterTracing", state::selectedGame, true},
      {"K2", "scenes.turvelCrunch", state::selectedGame, true},
      {"X1", "", state::selectedGame, true},  // another letter: nothing starts
      {"BM1", "scenes.puzzles.memoryCardsGame", state::selectedGame, true},
      {"BZZ", "scenes.puzzles.patternBlitzGame", state::selectedGame, true},
      {"REWARD02", "scenes.rewardGames.jumpAndSlide", state::selectedGame, true},
      {"REWARD99", "scenes.rewardGames.hideAndSeekGame", state::selectedGame, true},
      {"V1", "scenes.videoViewer", state::selectedVideo, false, true},
      {"book7", "scenes.bookViewer", state::selectedBook, false, true},
  };
  auto& webViews = dynamic_cast<eng::FakeWebViews&>(eng::engine().webViews());
  RunState& pd = *appServices().ctx.persistentData;
  // The build has the tracing screen, so letters and digits are traced before the snack game.
  ASSERT_TRUE(eng::engine().composer().isRegistered("scenes.letterTracing"));
  for (const Case& c : cases) {
    // Without the clean scenes and the cleared selection, X1, which opens nothing, would be judged
    // on what the row before it left.
    f.freshScenes();
    pd.clear(state::selectedGame);
    auto cancels = fakePrefetch(pd);
    // The counter runs on over the whole table, so a row is judged by the difference.
    const int prepared = webViews.prepared;
    // True comes back even for X1, whose target stays empty, so the result does not tell whether a
    // scene was opened.
    EXPECT_TRUE(f.activities.goToActivity(descriptor(f.questions, c.code), "scenes.categoryGrid")) << c.code;
    EXPECT_EQ(webViews.prepared - prepared, c.startsWebView ? 1 : 0) << c.code;
    EXPECT_EQ(f.target(), c.scene) << c.code;
    // Videos and books are stored under keys of their own, apart from the selected game.
    PersistentData& sel = pd.sub(c.selection);
    EXPECT_EQ(sel.text("category"), c.code) << c.code;
    EXPECT_EQ(sel.number("gameOverride", -1), 2) << c.code;
    // Starting a game cancels the running prefetch once; a video or a book leaves it alone.
    EXPECT_EQ(*cancels, c.stopsDownloads ? 1 : 0) << c.code;
    EXPECT_FALSE(pd.sub(state::challenges).isTrue("isChallenge"));
  }
  EXPECT_EQ(pd.sub(state::selectedGame).text("template"), "");  // the last game, a reward, has no template
  f.freshScenes();
  f.activities.goToActivity(descriptor(f.questions, "P1", 7), "");
  EXPECT_EQ(pd.sub(state::selectedGame).text("template"), "p2");
  EXPECT_TRUE(pd.sub(state::challenges).isTrue("isChallenge"));  // a Quest start
}

TEST(ActivityInterstitial, CountedOverRealStartsInBothEditions) {
  PathFixture f(routingContent);
  AdServeConfig config;
  // Makes the given number of starts and returns the numbers of those that an ad came before. The
  // service reads config by reference, so the values set here apply at once, and the counter goes
  // back to 0 so that calls do not affect each other.
  auto adsBefore = [&](bool pro, bool show, double frequency, int activities) {
    f.links.isProVersion = pro;
    config.showInterstitial = show;
    config.interstitialFrequency = frequency;
    f.activities.adServeConfig = [&config]() -> const AdServeConfig* { return &config; };
    appServices().ctx.persistentData->set(state::activitiesPlayed, 0);
    std::vector<int> ads;
    for (int n = 1; n <= activities; ++n) {
      f.freshScenes();
      f.activities.goToActivity(descriptor(f.questions, "V1"), "scenes.categoryGrid");
      // The ad takes the place of the activity, which waits as a record in the run state until the
      // ad scene starts it again.
      if (f.target() == "scenes.interstitialAd") {
        ads.push_back(n);
        auto parked = appServices().ctx.persistentData->sub(state::interstitialAd).record("activityOptions");
        EXPECT_TRUE(parked && parked->text("CategoryCode") == "V1");
        // What the ad scene does once the ad has closed.
        f.freshScenes();
        // Start and resumption must count as one. If both counted at frequency 5, the ad after the
        // sixth start would come at the tenth instead of the eleventh.
        f.activities.goToActivity(ActivityService::fromRecord(*parked), "scenes.interstitialAd");
      }
      // Checked after an ad as well: the resumed start has to reach the video and not a second ad.
      EXPECT_EQ(f.target(), "scenes.videoViewer") << n;
    }
    return ads;
  };
  // An ad comes when the number of earlier starts is a multiple of the frequency, but not at zero.
  // Start 6 has 5 before it and start 11 has 10, while start 1 has none and goes straight through.
  EXPECT_EQ(adsBefore(false, true, 5, 16), (std::vector<int>{6, 11, 16}));
  EXPECT_EQ(adsBefore(false, true, 2, 7), (std::vector<int>{3, 5, 7}));
  EXPECT_EQ(adsBefore(false, true, 1, 4), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(adsBefore(false, false, 5, 12), std::vector<int>{});
  // A frequency the ad service cannot use turns interstitials off, so a start is never lost.
  EXPECT_EQ(adsBefore(false, true, 0, 3), std::vector<int>{});
  // The pro edition shows no ads, even at frequency 1 with interstitials switched on.
  EXPECT_EQ(adsBefore(true, true, 1, 12), std::vector<int>{});
  // Without an ad service: the defaults.
  f.activities.adServeConfig = nullptr;
  f.links.isProVersion = false;
  // Five earlier starts are enough for an ad at the next one, as with frequency 5 above.
  appServices().ctx.persistentData->set(state::activitiesPlayed, 5);
  f.freshScenes();
  f.activities.goToActivity(descriptor(f.questions, "V1"), "");
  EXPECT_EQ(f.target(), "scenes.interstitialAd");
}

TEST(ActivityAccess, OfflineEndsOnTheMainMenuWithTheEditionsError) {
  for (bool pro : {false, true}) {
    // A new fixture for each edition, so that the error and the target of the first cannot satisfy
    // the second.
    PathFixture f(routingContent);
    f.links.isProVersion = pro;
    f.online = false;
    EXPECT_FALSE(f.activities.showChallengeResult("scenes.racingGame"));
    EXPECT_EQ(f.target(), "scenes.mainMenu");
    // The scene named by the caller is the one to be removed once the menu takes over.
    EXPECT_EQ(appServices().ctx.sceneManager->sceneToRemove, "scenes.racingGame");
    auto err = f.loader.hasCriticalDownloadError();
    EXPECT_TRUE(err.hasError);
    EXPECT_EQ(err.errorType, pro ? "downloadOffline" : "onlineRequired");
    EXPECT_FALSE(err.heading);
    // The call was refused, so it must not bring the next interstitial closer.
    EXPECT_EQ(appServices().ctx.persistentData->number(state::activitiesPlayed), 0);
  }
}

namespace {

// Six literacy and six numeracy games plus the rewards. Numeracy uses orders and question numbers
// from 11 to 16, which keeps them apart from literacy's 1 to 6.
bool pathContent(db::Database& d) {
  bool ok = true;
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    ok &= cat(d, "L" + n, "en_read", "Literacy", "Activity", "R1", i) && question(d, i, "L" + n, "cat");
    ok &= cat(d, "N" + n, "en_math", "Numeracy", "Activity", "p1", 10 + i) && question(d, 10 + i, "N" + n, "3");
  }
  return ok && rewards(d);
}

}  // namespace

TEST(ActivityNextChallenge, EmptyListStartsAnAutopilotGame) {
  // One literacy game, recently played, and no reward: the round stays empty.
  PathFixture f([](db::Database& d) {
    return cat(d, "L1", "en_read", "Literacy", "Activity", "R1", 1) && question(d, 1, "L1", "cat");
  });
  f.child();
  f.play("L1", "en_read", 2);
  EXPECT_TRUE(f.autopilot.nextChallenges().empty());
  // With no challenge to take, the service asks the autopilot for a single game. That choice may
  // still fall on L1, although its recent play keeps it out of the round.
  EXPECT_TRUE(f.activities.goToNextChallenge("scenes.mainMenu"));
  EXPECT_EQ(f.target(), "scenes.racingGame");
  EXPECT_EQ(appServices().ctx.persistentData->sub(state::selectedGame).text("category"), "L1");
  // Override 0 marks this as an autopilot game, not a challenge.
  EXPECT_EQ(appServices().ctx.persistentData->sub(state::selectedGame).number("gameOverride", -1), 0);
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::challenges).isTrue("isChallenge"));
}

TEST(ActivityNextChallenge, ChosenRewardGameReplacesTheCodeAndFinishesTheRound) {
  PathFixture f(pathContent);
  f.child();
  auto list = f.autopilot.nextChallenges();
  ASSERT_EQ(list.size(), 6u);
  ASSERT_EQ(list.back()->category.type, "Reward");
  for (int i = 0; i < 5; ++i) f.play("N3", "en_math", 2);  // free plays move the round on
  // Six entries less five plays leaves the reward alone at the front.
  ASSERT_EQ(f.autopilot.challenges().size(), 1u);
  // Stands for a course chosen earlier; starting a challenge has to clear it.
  appServices().ctx.persistentData->sub(state::selectedCategory).set("course", "en_read");
  auto extra = PlainRecord::make();
  extra->set("CategoryCode", "REWARD02");
  EXPECT_TRUE(f.activities.goToNextChallenge("scenes.challengeSegway", extra));
  EXPECT_EQ(f.target(), "scenes.rewardGames.jumpAndSlide");
  EXPECT_TRUE(appServices().ctx.persistentData->sub(state::challenges).isTrue("isChallenge"));
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::selectedCategory).contains("course"));
  EXPECT_EQ(f.autopilot.challenges().front()->category.categoryCode, "REWARD02");  // the list's own record
  // A reward leaves the list only when a result arrives with its own code. Had the list kept a
  // different code, this play would not have emptied it.
  f.play("REWARD02", "en_rew", 7);
  EXPECT_TRUE(f.autopilot.challenges().empty());
}

TEST(ActivityNextChallenge, PetRewardIsStoredBeforeTheRoomOpens) {
  PathFixture f(pathContent);
  f.child();
  // A whole round today, its reward a reward game: the next round's reward is the pet's.
  for (const char* c : {"L1", "L2", "L3", "L4", "L5"}) f.play(c, "en_read", 2);
  f.play("REWARD01", "en_rew", 7);
  auto list = f.autopilot.nextChallenges();
  ASSERT_EQ(list.size(), 6u);
  ASSERT_EQ(list.back()->category.type, "Wobbet Reward");
  // Read before the reward is given, because giving it makes the autopilot move on to another item
  // or to none.
  auto item = f.autopilot.nextWobbetItem();
  ASSERT_TRUE(item);
  for (int i = 0; i < 5; ++i) f.play("N3", "en_math", 2);
  // Taken after the free plays, so that only the reward itself could change the number.
  const double played = appServices().ctx.persistentData->number(state::activitiesPlayed);
  EXPECT_TRUE(f.activities.goToNextChallenge("scenes.challengeSegway"));
  EXPECT_EQ(f.target(), "scenes.wobbetRoom");
  EXPECT_EQ(appServices().ctx.persistentData->sub(state::wobbetRoom).text("selectedWobbet"), item->inventorySlot.value_or("?"));
  // The item is already owned when the room becomes the target, so the room can show it at once.
  EXPECT_FALSE(f.inventory.getUserInventories(item->inventorySlot, item->inventoryId).empty());
  // There may be no next item, but if there is one it must differ from the one just given.
  EXPECT_FALSE(f.autopilot.nextWobbetItem() && f.autopilot.nextWobbetItem()->inventoryId == item->inventoryId);
  EXPECT_EQ(appServices().ctx.persistentData->number(state::activitiesPlayed), played);  // not counted
  auto last = f.results.getLastResult();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->category, "WOBBETREWARD");
  // The reward is recorded with the challenge override, like a finished reward game, although no
  // game was played.
  EXPECT_EQ(last->gameOverride, 7);
  // The score tells what was given: 3 for an item of the "wobbet" category, 2 for another.
  EXPECT_EQ(last->score, item->inventoryCategory == "wobbet" ? 3 : 2);
  EXPECT_EQ(last->position, 0);
}
