/*
 * Lets a parent choose, for each child, how often each learning area appears and whether music and
 * timer are on. The constructor builds the child selector, the area rows and the two switches from
 * top to bottom, then calls reset(), which fills them from storage for the child at selected_.
 * Changing the child runs reset() again. A tap on a choice or box writes to storage first and
 * alters the display only when that succeeded. Handlers do nothing while isInteractionEnabled is
 * off, which is how an info tap blocks the panel.
 */
#include "components/parentMenu/LearningSettingsPanel.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "classes/LearningSettingService.h"
#include "classes/UserDataService.h"
#include "components/menuHelpers.h"
#include "lib/utils.h"

// The position in this list is the area index used by rows_ and choose(). A choice is written to
// all pairs of its area, while reset() reads it back from the first pair alone, so every area
// needs at least one pair.
const std::vector<LearningArea>& learningAreas() {
  static const std::vector<LearningArea> areas = {
      {"Literacy", {{"Literacy", "Activity"}}},
      {"Numeracy", {{"Numeracy", "Activity"}}},
      {"Step-by-Step Lessons", {{"Literacy", "Video"}, {"Numeracy", "Video"}, {"Drawing", "Video"}}},
      {"Brain Games", {{"Puzzles", "Activity"}}},
      {"Stories and Learning Books",
       {{"Story Time", "Book"}, {"Our World", "Book"}, {"Quill & Poppo", "Video"}}},
      {"Songs", {{"Music", "Video"}}},
  };
  return areas;
}

namespace {

eng::TextStyle bold(float size, float wrap = 0) {
  eng::TextStyle s = menu::boldStyle(size);
  s.wrapWidth = wrap;
  return s;
}

eng::DisplayObject* picture(eng::Group& into, const std::string& folder, const std::string& file) {
  return menu::addImage(into, menu::image(folder, file));
}

// Wrapped text shrunk step by step until its lines fit the height.
void fitWrapped(eng::Text& text, float maxHeight) {
  // Twelve steps at most, so text that cannot fit ends the loop at about 37 percent of its size:
  // 25 becomes roughly 9.
  for (int i = 0; i < 12 && text.height() > maxHeight; ++i) text.setFontSize(text.fontSize() * 0.92f);
}

std::string prefValue(AppContext& app, int64_t userId, const char* pattern) {
  // A missing preference and one without a value both give an empty string, which reset() takes as
  // the default.
  auto pref = app.userDataService->getUserPref(UserDataService::childKey(pattern, userId));
  return pref && pref->value ? *pref->value : std::string();
}

}  // namespace

LearningSettingsPanel::LearningSettingsPanel(AppContext& app, std::function<void()> onMusicInfo,
                                             std::function<void()> onTimerInfo)
    : app_(app) {
  name = "learningSettings";
  isInteractionEnabled = true;
  children_ = app_.userDataService->getAllUsers();
  const int64_t current = app_.userDataService->currentUser().userId;
  // The first child is selected when the current user is not in the list.
  selected_ = 0;
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].userId == current) selected_ = static_cast<int>(i);
  halfScreen_ = static_cast<float>(constants().viewDefs.screen.width / 2);

  createChildSelector();
  // Each block is placed from the bottom of the one before, so the order of these calls matters.
  // reset() comes last because it writes to the name, arrows, rows and ticks made here.
  const float rowsTop = name_->y + 30;
  const float rowsBottom = createLearningSettingChoices(rowsTop);
  createAdditionalChoices(rowsBottom + 10, std::move(onMusicInfo), std::move(onTimerInfo));
  reset();
}

const UserRecord* LearningSettingsPanel::selectedChild() const {
  // Null when the device has no children; callers check for it before they use the child.
  if (selected_ < 0 || selected_ >= static_cast<int>(children_.size())) return nullptr;
  return &children_[selected_];
}

void LearningSettingsPanel::createChildSelector() {
  name_ = add<eng::Text>("", bold(40));
  name_->name = "learningSettings.childName";
  name_->y = 0;
  const std::string& folder = constants().assetsDir.parent;
  leftArrow_ = picture(*this, folder, "Arrow.png");
  rightArrow_ = picture(*this, folder, "Arrow.png");
  leftArrow_->xScale = -1;  // the same picture, mirrored
  const float aw = leftArrow_->width();
  // The arrows stand 20 outside the middle half of the screen, which is also the width that
  // reset() gives the name. With halfScreen_ 500 and an arrow 60 wide, the centres are at -300 and
  // 300.
  leftArrow_->x = -halfScreen_ / 2 - 20 - aw / 2;
  rightArrow_->x = halfScreen_ / 2 + 20 + aw / 2;
  leftArrow_->name = "learningSettings.previousChild";
  rightArrow_->name = "learningSettings.nextChild";
  const eng::LifeToken alive = token();
  leftArrow_->addTapListener([this, alive](eng::TapEvent&) {
    if (!alive.expired() && isInteractionEnabled) selectChild(-1);
    return true;
  });
  rightArrow_->addTapListener([this, alive](eng::TapEvent&) {
    if (!alive.expired() && isInteractionEnabled) selectChild(1);
    return true;
  });
}

float LearningSettingsPanel::createLearningSettingChoices(float top) {
  auto* block = add<eng::Group>();
  block->name = "learningSettings.areas";
  eng::DisplayObject* bg = picture(*block, constants().assetsDir.parent, "Settings1.png");
  bg->anchorY = 0;
  bg->y = top;
  const float h = bg->height(), w = bg->width();
  // The layout is fixed to six rows, so a change in the number of areas needs new figures here.
  // With h 600 a row is 80 and a gap 10, together 530, which leaves 35 above and below.
  const float rowH = 0.8f * h / 6, gap = 0.1f * h / 6;
  const float rowW = 0.95f * w;
  // The rows fill the middle of the background, leaving its border free.
  float y = top + (h - 6 * rowH - 5 * gap) / 2;
  const std::string& choiceFolder = constants().assetsDir.learningSettings;
  static const char* const files[3] = {"No.png", "Little.png", "Yes.png"};
  const auto& areas = learningAreas();
  rows_.assign(areas.size(), Row{});
  for (size_t a = 0; a < areas.size(); ++a) {
    auto* row = block->add<eng::Group>();
    row->name = "learningSettings.area" + std::to_string(a + 1);
    row->y = y + rowH / 2;
    auto* box = row->add<eng::RoundedRect>(rowW, rowH, 50.f);
    box->setFillColor(eng::Color::rgb(0.839f, 0.294f, 1));
    const float left = -rowW / 2;
    auto* title = row->add<eng::Text>(areas[a].title, bold(25, 320));
    // The title is placed by its centre: a column 320 wide that begins 20 inside the row.
    title->x = left + 20 + 160;
    fitWrapped(*title, rowH * 0.95f);
    // The three choices share what the title leaves of the row.
    const float choicesLeft = left + 20 + 320 + 10, choicesW = rowW / 2 - choicesLeft;
    for (int v = 0; v < 3; ++v) {
      eng::DisplayObject* img = picture(*row, choiceFolder, files[v]);
      img->setScale(0.8f);
      // Each choice sits in the middle of its third. With rowW 950, choicesLeft is -125 and
      // choicesW 600, so the centres are -25, 175 and 375.
      img->x = choicesLeft + choicesW * (2 * v + 1) / 6;
      img->name = row->name + "." + std::string(files[v]).substr(0, std::string(files[v]).size() - 4);
      // The cast gives null when the picture could not be read and a placeholder group took its
      // place; showChoice() skips such an entry.
      rows_[a].choices[v] = dynamic_cast<eng::Image*>(img);
      const eng::LifeToken alive = token();
      img->addTapListener([this, alive, a, v](eng::TapEvent&) {
        // v is both the picture's position and the frequency that is stored, so the order of the
        // files must follow the values.
        if (!alive.expired() && isInteractionEnabled) choose(a, v);
        return true;
      });
    }
    y += rowH + gap;
  }
  return top + h;
}

void LearningSettingsPanel::createAdditionalChoices(float top, std::function<void()> onMusicInfo,
                                                    std::function<void()> onTimerInfo) {
  auto* block = add<eng::Group>();
  block->name = "learningSettings.switches";
  const std::string& folder = constants().assetsDir.parent;
  eng::DisplayObject* bg = picture(*block, folder, "Settings2.png");
  bg->anchorY = 0;
  bg->y = top;
  const float w = bg->width(), cy = top + bg->height() / 2;
  const eng::LifeToken alive = token();
  // Builds one switch around centreX and returns its tick, whose visibility is the switch's state.
  // The lambda refers to locals and is called only within this method, while the tap handlers it
  // installs copy what they need.
  auto makeSwitch = [&](float centreX, const std::string& label, const std::string& key,
                        std::function<void()> onInfo, std::function<void()> onToggle) -> eng::DisplayObject* {
    const float half = w / 2;
    // With half 400 and the centre at 0, the text spans -180 to 44, the info button is at 80 and
    // the box at 144, all within the switch's own half.
    auto* text = block->add<eng::Text>(label, bold(30, half * 0.56f));
    fitWrapped(*text, bg->height() * 0.85f);
    text->x = centreX - half * 0.17f;
    text->y = cy;
    eng::DisplayObject* info = picture(*block, folder, "Info.png");
    info->x = centreX + half * 0.2f;
    info->y = cy;
    info->name = "learningSettings." + key + "Info";
    info->addTapListener([this, alive, onInfo](eng::TapEvent&) {
      if (alive.expired() || !isInteractionEnabled) return true;
      // Turned off before the callback runs, so whatever onInfo does to the flag stays in force.
      isInteractionEnabled = false;
      if (onInfo) onInfo();
      return true;
    });
    eng::DisplayObject* box = picture(*block, folder, "CheckBox.png");
    box->x = centreX + half * 0.36f;
    box->y = cy;
    box->name = "learningSettings." + key + "Box";
    eng::DisplayObject* tick = picture(*block, folder, "Tick.png");
    tick->x = box->x;
    tick->y = cy;
    tick->name = "learningSettings." + key + "Tick";
    box->addTapListener([this, alive, onToggle](eng::TapEvent&) {
      if (!alive.expired() && isInteractionEnabled) onToggle();
      return true;
    });
    return tick;
  };
  musicTick_ = makeSwitch(-w / 4, "Music during learning games", "music", std::move(onMusicInfo),
                          [this] { toggleMusic(); });
  timerTick_ = makeSwitch(w / 4, "Timer during learning games", "timer", std::move(onTimerInfo),
                          [this] { toggleTimer(); });
}

void LearningSettingsPanel::selectChild(int step) {
  const int n = static_cast<int>(children_.size());
  if (n == 0) return;
  // The remainder of a negative number is negative in C++, so n is added before the second one.
  // With 3 children, stepping back from 0 gives -1, then 2.
  selected_ = ((selected_ + step) % n + n) % n;
  reset();
}

void LearningSettingsPanel::reset() {
  const UserRecord* child = selectedChild();
  name_->setText(child ? child->name : "");
  // Back to full size before fitting, or a short name would keep the small font of a long one
  // shown earlier.
  name_->setFontSize(40);
  utils::adjustFontSizeOfText(*name_, halfScreen_);
  const bool several = children_.size() > 1;
  leftArrow_->isVisible = rightArrow_->isVisible = several;

  std::vector<LearningSetting> stored;
  if (child) stored = app_.learningSettingService->getAll(child->userId);
  const auto& areas = learningAreas();
  for (size_t a = 0; a < areas.size(); ++a) {
    const auto& first = areas[a].pairs.front();
    // An area without a stored setting, or a panel without a child, shows as no. The clamp keeps a
    // stored value outside the range on one of the three choices.
    rows_[a].frequency = no;
    for (const auto& s : stored)
      if (s.subject == first.first && s.type == first.second)
        rows_[a].frequency = std::clamp<int64_t>(s.frequency, no, yes);
    showChoice(a);
  }
  if (musicTick_) {
    const std::string music = child ? prefValue(app_, child->userId, UserDataService::prefs.music) : "";
    // Music counts as on until it has been stored as something other than "1".
    musicTick_->isVisible = music.empty() || music == "1";
  }
  if (timerTick_) {
    const std::string easy = child ? prefValue(app_, child->userId, UserDataService::prefs.easyMode) : "";
    // The stored value is easy mode, the opposite of the tick: "1" hides the tick, and "0" or
    // nothing shows it.
    timerTick_->isVisible = easy.empty() || easy == "0";
  }
}

void LearningSettingsPanel::showChoice(size_t area) {
  for (int v = 0; v < 3; ++v)
    if (eng::Image* img = rows_[area].choices[v]) img->alpha = v == rows_[area].frequency ? 1.f : 0.5f;
}

// Returns true only when a new value was stored. A missing child, a value out of range and the
// value already shown are refused without writing.
bool LearningSettingsPanel::choose(size_t area, int64_t value) {
  const UserRecord* child = selectedChild();
  if (!child || area >= rows_.size() || value < no || value > yes) return false;
  if (rows_[area].frequency == value) return false;
  // The sum is taken as if the new value were already set. If the other five areas are at 0,
  // choosing 0 here makes it 0 and is refused.
  int64_t sum = value;
  for (size_t a = 0; a < rows_.size(); ++a)
    if (a != area) sum += rows_[a].frequency;
  // At least one area always stays on.
  if (sum == 0) return false;
  bool ok = true;
  for (const auto& [subject, type] : learningAreas()[area].pairs)
    ok = app_.learningSettingService->set(subject, type, value, child->userId) && ok;
  if (!ok) {
    // Show what storage holds, never a choice that was not kept.
    std::fprintf(stderr, "[learningSettings] the setting of \"%s\" was not stored\n",
                 learningAreas()[area].title.c_str());
    // Some pairs may have been written before or after the failure, so the rows are read again
    // instead of keeping the old choice.
    reset();
    return false;
  }
  rows_[area].frequency = value;
  showChoice(area);
  return true;
}

bool LearningSettingsPanel::musicTicked() const { return musicTick_ && musicTick_->isVisible; }
bool LearningSettingsPanel::timerTicked() const { return timerTick_ && timerTick_->isVisible; }

void LearningSettingsPanel::toggleMusic() {
  const UserRecord* child = selectedChild();
  if (!child || !musicTick_) return;
  const bool on = !musicTick_->isVisible;
  // The tick follows only a successful write, so it stays as it was when the preference could not
  // be stored.
  if (app_.userDataService->setUserPref(
          UserDataService::childKey(UserDataService::prefs.music, child->userId), on ? "1" : "0"))
    musicTick_->isVisible = on;
}

void LearningSettingsPanel::toggleTimer() {
  const UserRecord* child = selectedChild();
  if (!child || !timerTick_) return;
  // A ticked timer box is easy mode off.
  const bool on = !timerTick_->isVisible;
  if (app_.userDataService->setUserPref(
          UserDataService::childKey(UserDataService::prefs.easyMode, child->userId), on ? "0" : "1"))
    timerTick_->isVisible = on;
}
