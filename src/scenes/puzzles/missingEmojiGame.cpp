// "scenes.puzzles.missingEmojiGame": sixteen faces on a wave, one missing;
// the child picks the colour that belongs there.
#include <array>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/FancyAnimationHelper.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/stringAdditions.h"
#include "lib/utils.h"
#include "scenes/GameFrame.h"
#include "scenes/puzzles/puzzleKit.h"

namespace {

constexpr const char* thisScene = "scenes.puzzles.missingEmojiGame";
constexpr int places = 16;
constexpr double buildStepMs = 100, firstHintMs = 10000, hintRepeatMs = 5000;
// These words serve as file names and as keys for getFreeFace, so they must match the spelling in
// the question table exactly.
const std::array<const char*, 6> colours = {"Blue", "Brown", "Green", "Orange", "Pink", "Purple"};

// The questions by level: the face colour of every place of the wave, the
// offered choices and the question's id.
constexpr const char* questionTable = R"json({
  "1": [
    {"1":"Blue","2":"Green","3":"Blue","4":"Green","5":"Blue","6":"Green","7":"Blue","8":"Green","9":"Blue","10":"Green","11":"Blue","12":"Green","13":"Blue","14":"Green","15":"Blue","16":"Green","Answer":"Blue; Green; Orange","Question ID":101},
    {"1":"Pink","2":"Orange","3":"Pink","4":"Orange","5":"Pink","6":"Orange","7":"Pink","8":"Orange","9":"Pink","10":"Orange","11":"Pink","12":"Orange","13":"Pink","14":"Orange","15":"Pink","16":"Orange","Answer":"Pink; Orange; Green","Question ID":102},
    {"1":"Green","2":"Pink","3":"Green","4":"Pink","5":"Green","6":"Pink","7":"Green","8":"Pink","9":"Green","10":"Pink","11":"Green","12":"Pink","13":"Green","14":"Pink","15":"Green","16":"Pink","Answer":"Green; Pink; Blue","Question ID":103},
    {"1":"Orange","2":"Orange","3":"Blue","4":"Blue","5":"Orange","6":"Orange","7":"Blue","8":"Blue","9":"Orange","10":"Orange","11":"Blue","12":"Blue","13":"Orange","14":"Orange","15":"Blue","16":"Blue","Answer":"Orange; Blue; Purple","Question ID":104}
  ],
  "2": [
    {"1":"Blue","2":"Blue","3":"Pink","4":"Blue","5":"Blue","6":"Pink","7":"Blue","8":"Blue","9":"Pink","10":"Blue","11":"Blue","12":"Pink","13":"Blue","14":"Blue","15":"Pink","16":"Blue","Answer":"Blue; Pink; Green","Question ID":105},
    {"1":"Green","2":"Orange","3":"Orange","4":"Green","5":"Orange","6":"Orange","7":"Green","8":"Orange","9":"Orange","10":"Green","11":"Orange","12":"Orange","13":"Green","14":"Orange","15":"Orange","16":"Green","Answer":"Green; Orange; Blue","Question ID":106},
    {"1":"Blue","2":"Green","3":"Orange","4":"Blue","5":"Green","6":"Orange","7":"Blue","8":"Green","9":"Orange","10":"Blue","11":"Green","12":"Orange","13":"Blue","14":"Green","15":"Orange","16":"Blue","Answer":"Blue; Green; Orange","Question ID":107},
    {"1":"Pink","2":"Pink","3":"Green","4":"Green","5":"Pink","6":"Pink","7":"Green","8":"Green","9":"Pink","10":"Pink","11":"Green","12":"Green","13":"Pink","14":"Pink","15":"Green","16":"Green","Answer":"Pink; Green; Brown","Question ID":108}
  ],
  "3": [
    {"1":"Orange","2":"Pink","3":"Blue","4":"Orange","5":"Pink","6":"Blue","7":"Orange","8":"Pink","9":"Blue","10":"Orange","11":"Pink","12":"Blue","13":"Orange","14":"Pink","15":"Blue","16":"Orange","Answer":"Orange; Pink; Blue; Green","Question ID":109},
    {"1":"Green","2":"Green","3":"Blue","4":"Pink","5":"Green","6":"Green","7":"Blue","8":"Pink","9":"Green","10":"Green","11":"Blue","12":"Pink","13":"Green","14":"Green","15":"Blue","16":"Pink","Answer":"Green; Blue; Pink","Question ID":110},
    {"1":"Brown","2":"Green","3":"Green","4":"Orange","5":"Brown","6":"Green","7":"Green","8":"Orange","9":"Brown","10":"Green","11":"Green","12":"Orange","13":"Brown","14":"Green","15":"Green","16":"Orange","Answer":"Brown; Green; Orange","Question ID":111},
    {"1":"Blue","2":"Orange","3":"Pink","4":"Orange","5":"Blue","6":"Orange","7":"Pink","8":"Orange","9":"Blue","10":"Orange","11":"Pink","12":"Orange","13":"Blue","14":"Orange","15":"Pink","16":"Orange","Answer":"Blue; Orange; Pink; Green","Question ID":112}
  ],
  "4": [
    {"1":"Blue","2":"Green","3":"Orange","4":"Pink","5":"Blue","6":"Green","7":"Orange","8":"Pink","9":"Blue","10":"Green","11":"Orange","12":"Pink","13":"Blue","14":"Green","15":"Orange","16":"Pink","Answer":"Blue; Green; Orange; Pink","Question ID":113},
    {"1":"Pink","2":"Pink","3":"Brown","4":"Brown","5":"Green","6":"Green","7":"Pink","8":"Pink","9":"Brown","10":"Brown","11":"Green","12":"Green","13":"Pink","14":"Pink","15":"Brown","16":"Brown","Answer":"Pink; Brown; Green; Blue","Question ID":114},
    {"1":"Orange","2":"Blue","3":"Green","4":"Green","5":"Orange","6":"Blue","7":"Green","8":"Green","9":"Orange","10":"Blue","11":"Green","12":"Green","13":"Orange","14":"Blue","15":"Green","16":"Green","Answer":"Orange; Blue; Green; Pink","Question ID":115},
    {"1":"Green","2":"Purple","3":"Green","4":"Brown","5":"Green","6":"Purple","7":"Green","8":"Brown","9":"Green","10":"Purple","11":"Green","12":"Brown","13":"Green","14":"Purple","15":"Green","16":"Brown","Answer":"Green; Purple; Brown; Orange","Question ID":116}
  ],
  "5": [
    {"1":"Blue","2":"Green","3":"Orange","4":"Pink","5":"Brown","6":"Blue","7":"Green","8":"Orange","9":"Pink","10":"Brown","11":"Blue","12":"Green","13":"Orange","14":"Pink","15":"Brown","16":"Blue","Answer":"Blue; Green; Orange; Pink; Brown","Question ID":117},
    {"1":"Brown","2":"Brown","3":"Orange","4":"Blue","5":"Blue","6":"Green","7":"Brown","8":"Brown","9":"Orange","10":"Blue","11":"Blue","12":"Green","13":"Brown","14":"Brown","15":"Orange","16":"Blue","Answer":"Brown; Orange; Blue; Green; Pink","Question ID":118},
    {"1":"Pink","2":"Green","3":"Blue","4":"Green","5":"Pink","6":"Orange","7":"Pink","8":"Green","9":"Blue","10":"Green","11":"Pink","12":"Orange","13":"Pink","14":"Green","15":"Blue","16":"Green","Answer":"Pink; Green; Blue; Orange","Question ID":119},
    {"1":"Green","2":"Brown","3":"Brown","4":"Pink","5":"Blue","6":"Blue","7":"Green","8":"Brown","9":"Brown","10":"Pink","11":"Blue","12":"Blue","13":"Green","14":"Brown","15":"Brown","16":"Pink","Answer":"Green; Brown; Pink; Blue; Orange","Question ID":120}
  ]
})json";

// One question of the table. colourAt counts from 0 while the table's places count from 1, so
// place 4 is colourAt[3].
struct Record {
  std::array<std::string, places> colourAt;
  std::vector<std::string> choices;
  int64_t questionId = 0;
};

// Parses the table on the first call and keeps it for the rest of the program, so references and
// pointers to its records stay valid. A record without one of its sixteen places, its answers or
// its id makes the parsing throw.
const std::map<int, std::vector<Record>>& records() {
  static const std::map<int, std::vector<Record>> table = [] {
    std::map<int, std::vector<Record>> out;
    const nlohmann::json j = nlohmann::json::parse(questionTable);
    for (const auto& [level, list] : j.items())
      for (const auto& r : list) {
        Record rec;
        for (int i = 0; i < places; ++i)
          rec.colourAt[static_cast<size_t>(i)] = r.at(std::to_string(i + 1)).get<std::string>();
        // "Blue; Green; Orange" is cut at the semicolons and trimmed, as the blank after each
        // would otherwise spoil the comparison with the colour names.
        for (const std::string& c : wob::split(r.at("Answer").get<std::string>(), ";"))
          rec.choices.push_back(wob::trim(c));
        rec.questionId = r.at("Question ID").get<int64_t>();
        out[std::stoi(level)].push_back(std::move(rec));
      }
    return out;
  }();
  return table;
}

// One reusable picture. The same faces serve in the wave and as choices, and isAnswerChoice tells
// the two uses apart when one is tapped.
struct Face {
  eng::Group* group = nullptr;
  std::string colour;
  bool isAnswerChoice = false;
};

// Every question draws on one pool of faces made in buildGame. nextQuestion returns all faces to
// the pool, picks a record and lets renderQuestion fill the choice row at once and the wave step
// by step through timers. A tap on a choice goes to triggerAnswer, which records it, flashes a
// mark and calls nextQuestion with the result, so the level follows the answers. The hint timer
// runs alongside and must be stopped before faces are reused.
class MissingEmojiGame : public puzzles::ClockedQuestions {
 public:
  MissingEmojiGame() : ClockedQuestions(frame()) {}

  static GameFrameOptions frame() {
    return puzzles::frameOptions(thisScene, "missingEmoji", 55, 55, gameSeconds);
  }

 protected:
  void buildGame(eng::Group& game) override;
  // Stops everything that could still change the picture: taps, the wave being built and the hint.
  void onEnd() override {
    accepting_ = false;
    clearFaceTimers();
    stopHint();
  }

 private:
  void createQuestionArea(eng::Group& game);
  void createMysteryFace();
  void nextQuestion(std::optional<bool> lastRight) override;
  void renderQuestion(const Record& r);
  Face* getFreeFace(const std::string& colour);
  void triggerAnswer(Face& tapped);
  void clearFaceTimers();
  // Every place has its own timer name, "build1" to "build16", so clearFaceTimers can cancel them
  // all without knowing which have already fired.
  static std::string buildKey(int place) { return "build" + std::to_string(place); }
  void clearFaces();
  void stopHint();

  eng::Group* game_ = nullptr;
  // Invisible parent of all faces not in use.
  eng::Group* pool_ = nullptr;
  eng::Group* wave_ = nullptr;
  eng::Group* choiceRow_ = nullptr;
  eng::Group* mystery_ = nullptr;
  // Filled once in buildGame. The touch handlers and rightFace_ point into it, so it must not grow
  // afterwards.
  std::vector<Face> faces_;
  eng::DisplayObject* rightMark_ = nullptr;
  eng::DisplayObject* wrongMark_ = nullptr;
  // Sizes of a face in the wave and of a face among the choices, worked out from the screen in
  // buildGame.
  float s_ = 0, S_ = 0;
  int level_ = 2;
  // Empty until the first question has been drawn.
  std::optional<int64_t> lastId_;
  int64_t questionId_ = 0;
  // Colour of the hidden place, against which a tap is compared.
  std::string missing_;
  // The choice that shows the missing colour, and the one the hint wobbles. Null if no choice has
  // it.
  Face* rightFace_ = nullptr;
  double startedAt_ = 0;
  bool accepting_ = false;
};

void MissingEmojiGame::buildGame(eng::Group& game) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  game_ = &game;
  game.alpha = 0;
  // The tighter of height and width wins: a screen of 1000 by 600 gives 70 here and 100 for the
  // choices.
  s_ = static_cast<float>(std::min(0.12 * sc.height, 0.07 * sc.width));
  S_ = static_cast<float>(std::min(0.2 * sc.height, 0.1 * sc.width));
  pool_ = game.add<eng::Group>();
  pool_->isVisible = false;
  wave_ = game.add<eng::Group>();
  wave_->name = "missingEmoji.wave";
  wave_->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY));
  createQuestionArea(game);
  createMysteryFace();
  // Makes 6 times 16 = 96 faces. The table never uses one colour in more than eleven places, and a
  // choice adds one more, so sixteen of each are enough. A new question with a colour in all
  // sixteen places would leave no spare beyond the hidden one.
  for (const char* colour : colours)
    for (int i = 0; i < places; ++i) {
      auto* g = pool_->add<eng::Group>();
      g->name = std::string("missingEmoji.face.") + colour;
      g->insert(puzzles::image(c.assetsDir.game, std::string("smileys/") + colour + ".png", 100, 100));
      g->isVisible = false;
      faces_.push_back({g, colour, false});
    }
  // A separate loop, because the handlers keep the addresses of the elements and these are fixed
  // only once the last face has been added.
  for (Face& f : faces_) {
    Face* face = &f;
    puzzles::onTouchBegan({f.group->child(0)}, [this, face](const eng::TouchEvent&) {
      // Faces in the wave have the same handler, but the flag makes it ignore them.
      if (face->isAnswerChoice && accepting_) triggerAnswer(*face);
    });
  }
  for (auto [file, slot] :
       {std::pair{"answer_check.png", &rightMark_}, std::pair{"answer_cross.png", &wrongMark_}}) {
    *slot = game.insert(puzzles::image(c.assetsDir.game, file, 60, 60));
    (*slot)->alpha = 0;
  }
}

// A band over the lowest 30% of the screen, with the question centred in its left third and the
// choices around the point at two thirds.
void MissingEmojiGame::createQuestionArea(eng::Group& game) {
  const auto& sc = puzzles::screen();
  const float bandW = static_cast<float>(sc.width), bandH = static_cast<float>(0.3 * sc.height);
  auto* band = game.add<eng::Group>();
  band->name = "missingEmoji.questionArea";
  band->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY + sc.height) - bandH);
  auto* bg = band->add<eng::Rect>(bandW, bandH);
  // The band is placed by its top left corner, so the background must start there too instead of
  // being centred on it.
  bg->anchorX = bg->anchorY = 0;
  bg->setFillColor(eng::Color::rgb(0, 0, 0));
  const bool low = app().persistentData->isTrue(state::isLowAspectRatio);
  auto* text = band->add<eng::Text>("Which is missing?", puzzles::systemFont(low ? 35 : 40));
  text->setPosition(bandW / 6, bandH / 2);
  utils::adjustFontSizeOfText(*text, bandW / 3 - 20);
  choiceRow_ = band->add<eng::Group>();
  choiceRow_->name = "missingEmoji.choices";
  choiceRow_->setPosition(bandW * 2 / 3, bandH / 2);
}

void MissingEmojiGame::createMysteryFace() {
  mystery_ = pool_->add<eng::Group>();
  mystery_->name = "missingEmoji.mystery";
  // The radius stays 5 short of half a face to leave room for the thick line, so the ring fills
  // about the same space as a face.
  auto* ring = mystery_->add<eng::Circle>(s_ / 2 - 5);
  ring->fill = eng::Fill::none();
  ring->strokeColor = eng::Color::rgb(1, 1, 1);
  ring->strokeWidth = 10;
  auto* q = mystery_->add<eng::Text>("?", puzzles::systemBold(60));
  utils::adjustFontSizeOfText(*q, std::nullopt, s_ * 0.8);
  mystery_->isVisible = false;
}

// Visibility is the sign that a face is taken. The caller must show the face before asking again,
// or it gets the same one twice. Null means that all of this colour are in use.
Face* MissingEmojiGame::getFreeFace(const std::string& colour) {
  for (Face& f : faces_)
    if (f.colour == colour && !f.group->isVisible) return &f;
  return nullptr;
}

void MissingEmojiGame::clearFaceTimers() {
  for (int i = 1; i <= places; ++i) cancelTimer(buildKey(i));
}

// Puts every face back into the pool and clears its role. Position and scale are left alone, since
// renderQuestion sets both on each use.
void MissingEmojiGame::clearFaces() {
  mystery_->isVisible = false;
  pool_->insert(mystery_);
  for (Face& f : faces_) {
    f.group->isVisible = false;
    f.isAnswerChoice = false;
    pool_->insert(f.group);
  }
}

// Cancels both the waiting hint and a wobble in progress. A wobble cut off midway could leave the
// face tilted, hence the reset of the rotation.
void MissingEmojiGame::stopHint() {
  cancelTimer("hint");
  if (rightFace_) {
    eng::engine().transitions().cancel(rightFace_->group);
    rightFace_->group->rotation = 0;
  }
}

// Timers go first, so that no late one puts a face of the old question into the new wave. The
// faces must then be back in the pool before renderQuestion asks for them. lastRight is empty for
// the first question.
void MissingEmojiGame::nextQuestion(std::optional<bool> lastRight) {
  clearFaceTimers();
  clearFaces();
  level_ = puzzles::stepLevel(level_, lastRight, 1, 5);
  // Only records with another id than the last question's, so no redraw loop.
  std::vector<const Record*> candidates;
  // Each level has four records and at most one is ruled out, so at least three remain. With a
  // single record in a level the list could be empty, and the draw below would have nothing to
  // pick.
  for (const Record& r : records().at(level_))
    if (!lastId_ || r.questionId != *lastId_) candidates.push_back(&r);
  const Record& r = *candidates[static_cast<size_t>(
      app().rng().range(0, static_cast<int64_t>(candidates.size()) - 1))];
  lastId_ = questionId_ = r.questionId;
  renderQuestion(r);
  // Taps count from here on although the wave is still being filled. After an early answer, the
  // remaining timers run on until the next question cancels them.
  accepting_ = true;
  if (!rightFace_) return;
  FancyAnimationHelper::WobbleOptions wo;
  wo.rot = 15;
  FancyAnimationHelper::addWobble(*rightFace_->group, wo);
  // The first wobble comes after 10 seconds. When it has finished, a timer of the same name
  // repeats it every 5 seconds, so stopHint needs only the one name for both stages.
  after("hint", firstHintMs, [this] {
    FancyAnimationHelper::of(*rightFace_->group)->wobble(guard([this] {
      every("hint", hintRepeatMs, [this] { FancyAnimationHelper::of(*rightFace_->group)->wobble({}); });
    }));
  });
}

// Lays out the choices at once and schedules the wave. Taking the choices first reserves their
// faces, and rightFace_ is known before nextQuestion sets up the hint.
void MissingEmojiGame::renderQuestion(const Record& r) {
  eng::Random& rnd = app().rng();
  const auto& sc = puzzles::screen();
  startedAt_ = now();
  // The place counts from 1. In question 101, place 4 makes Green the missing colour, read from
  // index 3.
  const int m = static_cast<int>(rnd.range(1, places));
  missing_ = r.colourAt[static_cast<size_t>(m - 1)];
  // Reset first, so that the hint can never move a face left over from the previous question.
  rightFace_ = nullptr;
  // There is one gap fewer than there are faces. Three choices of size 100 take 3 * 120 - 20 =
  // 340, and their centres lie at -120, 0 and 120 around the row's middle.
  const float rowW = static_cast<float>(r.choices.size()) * (S_ + 20) - 20;
  for (size_t k = 0; k < r.choices.size(); ++k) {
    Face* f = getFreeFace(r.choices[k]);
    if (!f) continue;
    choiceRow_->insert(f->group);
    f->group->setScale(S_ / f->group->width());
    f->group->setPosition(-rowW / 2 + S_ / 2 + static_cast<float>(k) * (S_ + 20), 0);
    f->group->isVisible = true;
    f->isAnswerChoice = true;
    if (f->colour == missing_) rightFace_ = f;
  }
  // The height left above the question band.
  const float A = static_cast<float>(0.7 * sc.height);
  for (int i = 1; i <= places; ++i) {
    const std::string colour = r.colourAt[static_cast<size_t>(i - 1)];
    // Place 1 is due at once and place 16 after 1500 ms. The values are copied because the loop
    // has ended when the timers fire, and each face is fetched only then.
    after(buildKey(i), static_cast<double>(i - 1) * buildStepMs, [this, i, m, colour, A] {
      const auto& sc = puzzles::screen();
      eng::Group* g = nullptr;
      if (i == m) {
        g = mystery_;
      } else if (Face* f = getFreeFace(colour)) {
        g = f->group;
        g->setScale(s_ / g->width());
      }
      if (!g) return;
      wave_->insert(g);
      // The sixteen places cover one full sine period and 90% of the width. On a screen 600 high A
      // is 420, so the middle line is at 231 and the swing about 125: place 1 sits on the line,
      // place 5 lowest at about 356 and place 13 highest at about 106.
      g->setPosition(
          s_ / 4 + static_cast<float>(0.05 * sc.width + (i - 1) * 0.9 * sc.width / places),
          0.55f * A +
              0.297f * A * std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(i - 1) / places));
      g->isVisible = true;
    });
  }
}

// Closes the question to further taps first, so a second tap during the mark cannot count as
// another answer.
void MissingEmojiGame::triggerAnswer(Face& tapped) {
  accepting_ = false;
  stopHint();
  const bool right = tapped.colour == missing_;
  answers().addAnswer(puzzles::questionRow(questionId_), right, now() - startedAt_);
  showScore(answers().playerScore());
  // The tapped face lies inside the choice row, but the marks are children of the game group, so
  // its centre is converted by way of content coordinates.
  const eng::Vec2 at = tapped.group->localToContent(0, 0);
  eng::Vec2 local;
  if (!game_->contentToLocal(at.x, at.y, local)) local = {at.x, at.y};
  playSound(right ? correctSnd : incorrectSnd);
  // A right answer moves on after a 300 ms mark, while a wrong one keeps the cross for a full
  // second. The result is handed on because nextQuestion steps the level by it.
  puzzles::flashMark(right ? *rightMark_ : *wrongMark_, local.x, local.y, right ? 300 : 1000,
                     guard([this, right] { nextQuestion(right); }));
}

}  // namespace

// The scene's class is local to this file, so it is created from outside through this function.
std::unique_ptr<eng::Scene> makeMissingEmojiGame() { return std::make_unique<MissingEmojiGame>(); }
