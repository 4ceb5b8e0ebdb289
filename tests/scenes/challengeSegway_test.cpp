#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "scenes/challengeSegway.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../../tools/demo/basicGameArt.h"
#include "../../tools/demo/chooserContent.h"
#include "base/constants.h"
#include "classes/ActivityService.h"
#include "classes/AutopilotService.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/Loader.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Audio.h"
#include "lib/sqliteDB.h"
#include "scenes/profileFixture.h"
#include "scenes/wobbetRoomSelect.h"
#include "support/pixels.h"

using profiletest::ProfileApp;

namespace {

struct ResultScreen : ProfileApp {
  explicit ResultScreen(bool draw = false, int pixelWidth = 960, int pixelHeight = 640)
      : ProfileApp(draw, true, true, pixelWidth, pixelHeight) {
    EXPECT_TRUE(reach("scenes.setPlayerName"));
    // Online, so the learning path offers every reward.
    EXPECT_TRUE(app->runUntil([] { return appServices().ctx.loader->isConnectedToInternet(); }, 20000));
    appServices().ctx.autopilotService->resetChallenges();
    appServices().ctx.userDataService->createUser("Sam", "pig");
    profileDone();
    for (const char* name : {"scenes.wobbetRoom", "scenes.categorySelect"})
      engine().composer().registerScene(name, [] { return std::make_unique<profiletest::StandInScene>(); });
  }
  void profileDone() {
    appServices().ctx.persistentData->sub(state::playerProfile).set("firstCreate", false);
    appServices().ctx.persistentData->sub(state::playerProfile).set("create", false);
  }
  // One reward game played today (plays come after the day's start): the
  // next round ends in the pet reward.
  void playedARewardGameToday() {
    app->clock().advance(3600 * 1000);
    ResultRecord r;
    r.userId = appServices().ctx.userDataService->currentUser().userId;
    r.gameId = "G1";
    r.course = "en_rew";
    r.category = "REWARD01";
    r.playerScore = 3;
    r.playingTime = 10;
    r.gameOverride = constants().gameOverride.Quest;
    appServices().ctx.gameResultService->storeResult(r);
    appServices().ctx.autopilotService->resetChallenges();
  }
  // Finishes challenges until the next one is of the type.
  bool nextIs(const std::string& type) {
    for (int i = 0; i < 12; ++i) {
      const auto& list = appServices().ctx.autopilotService->nextChallenges();
      if (list.empty()) return false;
      if (list.front()->category.type.value_or("") == type) return true;
      appServices().ctx.autopilotService->takeFinishedChallenge(list.front()->category.categoryCode);
    }
    return false;
  }
  void open() {
    appServices().ctx.sceneManager->gotoScene("scenes.challengeSegway");
    ASSERT_TRUE(reach("scenes.challengeSegway", 60000));
  }
  // A category of the content of the type (and course, when given).
  static Category categoryOf(const std::string& type, const std::string& course = "") {
    auto row = appServices().ctx.questionService->db().queryOne(
        "SELECT * FROM Category WHERE Type = ? AND (? = '' OR Course = ?) ORDER BY CategoryCode LIMIT 1",
        {type, course, course});
    return row ? Category::fromRow(*row) : Category{};
  }
  // Makes the category the child's latest result, at the mastery level.
  void lastPlayed(const Category& c, int64_t mastery) {
    const std::string at = "2030-01-01 00:00:" + std::to_string(10 + played_++);
    appServices().ctx.userDataService->db().exec(
        "INSERT OR REPLACE INTO StatisticCategory (UserId, Course, Category, MasteryLevel, TotalGames, CreatedDate, "
        "LastGameCreatedDate) VALUES (?, ?, ?, ?, 1, ?, ?)",
        {appServices().ctx.userDataService->currentUser().userId, c.course.value_or(""), c.categoryCode, mastery, at, at});
  }
  static bool anyPlaying() {
    for (int ch = 1; ch <= eng::Audio::channelCount; ++ch)
      if (eng::engine().audio().isPlaying(ch)) return true;
    return false;
  }
  int played_ = 0;
  int64_t rewardResults(const std::string& category) {
    auto row = appServices().ctx.userDataService->db().queryOne("SELECT count(*) AS n FROM GameResult WHERE Category = ?",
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

  // A row naming thousands of clips: the guide speaks the first few.
  GuidePlaylistInput many;
  std::string codes;
  for (int i = 0; i < 30000; ++i) codes += (i ? ".C" : "C") + std::to_string(i);
  many.nextPreAudio = codes;
  const auto spoken = buildGuidePlaylist(many, random);
  ASSERT_EQ(spoken.size(), maxIntroClips);
  EXPECT_EQ(spoken.front(), "C0");
  EXPECT_EQ(spoken.back(), "C" + std::to_string(maxIntroClips - 1));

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
  appServices().ctx.persistentData->sub(state::challengesSegway).set("noLastResult", true);
  ASSERT_TRUE(m.nextIs("Activity"));
  m.open();
  EXPECT_FALSE(m.find("challengeSegway.banner")->isVisible);
  EXPECT_FALSE(m.find("challengeSegway.stars")->isVisible);
  EXPECT_EQ(m.find("challengeSegway.replay"), nullptr);
  EXPECT_FALSE(appServices().ctx.persistentData->contains(state::challengesSegway));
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
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  m.tap("challengeSegway.reward.REWARD03");
  EXPECT_TRUE(appServices().ctx.sceneManager->inTransition);
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, constants().gameDefs.specialGameScenes.at("REWARD03"));
}

TEST(ChallengeSegway, PetRewardIsStoredOnceBeforeTheScreenShows) {
  ResultScreen m;
  m.playedARewardGameToday();
  ASSERT_TRUE(m.nextIs("Wobbet Reward"));
  ASSERT_TRUE(appServices().ctx.autopilotService->nextWobbetItem().has_value());
  const std::string pet = *appServices().ctx.autopilotService->nextWobbetItem()->inventorySlot;
  const std::string itemId = appServices().ctx.autopilotService->nextWobbetItem()->inventoryId;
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
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::wobbetRoom).contains("selectedWobbet")) << "no room was asked for";
  EXPECT_EQ(appServices().ctx.inventoryService->getUserInventories(pet, itemId).size(), 1u) << "the item is the child's";
}

TEST(ChallengeSegway, PetRewardChosenForTheChildPlayingOpensItsPetsRoom) {
  ResultScreen m;
  const int64_t sam = appServices().ctx.userDataService->currentUser().userId;
  m.playedARewardGameToday();
  ASSERT_TRUE(m.nextIs("Wobbet Reward"));
  const auto samsItem = appServices().ctx.autopilotService->nextWobbetItem();
  ASSERT_TRUE(samsItem.has_value());

  // Ann takes over and already owns Sam's pending item: she gets one of her own.
  ASSERT_TRUE(appServices().ctx.userDataService->createUser("Ann", "cat").has_value());
  const int64_t ann = appServices().ctx.userDataService->currentUser().userId;
  ASSERT_NE(ann, sam);
  appServices().ctx.inventoryService->addUserInventory(samsItem->inventorySlot.value_or(""), samsItem->inventoryId);
  const auto annsItem = appServices().ctx.autopilotService->nextWobbetItem();
  ASSERT_TRUE(annsItem.has_value());
  ASSERT_NE(annsItem->inventoryId, samsItem->inventoryId);
  const std::string pet = annsItem->inventorySlot.value_or("");
  ASSERT_FALSE(pet.empty());
  // The pet's sheets are on the device, so the pet guides this visit; a
  // three-star result gives the guide something to say.
  bool fetched = false;
  appServices().ctx.loader->downloadFiles(pet, Loader::AssetType::wobbetSprite, [&](bool ok, int64_t) { fetched = ok; });
  ASSERT_TRUE(m.app->runUntil([&] { return fetched; }, 20000));
  m.lastPlayed(ResultScreen::categoryOf("Activity", "en_read"), 100);
  bool drawn = true;
  demo::writeHouses(m.app->documents(), drawn);
  m.open();
  m.screenshot("challengeSegway-petRewardHouse");

  // Stored for Ann, with the item's score, before the screen showed.
  auto stored = appServices().ctx.userDataService->db().queryOne(
      "SELECT UserId, Score FROM GameResult WHERE Category = 'WOBBETREWARD' ORDER BY rowid DESC LIMIT 1", {});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->integerOr("UserId", 0), ann);
  EXPECT_EQ(stored->integerOr("Score", 0), annsItem->inventoryCategory.value_or("") == "wobbet" ? 3 : 2);
  EXPECT_EQ(appServices().ctx.inventoryService->getUserInventories(pet, annsItem->inventoryId).size(), 1u);
  // The guide of the day is drawn and kept even on a visit that the pet guides.
  EXPECT_FALSE(appServices().ctx.persistentData->text(state::wobbetOfTheDay).empty());

  m.tap("challengeSegway.petReward.play");
  EXPECT_EQ(appServices().ctx.persistentData->sub(state::wobbetRoom).text("selectedWobbet"), pet);
  EXPECT_TRUE(m.reach("scenes.wobbetRoom"));

  // The chooser counts it in the pet's gauge, and the pet is open.
  appServices().ctx.sceneManager->gotoScene("scenes.wobbetRoomSelect", "scenes.wobbetRoom");
  ASSERT_TRUE(m.reach("scenes.wobbetRoomSelect"));
  auto* chooser = dynamic_cast<WobbetRoomSelectScene*>(m.engine().composer().getScene("scenes.wobbetRoomSelect"));
  ASSERT_NE(chooser, nullptr);
  int count = -1;
  bool open = false;
  for (const auto& t : chooser->tiles())
    if (t.pet == pet) {
      count = t.count;
      open = t.open;
    }
  EXPECT_TRUE(open);
  EXPECT_EQ(count, static_cast<int>(appServices().ctx.inventoryService->getUserInventories(pet).size()));
  EXPECT_GE(count, 1);
}

// A pet reward for a child who owns every item there is: score 1, and the
// chooser instead of a room.
static void nothingLeftToGive(bool fromTheMenu) {
  {
    ResultScreen m;
    m.playedARewardGameToday();
    ASSERT_TRUE(m.nextIs("Wobbet Reward"));
    // Ann, who owns every item there is, takes over the round.
    ASSERT_TRUE(appServices().ctx.userDataService->createUser("Ann", "cat").has_value());
    for (const Inventory& i : appServices().ctx.inventoryService->getInventories())
      appServices().ctx.inventoryService->addUserInventory(i.inventorySlot.value_or(""), i.inventoryId);
    EXPECT_FALSE(appServices().ctx.autopilotService->nextWobbetItem().has_value());
    appServices().ctx.persistentData->sub(state::wobbetRoom).set("selectedWobbet", "WOBBET29");  // a visit before

    if (fromTheMenu) {
      ASSERT_TRUE(appServices().ctx.activityService->goToNextChallenge("scenes.mainMenu"));
    } else {
      m.open();
      ASSERT_NE(m.find("challengeSegway.petReward"), nullptr) << "the panel still stands";
      m.tap("challengeSegway.petReward.play");
    }
    EXPECT_TRUE(m.reach("scenes.wobbetRoomSelect"));
    auto stored = appServices().ctx.userDataService->db().queryOne(
        "SELECT UserId, Score FROM GameResult WHERE Category = 'WOBBETREWARD' ORDER BY rowid DESC LIMIT 1", {});
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->integerOr("UserId", 0), appServices().ctx.userDataService->currentUser().userId);
    EXPECT_EQ(stored->integerOr("Score", 0), 1);
  }
}

TEST(ChallengeSegway, PetRewardWithNothingLeftToGiveStillHasItsPanel) { nothingLeftToGive(false); }

TEST(ChallengeSegway, PetRewardWithNothingLeftToGiveFromTheMenuOpensTheChooser) { nothingLeftToGive(true); }

TEST(ChallengeSegway, BannerStarsAndReplayByTheLastResult) {
  ResultScreen m;
  ASSERT_TRUE(m.nextIs("Activity"));
  struct Case {
    Category category;
    int64_t mastery;
    std::string banner;
    int stars;        // 0: the row is hidden
    bool replay;
  } cases[] = {
      {ResultScreen::categoryOf("Activity", "en_read"), 40, "Nice-Try.png", 1, true},
      {ResultScreen::categoryOf("Activity", "en_read"), 70, "Well-Done.png", 2, true},
      {ResultScreen::categoryOf("Activity", "en_math"), 100, "Fantastic.png", 3, true},
      {ResultScreen::categoryOf("Reward"), 40, "Fantastic.png", 0, false},
      {ResultScreen::categoryOf("Video"), 40, "Fantastic.png", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category.categoryCode + " " + c.banner);
    ASSERT_FALSE(c.category.categoryCode.empty());
    m.lastPlayed(c.category, c.mastery);
    m.open();
    auto* banner = dynamic_cast<eng::Image*>(m.find("challengeSegway.bannerText"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(m.find("challengeSegway.banner")->isVisible);
    EXPECT_TRUE(banner->path().ends_with("/" + c.banner)) << banner->path();
    EXPECT_EQ(m.find("challengeSegway.stars")->isVisible, c.stars > 0);
    if (c.stars > 0) {
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(m.find("challengeSegway.star" + std::to_string(k)) != nullptr, k <= c.stars) << k;
    }
    EXPECT_EQ(m.find("challengeSegway.replay") != nullptr, c.replay);
    if (c.stars == 3) {
      // One after another, 200 ms each.
      eng::DisplayObject* first = m.find("challengeSegway.star1");
      eng::DisplayObject* last = m.find("challengeSegway.star3");
      EXPECT_TRUE(first->isVisible);
      EXPECT_FALSE(last->isVisible && last->xScale > 0.99f);
      m.app->advance(700);
      EXPECT_TRUE(last->isVisible);
      EXPECT_FLOAT_EQ(last->xScale, 1.f);
      m.screenshot("challengeSegway-threeStars");
    }
    m.tap("challengeSegway.home");
    ASSERT_TRUE(m.reach("scenes.mainMenu"));
  }

  // Replay: the last activity again, as a challenge, with the Replay override.
  const Category game = ResultScreen::categoryOf("Activity", "en_read");
  m.lastPlayed(game, 70);
  m.open();
  m.tap("challengeSegway.replay");
  EXPECT_TRUE(appServices().ctx.sceneManager->inTransition);
  RunState& pd = *appServices().ctx.persistentData;
  EXPECT_TRUE(pd.sub(state::challenges).isTrue("isChallenge"));
  // The free edition may show an interstitial first; the activity waits there.
  std::shared_ptr<PlainRecord> parked =
      pd.contains(state::interstitialAd) ? pd.sub(state::interstitialAd).get("activityOptions").record() : nullptr;
  if (parked) {
    EXPECT_EQ(parked->get("gameOverride").number(), constants().gameOverride.Replay);
  } else {
    EXPECT_EQ(pd.sub(state::selectedGame).text("category"), game.categoryCode);
    EXPECT_EQ(pd.sub(state::selectedGame).number("gameOverride"), constants().gameOverride.Replay);
  }
}

TEST(ChallengeSegway, ReminderComesOnce20000msAfterTheGuideHasSpoken) {
  ResultScreen m;
  ASSERT_TRUE(m.nextIs("Activity"));
  // Three stars: the guide has praise to say. The reminder's clip is on the device.
  m.lastPlayed(ResultScreen::categoryOf("Activity", "en_math"), 100);
  ASSERT_TRUE(demo::writeWav(m.app->documents() + "/assets/audio/speech-audio/SAP12.mp3",
                             {demo::Note{440, 300}, demo::Note{550, 300}}));
  m.open();
  ASSERT_TRUE(m.app->runUntil([] { return ResultScreen::anyPlaying(); }, 20000)) << "the guide speaks";
  ASSERT_TRUE(m.app->runUntil([] { return !ResultScreen::anyPlaying(); }, 20000));
  ASSERT_NE(m.find("challengeSegway.guide"), nullptr);
  // Quiet for the first 19.5 s, then the reminder.
  for (int i = 0; i < 39; ++i) {
    m.app->advance(500);
    ASSERT_FALSE(ResultScreen::anyPlaying()) << "too early, at " << (i + 1) * 500 << " ms";
  }
  EXPECT_TRUE(m.app->runUntil([] { return ResultScreen::anyPlaying(); }, 1000));
  ASSERT_TRUE(m.app->runUntil([] { return !ResultScreen::anyPlaying(); }, 5000));
  // Once per visit.
  for (int i = 0; i < 90; ++i) {
    m.app->advance(500);
    ASSERT_FALSE(ResultScreen::anyPlaying()) << "again, " << (i + 1) * 500 << " ms after the reminder";
  }
}

TEST(InterstitialAd, TheParkedActivityStartsOnceTheAdHasGone) {
  ResultScreen m;
  auto cat = appServices().ctx.questionService->getCategory("REWARD03");
  ASSERT_TRUE(cat.has_value());
  Activity a;
  a.category = *cat;
  appServices().ctx.persistentData->sub(state::interstitialAd).set("activityOptions", ActivityService::toRecord(a));
  appServices().ctx.sceneManager->gotoScene("scenes.interstitialAd");
  ASSERT_TRUE(m.reach("scenes.interstitialAd"));
  m.screenshot("interstitialAd");
  const std::string game = constants().gameDefs.specialGameScenes.at("REWARD03");
  // The change to the game is asked for (a game this build lacks then lands on
  // the main menu at once, so the asking is what stays on record).
  EXPECT_TRUE(m.app->runUntil([&] { return appServices().ctx.sceneManager->sceneToReturn.count(game) != 0; }, 30000));
}

TEST(ChallengeSegway, SaysWhenThePlayCouldNotBeSaved) {
  ResultScreen m;
  ASSERT_TRUE(appServices().ctx.userDataService->db().execScript(
      "CREATE TRIGGER refuse BEFORE INSERT ON GameResult BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  // Nor kept in the journal of unsaved plays.
  std::filesystem::create_directories(appServices().ctx.gameResultService->journalPath() + "/x");
  ResultRecord r;
  r.userId = appServices().ctx.userDataService->currentUser().userId;
  r.gameId = "G-lost";
  r.course = "en_read";
  r.category = "10984";
  r.playerScore = 5;
  r.playingTime = 60;
  EXPECT_FALSE(appServices().ctx.gameResultService->storeResult(r));
  ASSERT_TRUE(m.nextIs("Activity"));
  m.open();
  ASSERT_NE(m.find("challengeSegway.notSaved"), nullptr);
  m.screenshot("challengeSegway-notSaved");
}

namespace {

bool overlap(const eng::Bounds& a, const eng::Bounds& b) {
  return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

// The guide on the screen and clear of the banner, the stars and the buttons.
void expectClearOfTheScreen(ResultScreen& m, const eng::DisplayObject& guide) {
  const eng::Bounds g = guide.contentBounds();
  const auto& sc = constants().viewDefs.screen;
  EXPECT_GE(g.xMin, static_cast<float>(sc.originX));
  EXPECT_GE(g.yMin, static_cast<float>(sc.originY));
  for (const char* name :
       {"challengeSegway.bannerText", "challengeSegway.stars", "challengeSegway.home",
        "challengeSegway.replay", "challengeSegway.next", "challengeSegway.start", "challengeSegway.board"}) {
    if (auto* o = m.find(name)) {
      EXPECT_FALSE(overlap(g, o->contentBounds())) << name;
    }
  }
}

}  // namespace

// On a wide window the guide stands clear of the banner, the stars and the
// buttons on every result screen; the star bursts stay behind the banner's words.
TEST(ChallengeSegway, TheGuideKeepsClearOfTheBannerStarsAndButtons) {
  ResultScreen m(true, 1280, 800);
  ASSERT_TRUE(demo::writeBasicGamePictures(m.app->resources()));  // the stars' bursts among them
  ASSERT_TRUE(m.nextIs("Activity"));
  for (int64_t mastery : {40, 70, 100}) {
    SCOPED_TRACE(mastery);
    m.lastPlayed(ResultScreen::categoryOf("Activity", "en_read"), mastery);
    m.open();
    auto* guide = m.find("challengeSegway.guide");
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(m.app->runUntil([&] { return guide->isVisible; }, 10000));
    m.app->advance(1000);  // popped up, every star out
    m.screenshot("challengeSegway-guide-" + std::to_string(mastery));
    expectClearOfTheScreen(m, *guide);
    // The banner's words read as drawn: no star or burst over their middle.
    auto* words = dynamic_cast<eng::Image*>(m.find("challengeSegway.bannerText"));
    ASSERT_NE(words, nullptr);
    SDL_Surface* shot =
        IMG_Load(("screens/challengeSegway-guide-" + std::to_string(mastery) + ".png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_LT(pixels::distance(pixels::meanOnScreen(shot, words->contentBounds()),
                               pixels::meanOfFile(words->path())),
              12);
    SDL_FreeSurface(shot);
    m.tap("challengeSegway.home");
    ASSERT_TRUE(m.reach("scenes.mainMenu"));
  }
}

// The pet-reward panel and the reward chooser keep their titles clear of the
// guide; once the pet panel is closed the guide stands clear of the screen's
// own banner, stars and buttons.
static void guideOfAPanel(bool pet) {
  ResultScreen m(true, 1280, 800);
  if (pet) m.playedARewardGameToday();
  m.lastPlayed(ResultScreen::categoryOf("Activity", "en_read"), 70);
  ASSERT_TRUE(m.nextIs(pet ? "Wobbet Reward" : "Reward"));
  m.open();
  auto* guide = m.find("challengeSegway.guide");
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(m.app->runUntil([&] { return guide->isVisible; }, 10000));
  m.app->advance(600);
  m.screenshot(std::string("challengeSegway-guide-") + (pet ? "petReward" : "chooser"));
  const eng::Bounds panel =
      m.find(pet ? "challengeSegway.petReward.bg" : "challengeSegway.rewardChooser.bg")->contentBounds();
  // The title band: the top fifth of the pet panel, the chooser's title picture.
  const eng::Bounds title =
      pet ? eng::Bounds{panel.xMin, panel.yMin, panel.xMax, panel.yMin + panel.height() / 5}
          : m.find("challengeSegway.rewardChooser.title")->contentBounds();
  EXPECT_FALSE(overlap(guide->contentBounds(), title));
  if (!pet) return;
  m.tap("challengeSegway.petReward.close");
  m.app->advance(600);
  expectClearOfTheScreen(m, *guide);
  m.screenshot("challengeSegway-guide-petRewardClosed");
}

TEST(ChallengeSegway, TheGuideOfThePetRewardKeepsClearOfItsTitle) { guideOfAPanel(true); }
TEST(ChallengeSegway, TheGuideOfTheRewardChooserKeepsClearOfItsTitle) { guideOfAPanel(false); }
