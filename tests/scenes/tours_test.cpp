// The two spoken tours: the learning-settings tour of the entry screen
// (answers, back, the e-mail step behind the gate, the end check, Replay)
// and the main menu's tour (holds, the course bar, the menu it gives back,
// the block on taps that the menu's prompts cannot lift).
#include <gtest/gtest.h>

#include <map>

#include "app/AppServices.h"
#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/componentArt.h"
#include "../../tools/demo/parentArt.h"
#include "../../tools/demo/profileArt.h"
#include "../../tools/demo/tourContent.h"
#include "classes/LearningSettingService.h"
#include "classes/Loader.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/ChallengeProgressIndicator.h"
#include "components/HallOfFameViewer.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "components/SlickProgressBar.h"
#include "components/WobbetMC.h"
#include "components/parentMenu/LearningSettingsPanel.h"
#include "engine/ScrollView.h"
#include "scenes/learningSettingsTour.h"
#include "scenes/mainMenuTour.h"
#include "scenes/menuFixture.h"
#include "support/pixels.h"

using menutest::MenuApp;

namespace {

menutest::MenuAppOptions withTours() {
  menutest::MenuAppOptions o;
  o.tours = true;
  return o;
}

// A spoken clip of `ms` in the documents folder, where the tours read them.
void writeClip(MenuApp& app, const std::string& id, double ms) {
  ASSERT_TRUE(demo::writeWav(app.engine().documentsPath("assets/audio/speech-audio/" + id + ".mp3"),
                             {demo::Note{440, ms}}));
}

std::optional<int64_t> areaSetting(size_t area) {
  const auto& pair = learningAreas().at(area).pairs.front();
  return appServices().ctx.learningSettingService->getSetting(pair.first, pair.second);
}

bool shown(const eng::DisplayObject* o) {
  if (!o) return false;
  for (; o; o = o->parent())
    if (!o->isVisible) return false;
  return true;
}

// The learning-settings tour built on an empty screen, with clips of 2 s.
struct TourRun {
  MenuApp app;
  std::unique_ptr<LearningSettingsTutorializer> tour;
  int done = 0;

  // `missingClip`: the scenario whose clip is not on the device (0: none).
  explicit TourRun(int missingClip = 0, menutest::MenuAppOptions o = withTours()) : app(o) {
    EXPECT_TRUE(demo::writeComponentArt(app.resources()) && demo::parentArt::writeParentArt(app.resources()) &&
                demo::profileArt::writeResourceFiles(app.resources()) &&
                demo::tourContent::writeResourceFiles(app.resources()));
    for (int k = 1; k <= 9; ++k)
      if (k != missingClip) writeClip(app, "SAPIntro" + std::to_string(k), 2000);
    EXPECT_TRUE(app.open("scenes._blank"));
    tour = std::make_unique<LearningSettingsTutorializer>(*app.engine().composer().getScene("scenes._blank")->view);
    tour->run([this] { ++done; });
  }
  ~TourRun() { tour.reset(); }
  bool reach(int k) {
    return app.runUntil([&] { return tour->scenario() == k && tour->tapsEnabled(); }, 20000);
  }
  // In scenario k: an answer, then the next scenario (after the last
  // question, the gate comes first).
  void answer(int value) {
    const int k = tour->scenario();
    app.tap(*tour->answer(value));
    if (k == 7) return app.advance(400);
    ASSERT_TRUE(reach(k + 1)) << "after scenario " << k;
  }
  void back() {
    const int k = tour->scenario();
    app.tap(*tour->backButton());
    ASSERT_TRUE(reach(k - 1));
  }
  void passGate() {
    ASSERT_TRUE(app.runUntil([&] { return app.find("lsTour.gate") != nullptr; }, 5000));
    auto* gate = dynamic_cast<ParentalGate*>(app.find("lsTour.gate"));
    app.tap(*gate->field());
    app.advance(300);
    app.typeText(ParentalGate::questions()[gate->questionIndex()].answer);
    app.tap(*gate->submitButton()->face());
    ASSERT_TRUE(reach(8));
  }
};

}  // namespace

TEST(LearningSettingsTour, AnAnswerDuringTheClipMovesOnOnceAndAfter300Ms) {
  TourRun r;
  // The welcome goes on by itself when its clip has played.
  EXPECT_EQ(r.tour->scenario(), 1);
  ASSERT_TRUE(r.reach(2));
  r.app.advance(900);  // the host has moved and talks
  ASSERT_EQ(r.tour->host()->sequence(), "speaking");
  r.app.shot("lsTour-scenario2");
  r.app.tap(*r.tour->answer(2));
  EXPECT_EQ(r.tour->host()->sequence(), "idle") << "the clip is stopped";
  r.app.advance(100);
  r.app.tap(*r.tour->answer(1));  // a second tap within the pause
  r.app.advance(100);
  EXPECT_EQ(r.tour->scenario(), 2);
  r.app.advance(100);
  EXPECT_EQ(r.tour->scenario(), 3);
  for (const auto& [subject, type] : learningAreas()[0].pairs)
    EXPECT_EQ(appServices().ctx.learningSettingService->getSetting(subject, type), 2) << subject << " " << type;
  EXPECT_TRUE(r.tour->areaFlag());
  EXPECT_TRUE(shown(r.tour->backButton()));
}

TEST(LearningSettingsTour, BackClearsTheFlagOnlyFromScenarioThreeAndTheEndReadsTheStoredAnswers) {
  TourRun r;
  ASSERT_TRUE(r.reach(2));
  r.answer(2);  // reading: Yes
  r.back();     // from 3 to 2: the flag goes
  EXPECT_EQ(r.tour->scenario(), 2);
  EXPECT_FALSE(r.tour->areaFlag());
  EXPECT_EQ(areaSetting(0), 2) << "back stores nothing";
  r.answer(0);  // reading: No now
  r.answer(2);  // numbers: Yes
  r.answer(0);
  ASSERT_EQ(r.tour->scenario(), 5);
  r.back();  // from 5 to 4: the flag stays
  EXPECT_TRUE(r.tour->areaFlag());
  r.back();  // and to 3, where numbers becomes No
  r.answer(0);
  EXPECT_TRUE(r.tour->areaFlag()) << "the flag stays set with every area No";
  for (int k = 4; k <= 7; ++k) r.answer(0);
  r.passGate();
  r.app.tap(*r.tour->noThanksButton());
  ASSERT_TRUE(r.reach(9));
  r.app.tap(*r.tour->picture(9));
  r.app.advance(400);
  // Nothing is enabled: the tour asks again instead of ending.
  EXPECT_EQ(r.done, 0);
  EXPECT_TRUE(shown(r.tour->endMessage()));
}

TEST(LearningSettingsTour, SixNoAnswersAskAgainAndReplayRunsTheQuestionsAgain) {
  TourRun r;
  ASSERT_TRUE(r.reach(2));
  for (int k = 2; k <= 7; ++k) r.answer(0);
  r.passGate();
  EXPECT_FALSE(shown(r.tour->progressBar()));
  // An address without an at sign keeps the step open with the red label.
  r.app.tap(*r.tour->emailField());
  r.app.advance(300);
  r.app.typeText("parent.example.com");
  r.app.tap(*r.tour->submitButton());
  r.app.advance(400);
  EXPECT_EQ(r.tour->scenario(), 8);
  EXPECT_EQ(r.tour->emailLabel()->text(), "Enter a valid email address");
  r.app.tap(*r.tour->emailField());
  r.app.advance(300);
  r.tour->emailField()->setText("parent@example.com");
  r.app.tap(*r.tour->submitButton());
  ASSERT_TRUE(r.reach(9));
  auto pref = appServices().ctx.userDataService->getUserPref(UserDataService::prefs.parentEmail);
  ASSERT_TRUE(pref.has_value());
  EXPECT_EQ(pref->value, "parent@example.com");
  EXPECT_FALSE(pref->isSynced) << "the next sync sends it";
  EXPECT_EQ(r.tour->emailLabel()->text(), "Enter your email address");

  // The closing clip ending does not end the tour; the picture does.
  r.app.advance(4000);
  EXPECT_EQ(r.tour->scenario(), 9);
  EXPECT_EQ(r.done, 0);
  r.app.tap(*r.tour->picture(9));
  r.app.advance(400);
  EXPECT_EQ(r.done, 0);
  EXPECT_TRUE(shown(r.tour->endMessage()));
  EXPECT_FALSE(shown(r.tour->host()));
  r.app.shot("lsTour-endMessage");

  // Replay starts at the first question, not the welcome.
  r.app.tap(*r.tour->replayButton());
  ASSERT_TRUE(r.app.runUntil([&] { return r.tour->scenario() != 9; }, 2000));
  EXPECT_EQ(r.tour->scenario(), 2);
  ASSERT_TRUE(r.reach(2));
  r.answer(1);  // reading: Little is enough
  for (int k = 3; k <= 7; ++k) r.answer(0);
  r.passGate();
  r.app.tap(*r.tour->noThanksButton());
  ASSERT_TRUE(r.reach(9));
  r.app.tap(*r.tour->picture(9));
  r.app.advance(400);
  EXPECT_EQ(r.done, 1);
  EXPECT_FALSE(r.tour->group()->isVisible);
  for (const auto& [subject, type] : learningAreas()[0].pairs)
    EXPECT_EQ(appServices().ctx.learningSettingService->getSetting(subject, type), 1);
}

// A clip that is not on the device leaves its scenario silent, never stuck:
// the welcome goes on by itself, a question still takes its answer.
TEST(LearningSettingsTour, AMissingClipNeverStallsTheTour) {
  {
    TourRun r(1);
    EXPECT_EQ(r.tour->scenario(), 1);
    ASSERT_TRUE(r.reach(2)) << "the welcome without its clip";
  }
  {
    TourRun r(3);
    ASSERT_TRUE(r.reach(2));
    r.answer(2);
    ASSERT_TRUE(r.reach(3));
    r.answer(2);
    EXPECT_EQ(r.tour->scenario(), 4);
  }
}

// On a wide window the host stands whole on the screen at every step, and
// the e-mail form leaves its face clear, its red line on a dark band.
TEST(LearningSettingsTour, TheHostAndTheEmailFormFitAWideScreen) {
  menutest::MenuAppOptions o = withTours();
  o.pixelWidth = 1280;
  o.pixelHeight = 800;
  TourRun r(0, o);
  const auto& sc = constants().viewDefs.screen;
  const auto onScreen = [&](const eng::Bounds& b) {
    return b.xMin >= sc.originX && b.xMax <= sc.originX + sc.width && b.yMin >= sc.originY;
  };
  for (int k = 2; k <= 7; ++k) {
    ASSERT_TRUE(r.reach(k));
    r.app.advance(400);  // popped up
    EXPECT_TRUE(onScreen(r.tour->host()->contentBounds())) << "scenario " << k;
    r.answer(2);
  }
  r.passGate();
  r.app.advance(400);
  const eng::Bounds host = r.tour->host()->contentBounds();
  EXPECT_TRUE(onScreen(host));
  const auto overlap = [](const eng::Bounds& a, const eng::Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
  };
  for (eng::DisplayObject* part : {static_cast<eng::DisplayObject*>(r.tour->emailField()),
                                   static_cast<eng::DisplayObject*>(r.tour->emailLabel()),
                                   r.tour->submitButton(), r.tour->noThanksButton()}) {
    EXPECT_FALSE(overlap(part->contentBounds(), host)) << part->name;
    EXPECT_TRUE(onScreen(part->contentBounds())) << part->name;
  }
  r.app.tap(*r.tour->emailField());
  r.app.advance(300);
  r.app.typeText("parent.example.com");
  r.app.tap(*r.tour->submitButton());
  r.app.advance(400);
  ASSERT_EQ(r.tour->emailLabel()->text(), "Enter a valid email address");
  // The line reads: the band behind it is dark against its light red.
  r.app.shot("lsTour-email-1280");
  SDL_Surface* shot = IMG_Load("screens/lsTour-email-1280.png");
  ASSERT_NE(shot, nullptr);
  const eng::Bounds label = r.tour->emailLabel()->contentBounds();
  const pixels::Colour behind =
      pixels::meanOnScreen(shot, {label.xMin - 30, label.yMin, label.xMin - 10, label.yMax});
  SDL_FreeSurface(shot);
  const auto luminance = [](pixels::Colour c) { return (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255; };
  EXPECT_LT(luminance(behind), 0.25) << behind.r << " " << behind.g << " " << behind.b;
}

TEST(LearningSettingsTour, TheEntryScreenRunsItOnlyForEmptySettings) {
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty settings" : "a setting");
    MenuApp app(withTours());
    ASSERT_TRUE(appServices().ctx.userDataService->setUserPref(UserDataService::prefs.agreedToAds, 1, true));
    if (!empty) {
      ASSERT_TRUE(appServices().ctx.learningSettingService->set("Literacy", "Activity", 1));
    }
    appServices().ctx.persistentData->set(state::shouldPlayTutorial, false);
    appServices().ctx.sceneManager->gotoScene("scenes.appIntro");
    EXPECT_TRUE(app.settle(empty ? "scenes.appIntro" : "scenes.mainMenu"));
    app.advance(1500);
    EXPECT_EQ(app.current(), empty ? "scenes.appIntro" : "scenes.mainMenu");
    EXPECT_EQ(shown(app.find("lsTour")), empty);
  }
}

namespace {

// The main menu with its tour: step 3's clip lasts 1200 ms, step 4's 1600 ms,
// the others 700 ms unless `clipMs` gives a step its own length (0: the clip
// is missing).
struct MenuTourRun {
  MenuApp app{withTours()};
  MainMenuScene* menu = nullptr;
  MainTutorializer* tour = nullptr;

  explicit MenuTourRun(bool withPendingError = false, const std::map<int, double>& clipMs = {}) {
    const auto& ids = MainTutorializer::clipIds();
    for (size_t i = 0; i < ids.size(); ++i) {
      const int step = static_cast<int>(i) + 1;
      const double ms = clipMs.count(step) ? clipMs.at(step) : step == 3 ? 1200 : step == 4 ? 1600 : 700;
      if (ms > 0) writeClip(app, ids[i], ms);
    }
    if (withPendingError) appServices().ctx.loader->setCriticalDownloadError();
    EXPECT_TRUE(app.open("scenes.mainMenu"));
    menu = dynamic_cast<MainMenuScene*>(app.engine().composer().getScene("scenes.mainMenu"));
    tour = menu ? dynamic_cast<MainTutorializer*>(menu->tour()) : nullptr;
  }
  bool reachStep(int i) {
    return app.runUntil([&] { return tour->step() == i; }, 30000);
  }
};

// How long the picture of step k stays up after its clip has ended.
double holdOfStep(MenuTourRun& r, int k) {
  EXPECT_TRUE(r.reachStep(k));
  EXPECT_TRUE(r.app.runUntil([&] { return r.tour->host()->sequence() == "speaking"; }, 5000));
  EXPECT_TRUE(r.app.runUntil([&] { return r.tour->host()->sequence() == "idle"; }, 5000));
  const double clipEnd = r.app.engine().nowMs();
  EXPECT_TRUE(shown(r.tour->picture(k)));
  EXPECT_TRUE(r.app.runUntil([&] { return !shown(r.tour->picture(k)); }, 5000));
  return r.app.engine().nowMs() - clipEnd;
}

}  // namespace

// A course step's picture stays 500 ms after its clip, or, after a clip
// shorter than 3 s, until 2 s from the clip's start, whichever is longer.
TEST(MainMenuTour, HoldsAPictureLongerAfterAShortClip) {
  const std::map<int, double> clips = {{3, 1200}, {4, 1600}, {5, 2900}, {6, 4000},
                                       {7, 200},  {8, 1400}, {9, 3000}, {10, 2600}};
  const std::map<int, double> holds = {{3, 800}, {4, 500}, {5, 500}, {6, 500},
                                       {7, 1800}, {8, 600}, {9, 500}, {10, 500}};
  MenuTourRun r(false, clips);
  ASSERT_NE(r.tour, nullptr);
  for (const auto& [step, hold] : holds) EXPECT_NEAR(holdOfStep(r, step), hold, 40) << "step " << step;
}

// A clip that is not on the device leaves its step silent: the tour goes on
// to its end and gives the menu its taps back.
TEST(MainMenuTour, AMissingClipNeverStallsTheTour) {
  MenuTourRun r(false, {{1, 0}, {5, 0}, {15, 0}});
  ASSERT_NE(r.tour, nullptr);
  ASSERT_TRUE(r.tour->isActive());
  ASSERT_TRUE(r.app.runUntil([&] { return r.tour->isFinished(); }, 90000));
  EXPECT_TRUE(r.menu->isInteractionEnabled);
  EXPECT_FALSE(r.menu->isTourRunning);
}

TEST(MainMenuTour, PlaysTheStepsAndGivesTheMenuBack) {
  MenuTourRun r;
  ASSERT_NE(r.tour, nullptr);
  ASSERT_TRUE(r.tour->isActive());
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::shouldPlayTutorial));
  MainMenuScene::TutorialElems& t = r.menu->tutorialElems;
  EXPECT_FALSE(t.avatarGroup->isVisible);
  EXPECT_FALSE(t.playGroup->isVisible);
  EXPECT_FALSE(t.logo->isVisible);
  // No tap acts while it plays.
  r.app.advance(1000);
  r.app.tap(*t.categoryBtns[1]);
  r.app.advance(500);
  EXPECT_EQ(r.app.current(), "scenes.mainMenu");
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);

  EXPECT_NEAR(holdOfStep(r, 3), 800, 40);
  r.app.shot("mainMenuTour-course");
  EXPECT_NEAR(holdOfStep(r, 4), 500, 40);
  // From step 8 the bar stands at its right end, so the last icons show.
  eng::ScrollView* bar = t.bottomPanel;
  for (int k = 8; k <= 12; ++k) {
    ASSERT_TRUE(r.reachStep(k));
    r.app.advance(450);
    EXPECT_FLOAT_EQ(bar->getContentPosition().x, -(bar->scrollWidth() - bar->viewWidth())) << "step " << k;
  }
  ASSERT_TRUE(r.reachStep(13));
  r.app.advance(1500);
  EXPECT_TRUE(shown(t.tutorialCPI));
  r.app.shot("mainMenuTour-playBlock");
  ASSERT_TRUE(r.reachStep(14));
  r.app.advance(400);
  EXPECT_TRUE(shown(t.hofTutorial));
  r.app.shot("mainMenuTour-hallOfFame");

  ASSERT_TRUE(r.app.runUntil([&] { return r.tour->isFinished(); }, 30000));
  EXPECT_FALSE(r.menu->isTourRunning);
  EXPECT_TRUE(r.menu->isInteractionEnabled);
  EXPECT_FLOAT_EQ(bar->getContentPosition().x, 0);
  for (eng::DisplayObject* o : {static_cast<eng::DisplayObject*>(t.challengeProgressIndicator),
                                static_cast<eng::DisplayObject*>(t.hof), static_cast<eng::DisplayObject*>(t.avatarGroup),
                                static_cast<eng::DisplayObject*>(t.playGroup), static_cast<eng::DisplayObject*>(t.logo)})
    EXPECT_TRUE(shown(o)) << o->name;
  EXPECT_FALSE(shown(t.tutorialCPI));
  EXPECT_FALSE(shown(r.tour->host()));
  EXPECT_FLOAT_EQ(t.avatarGroup->xScale, t.orgScaleX);
  r.app.tap(*t.categoryBtns[1]);
  EXPECT_TRUE(r.app.settle("scenes.categorySelect"));
}

TEST(MainMenuTour, AnErrorPromptCannotTurnTapsOnUnderTheTour) {
  for (const bool okDuringTour : {true, false}) {
    SCOPED_TRACE(okDuringTour ? "OK during the tour" : "prompt still open at its end");
    MenuTourRun r(true);
    ASSERT_NE(r.tour, nullptr);
    PromptWindow* prompt = r.menu->downloadPrompt();
    ASSERT_TRUE(prompt->isVisible);
    if (okDuringTour) {
      r.app.advance(2000);
      r.app.tap(*prompt->yesButton()->face());
      r.app.advance(300);
      EXPECT_TRUE(r.menu->isInteractionEnabled);
      r.app.tap(*r.menu->tutorialElems.categoryBtns[1]);
      r.app.advance(300);
      EXPECT_EQ(r.app.current(), "scenes.mainMenu") << "the tour still blocks taps";
    }
    ASSERT_TRUE(r.app.runUntil([&] { return r.tour->isFinished(); }, 90000));
    EXPECT_EQ(r.menu->isInteractionEnabled, okDuringTour);
    if (!okDuringTour) {
      r.app.tap(*prompt->yesButton()->face());
      r.app.advance(200);
      EXPECT_TRUE(r.menu->isInteractionEnabled);
    }
  }
}

TEST(MainMenuTour, LeavingMidwayStopsItAndAQuietVisitHasNone) {
  {
    MenuTourRun r;
    ASSERT_TRUE(r.reachStep(3));
    appServices().ctx.sceneManager->gotoScene("scenes.categorySelect", "scenes.mainMenu");
    ASSERT_TRUE(r.app.settle("scenes.categorySelect"));
    r.app.advance(20000);  // the tour's timers and callbacks are gone with the menu
    EXPECT_EQ(r.app.current(), "scenes.categorySelect");
  }
  // No first run, and settings: the menu is as it is, and no host.
  MenuApp app(withTours());
  ASSERT_TRUE(appServices().ctx.learningSettingService->set(learningAreas()[0].pairs[0].first, learningAreas()[0].pairs[0].second, 2));
  appServices().ctx.persistentData->set(state::shouldPlayTutorial, false);
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  auto* menu = dynamic_cast<MainMenuScene*>(app.engine().composer().getScene("scenes.mainMenu"));
  auto* tour = dynamic_cast<MainTutorializer*>(menu->tour());
  ASSERT_NE(tour, nullptr);
  EXPECT_FALSE(tour->isActive());
  EXPECT_EQ(app.find("mainMenu.tour.host"), nullptr);
  EXPECT_FALSE(menu->isTourRunning);
  EXPECT_TRUE(shown(menu->tutorialElems.avatarGroup));
  EXPECT_TRUE(shown(menu->tutorialElems.logo));
}
