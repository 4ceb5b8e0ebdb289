/*
 * Drives the app's windows with simulated taps, text and keys and checks their callbacks,
 * visibility and layout. A test builds a fresh App, inserts a component into the stage or a group
 * on it, and reads it back through the raw pointer that insert returned. The gate tests lean on
 * listener order: the listener standing for the screen below is pushed first, so a gate opened
 * later hears keys before it.
 */
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "componentTestSupport.h"
#include "components/LoadingWindow.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "components/SlickProgressBar.h"
#include "classes/Loader.h"
#include "engine/Http.h"
#include "support/AppFixture.h"

using testsupport::AppFixture;

namespace {

struct App : AppFixture {
  App() { writeComponentAssets(resources(), documents()); }
  AppContext& ctx = appServices().ctx;
};

// The rows show what closing falls back on: with no close callback the no callback runs, without
// that the yes callback, and with none of them the window hides itself. A second callback is no
// fallback: the fourth row sets one, yet closing runs yes, and the second button shows in the no
// button's place.
TEST(PromptWindow, ButtonsAndCloseActionTable) {
  struct Case {
    bool yes, no, second, close, hideClose;
    bool showsYes, showsNo;
    const char* closeRuns;  // "yes", "no", "close" or "hide"
  } cases[] = {
      {false, false, false, true, false, false, false, "close"},
      {false, false, false, false, false, false, false, "hide"},
      {true, true, true, false, false, true, true, "no"},
      {true, false, true, false, false, true, true, "yes"},
      {true, false, false, false, true, true, false, ""},
  };
  for (const Case& c : cases) {
    App app;
    std::string ran;
    PromptWindow::Options o;
    o.headingText = "Heading";
    o.subText = "Sub";
    if (c.yes) o.yesBtnCB = [&] { ran = "yes"; };
    if (c.no) o.noBtnCB = [&] { ran = "no"; };
    if (c.second) {
      o.secondBtnCB = [&] { ran = "second"; };
      o.secondBtnLabel = "Other";
    }
    if (c.close) o.closeBtnCB = [&] { ran = "close"; };
    o.hideCloseBtn = c.hideClose;
    auto* w = app.engine().stage().insert(std::make_unique<PromptWindow>(o));
    EXPECT_FALSE(w->isVisible);
    w->isVisible = true;
    EXPECT_EQ(w->yesButton() != nullptr, c.showsYes);
    EXPECT_EQ(w->noButton() != nullptr, c.showsNo);
    if (c.no && c.second) {
      EXPECT_EQ(w->noButton()->name, "promptWindow.no");
    }
    if (c.hideClose) {
      EXPECT_EQ(w->closeButton(), nullptr);
      continue;
    }
    app.tap(*w->closeButton()->face());
    if (std::string(c.closeRuns) == "hide") {
      EXPECT_FALSE(w->isVisible);
    } else {
      EXPECT_EQ(ran, c.closeRuns);
      EXPECT_TRUE(w->isVisible);  // the caller hides it
    }
  }
}

// A press dims the button to 0.5 and a cancelled touch must undo that without a click. The final
// tap shows that no pressed state is left to block the next one.
TEST(MenuButton, CancelledPressStaysOpaqueAndDoesNotClick) {
  App app;
  bool clicked = false;
  PromptWindow::Options o;
  o.yesBtnCB = [&] { clicked = true; };
  auto* w = app.engine().stage().insert(std::make_unique<PromptWindow>(o));
  w->isVisible = true;
  eng::Button* yes = w->yesButton();
  const eng::Bounds b = yes->face()->contentBounds();
  auto& in = app.engine().input();
  in.touch(eng::TouchPhase::Began, 5, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 0);
  EXPECT_FLOAT_EQ(yes->alpha, 0.5f);
  in.touch(eng::TouchPhase::Cancelled, 5, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 0);
  EXPECT_FLOAT_EQ(yes->alpha, 1);
  EXPECT_FALSE(clicked);
  app.tap(*yes->face());
  EXPECT_TRUE(clicked);
  EXPECT_FLOAT_EQ(yes->alpha, 1);
}

// The screen below a gate: counts the back keys that reach it.
void countBackKeys(App& app, int& wentBack) {
  // The bool adds 1 only in the up phase, so one press and release of back counts once. wentBack
  // is captured by reference and must outlive the keys a test sends.
  app.engine().input().pushKeyListener([&wentBack](const eng::KeyEvent& k) {
    wentBack += k.keyName == "back" && k.phase == "up";
    return true;
  });
}

// result starts as false, the same value a refusal gives, so it says something only when calls
// shows that the callback ran.
struct GateRun {
  int calls = 0;
  bool result = false;
};

ParentalGate* openGate(eng::Group& view, GateRun& run, bool closable, int question = 0) {
  auto* g = view.insert(std::make_unique<ParentalGate>(
      appServices().ctx, view,
      [&run](bool ok) {
        ++run.calls;
        run.result = ok;
      },
      closable));
  // Pins the question so that typed answers are right or wrong by plan: question 0 expects 56,
  // question 3 expects 42.
  g->setQuestion(question);
  return g;
}

// The answer is matched as exact text, not as a number: 056, 042 and a leading space are refused.
// A wrong answer ends a closable gate with one call of false; a gate that is not closable makes no
// call, changes the question and stays open.
TEST(ParentalGate, AnswerTable) {
  struct Case {
    bool closable;
    int question;
    const char* typed;
    int calls;
    bool result;
  } cases[] = {
      {true, 0, "56", 1, true},   {true, 0, "57", 1, false},   {true, 0, " 56", 1, false},
      {true, 3, "042", 1, false}, {true, 3, "42", 1, true},    {false, 0, "56", 1, true},
      {false, 0, "55", 0, false}, {false, 3, "042", 0, false}, {true, 0, "056", 1, false},
  };
  for (const Case& c : cases) {
    App app;
    auto* view = app.engine().stage().add<eng::Group>();
    GateRun run;
    auto* g = openGate(*view, run, c.closable, c.question);
    app.tap(*g->field());
    app.typeText(c.typed);
    app.tap(*g->submitButton()->face());
    EXPECT_EQ(run.calls, c.calls) << c.typed;
    if (c.calls) {
      EXPECT_EQ(run.result, c.result) << c.typed;
      EXPECT_FALSE(g->isVisible);
      // The gate is still read after it has answered, so closing has to hide it and drop the field
      // without freeing the gate at once.
      EXPECT_EQ(g->field(), nullptr);
    } else {
      EXPECT_NE(g->questionIndex(), c.question) << "another question shows";
      EXPECT_EQ(g->field()->text(), c.typed) << "the typed text stays";
      EXPECT_TRUE(g->isVisible);
    }
    EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
    EXPECT_FLOAT_EQ(view->y, 0);
  }
}

TEST(ParentalGate, KeyboardShiftAndTheBackKey) {
  App app;
  int wentBack = 0;
  app.engine().input().pushKeyListener([&](const eng::KeyEvent& k) {
    if (k.keyName == "back" && k.phase == "up") ++wentBack;
    return true;
  });
  auto* view = app.engine().stage().add<eng::Group>();
  // A start other than 0 shows that the shift is relative and is undone exactly: 10 becomes -155,
  // then 10 again, where a reset to 0 would fail.
  view->y = 10;
  GateRun run;
  auto* g = openGate(*view, run, true);
  // Counted with the gate already open, so its own listeners are included and the difference is
  // what the focused field adds.
  const size_t listenersBefore = app.engine().input().keyListenerCount();
  app.tap(*g->field());
  app.tap(*g->field());  // opening twice adds one listener
  EXPECT_EQ(app.engine().input().keyListenerCount(), listenersBefore + 1);
  app.advance(250);
  EXPECT_FLOAT_EQ(view->y, 10 - 165);
  EXPECT_TRUE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  app.key("back");  // closes the keyboard only
  EXPECT_EQ(wentBack, 0);
  EXPECT_FALSE(g->field()->isFocused());
  EXPECT_FLOAT_EQ(view->y, 10);
  // hasKeyListener speaks of the listener tied to the on-screen keyboard, not of the gate's own
  // hold on the back key: it is false here although the gate is still open.
  EXPECT_FALSE(g->hasKeyListener());
  EXPECT_EQ(app.engine().input().keyListenerCount(), listenersBefore);
  EXPECT_EQ(run.calls, 0);
}

// Closing has to do the clean-up that otherwise follows the field's "ended": clear the shift mark
// and remove the keyboard's listener. The last back key proves it, since a listener left behind
// would swallow it and wentBack would stay 0.
TEST(ParentalGate, ClosingWhileTheKeyboardIsUpGivesTheBackKeyBack) {
  App app;
  int wentBack = 0;
  countBackKeys(app, wentBack);
  auto* view = app.engine().stage().add<eng::Group>();
  GateRun run;
  auto* g = openGate(*view, run, true);
  app.tap(*g->field());
  // The field's listener goes before its "ended" can arrive: the gate mends it itself.
  g->field()->setUserInputListener(nullptr);
  app.tap(*g->closeButton()->face());
  EXPECT_EQ(run.calls, 1);
  EXPECT_FALSE(run.result);
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  EXPECT_FALSE(g->hasKeyListener());
  app.key("back");
  EXPECT_EQ(wentBack, 1);
}

// A physical keyboard covers nothing: no shift, the first tap on submit
// answers and Return submits as the keyboard's submit.
TEST(ParentalGate, WithAPhysicalKeyboardNothingMovesAndOneTapOrReturnAnswers) {
  for (const bool viaReturn : {false, true}) {
    SCOPED_TRACE(viaReturn ? "Return" : "submit");
    App app;
    app.engine().platform().device.onScreenKeyboard = false;
    int wentBack = 0;
    countBackKeys(app, wentBack);
    auto* view = app.engine().stage().add<eng::Group>();
    GateRun run;
    auto* g = openGate(*view, run, true);
    app.tap(*g->field());
    app.advance(250);
    EXPECT_FLOAT_EQ(view->y, 0);
    EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
    EXPECT_FALSE(g->hasKeyListener());
    app.typeText("56");
    if (viaReturn)
      app.key("enter");
    else
      app.tap(*g->submitButton()->face());
    EXPECT_EQ(run.calls, 1);
    EXPECT_TRUE(run.result);
    EXPECT_FLOAT_EQ(view->y, 0);
  }
}

// While the gate is open the back key (Escape) is the gate's: it closes a
// closable gate as its close button does, with the keyboard open or not, and
// reaches the screen below only once the gate is gone.
TEST(ParentalGate, TheBackKeyClosesAClosableGateAndNothingBelowHearsIt) {
  // Closable or not, field focused or not: in these four runs the first back key stops at the
  // gate, ending a closable one with false and leaving the other open.
  for (const bool closable : {true, false}) {
    for (const bool typing : {false, true}) {
      SCOPED_TRACE(std::string(closable ? "closable" : "not closable") + (typing ? ", field focused" : ""));
      App app;
      app.engine().platform().device.onScreenKeyboard = false;
      int wentBack = 0, otherKeys = 0;
      app.engine().input().pushKeyListener([&](const eng::KeyEvent& k) {
        wentBack += k.keyName == "back" && k.phase == "up";
        otherKeys += k.keyName != "back";
        return true;
      });
      auto* view = app.engine().stage().add<eng::Group>();
      GateRun run;
      auto* g = openGate(*view, run, closable);
      if (typing) app.tap(*g->field());
      app.key("a");
      app.key("back");
      EXPECT_EQ(wentBack, 0);
      EXPECT_EQ(otherKeys, 0);
      EXPECT_EQ(run.calls, closable ? 1 : 0);
      EXPECT_FALSE(run.result);
      EXPECT_EQ(g->isClosed(), closable);
      // Back does not end this kind of gate, so the right answer does; both kinds are then closed
      // after one call when the second back key comes.
      if (!closable) {
        app.tap(*g->field());
        app.typeText("56");
        app.tap(*g->submitButton()->face());
        ASSERT_EQ(run.calls, 1);
      }
      app.key("back");
      EXPECT_EQ(wentBack, 1) << "the gate is gone: back is the screen's own key again";
      EXPECT_EQ(run.calls, 1);
    }
  }
  // A gate on a screen no longer shown holds no keys, and one its screen takes away leaves no listener behind.
  App app;
  int wentBack = 0;
  countBackKeys(app, wentBack);
  auto* view = app.engine().stage().add<eng::Group>();
  // Taken before the gate opens, so equality after removeSelf covers each listener the gate added.
  // Hiding view is enough to let back through, without a call to the callback.
  const size_t before = app.engine().input().keyListenerCount();
  GateRun run;
  ParentalGate* g = openGate(*view, run, true);
  view->isVisible = false;
  app.key("back");
  EXPECT_EQ(wentBack, 1);
  EXPECT_EQ(run.calls, 0);
  g->removeSelf();
  EXPECT_EQ(app.engine().input().keyListenerCount(), before);
}

// Every "ended" clears the shift mark, also one that follows no shift of the gate's.
TEST(ParentalGate, EveryEndedClearsTheShiftMark) {
  App app;
  app.engine().platform().device.onScreenKeyboard = false;
  auto* view = app.engine().stage().add<eng::Group>();
  GateRun run;
  auto* g = openGate(*view, run, true);
  app.tap(*g->field());
  appServices().ctx.persistentData->set(state::isScreenShiftedUp, true);  // as another field left it
  // Dropping the focus ends the editing, which brings the "ended"; with no on-screen keyboard the
  // gate itself has shifted nothing.
  app.engine().input().setKeyboardFocus(nullptr);
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
}

TEST(SlickProgressBar, ClampsAndFillsTheGapExactly) {
  App app;
  auto* bar = app.engine().stage().insert(std::make_unique<SlickProgressBar>(6));
  auto shown = [&] {
    int n = 0;
    for (auto* s : bar->segments()) n += s->isVisible;
    return n;
  };
  struct Case {
    int k, shows;
  } cases[] = {{-1, 0}, {0, 0}, {3, 3}, {6, 6}, {9, 6}};
  for (const Case& c : cases) {
    bar->setProgress(c.k);
    EXPECT_EQ(shown(), c.shows) << c.k;
  }
  const auto& segs = bar->segments();
  const float from = bar->leftBlip()->x + bar->leftBlip()->width();
  // The right blip's x is taken as its right edge, so its width is subtracted to reach the edge
  // that faces the segments.
  const float to = bar->rightBlip()->x - bar->rightBlip()->width();
  EXPECT_FLOAT_EQ(segs.front()->x, from);
  EXPECT_NEAR(segs.back()->x + segs.back()->width(), to, 1e-3);
  for (size_t i = 1; i < segs.size(); ++i)
    EXPECT_NEAR(segs[i]->x, segs[i - 1]->x + segs[i - 1]->width(), 1e-3);
}

TEST(LoadingWindow, ProgressAndCompletion) {
  App app;
  auto* w = app.engine().stage().insert(std::make_unique<LoadingWindow>(app.ctx));
  EXPECT_FALSE(w->isVisible);
  // The size comes first, the progress second: 50 of 200 fills a quarter of the bar.
  w->fileStatus = {200, 50};
  w->updateProgress();
  EXPECT_FLOAT_EQ(w->fillBar()->xScale, 0.25f);
  w->fileStatus = {0, 10};  // no expected size: the bar stays
  w->updateProgress();
  EXPECT_FLOAT_EQ(w->fillBar()->xScale, 0.25f);
  int calls = 0;
  bool okSeen = true;
  // No time is advanced before the checks, so the callback has to run before downloadFiles
  // returns. okSeen starts as true so that the false must come from it.
  w->downloadFiles("pig", AssetType::avatarSprite, [&](bool ok) {
    ++calls;
    okSeen = ok;
  });
  // No loader: the download fails at once, and only once.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(okSeen);
  // The status still held 0 and 10 from above, so the failed download has to bring both numbers to
  // the same value.
  EXPECT_EQ(w->fileStatus.totalProgress, w->fileStatus.totalSize);
}

}  // namespace
