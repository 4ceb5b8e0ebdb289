#pragma once
// One letter or digit to trace with a finger: its cover is rubbed away point
// by point along the strokes of its stroke file, a hand shows the way, and the
// caller hears of the last stroke once.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Timers.h"

namespace eng {
class SnapshotCanvas;
}

class TraceLetter : public eng::Group {
 public:
  using Stroke = std::vector<eng::Vec2>;

  struct Sounds {
    std::optional<eng::Sound> complete;
  };

  // The key of a character: digits and lower-case letters stand for
  // themselves, an upper-case letter is followed by "u" ("A" is "Au").
  static std::string keyFor(const std::string& character);
  // Decodes a stroke file: an array of strokes, each an array of points {x, y}.
  // Nothing, with the reason in `error`, for anything else or an empty stroke.
  static std::optional<std::vector<Stroke>> parseStrokes(const std::string& json,
                                                         std::string* error = nullptr);

  // Reads the key's stroke file and art from the resource folder. Nothing,
  // with the reason in `error` (also said on the console), when they cannot
  // be read.
  static std::unique_ptr<TraceLetter> create(const std::string& key, std::string* error = nullptr);
  TraceLetter(std::string key, std::vector<Stroke> strokes);
  ~TraceLetter() override;

  // Every touch of the screen; `onComplete` runs once, after the last stroke.
  bool touchListener(const eng::TouchEvent& e, const std::function<void()>& onComplete);
  // Enables tracing and walks the hand along the current stroke.
  void showHelp();
  // Stamps the eraser into the cover at stroke coordinates (x, y).
  void erase(float x, float y);

  Sounds sounds;

  static constexpr float scaleFactor = 1.8f;
  static constexpr float pointsMatchTolerance = 120;
  static constexpr float threshold = 6, thresholdSq = 36;
  static constexpr float coverWidth = 451, coverHeight = 392, eraserSize = 74;
  static constexpr double handStepMs = 20, handHideMs = 500, helpAfterMs = 3500;

  const std::string& key() const { return key_; }
  const std::vector<Stroke>& points() const { return points_; }
  int segmentIdx() const { return segmentIdx_; }  // from 1
  const std::vector<eng::Vec2>& userPoints() const { return userPoints_; }
  bool interactionEnabled() const { return interactionEnabled_; }
  bool finished() const { return finished_; }
  eng::SnapshotCanvas* cover() const { return cover_; }
  eng::DisplayObject* hand() const { return hand_; }
  eng::DisplayObject* startPoint() const { return startPoint_; }
  eng::DisplayObject* fullArt() const { return full_; }

 private:
  const Stroke& segment() const { return points_[static_cast<size_t>(segmentIdx_ - 1)]; }
  bool tryMatch(float px, float py);
  void afterMatch(const std::function<void()>& onComplete);
  void cancelHelpTimers();

  std::string key_;
  std::vector<Stroke> points_;
  int segmentIdx_ = 1;
  std::vector<eng::Vec2> userPoints_;
  float previousX_ = 0, previousY_ = 0;
  bool touching_ = false;  // "moved" and "ended" count only after this component saw "began"
  bool interactionEnabled_ = true;
  bool finished_ = false;
  eng::Group* letter_ = nullptr;
  eng::DisplayObject* full_ = nullptr;
  eng::SnapshotCanvas* cover_ = nullptr;
  eng::Group* overlay_ = nullptr;
  eng::DisplayObject* startPoint_ = nullptr;
  eng::DisplayObject* hand_ = nullptr;
  std::string eraserPath_;
};
