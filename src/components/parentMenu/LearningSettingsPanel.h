#pragma once
// The Settings tab of the parent area: for any child of the device, how often
// each learning area comes up in the daily challenges (No, Little, Yes), and
// the music and timer switches of the learning games. Every change is stored
// at once.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/AppContext.h"
#include "classes/records.h"
#include "engine/Display.h"

// One learning area: its title and the (Subject, Type) pairs it stands for.
// The first pair is the one whose stored frequency the area shows.
struct LearningArea {
  std::string title;
  std::vector<std::pair<std::string, std::string>> pairs;
};
// The six areas, in the order the parent sees them (the learning-settings
// tour walks the same list).
const std::vector<LearningArea>& learningAreas();

class LearningSettingsPanel : public eng::Group {
 public:
  static constexpr int64_t no = 0, little = 1, yes = 2;

  LearningSettingsPanel(AppContext& app, std::function<void()> onMusicInfo,
                        std::function<void()> onTimerInfo);

  // One flag for every control of the panel; cleared by an info mark, set
  // again by the parent area when its info window has closed.
  bool isInteractionEnabled = true;

  const std::vector<UserRecord>& children() const { return children_; }
  int selectedIndex() const { return selected_; }
  const UserRecord* selectedChild() const;
  // Previous (-1) or next (+1) child, wrapping; the panel is redrawn for it.
  void selectChild(int step);
  // Redraws everything for the selected child from storage.
  void reset();

  // The frequency an area shows (0 No, 1 Little, 2 Yes).
  int64_t frequency(size_t area) const { return rows_.at(area).frequency; }
  // A tap on a choice: false when it was refused (nothing stored).
  bool choose(size_t area, int64_t value);
  bool musicTicked() const;
  bool timerTicked() const;
  void toggleMusic();
  void toggleTimer();

 private:
  struct Row {
    eng::Image* choices[3] = {nullptr, nullptr, nullptr};
    int64_t frequency = 0;
  };
  void createChildSelector();
  float createLearningSettingChoices(float top);
  void createAdditionalChoices(float top, std::function<void()> onMusicInfo,
                               std::function<void()> onTimerInfo);
  void showChoice(size_t area);

  AppContext& app_;
  std::vector<UserRecord> children_;
  int selected_ = 0;
  eng::Text* name_ = nullptr;
  eng::DisplayObject* leftArrow_ = nullptr;
  eng::DisplayObject* rightArrow_ = nullptr;
  std::vector<Row> rows_;
  eng::DisplayObject* musicTick_ = nullptr;
  eng::DisplayObject* timerTick_ = nullptr;
  float halfScreen_ = 0;
};
