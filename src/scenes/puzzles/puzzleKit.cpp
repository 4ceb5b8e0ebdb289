/*
 * Builds the pieces that puzzle scenes are put together from: pictures, text styles, frame
 * options, boards, touch listeners and fading marks. The functions keep no state of their own;
 * they read the shared app and constants. New boards and grid lines are added to the given parent,
 * and the caller gets a plain pointer to them. addBoard places a group and lets addGridLines fill
 * it, so cells can be added in coordinates that start at the board's top left corner.
 */
#include "scenes/puzzles/puzzleKit.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "scenes/app.h"

namespace puzzles {

std::unique_ptr<eng::DisplayObject> image(const std::string& folder, const std::string& file, float fallbackW,
                                          float fallbackH) {
  if (auto img = eng::Image::load(app().resourcePath(folder + file))) return img;
  std::fprintf(stderr, "[puzzles] the picture \"%s%s\" is missing\n", folder.c_str(), file.c_str());
  auto box = std::make_unique<eng::Rect>(fallbackW, fallbackH);
  box->setFillColor(eng::Color::rgb(0.6f, 0.6f, 0.6f));
  return box;
}

namespace {
eng::TextStyle style(const std::string& font, float size) {
  eng::TextStyle s;
  s.font = app().resourcePath(font);
  s.fontSize = size;
  s.align = eng::TextAlign::Center;
  return s;
}
}  // namespace

eng::TextStyle bold(float size) { return style(constants().fonts.BPReplayBold, size); }
eng::TextStyle systemBold(float size) { return style(constants().fonts.VAGRoundedBold, size); }
eng::TextStyle systemFont(float size) { return style(constants().fonts.VAGRounded, size); }
const Constants::ViewRect& screen() { return constants().viewDefs.screen; }
const Constants::ViewRect& viewPort() { return constants().viewDefs.viewPort; }

GameFrameOptions frameOptions(const char* sceneName, const char* prefix, float scoreSize, float timeSize,
                              int seconds) {
  GameFrameOptions o;
  o.sceneName = sceneName;
  o.namePrefix = prefix;
  o.scoreFontSize = scoreSize;
  o.timeFontSize = timeSize;
  // Zero or negative seconds become an empty limit, not a limit of 0.
  o.answerOptions = {false, seconds > 0 ? std::optional<double>(seconds) : std::nullopt};
  return o;
}

// An empty lastRight leaves the level as it is, apart from the clamp. With limits 3 and 8, a wrong
// answer at 3 gives 2, which is clamped back to 3.
int stepLevel(int level, std::optional<bool> lastRight, int lo, int hi) {
  if (lastRight) level += *lastRight ? 1 : -1;
  return std::clamp(level, lo, hi);
}

eng::Group* addBoard(eng::Group& parent, float side, int n, const std::string& name) {
  const auto& sc = screen();
  eng::Group* board = parent.add<eng::Group>();
  board->name = name;
  board->setPosition(static_cast<float>(sc.originX + sc.width / 2) - side / 2,
                     static_cast<float>(sc.originY + 20));
  addGridLines(*board, side, n);
  return board;
}

eng::Group* addGridLines(eng::Group& parent, float side, int n) {
  eng::Group* lines = parent.add<eng::Group>();
  const float cell = side / static_cast<float>(n), thick = 5;
  // A dark board under the white lines, so they read on the light background.
  auto* board = lines->add<eng::Rect>(side, side);
  board->anchorX = board->anchorY = 0;
  board->setFillColor(eng::Color::rgb(0.16f, 0.2f, 0.36f, 0.85f));
  for (int i = 0; i <= n; ++i) {
    const float at = static_cast<float>(i) * cell;
    auto* h = lines->add<eng::Rect>(side + thick, thick);
    h->anchorX = h->anchorY = 0;
    // Shifting by half the thickness centres the bar on the cell border, and the extra length
    // fills the outer corners.
    h->setPosition(-thick / 2, at - thick / 2);
    auto* v = lines->add<eng::Rect>(thick, side + thick);
    v->anchorX = v->anchorY = 0;
    v->setPosition(at - thick / 2, -thick / 2);
  }
  return lines;
}

void onTouchBegan(std::initializer_list<eng::DisplayObject*> objects,
                  std::function<void(const eng::TouchEvent&)> fn) {
  for (eng::DisplayObject* o : objects)
    o->addTouchListener([fn](eng::TouchEvent& e) {
      // fn runs for the first phase only, but returning true claims the touch in its other phases
      // too.
      if (e.phase == eng::TouchPhase::Began) fn(e);
      return true;
    });
}

void flashMark(eng::DisplayObject& mark, float x, float y, double ms, std::function<void()> then) {
  eng::Transitions& t = eng::engine().transitions();
  // Ends an earlier fade of the same mark, which would otherwise go on lowering the alpha set
  // here.
  t.cancel(&mark);
  mark.setPosition(x, y);
  mark.isVisible = true;
  mark.alpha = 1;
  mark.toFront();
  t.to(&mark, eng::TransitionParams().alpha(0).ms(ms).then(std::move(then)));
}

Question questionRow(int64_t questionId) {
  Question q;
  q.questionId = questionId;
  return q;
}

}  // namespace puzzles
