/*
 * Lets a finger uncover a letter by following its strokes. create reads the stroke points and
 * builds three layers: the full art, a canvas with the cover art, and the start dot and hand.
 * touchListener compares the finger with the next awaited point; a match erases a spot of the
 * cover, and afterMatch starts the next stroke or finishes the letter. Timers walk the hand along
 * the current stroke as help. Points are in unscaled art units, fingers in screen units from the
 * centre; scaleFactor links them.
 */
#include "components/TraceLetter.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/constants.h"
#include "classes/FancyAnimationHelper.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/SnapshotCanvas.h"
#include "lib/jsonInput.h"

namespace {
std::string tracingImage(const std::string& file) {
  return eng::engine().resourcePath(constants().assetsDir.letter_tracing + file);
}
}  // namespace

std::string TraceLetter::keyFor(const std::string& character) {
  // The added "u" keeps the files of "A" ("Au") and "a" ("a") apart even where file names ignore
  // case.
  if (!character.empty() && character[0] >= 'A' && character[0] <= 'Z') return character + "u";
  return character;
}

std::optional<std::vector<TraceLetter::Stroke>> TraceLetter::parseStrokes(const std::string& json,
                                                                          std::string* error) {
  // One bad stroke or point refuses the whole letter, so tracing never runs on part of the data.
  auto fail = [&](const std::string& why) -> std::optional<std::vector<Stroke>> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string why;
  std::optional<nlohmann::json> parsed = jsonInput::parse(json, &why);
  if (!parsed) return fail(why == "not JSON" ? why : "JSON " + why);
  const nlohmann::json& doc = *parsed;
  if (!doc.is_array() || doc.empty()) return fail("not a list of strokes");
  std::vector<Stroke> strokes;
  for (const auto& s : doc) {
    if (!s.is_array() || s.empty()) return fail("a stroke that is not a list of points");
    Stroke stroke;
    for (const auto& p : s) {
      if (!p.is_object() || !p.contains("x") || !p.contains("y") || !p["x"].is_number() ||
          !p["y"].is_number())
        return fail("a point without the numbers x and y");
      // Checked as doubles: narrowing one beyond float's range is undefined.
      const double x = p["x"].get<double>(), y = p["y"].get<double>();
      constexpr double limit = std::numeric_limits<float>::max();
      // Written as a negated "<=" so that NaN, which fails every such comparison, is refused too.
      if (!(std::fabs(x) <= limit && std::fabs(y) <= limit))
        return fail("a point that is not a finite number");
      stroke.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

std::unique_ptr<TraceLetter> TraceLetter::create(const std::string& key, std::string* error) {
  std::string why;
  const std::string file = constants().assetsDir.letter_tracing + "data/" + key + "-e.json";
  std::optional<std::vector<Stroke>> strokes;
  if (auto text = eng::files::readFile(eng::engine().resourcePath(file)))
    strokes = parseStrokes(*text, &why);
  else
    why = "cannot be read";
  if (!strokes) {
    const std::string message =
        "the stroke file \"" + file + "\" " + (why == "cannot be read" ? why : "holds " + why);
    std::fprintf(stderr, "[TraceLetter] %s\n", message.c_str());
    if (error) *error = message;
    return nullptr;
  }
  auto letter = std::make_unique<TraceLetter>(key, std::move(*strokes));
  // The constructor leaves these pointers null when a picture does not load, so the art can be
  // checked only once the letter is built.
  if (!letter->full_ || !letter->cover_) {
    const std::string message = "the art of \"" + key + "\" cannot be read";
    std::fprintf(stderr, "[TraceLetter] %s\n", message.c_str());
    if (error) *error = message;
    return nullptr;
  }
  return letter;
}

TraceLetter::TraceLetter(std::string key, std::vector<Stroke> strokes)
    : key_(std::move(key)), points_(std::move(strokes)) {
  eng::Engine& e = eng::engine();
  name = "traceLetter";
  // The centre of the content becomes the letter's origin; touchListener takes the same offsets
  // off the finger.
  setPosition(eng::Engine::contentWidth / 2, eng::Engine::contentHeight / 2);

  letter_ = add<eng::Group>();
  letter_->setScale(scaleFactor);
  if (auto full = eng::Image::load(tracingImage(key_ + "-f.png"))) {
    full->name = "traceLetter.full";
    full_ = letter_->insert(std::move(full));
  }

  // The cover lives in a layer as large as the screen, so the eraser can
  // reach wherever the art reaches.
  const float ppu = std::fmin(2.f, std::fmax(1.f, e.pixelsPerUnit()));
  // The resolution stays between 1 and 2 pixels per unit: a display with 3 gets 2, one with 0.5
  // gets 1.
  auto canvas = std::make_unique<eng::SnapshotCanvas>(e.actualContentWidth(), e.actualContentHeight(), ppu);
  canvas->name = "traceLetter.cover";
  if (auto art = eng::Image::load(tracingImage(key_ + "-e.png"))) {
    // The canvas itself is not scaled, unlike the group of the full art, so the cover art is
    // brought to the shown size here.
    art->setWidth(coverWidth * scaleFactor);
    art->setHeight(coverHeight * scaleFactor);
    canvas->drawInto(*art);
    canvas->invalidate();
    cover_ = insert(std::move(canvas));
  }
  eraserPath_ = tracingImage("eraser.png");

  // Inserted after the cover, so dot and hand stay visible above it. The group carries the scale,
  // so its children take stroke points as they are.
  overlay_ = add<eng::Group>();
  overlay_->setScale(scaleFactor);
  if (!points_.empty() && !points_[0].empty()) {
    auto dot = std::make_unique<eng::Circle>(10);
    dot->setFillColor(eng::Color::rgb(1, 0, 0));
    dot->alpha = 0.8f;
    dot->setPosition(points_[0][0].x, points_[0][0].y);
    dot->name = "traceLetter.startPoint";
    startPoint_ = overlay_->insert(std::move(dot));
  }
  std::unique_ptr<eng::DisplayObject> hand =
      eng::Image::load(e.resourcePath(constants().assetsDir.game + "tap.png"));
  if (!hand) hand = std::make_unique<eng::Circle>(12);
  hand->anchorX = 0;
  hand->anchorY = 0;
  hand->isVisible = false;
  hand->name = "traceLetter.hand";
  hand_ = overlay_->insert(std::move(hand));

  if (!points_.empty()) showHelp();
}

TraceLetter::~TraceLetter() = default;

void TraceLetter::cancelHelpTimers() {
  for (const char* key : {"hand", "hideHand", "inactive"}) cancelTimer(key);
}

void TraceLetter::showHelp() {
  if (finished_ || points_.empty()) return;
  // Reopens the letter to touches, which afterMatch closes while it changes strokes.
  interactionEnabled_ = true;
  // A hide still pending from the last walk would make the hand vanish in the middle of this one.
  cancelTimer("hideHand");
  const Stroke& s = segment();
  // The walk starts at the next awaited point, held to the stroke's last one. The index is shared,
  // so it lives on between the timer's calls.
  auto index = std::make_shared<size_t>(std::min(userPoints_.size(), s.size() - 1));
  hand_->setPosition(s[*index].x, s[*index].y);
  hand_->isVisible = true;
  every("hand", handStepMs, [this, index] {
    const Stroke& st = segment();
    // With 5 points the hand goes from index 0 to 3 and rests there. Adding 2 instead of
    // subtracting it from the size keeps a stroke of one point from wrapping below zero.
    if (*index + 2 >= st.size()) {
      // Resting on the last but one point.
      cancelTimer("hand");
      after("hideHand", handHideMs, [this] { hand_->isVisible = false; });
      return;
    }
    ++*index;
    hand_->setPosition(st[*index].x, st[*index].y);
  });
}

void TraceLetter::erase(float x, float y) {
  if (!cover_) return;
  if (auto eraser = eng::Image::load(eraserPath_)) {
    eraser->setWidth(eraserSize * scaleFactor);
    eraser->setHeight(eraserSize * scaleFactor);
    // The point comes in stroke units and is scaled by hand, as the canvas has no scale of its
    // own.
    eraser->setPosition(x * scaleFactor, y * scaleFactor);
    cover_->drawInto(*eraser, eng::SnapshotCanvas::Blend::Erase);
    cover_->invalidate();
  }
}

bool TraceLetter::tryMatch(float px, float py) {
  const Stroke& s = segment();
  const size_t next = userPoints_.size();
  // Only the next point can match, so points are taken in order and none is skipped.
  if (next >= s.size()) return false;
  const eng::Vec2 n = s[next];
  const float dx = px - n.x * scaleFactor, dy = py - n.y * scaleFactor;
  // Both positions are in screen units by now, and so is the tolerance; a finger exactly that far
  // away does not match.
  if (std::sqrt(dx * dx + dy * dy) >= pointsMatchTolerance) return false;
  // Erases around the stored point, not under the finger, so an imprecise finger still clears the
  // stroke's own line.
  erase(n.x, n.y);
  userPoints_.push_back(n);
  if (startPoint_) startPoint_->isVisible = false;
  return true;
}

void TraceLetter::afterMatch(const std::function<void()>& onComplete) {
  // A stroke is done one point early: of 5 points, 4 matches are enough, ending where the hand
  // rests.
  if (userPoints_.size() + 1 < segment().size()) return;
  // With two strokes, index 1 moves on to 2, and index 2 finishes the letter.
  if (static_cast<size_t>(segmentIdx_) < points_.size()) {
    interactionEnabled_ = false;
    ++segmentIdx_;
    // Index and matched points must change before showHelp, which reads both to start the hand on
    // the new stroke.
    userPoints_.clear();
    showHelp();
    return;
  }
  // From here on showHelp and touchListener return early, so the sound and the callback come once.
  finished_ = true;
  interactionEnabled_ = false;
  cancelHelpTimers();
  hand_->isVisible = false;
  if (sounds.complete) eng::engine().audio().play(*sounds.complete);
  // The whole cover goes, as the eraser leaves everything outside its spots in place.
  if (cover_) cover_->isVisible = false;
  if (full_) FancyAnimationHelper::addYoyo(*full_).yoyo->play();
  if (onComplete) onComplete();
}

bool TraceLetter::touchListener(const eng::TouchEvent& e, const std::function<void()>& onComplete) {
  // A finished letter takes nothing more: one completion, one sound.
  if (finished_ || !interactionEnabled_ || points_.empty()) return true;
  const float px = e.x - eng::Engine::contentWidth / 2, py = e.y - eng::Engine::contentHeight / 2;
  switch (e.phase) {
    case eng::TouchPhase::Began:
      // A new touch ends the wait for help; lifting the finger starts it again.
      cancelTimer("inactive");
      touching_ = true;
      previousX_ = px;
      previousY_ = py;
      tryMatch(px, py);
      afterMatch(onComplete);
      break;
    case eng::TouchPhase::Moved: {
      // A finger already down when this letter took over has no start here.
      if (!touching_) break;
      const float dx = px - previousX_, dy = py - previousY_;
      // Squared distances spare the root. A shorter move leaves the previous place as it was, so
      // slow small moves add up until they are tested.
      if (dx * dx + dy * dy > thresholdSq) {
        tryMatch(px, py);
        previousX_ = px;
        previousY_ = py;
      }
      afterMatch(onComplete);
      break;
    }
    case eng::TouchPhase::Ended:
    case eng::TouchPhase::Cancelled:
      if (!touching_) break;
      touching_ = false;
      // Restarted, never stacked, when the finger lifts again.
      every("inactive", helpAfterMs, [this] { showHelp(); });
      break;
  }
  return true;
}
