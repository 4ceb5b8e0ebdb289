#include "app/AppServices.h"
#include "base/stateKeys.h"
#include "scenes/mainMenu.h"

#include "base/constants.h"
#include "classes/AutopilotService.h"
#include "classes/Loader.h"
#include "classes/QuestionService.h"
#include "components/ChallengeProgressIndicator.h"
#include "components/HallOfFameViewer.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "components/TutorialMC.h"
#include "engine/ScrollView.h"
#include "lib/sqliteDB.h"
#include "scenes/menuFixture.h"

using menutest::MenuApp;

namespace {
MainMenuScene* menu(MenuApp& app) {
  return dynamic_cast<MainMenuScene*>(app.engine().composer().getScene("scenes.mainMenu"));
}
}  // namespace

TEST(MainMenu, ShowsTheDayAndTakesTheChildToACourse) {
  MenuApp app;
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  MainMenuScene* m = menu(app);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->isInteractionEnabled);
  // The play picture and the board follow the challenge list.
  const int pending = appServices().ctx.autopilotService->getPendingChallengeIndex();
  ASSERT_NE(m->tutorialElems.playChallengeBtn, nullptr);
  EXPECT_EQ(m->tutorialElems.playChallengeBtn->name,
            pending == 1 ? "mainMenu.play.Start" : "mainMenu.play.Next");
  EXPECT_NE(m->tutorialElems.challengeProgressIndicator->place(pending).burst, nullptr);
  EXPECT_EQ(m->tutorialElems.categoryBtns.size(), 9u);
  EXPECT_FALSE(m->downloadPrompt()->isVisible);
  EXPECT_EQ(app.find("mainMenu.switchChild"), nullptr) << "the free edition never switches children";
  // Podium of "Sam": 1 + (83 + 97 + 109) mod 5 = 5.
  EXPECT_NE(app.find("avatarOnPodium.platform5"), nullptr);
  app.advance(500);
  app.shot("mainMenu");

  // The course bar scrolls sideways; a drag along it starts nothing.
  eng::ScrollView* bar = m->tutorialElems.bottomPanel;
  const eng::Bounds bb = bar->contentBounds();
  const float y = (bb.yMin + bb.yMax) / 2;
  app.drag({{bb.xMax - 50, y}, {bb.xMax - 200, y}, {bb.xMax - 400, y}});
  EXPECT_LT(bar->getContentPosition().x, 0);
  EXPECT_EQ(app.current(), "scenes.mainMenu");
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  bar->scrollToPosition(0.f, std::nullopt, 0);

  // A tap on the numbers icon fills the selection and opens the grid.
  app.tap(*m->tutorialElems.categoryBtns[1]);
  PersistentData& sel = appServices().ctx.persistentData->sub(state::selectedCategory);
  EXPECT_EQ(sel.text("course"), "en_math");
  EXPECT_EQ(sel.text("courseTitle"), "Numeracy");
  EXPECT_TRUE(app.settle("scenes.categorySelect"));
}

// Each pending error type lands on the main menu with its own prompt; the
// record is cleared, so the next visit shows none.
TEST(MainMenu, CriticalDownloadErrorLandsHereWithItsPrompt) {
  struct Case {
    std::string type;
    std::optional<std::string> heading, sub;
    std::string promptName, wantHeading;
  };
  const std::vector<Case> cases = {
      {"download", std::nullopt, std::nullopt, "mainMenu.prompt.download", "Download Error"},
      {"download", "Book Missing", "Try again later.", "mainMenu.prompt.download", "Book Missing"},
      {"downloadOffline", std::nullopt, std::nullopt, "mainMenu.prompt.downloadOffline",
       "Offline Content Not Downloaded"},
      {"onlineRequired", std::nullopt, std::nullopt, "mainMenu.prompt.onlineRequired",
       "Internet Connection Required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.wantHeading);
    MenuApp app;
    ASSERT_TRUE(app.open("scenes.mainMenu"));
    ASSERT_TRUE(app.open("scenes.avatarSelect", "scenes.mainMenu"));
    appServices().ctx.loader->setCriticalDownloadError(c.heading, c.sub, c.type);
    // Any change of scene now lands on the main menu instead.
    appServices().ctx.sceneManager->gotoScene("scenes.parentMenu", "scenes.avatarSelect");
    ASSERT_TRUE(app.settle("scenes.mainMenu"));
    MainMenuScene* m = menu(app);
    auto* prompt = dynamic_cast<PromptWindow*>(app.find(c.promptName));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible);
    EXPECT_EQ(prompt->heading()->text(), c.wantHeading);
    if (c.sub) {
      EXPECT_EQ(prompt->subheading()->text(), *c.sub);
    }
    EXPECT_FALSE(m->isInteractionEnabled);
    EXPECT_FALSE(appServices().ctx.loader->hasCriticalDownloadError().hasError) << "the record is cleared";
    if (c.type == "download" && !c.heading) {
      EXPECT_NE(prompt->subheading()->text().find("make sure that you are connected"), std::string::npos);
      app.shot("mainMenu.downloadError");
    }
    if (c.type == "onlineRequired") {
      ASSERT_NE(prompt->noButton(), nullptr);
      EXPECT_EQ(prompt->noButton()->label(), "Get PRO");
      app.shot("mainMenu.onlineRequired");
    }
    // OK hides the prompt and the controls answer again 100 ms later.
    ASSERT_NE(prompt->yesButton(), nullptr);
    app.tap(*prompt->yesButton());
    EXPECT_FALSE(prompt->isVisible);
    app.advance(120);
    EXPECT_TRUE(m->isInteractionEnabled);
    // Coming back later shows no prompt.
    ASSERT_TRUE(app.open("scenes.avatarSelect", "scenes.mainMenu"));
    ASSERT_TRUE(app.open("scenes.mainMenu", "scenes.avatarSelect"));
    EXPECT_FALSE(dynamic_cast<PromptWindow*>(app.find(c.promptName))->isVisible);
    EXPECT_TRUE(menu(app)->isInteractionEnabled);
  }
}

TEST(MainMenu, AvatarAndPodiumOpenTheChildsOwnScreensWithoutAWayBack) {
  MenuApp app;
  // Once the avatar chooser was opened from the parent area...
  appServices().ctx.sceneManager->sceneToReturn["scenes.avatarSelect"] = "scenes.parentMenu";
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  app.tap(*app.find("avatarOnPodium.hitArea"));
  ASSERT_TRUE(app.settle("scenes.avatarSelect"));
  // ...the main menu's way there has no return scene: the back key cannot reach the parent area.
  EXPECT_EQ(appServices().ctx.sceneManager->sceneToReturn["scenes.avatarSelect"], "");
  EXPECT_FALSE(appServices().ctx.persistentData->sub(state::playerProfile).isTrue("create"));
  ASSERT_TRUE(app.open("scenes.mainMenu", "scenes.avatarSelect"));
  app.tap(*app.find("mainMenu.podium.tap"));
  ASSERT_TRUE(app.settle("scenes.setPlayerName"));
  EXPECT_EQ(appServices().ctx.sceneManager->sceneToReturn["scenes.setPlayerName"], "");
}

TEST(MainMenu, ParentsNeedTheGate) {
  MenuApp app;
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  MainMenuScene* m = menu(app);
  app.tap(*app.find("mainMenu.parents.tap"));
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  EXPECT_NE(app.find("mainMenu.gate"), nullptr);
  EXPECT_FALSE(m->isInteractionEnabled);
  // While the gate is up nothing below answers.
  app.tap(*m->tutorialElems.categoryBtns[0]);
  EXPECT_EQ(app.current(), "scenes.mainMenu");
  app.shot("mainMenu.gate");
  // Escape closes it as its close button does, and the menu takes taps again.
  auto* gate = dynamic_cast<ParentalGate*>(app.find("mainMenu.gate"));
  ASSERT_NE(gate, nullptr);
  app.key("back");
  app.advance(200);
  EXPECT_TRUE(gate->isClosed());
  EXPECT_FALSE(gate->isVisible);
  EXPECT_TRUE(m->isInteractionEnabled);
  EXPECT_EQ(app.current(), "scenes.mainMenu");
}

TEST(MainMenu, HallOfFameCyclesAndDestroyEndsIt) {
  MenuApp app;
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  HallOfFameViewer* hof = menu(app)->tutorialElems.hof;
  app.advance(450);
  EXPECT_EQ(hof->currentIndex(), 0);
  EXPECT_FLOAT_EQ(hof->cards()[0]->alpha, 1);
  const eng::LifeToken hofLife = hof->token();
  const eng::LifeToken boardLife = menu(app)->tutorialElems.challengeProgressIndicator->token();
  ASSERT_TRUE(app.open("scenes.avatarSelect", "scenes.mainMenu"));
  EXPECT_EQ(app.engine().composer().getScene("scenes.mainMenu"), nullptr);
  EXPECT_TRUE(hofLife.expired());
  EXPECT_TRUE(boardLife.expired());
  // The cycle's timer and the board's pulse went with them: running on for
  // longer than a whole cycle reaches nothing that is gone (the sanitizer
  // would stop on it), and nothing of the menu is drawn again.
  const size_t timers = app.engine().timers().count();
  app.advance(16000);
  EXPECT_LE(app.engine().timers().count(), timers);
  EXPECT_EQ(app.find("hof"), nullptr);
}

// With no challenge and no game to fall back on, the play block says so and
// the menu takes taps again once the window is closed.
TEST(MainMenu, PlayWithNothingToStartSaysSoAndComesBackToLife) {
  testsupport::LoopbackServer server;  // online, so content may be opened
  server.addRoute("/", "ok", "text/plain");
  MenuApp app({}, testsupport::settingsFor(server));
  ASSERT_TRUE(app.runUntil([] { return appServices().ctx.online(); }, 10000));
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  MainMenuScene* m = menu(app);
  ASSERT_NE(m, nullptr);
  {
    db::Database content;  // the app reads it read-only
    ASSERT_TRUE(content.open(app.documents() + "/static.db", db::Database::Mode::ReadWrite));
    ASSERT_TRUE(content.exec("DELETE FROM Category"));
  }
  appServices().ctx.autopilotService->resetChallenges();
  ASSERT_TRUE(m->isInteractionEnabled);
  app.tap(*m->tutorialElems.playChallengeBtn);
  app.advance(50);
  auto* prompt = dynamic_cast<PromptWindow*>(app.find("mainMenu.prompt.nothingToStart"));
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(prompt->isVisible);
  EXPECT_FALSE(m->isInteractionEnabled);
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);
  app.tap(*prompt->yesButton()->face());
  app.advance(150);
  EXPECT_FALSE(prompt->isVisible);
  EXPECT_TRUE(m->isInteractionEnabled);
  EXPECT_EQ(app.engine().composer().currentName(), "scenes.mainMenu");
}

// The intro host's rule reads the plays of every game of the same kind through
// the links start-up fills: ten plays of other basic games mean no intro.
TEST(IntroHost, TenPlaysOfTheKindThroughTheStartUpLinksMeanNoIntro) {
  MenuApp app;
  const auto basic = appServices().ctx.questionService->getBasicGameCategories();
  ASSERT_GE(basic.size(), 3u);
  const std::string played = basic[0].categoryCode, other = basic[1].categoryCode;
  appServices().ctx.persistentData->sub(state::selectedGame).set("category", basic[2].categoryCode);
  const int64_t child = appServices().ctx.userDataService->currentUser().userId;
  auto plays = [&](const std::string& code, int n) {
    ASSERT_TRUE(appServices().ctx.userDataService->exec(
        "INSERT INTO StatisticCategory (UserId, Course, Category, TotalGames) VALUES (?, 'en_read', ?, ?)",
        {child, code, n}));
  };
  plays(played, 6);
  TutorialMC::IntroFacts f = TutorialMC::factsForSelectedGame(appServices().ctx);
  EXPECT_EQ(f.kindTotalGames, 6);
  EXPECT_TRUE(TutorialMC::introClip(f, "SAP92").has_value());
  plays(other, 4);
  f = TutorialMC::factsForSelectedGame(appServices().ctx);
  EXPECT_EQ(f.kindTotalGames, 10);
  EXPECT_FALSE(TutorialMC::introClip(f, "SAP92").has_value());
}

namespace {
// What a user sees of an object: its shown leaves.
void shownLeaves(eng::DisplayObject& o, std::vector<eng::DisplayObject*>& out) {
  if (!o.isVisible || o.alpha <= 0) return;
  if (!o.isGroup()) {
    out.push_back(&o);
    return;
  }
  for (const auto& c : static_cast<eng::Group&>(o).children()) shownLeaves(*c, out);
}

bool onScreen(const eng::Engine& e, const eng::Bounds& b) {
  const float x0 = e.screenOriginX(), y0 = e.screenOriginY();
  return b.xMin >= x0 - 0.5f && b.yMin >= y0 - 0.5f && b.xMax <= x0 + e.actualContentWidth() + 0.5f &&
         b.yMax <= y0 + e.actualContentHeight() + 0.5f;
}
}  // namespace

// A menu built for a wide window stays whole when the window narrows again,
// takes taps where it shows them, and the next screen is built for the new window.
TEST(MainMenu, AResizedWindowShowsTheMenuWholeAndTheNextScreenFillsIt) {
  MenuApp app;
  eng::Engine& e = app.engine();
  e.setScreenPixels(1280, 500);
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  app.advance(500);
  eng::Scene* built = e.composer().current();
  const float wide = e.actualContentWidth();
  std::vector<eng::DisplayObject*> seen, shown;
  shownLeaves(*built->view, shown);
  for (auto* o : shown)
    if (onScreen(e, o->contentBounds())) seen.push_back(o);
  ASSERT_GT(seen.size(), 10u);

  e.setScreenPixels(960, 640);
  app.advance(50);
  eng::Bounds all = seen.front()->contentBounds();
  for (auto* o : seen) {
    const eng::Bounds b = o->contentBounds();
    EXPECT_TRUE(onScreen(e, b)) << o->name << " is cut off";
    all = {std::min(all.xMin, b.xMin), std::min(all.yMin, b.yMin), std::max(all.xMax, b.xMax),
           std::max(all.yMax, b.yMax)};
  }
  EXPECT_NEAR(constants().viewDefs.screen.width, wide, 0.01)
      << "the menu's own measures, for what it adds later";
  app.shot("mainMenu.resized");
  // A tap lands where the button shows; the gate then covers all of the menu.
  app.tap(*app.find("mainMenu.parents.tap"));
  ASSERT_NE(app.find("mainMenu.gate"), nullptr);
  const eng::Bounds g = app.find("parentalGate.bg")->contentBounds();
  EXPECT_LE(g.xMin, all.xMin + 0.5f);
  EXPECT_LE(g.yMin, all.yMin + 0.5f);
  EXPECT_GE(g.xMax, all.xMax - 0.5f);
  EXPECT_GE(g.yMax, all.yMax - 0.5f);
  app.shot("mainMenu.resized.gate");
  app.key("back");
  app.advance(200);

  // Built afresh, the menu lays out for the window it opens in, at full size.
  ASSERT_TRUE(app.open("scenes.avatarSelect", "scenes.mainMenu"));
  ASSERT_TRUE(app.open("scenes.mainMenu", "scenes.avatarSelect"));
  eng::Scene* fresh = e.composer().current();
  ASSERT_NE(fresh->viewHolder(), nullptr);
  EXPECT_NEAR(fresh->builtFor().width, 960, 0.01);
  EXPECT_FLOAT_EQ(fresh->viewHolder()->xScale, 1);
  EXPECT_NEAR(constants().viewDefs.screen.width, 960, 0.01);
}
