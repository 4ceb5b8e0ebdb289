// What every game scene shares, one table over all of them: a category it
// cannot play ends on the main menu, and leaving mid-play leaves nothing of
// the scene behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppServices.h"
#include "classes/Loader.h"
#include "engine/Transitions.h"
#include "gameOptions.h"

namespace {

using gametest::GameOptions;
using gametest::GameWorld;

// A category without questions, or whose files the server does not have.
TEST(GameScenes, ACategoryWithoutQuestionsEndsOnTheMainMenu) {
  std::vector<GameOptions> cases = {gametest::basicGame("NOSUCH"), gametest::basicGame("L202"),
                                    gametest::raceGame("NOSUCH"), gametest::snackGame(), gametest::crunchGame()};
  for (GameOptions& o : cases)
    if (o.scene == "scenes.wobbetSnack" || o.scene == "scenes.turvelCrunch")
      o.contentSql = "DELETE FROM Question WHERE CategoryCode = '" + o.category + "'";
  for (const GameOptions& o : cases) {
    SCOPED_TRACE(o.scene + " " + o.category);
    GameWorld w(o);
    EXPECT_EQ(w.sceneNow(), "scenes.mainMenu");
    EXPECT_TRUE(appServices().ctx.loader->hasCriticalDownloadError().hasError);
    EXPECT_TRUE(w.results().empty());
    EXPECT_EQ(w.app().engine().errorCount(), 0u);
  }
}

// Left through the scene changer while it plays: no timer, transition or
// sound of the scene is left, nothing is stored, and nothing of it acts later.
TEST(GameScenes, LeavingMidPlayLeavesNoTimerTransitionOrSound) {
  for (const GameOptions& o : gametest::everyGameScene()) {
    SCOPED_TRACE(o.scene);
    GameWorld w(o);
    ASSERT_EQ(w.sceneNow(), o.scene);
    w.app().engine().audio().keepPlayLog = true;
    w.app().advance(6000);  // past the intro host and the countdown: playing
    ASSERT_EQ(w.sceneNow(), o.scene) << "still playing";
    eng::Scene* scene = w.current();
    ASSERT_NE(scene, nullptr);
    const eng::LifeToken life = scene->token();
    appServices().ctx.sceneManager->gotoScene("scenes.mainMenu", o.scene);
    ASSERT_TRUE(w.app().runUntil([&] { return w.sceneNow() == "scenes.mainMenu" && !appServices().ctx.sceneManager->inTransition; },
                                 3000));
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(w.app().engine().timers().count(life), 0u);
    EXPECT_EQ(w.app().engine().transitions().count(), 0u);
    EXPECT_EQ(w.playingChannels(), 0);
    const size_t heard = w.app().engine().audio().playLog.size();
    w.app().advance(8000);
    EXPECT_EQ(w.app().engine().audio().playLog.size(), heard);
    EXPECT_EQ(w.app().engine().transitions().count(), 0u);
    EXPECT_TRUE(w.results().empty());
    EXPECT_EQ(w.app().engine().errorCount(), 0u);
  }
}

}  // namespace
