// The demo's pictures where the screens put them: the avatar chooser shows
// each avatar's still, the main menu its course icons, and a two-choice
// question the pictures of its right answer and its distractor as the
// question table pairs them. A few regions of each screenshot are compared
// with the pictures the generator drew, not the whole image.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../../tools/demo/basicGameContent.h"
#include "components/AnswerPanel.h"
#include "components/PromptWindow.h"
#include "engine/Display.h"
#include "engine/TextField.h"
#include "scenes/firstRun.h"
#include "support/TempDir.h"
#include "support/pixels.h"

using firstrun::FirstRunApp;

namespace {

using pixels::Colour;
using pixels::distance;
using pixels::meanOfFile;

Colour meanOnScreen(SDL_Surface* shot, const eng::DisplayObject& o) {
  return pixels::meanOnScreen(shot, o.contentBounds());
}

class DemoScreens : public ::testing::Test {
 protected:
  SDL_Surface* shoot() {
    const std::string file = dir_.path() + "/shot" + std::to_string(++shots_) + ".png";
    EXPECT_TRUE(app_.screenshot(file));
    SDL_Surface* s = IMG_Load(file.c_str());
    EXPECT_NE(s, nullptr);
    return s;
  }
  std::string res(const std::string& rel) { return app_.resources() + "/" + rel; }

  FirstRunApp app_;
  testsupport::TempDir dir_;
  int shots_ = 0;
};

TEST_F(DemoScreens, AvatarChooserMainMenuAndATwoChoiceQuestionShowTheirPictures) {
  ASSERT_TRUE(app_.reach("scenes.setPlayerName"));
  app_.advance(500);
  app_.tapOn(*app_.need("setPlayerName.field"));
  app_.advance(400);
  app_.typed("Sam");
  app_.advance(200);
  app_.tapOn(*app_.need("setPlayerName.submit"));

  // The avatar chooser: the first stills are where their buttons are, and they differ.
  ASSERT_TRUE(app_.reach("scenes.avatarSelect"));
  app_.advance(800);
  {
    SDL_Surface* shot = shoot();
    ASSERT_NE(shot, nullptr);
    std::vector<Colour> seen;
    for (const char* id : {"pig", "butterfly", "cow"}) {
      eng::DisplayObject* button = app_.need(std::string("avatarSelect.avatar.") + id);
      ASSERT_NE(button, nullptr);
      const Colour want = meanOfFile(res(std::string("assets/img/general/avatar_stills/") + id + ".png"));
      const Colour got = meanOnScreen(shot, *button);
      EXPECT_LT(distance(got, want), 10) << id;
      seen.push_back(got);
    }
    EXPECT_GT(distance(seen[0], seen[1]), 20);
    SDL_FreeSurface(shot);
  }
  app_.tapOn(*app_.need("avatarSelect.avatar.pig"));
  ASSERT_TRUE(app_.reach("scenes.appIntro", 60000));
  auto* consent = dynamic_cast<PromptWindow*>(app_.need("appIntro.consent"));
  ASSERT_NE(consent, nullptr);
  app_.advance(1500);
  app_.tapOn(*consent->yesButton()->face());
  app_.advance(300);
  ASSERT_TRUE(app_.answerGate());

  // The main menu, after both tours: the course icons stand in the bottom bar, each its own picture.
  ASSERT_NO_FATAL_FAILURE(app_.passTours(false));
  app_.advance(1000);
  {
    SDL_Surface* shot = shoot();
    ASSERT_NE(shot, nullptr);
    for (const char* icon : {"reading.png", "numbers.png", "my-world.png"}) {
      eng::DisplayObject* o = app_.need(std::string("mainMenu.course.") + icon);
      ASSERT_NE(o, nullptr);
      EXPECT_LT(distance(meanOnScreen(shot, *o), meanOfFile(res(std::string("assets/img/menu/") + icon))), 10)
          << icon;
    }
    SDL_FreeSurface(shot);
  }
  app_.tapOn(*app_.need("mainMenu.course.reading.png"));
  ASSERT_TRUE(app_.reach("scenes.categorySelect"));
  app_.advance(1000);
  auto* tile = dynamic_cast<eng::Group*>(app_.need("categorySelect.tile.BG101"));
  ASSERT_TRUE(tile && !tile->children().empty());
  app_.tapOn(*tile->children().front());

  // A two-choice question: each button shows a picture of the table's pair
  // for one question, the right answer's on the right button.
  ASSERT_TRUE(app_.reach("scenes.basicGame"));
  auto* left = dynamic_cast<AnswerButton*>(app_.need("answerPanel.left"));
  auto* right = dynamic_cast<AnswerButton*>(app_.need("answerPanel.right"));
  eng::DisplayObject* panel = app_.need("answerPanel");
  ASSERT_TRUE(left && right && panel);
  ASSERT_TRUE(
      app_.runUntil([&] { return panel->alpha == 1 && left->answerObj() && right->answerObj(); }, 30000));
  app_.advance(300);
  SDL_Surface* shot = shoot();
  ASSERT_NE(shot, nullptr);
  auto codeOf = [](const eng::DisplayObject* o) {
    const auto* img = dynamic_cast<const eng::Image*>(o);
    return img ? std::filesystem::path(img->path()).stem().string() : std::string();
  };
  AnswerButton* correct = left->isCorrect ? left : right;
  AnswerButton* wrong = left->isCorrect ? right : left;
  const std::string rightCode = codeOf(correct->answerObj()), wrongCode = codeOf(wrong->answerObj());
  bool paired = false;
  for (const auto& q : demo::basicGameQuestions())
    paired |= q.category == "BG101" && q.answerGraphic == rightCode && q.wrongGraphic == wrongCode;
  EXPECT_TRUE(paired) << rightCode << " over " << wrongCode;
  for (auto [button, code] : {std::pair{correct, rightCode}, std::pair{wrong, wrongCode}}) {
    const std::string file = app_.engine().documentsPath("assets/img/questions/" + code + ".jpg");
    const Colour want = meanOfFile(
        std::filesystem::exists(file) ? file : dynamic_cast<const eng::Image*>(button->answerObj())->path());
    EXPECT_LT(distance(meanOnScreen(shot, *button->answerObj()), want), 10) << code;
  }
  // And the two pictures can be told apart.
  EXPECT_GT(distance(meanOnScreen(shot, *correct->answerObj()), meanOnScreen(shot, *wrong->answerObj())), 20);
  SDL_FreeSurface(shot);
}

}  // namespace
