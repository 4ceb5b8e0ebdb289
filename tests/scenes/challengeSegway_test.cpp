#include "scenes/challengeSegway.h"

#include <gtest/gtest.h>

#include "app/constants.h"
#include "classes/ActivityService.h"
#include "classes/AutopilotService.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/Loader.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "lib/sqliteDB.h"
#include "scenes/profileFixture.h"

using profiletest::MenuApp;

namespace {

struct ResultScreen : MenuApp {
  ResultScreen() {
    EXPECT_TRUE(reach("scenes.setPlayerName"));
    // Online, so the learning path offers every reward.
    EXPECT_TRUE(app->runUntil([] { return loader().isConnectedToInternet(); }, 20000));
    autopilotService().resetChallenges();
    userDataService().createUser("Sam", "pig");
    profileDone();
    for (const char* name : {"scenes.wobbetRoom", "scenes.categorySelect"})
      engine().composer().registerScene(name, [] { return std::make_unique<profiletest::StandInScene>(); });
  }
  void profileDone() {
    persistentData().sub("playerProfile").set("firstCreate", false);
    persistentData().sub("playerProfile").set("create", false);
  }
  // Finishes challenges until the next one is of the type.
  bool nextIs(const std::string& type) {
    for (int i = 0; i < 12; ++i) {
      const auto& list = autopilotService().nextChallenges();
      if (list.empty()) return false;
      if (list.front()->category.type.value_or("") == type) return true;
      autopilotService().takeFinishedChallenge(list.front()->category.categoryCode);
    }
    return false;
  }
  void open() {
    sceneManager().gotoScene("scenes.challengeSegway");
    ASSERT_TRUE(reach("scenes.challengeSegway", 60000));
  }
  int64_t rewardResults(const std::string& category) {
    auto row = userDataService().db().queryOne("SELECT count(*) AS n FROM GameResult WHERE Category = ?",
                                               {category});
    return row ? row->integerOr("n", 0) : -1;
  }
};

}  // namespace

TEST(GuidePlaylist, PraiseIntroCountdownAndItem) {
  eng::Random random(7);
  GuidePlaylistInput one;
  one.hasLastResult = true;
  one.showResult = true;
  one.stars = 1;
  EXPECT_TRUE(buildGuidePlaylist(one, random).empty());  // a one-star result gets no praise

  // Two alternatives: both codes of the first, or the code of the second, never twice.
  GuidePlaylistInput in;
  in.nextPreAudio = "SAP40.SAP41|SAP42";
  int first = 0, second = 0;
  for (int i = 0; i < 200; ++i) {
    auto l = buildGuidePlaylist(in, random);
    if (l == std::vector<std::string>{"SAP40", "SAP41"})
      ++first;
    else if (l == std::vector<std::string>{"SAP42"})
      ++second;
    else
      ADD_FAILURE() << "unexpected playlist of " << l.size();
  }
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);

  // Countdowns by what is ahead: only 1 to 3 challenges before the reward have one.
  struct Case {
    std::string type;
    bool pet;
    int before;
    std::string code;
  } cases[] = {{"Reward", false, 1, "SAP13"},
               {"Reward", false, 3, "SAP15"},
               {"Wobbet Reward", true, 2, "SAP17"},
               {"Wobbet Reward", false, 2, "SAP20"},
               {"Reward", false, 0, ""},
               {"Reward", false, 4, ""}};
  for (const Case& c : cases) {
    GuidePlaylistInput cd;
    cd.lastType = c.type;
    cd.lastItemIsPet = c.pet;
    cd.before = c.before;
    int with = 0;
    for (int i = 0; i < 300; ++i) {
      auto l = buildGuidePlaylist(cd, random);
      if (!l.empty()) {
        EXPECT_EQ(l.front(), c.code);
        ++with;
      }
    }
    if (c.code.empty())
      EXPECT_EQ(with, 0);
    else
      EXPECT_NEAR(with / 300.0, 0.7, 0.1) << c.type << " " << c.before;
  }
}

TEST(ChallengeSegway, FromTheMenuWithoutLastResult) {
  ResultScreen m;
  persistentData().sub("challengesSegway").set("noLastResult", true);
  ASSERT_TRUE(m.nextIs("Activity"));
  m.open();
  EXPECT_FALSE(m.find("challengeSegway.banner")->isVisible);
  EXPECT_FALSE(m.find("challengeSegway.stars")->isVisible);
  EXPECT_EQ(m.find("challengeSegway.replay"), nullptr);
  EXPECT_FALSE(persistentData().contains("challengesSegway"));
  m.screenshot("challengeSegway");
  // Home leaves for the main menu (no category was chosen).
  m.tap("challengeSegway.home");
  EXPECT_TRUE(m.reach("scenes.mainMenu"));
}

TEST(ChallengeSegway, RewardChooserTakesOneChoiceAndIgnoresTheScreenBelow) {
  ResultScreen m;
  ASSERT_TRUE(m.nextIs("Reward"));
  m.open();
  ASSERT_NE(m.find("challengeSegway.rewardChooser"), nullptr);
  m.screenshot("challengeSegway-rewardChooser");
  // Home lies under the chooser: the tap goes nowhere.
  eng::DisplayObject* home = m.find("challengeSegway.home");
  ASSERT_NE(home, nullptr);
  m.app->tap(*home);
  m.app->advance(300);
  EXPECT_EQ(m.current(), "scenes.challengeSegway");
  EXPECT_FALSE(sceneManager().inTransition);
  m.tap("challengeSegway.reward.REWARD03");
  EXPECT_TRUE(sceneManager().inTransition);
  EXPECT_EQ(sceneManager().loadingSceneName, constants().gameDefs.specialGameScenes.at("REWARD03"));
}

TEST(ChallengeSegway, PetRewardIsStoredOnceBeforeTheScreenShows) {
  ResultScreen m;
  m.app->clock().advance(3600 * 1000);  // plays come after the day's start
  // One reward game today: the next round ends in the pet reward.
  ResultRecord r;
  r.userId = userDataService().currentUser().userId;
  r.gameId = "G1";
  r.course = "en_rew";
  r.category = "REWARD01";
  r.playerScore = 3;
  r.playingTime = 10;
  r.gameOverride = constants().gameOverride.Quest;
  gameResultService().storeResult(r);
  autopilotService().resetChallenges();
  ASSERT_TRUE(m.nextIs("Wobbet Reward"));
  ASSERT_TRUE(autopilotService().nextWobbetItem().has_value());
  const std::string pet = *autopilotService().nextWobbetItem()->inventorySlot;
  const int64_t before = m.rewardResults("WOBBETREWARD");
  m.open();
  EXPECT_EQ(m.rewardResults("WOBBETREWARD"), before + 1);
  ASSERT_NE(m.find("challengeSegway.petReward"), nullptr);
  m.screenshot("challengeSegway-petReward");
  // Closing the panel and leaving by the back key store nothing more.
  m.tap("challengeSegway.petReward.close");
  EXPECT_FALSE(m.find("challengeSegway.petReward")->isVisible);
  m.key("back");
  EXPECT_TRUE(m.reach("scenes.mainMenu"));
  EXPECT_EQ(m.rewardResults("WOBBETREWARD"), before + 1);
  (void)pet;
}

TEST(InterstitialAd, TheParkedActivityStartsOnceTheAdHasGone) {
  ResultScreen m;
  auto cat = questionService().getCategory("REWARD03");
  ASSERT_TRUE(cat.has_value());
  Activity a;
  a.category = *cat;
  persistentData().sub("interstitialAd").set("activityOptions", ActivityService::toRecord(a));
  sceneManager().gotoScene("scenes.interstitialAd");
  ASSERT_TRUE(m.reach("scenes.interstitialAd"));
  m.screenshot("interstitialAd");
  const std::string game = constants().gameDefs.specialGameScenes.at("REWARD03");
  // The change to the game is asked for (a game this build lacks then lands on
  // the main menu at once, so the asking is what stays on record).
  EXPECT_TRUE(m.app->runUntil([&] { return sceneManager().sceneToReturn.count(game) != 0; }, 30000));
}

TEST(ChallengeSegway, SaysWhenThePlayCouldNotBeSaved) {
  ResultScreen m;
  ASSERT_TRUE(userDataService().db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  ResultRecord r;
  r.userId = userDataService().currentUser().userId;
  r.gameId = "G-lost";
  r.course = "en_read";
  r.category = "10984";
  r.playerScore = 5;
  r.playingTime = 60;
  EXPECT_FALSE(gameResultService().storeResult(r));
  ASSERT_TRUE(m.nextIs("Activity"));
  m.open();
  ASSERT_NE(m.find("challengeSegway.notSaved"), nullptr);
  m.screenshot("challengeSegway-notSaved");
}
