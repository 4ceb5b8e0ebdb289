// The first run of the free edition as a child and a parent go through it,
// driven only by taps, typing and keys on what the screens show: name form,
// avatar (its sheets downloaded), consent behind the gate, main menu, the
// literacy grid, a two-choice game won, the result screen and on to the next
// challenge. A picture of each step goes to screens/firstRun-NN-<scene>.png.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/AppServices.h"
#include "base/PersistentData.h"
#include "classes/LearningSettingService.h"
#include "classes/UserDataService.h"
#include "components/parentMenu/LearningSettingsPanel.h"
#include "components/AnswerPanel.h"
#include "components/PromptWindow.h"
#include "engine/Files.h"
#include "engine/TextField.h"
#include "engine/WebView.h"
#include "scenes/firstRun.h"

using firstrun::FirstRunApp;

using firstrun::shown;

TEST(FirstRunLoop, FromTheNameFormToTheNextChallenge) {
  FirstRunApp app;
  // The book and video pages say they are ready, as ours do in a real web view.
  dynamic_cast<eng::FakeWebViews&>(app.engine().webViews()).pagesSayReady = true;

  // The name form: type a name and submit it.
  ASSERT_TRUE(app.reach("scenes.setPlayerName"));
  app.advance(500);
  app.shot("scenes.setPlayerName");
  app.tapOn(*app.need("setPlayerName.field"));
  app.advance(400);
  app.typed("Sam");
  app.advance(200);
  app.tapOn(*app.need("setPlayerName.submit"));

  // The avatar chooser: the pig's sheets come from the demo server.
  ASSERT_TRUE(app.reach("scenes.avatarSelect"));
  app.advance(500);
  app.shot("scenes.avatarSelect");
  app.tapOn(*app.need("avatarSelect.avatar.pig"));
  ASSERT_TRUE(app.reach("scenes.appIntro", 60000));
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().name, "Sam");
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().avatar, "pig");
  EXPECT_TRUE(
      eng::files::isFile(app.engine().documentsPath("assets/sprites/avatarSprites/pig/lobbyScreen.png")));

  // Free edition: consent, behind the gate; the parent reads the sum and answers.
  auto* consent = dynamic_cast<PromptWindow*>(app.need("appIntro.consent"));
  ASSERT_NE(consent, nullptr);
  ASSERT_TRUE(app.runUntil([&] { return shown(consent); }, 5000));
  app.advance(500);
  app.shot("scenes.appIntro");
  app.tapOn(*consent->yesButton()->face());
  app.advance(300);
  ASSERT_TRUE(app.answerGate("scenes.appIntro-gate"));

  // The learning-settings tour, then the main menu with its tour.
  ASSERT_NO_FATAL_FAILURE(app.passTours(true));
  EXPECT_TRUE(appServices().ctx.userDataService->hasUserAgreedToAds());
  EXPECT_EQ(appServices().ctx.learningSettingService->getSetting(learningAreas()[0].pairs[0].first, learningAreas()[0].pairs[0].second),
            2);
  EXPECT_EQ(appServices().ctx.learningSettingService->getSetting(learningAreas()[1].pairs[0].first, learningAreas()[1].pairs[0].second),
            0);
  EXPECT_FALSE(appServices().ctx.userDataService->getUserPref(UserDataService::prefs.parentEmail).has_value());
  app.advance(1000);
  app.shot("scenes.mainMenu");
  app.tapOn(*app.need("mainMenu.course.reading.png"));
  ASSERT_TRUE(app.reach("scenes.categorySelect"));
  app.advance(1000);
  app.shot("scenes.categorySelect");
  auto* tile = dynamic_cast<eng::Group*>(app.need("categorySelect.tile.BG101"));
  ASSERT_NE(tile, nullptr);
  ASSERT_FALSE(tile->children().empty());
  eng::DisplayObject* picture = tile->children().front().get();
  const eng::Bounds pb = picture->contentBounds();
  ASSERT_LT(pb.yMax, 640) << "the tile is on the first screen of the grid";
  app.tapOn(*picture);

  // The two-choice game: twelve right answers. Which button holds the right
  // answer is read from the panel; the tap is a finger's.
  ASSERT_TRUE(app.reach("scenes.basicGame"));
  auto* left = dynamic_cast<AnswerButton*>(app.need("answerPanel.left"));
  auto* right = dynamic_cast<AnswerButton*>(app.need("answerPanel.right"));
  ASSERT_TRUE(left && right);
  // Ready for an answer: the panel faded in, no tick or cross standing, and a
  // new question on the buttons (no two questions in a row are the same).
  eng::DisplayObject* panel = app.need("answerPanel");
  eng::DisplayObject* tick = app.need("answerPanel.tick");
  eng::DisplayObject* cross = app.need("answerPanel.cross");
  ASSERT_TRUE(panel && tick && cross);
  const eng::DisplayObject* lastShown = nullptr;
  auto ready = [&] {
    return panel->alpha == 1 && !(tick->isVisible && tick->alpha > 0) &&
           !(cross->isVisible && cross->alpha > 0) && left->answerObj() != lastShown && left->isEnabled &&
           right->isEnabled;
  };
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(app.runUntil(ready, 20000)) << "question " << i + 1;
    app.advance(200);
    if (i == 0) app.shot("scenes.basicGame");
    if (i == 6) app.shot("scenes.basicGame-midgame");
    ASSERT_NE(left->isCorrect, right->isCorrect);
    AnswerButton* correct = left->isCorrect ? left : right;
    lastShown = left->answerObj();
    app.tapOn(*correct->face());
    ASSERT_TRUE(tick->isVisible && tick->alpha > 0) << "answer " << i + 1 << " was taken as right";
  }
  app.advance(1000);
  app.shot("scenes.basicGame-won");
  auto results = appServices().ctx.userDataService->db().query("SELECT Score FROM GameResult WHERE Category = 'BG101'");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].integerOr("Score", 0), 12);

  // The result screen, reached through whatever the free edition puts between.
  std::set<std::string> between;
  ASSERT_TRUE(app.runUntil(
      [&] {
        const std::string now = app.current();
        if (now != "scenes.basicGame" && now != "scenes.challengeSegway" && between.insert(now).second)
          app.shot(now);
        return now == "scenes.challengeSegway" && !appServices().ctx.sceneManager->inTransition;
      },
      60000));
  app.advance(2000);
  app.shot("scenes.challengeSegway");
  eng::DisplayObject* next = app.find("challengeSegway.next");
  if (!next) next = app.find("challengeSegway.start");
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(app.runUntil([&] { return shown(next); }, 10000));
  app.tapOn(*next);
  ASSERT_TRUE(
      app.runUntil([&] { return appServices().ctx.sceneManager->loadingSceneName != "scenes.challengeSegway"; }, 5000));
  const std::string target = appServices().ctx.sceneManager->loadingSceneName;
  if (app.engine().composer().isRegistered(target)) {
    ASSERT_TRUE(app.reach(target, 60000));
  } else {
    // The day's next challenge needs a screen this build does not have yet:
    // the scene changer lands on the main menu at once, which says so.
    std::printf("[firstRunLoop] the next challenge opens %s, which is not built yet\n", target.c_str());
    ASSERT_TRUE(app.reach("scenes.mainMenu", 3000));
  }
  app.advance(1500);
  app.shot(app.current());

  std::ofstream("screens/firstRun.input") << app.script();
}
