// The answer panel's touch rules, shared answer objects and layouts.
#include "components/AnswerPanel.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/constants.h"
#include "engine/Engine.h"
#include "support/AppFixture.h"
#include "support/fixtures.h"

namespace {

// Gives each test a view on the stage, shared answer objects and a log of given answers. The app
// is declared first and so destroyed last, after the members that refer to things on its stage.
struct PanelTest : ::testing::Test {
  testsupport::AppFixture app;
  eng::Group* view = nullptr;
  std::vector<bool> answers;
  std::shared_ptr<AnswerObjects> objects = std::make_shared<AnswerObjects>();

  PanelTest() {
    fixtures::copyFont(app.resources(), "BPReplayBold.ttf", true);
    view = app.engine().stage().add<eng::Group>();
  }
  // Only the left button is marked correct, so a true in the log means left and a false means
  // right. The callback holds this fixture's address, so the panel must not outlive the fixture.
  std::unique_ptr<AnswerPanel> make(TemplateSettings ts) {
    AnswerPanelOptions o;
    o.templateSettings = ts;
    o.objects = objects;
    o.templateType = constants().templateTypes.basic;
    o.handleAnswerCB = [this](bool c) { answers.push_back(c); };
    auto p = std::make_unique<AnswerPanel>(*view, o);
    p->panelGroup->alpha = 1;
    p->leftBtn->isCorrect = true;
    return p;
  }
  // Pictures start hidden, so one that is visible later must have been shown by the panel.
  eng::DisplayObject* picture(const std::string& key, float w = 100, float h = 80) {
    auto* r = view->add<eng::Rect>(w, h);
    r->isVisible = false;
    objects->graphics[key] = r;
    return r;
  }
  eng::Vec2 centre(const eng::DisplayObject& o) {
    const eng::Bounds b = o.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
};

TEST_F(PanelTest, AFingerThatSlidesOffOrIsCancelledAnswersWithItsButton) {
  auto p = make({});
  const eng::Vec2 c = centre(*p->leftBtn->face());
  // The finger goes down on the left button and lifts far outside it, yet the answer is the left
  // one: where the touch began decides.
  app.drag({c, {c.x + 300, c.y + 250}, {900, 600}});
  ASSERT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(p->leftBtn->alpha, 1);
  // Phases are sent by hand to see the state in between: the button is half transparent while
  // pressed. Cancelling then answers like a lift and must release the touch, or later events with
  // this id would stay bound to the button.
  eng::Input& in = app.engine().input();
  in.touch(eng::TouchPhase::Began, 77, c.x, c.y, 0);
  EXPECT_EQ(p->leftBtn->alpha, 0.5f);
  in.touch(eng::TouchPhase::Cancelled, 77, 10, 10, 10);
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(in.focus(77), nullptr);
}

TEST_F(PanelTest, ADisabledButtonGivesNoAnswer) {
  auto p = make({});
  const eng::Vec2 c = centre(*p->rightBtn->face());
  p->disable();
  app.tapAt(c.x, c.y);
  // An end without a beginning, under a new id, must not count as a press either.
  app.engine().input().touch(eng::TouchPhase::Ended, 5, c.x, c.y, 0);
  EXPECT_TRUE(answers.empty());
}

TEST_F(PanelTest, AnObjectTakenByTheOtherTileStaysVisible) {
  auto p = make({});
  auto* a = picture("a");
  auto* b = picture("b");
  auto* c = picture("c");
  p->setAnswers("a", "b");  // right tile shows b
  // If the right tile simply hid its old object on letting go, b would vanish from the left tile
  // that has just taken it.
  p->setAnswers("b", "c");  // the left takes b before the right lets go of it
  EXPECT_TRUE(b->isVisible);
  EXPECT_EQ(b->parent(), p->leftBtn);
  EXPECT_TRUE(c->isVisible);
  EXPECT_FALSE(a->isVisible);
  // Tiles are wider than high: the picture fits 0.9 of the tile's height.
  EXPECT_NEAR(b->height() * b->yScale, 0.9f * p->leftBtn->faceHeight(), 0.01);
  // A key without an object shows nothing.
  p->setAnswers("missing", "a");
  EXPECT_EQ(p->leftBtn->answerObj(), nullptr);
  EXPECT_FALSE(b->isVisible);
}

TEST_F(PanelTest, CountingObjectsLieInRowsOfFiveAndAreNeverEnlarged) {
  TemplateSettings ts;
  ts.isCountingGame = true;
  auto p = make(ts);
  auto& seven = objects->counting["#(object,7)"];
  // Seven objects fill indexes 0–4 in the first row and 5–6 in the second, so index 5 lies under
  // index 0, one height of 40 lower.
  for (int i = 0; i < 7; ++i) seven.push_back(view->add<eng::Rect>(50, 40));
  p->setQuestion("#(object,7)");
  EXPECT_EQ(seven[4]->y, seven[0]->y);
  EXPECT_EQ(seven[5]->x, seven[0]->x);
  EXPECT_EQ(seven[5]->y, seven[0]->y + 40);
  EXPECT_EQ(seven[0]->parent()->xScale, 1);  // 250 × 80 fits the board as it is
  // The next question takes them off the board.
  auto& big = objects->counting["#(object,2)"];
  // Two objects of 800 side by side need a width of 1600, which forces the board's group to
  // shrink.
  for (int i = 0; i < 2; ++i) big.push_back(view->add<eng::Rect>(800, 400));
  p->setQuestion("#(object,2)");
  EXPECT_FALSE(seven[0]->isVisible);
  EXPECT_LT(big[0]->parent()->xScale, 1);
}

TEST_F(PanelTest, BothTextAnswersShowAtTheSmallerFittedSize) {
  TemplateSettings ts;
  ts.isCountingGame = true;
  auto p = make(ts);
  p->setAnswers("7", "a very long answer indeed");
  // The long text on the right has to shrink, and the short "7" must follow it down although it
  // would fit at a larger size.
  EXPECT_EQ(p->leftBtn->textObj()->fontSize(), p->rightBtn->textObj()->fontSize());
  EXPECT_LE(p->rightBtn->textObj()->width(), 0.8f * p->rightBtn->faceWidth() + 1);
}

TEST_F(PanelTest, ALongQuestionTextShrinksToItsBox) {
  TemplateSettings ts;
  ts.questionText = true;
  auto p = make(ts);
  p->setQuestionText("Which one of these many lovely pictures shows the big round yellow sun in the sky?");
  EXPECT_LT(p->questionText->fontSize(), 60);
  EXPECT_LE(p->questionText->height(), p->questionTextBg->height() + 0.5f);
}

}  // namespace
