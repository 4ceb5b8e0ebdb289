/*
 * Turns a tap on one of two pack pictures into a background download and mirrors its state from
 * two sources: the manifest row, which gives status and bytes, and the download log, which gives
 * item counts. The pack on display is active_, set by Option::enable and cleared by
 * showBothOptions, so code that calls updateProgress must check it again afterwards. While a pack
 * is active, two timers refresh the view, a slow one for the row and a fast one for the counts.
 * The row's status decides whether the paused controls show, both options come back or an
 * interrupted pack is resumed.
 */
#include "components/parentMenu/OfflinePanel.h"

#include <algorithm>
#include <cmath>

#include "base/constants.h"
#include "classes/ManifestService.h"
#include "classes/OfflinePacks.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "components/PromptWindow.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "engine/Http.h"
#include "lib/utils.h"

using Types = ManifestService::Types;
using Status = ManifestService::Status;
using Ids = ManifestService::ConstIds;

namespace {

eng::DisplayObject* parentPicture(eng::Group& into, const std::string& file) {
  return menu::addImage(into, menu::image(constants().assetsDir.parent, file));
}

// A number of the run-time store, or `def` when the value is no number.
double numberOr(PersistentData& store, const std::string& key, double def) {
  if (!store.contains(key)) return def;
  const StoreValue v = store.get(key);
  // NaN and infinity fall back to def as well, because the callers cast the result to int64_t,
  // which is undefined for such values.
  return v.isNumber() && std::isfinite(v.number()) ? v.number() : def;
}

}  // namespace

// Option ---------------------------------------------------------------------

OfflinePanel::Option::Option(OfflinePanel& panel, const std::string& picture, std::string packId)
    : panel_(panel), packId_(std::move(packId)) {
  name = "offline.option." + packId_;
  picture_ = parentPicture(*this, picture);
  picture_->name = name + ".picture";
  const float w = picture_->width(), h = picture_->height();
  icon_ = parentPicture(*this, "Download.png");
  icon_->x = -0.36f * w;
  icon_->y = packId_ == Ids::everything ? -0.1f * h : 0;
  icon_->name = name + ".icon";
  eng::TextStyle ls;
  ls.font = menu::boldFont();
  ls.fontSize = 30;
  ls.align = eng::TextAlign::Center;
  ls.color = eng::Color::rgb(0.003f, 0.439f, 0);
  label_ = add<eng::Text>("Downloading\n0%", ls);
  label_->setPosition(icon_->x, icon_->y);
  labelWidth_ = 0.27f * w;
  utils::adjustFontSizeOfText(*label_, labelWidth_);
  label_->isVisible = false;
  label_->name = name + ".label";
  const eng::LifeToken alive = token();
  picture_->addTapListener([this, alive](eng::TapEvent&) {
    if (!alive.expired() && panel_.host_.interactive()) enable(false);
    return true;
  });
}

float OfflinePanel::Option::pictureHeight() const { return picture_->height() * picture_->yScale; }

void OfflinePanel::Option::place(float px, float py) {
  restX_ = px;
  restY_ = py;
  setPosition(px, py);
}

// Makes this option the panel's active pack. With paused set, the pack is only shown with Stop and
// Continue; otherwise enableControls also starts the download. On mobile data nothing changes
// except that the Wi-Fi window appears.
void OfflinePanel::Option::enable(bool paused) {
  if (panel_.onMobileData()) {
    panel_.showWifiWindow();
    return;
  }
  if (enabled_) return;
  enabled_ = true;
  panel_.essentials_->isVisible = panel_.everything_->isVisible = false;
  // The resting place is saved before the move, because reset() returns the option there. Both
  // options were hidden above, so the chosen one can take the place of Essentials at the top.
  restX_ = x;
  restY_ = y;
  setPosition(panel_.essentials_->restingX(), panel_.essentials_->restingY());
  isVisible = true;
  panel_.active_ = this;
  icon_->isVisible = false;
  label_->isVisible = true;
  panel_.enableControls(paused);
}

void OfflinePanel::Option::setLabel(const std::string& text) {
  label_->setText(text);
  // Back to the full size first, so that a short text is not fitted from the size left by a longer
  // one.
  label_->setFontSize(30);
  utils::adjustFontSizeOfText(*label_, labelWidth_);
}

// Setting enabled_ makes a later tap return early in enable(), so a finished pack is not started
// again. Position and visibility stay untouched, which lets this run on an option hidden behind
// the active pack.
void OfflinePanel::Option::complete() {
  enabled_ = true;
  icon_->isVisible = false;
  setLabel("Downloaded!");
  label_->isVisible = true;
}

// Clears enabled_ so the option can be tapped again. Visibility is left to showBothOptions, the
// caller.
void OfflinePanel::Option::reset() {
  enabled_ = false;
  label_->isVisible = false;
  icon_->isVisible = true;
  setPosition(restX_, restY_);
}

// Panel ----------------------------------------------------------------------

OfflinePanel::OfflinePanel(AppContext& app, Host host) : app_(app), host_(std::move(host)) {
  name = "offline";
  const auto& vp = constants().viewDefs.viewPort;
  const auto& sc = constants().viewDefs.screen;

  essentials_ = add<Option>(*this, "Essentials.png", Ids::basic);
  everything_ = add<Option>(*this, "Everything.png", Ids::everything);
  const float h1 = essentials_->pictureHeight(), h2 = everything_->pictureHeight();
  essentials_->place(0, h1 / 2);
  // With picture heights of 200 and 300 the centres lie at 100 and 360, which leaves a gap of 10
  // between the pictures.
  everything_->place(0, h1 + 10 + h2 / 2);

  controls_ = add<eng::Group>();
  controls_->name = "offline.controls";
  const eng::LifeToken alive = token();
  auto button = [&](const std::string& file, float cx, std::function<void()> action) {
    eng::DisplayObject* b = parentPicture(*controls_, file);
    b->anchorY = 0;
    b->x = cx;
    b->isVisible = false;
    // Drops the four characters of ".png", so "Pause.png" gives the name "offline.Pause".
    b->name = "offline." + file.substr(0, file.size() - 4);
    b->addTapListener([alive, action](eng::TapEvent&) {
      if (!alive.expired()) action();
      return true;
    });
    return b;
  };
  const float side = static_cast<float>(0.3 * vp.width);
  pause_ = button("Pause.png", 0, [this] { pause(); });
  stop_ = button("Stop.png", -side, [this] { stopPack(); });
  continue_ = button("Continue.png", side, [this] { continuePack(); });
  // The log starts below the tallest button, so it overlaps none of them.
  const float buttonsH = std::max({pause_->height(), stop_->height(), continue_->height()});
  eng::TextStyle ts;
  ts.font = app_.resourcePath(constants().fonts.VAGRounded);
  ts.fontSize = 25;
  ts.align = eng::TextAlign::Center;
  ts.wrapWidth = static_cast<float>(0.8 * sc.width);
  log_ = controls_->add<eng::Text>("", ts);
  log_->anchorY = 0;
  log_->y = buttonsH + 20;
  log_->isVisible = false;
  log_->name = "offline.log";

  PromptWindow::Options po;
  po.headingText = "Wi-Fi Connection Required";
  po.subText =
      "Due to large data requirements, a Wi-Fi connection is required to download content for offline access";
  po.yesBtnLabel = "OK";
  po.yesBtnCB = [this, alive] {
    // The window belongs to the host's view and not to this panel, hence the life check before any
    // member is used. A window already hidden is ignored, so interaction is handed back once per
    // showing.
    if (alive.expired() || !wifi_->isVisible) return;
    wifi_->isVisible = false;
    host_.enableInteractionLater();
  };
  po.closeBtnCB = po.yesBtnCB;
  wifi_ = host_.view->insert(std::make_unique<PromptWindow>(po));
  wifi_->name = "offline.wifiWindow";
}

bool OfflinePanel::onMobileData() const {
  // Without an HTTP object the answer is false, so downloads are not held back.
  return app_.http && app_.http->isOnMobileData();
}

void OfflinePanel::showWifiWindow() {
  wifi_->toFront();
  wifi_->isVisible = true;
  host_.blockInteraction();
}

int64_t OfflinePanel::totalSize(const std::string& packId) const {
  const auto& t = constants().offlineDownloader.totalSize;
  return packId == Ids::everything ? t.everything : t.basic;
}

int OfflinePanel::percentFor(int64_t bytes, int64_t total) {
  if (total <= 0 || bytes <= 0) return 0;
  // Rounds down and stops at 99: 995 of 1000 gives 99, and so does 1000 of 1000. Only a completed
  // row ends the display. A zero or negative size or count gives 0, which also avoids the division
  // by zero.
  const double p = std::floor(100.0 * static_cast<double>(bytes) / static_cast<double>(total));
  return static_cast<int>(std::min(p, 99.0));
}

std::pair<int64_t, int64_t> OfflinePanel::logCount() const {
  PersistentData& log = app_.persistentData->sub(state::downloadLog);
  const int64_t c = static_cast<int64_t>(numberOr(log, "completedTasks", 0));
  int64_t t = static_cast<int64_t>(numberOr(log, "totalTasks", 1));
  // A total that lags behind the count is raised to one more than it: 5 of 3 reads as 5 of 6, so
  // it does not pass for a full count. An empty log reads 0 of 1.
  if (t < c) t = c + 1;
  return {c, t};
}

std::string OfflinePanel::logText() const {
  PersistentData& log = app_.persistentData->sub(state::downloadLog);
  const auto [c, t] = logCount();
  std::string text = "Downloaded " + std::to_string(c) + " of " + std::to_string(t) + " files\n";
  if (const StoreValue::List* done = log.list("completed")) {
    // Keeps the last three entries: with five finished, from is 2 and entries 2, 3 and 4 are
    // listed.
    const size_t from = done->size() > 3 ? done->size() - 3 : 0;
    for (size_t i = from; i < done->size(); ++i) text += "\nCompleted downloading " + (*done)[i].text();
  }
  const std::string now = log.contains("downloading") ? log.get("downloading").text() : std::string();
  if (!now.empty()) text += "\nDownloading " + now;
  return text;
}

bool OfflinePanel::isPolling() const { return hasTimer("progressPoll") || hasTimer("logPoll"); }

void OfflinePanel::cancelPolls() {
  cancelTimer("progressPoll");
  cancelTimer("logPoll");
}

void OfflinePanel::showPaused(bool paused) {
  pause_->isVisible = !paused;
  stop_->isVisible = continue_->isVisible = paused;
}

void OfflinePanel::showBothOptions() {
  pause_->isVisible = stop_->isVisible = continue_->isVisible = false;
  log_->isVisible = false;
  // The active option must be reset while active_ still points to it. An option that is not active
  // keeps its "Downloaded!" state.
  if (active_) active_->reset();
  active_ = nullptr;
  showingRow_ = false;
  essentials_->isVisible = everything_->isVisible = true;
}

void OfflinePanel::enableControls(bool paused) {
  if (!active_) return;
  controls_->y = active_->y + active_->pictureHeight() / 2 + 10;
  log_->isVisible = true;
  // Either update may find the pack completed and clear active_. The check after them keeps the
  // polls from being armed for a finished pack and startPack from using a null pointer.
  updateDownloadLog();
  updateProgress();
  if (!active_) return;  // the pack had completed
  // One pair of polls at a time: arming a poll again replaces it.
  every("progressPoll", progressPollMs, [this] { updateProgress(); });
  every("logPoll", logPollMs, [this] { updateDownloadLog(); });
  showPaused(paused);
  if (!paused) startPack();
}

// The nominal sizes are those of the full catalogue: a smaller one (the
// demo's) would read 0 % to the end. The share of the pack's items done,
// which the log shows beside it, counts as well.
void OfflinePanel::showPercent() {
  if (!active_) return;
  const auto [c, t] = logCount();
  // The larger share wins: 2 % by bytes with 30 of 60 items done shows 50 %.
  percent_ = std::max(bytesPercent_, percentFor(c, t));
  active_->setLabel("Downloading\n" + std::to_string(percent_) + "%");
}

// Reads the active pack's row and brings the panel in line with it. The continuation runs at once,
// within this call, but is skipped when the row is completed or paused, as those branches settle
// the display themselves.
void OfflinePanel::updateProgress(std::function<void()> continuation) {
  if (!active_) return;
  const std::string pack = active_->optionID();
  const std::optional<ManifestRecord> row = app_.manifestService->get(pack, Types::everythingDL);
  showingRow_ = false;
  // A row without a status counts as completed. Once the interruption is over, the notice is armed
  // again for the next one.
  if (!row || row->status.value_or(Status::completed) != Status::interrupted) wifiToldOfInterruption_ = false;
  if (!row) {
    percent_ = bytesPercent_ = 0;
    active_->setLabel("Downloading\n0%");
    if (continuation) continuation();
    return;
  }
  const int64_t status = row->status.value_or(Status::completed);
  if (status == Status::completed) {
    cancelPolls();
    // The order matters: showBothOptions resets the active option, which would undo a complete()
    // made earlier. A finished Everything pack marks Essentials as downloaded too.
    showBothOptions();
    essentials_->complete();
    if (pack == Ids::everything) everything_->complete();
    return;
  }
  bytesPercent_ = percentFor(row->bytes.value_or(0), totalSize(pack));
  showingRow_ = true;
  showPercent();
  if (status == Status::paused) {
    showPaused(true);
    log_->isVisible = true;
    return;
  }
  if (status == Status::interrupted) {
    // Nothing comes down over mobile data, a resumed pack included. The
    // parent is told once an interruption, not at every poll.
    if (onMobileData()) {
      if (!wifiToldOfInterruption_) showWifiWindow();
      wifiToldOfInterruption_ = true;
    } else {
      wifiToldOfInterruption_ = false;
      app_.offlinePacks->resumeAnyPendingAssetPackDownloads();
    }
  }
  if (continuation) continuation();
}

void OfflinePanel::startPack() {
  // Needs an active option; the callers check for it.
  app_.offlinePacks->downloadEverything(active_->optionID());
  // A running pack has its row: the label follows the count from the next second on.
  if (app_.offlinePacks->isRunning()) showingRow_ = true;
}

void OfflinePanel::updateDownloadLog() {
  log_->setText(logText());
  if (!active_) return;
  if (showingRow_) showPercent();
  // The last item is in: the row reads completed now, not at the next poll.
  const auto [c, t] = logCount();
  const bool full = c >= t && t > 0;
  // The flag limits this to one extra read of the row while the count stays full. It is set only
  // after the run has ended, so a full count seen during the run does not use up that read.
  if (full && !checkedAtEnd_ && !app_.offlinePacks->isRunning()) {
    checkedAtEnd_ = true;
    updateProgress();
  }
  if (!full) checkedAtEnd_ = false;
}

void OfflinePanel::pause() {
  if (!active_) return;
  log_->isVisible = true;
  const eng::LifeToken alive = token();
  updateProgress([this, alive] {
    if (alive.expired() || !active_) return;
    const std::string pack = active_->optionID();
    // With no run to pause, the paused status is written to the row here, keeping the bytes
    // recorded so far.
    if (!app_.offlinePacks->isRunning()) {
      const auto row = app_.manifestService->get(pack, Types::everythingDL);
      app_.manifestService->add(pack, Types::everythingDL, row ? row->bytes.value_or(0) : 0, Status::paused);
    } else {
      app_.offlinePacks->pause(false);
    }
    showPaused(true);
  });
}

void OfflinePanel::stopPack() {
  if (!active_) return;
  // The pack's id is needed here, so the cancel comes before showBothOptions clears active_.
  app_.offlinePacks->cancelOfflineDownload(active_->optionID());
  showBothOptions();
  cancelPolls();
}

void OfflinePanel::continuePack() {
  if (!active_) return;
  if (onMobileData()) {
    showWifiWindow();
    return;
  }
  log_->isVisible = true;
  updateProgress();
  if (!active_) return;
  startPack();
  // Comes after updateProgress, which shows the paused controls again while the row still reads
  // paused.
  showPaused(false);
}

void OfflinePanel::run() {
  const std::vector<ManifestRecord> rows = app_.manifestService->getAllOfType(Types::everythingDL);
  // Only the first unfinished row of a known pack is shown, since the panel holds one active pack
  // at a time. Rows with other ids are passed over.
  for (const auto& row : rows) {
    const int64_t s = row.status.value_or(Status::completed);
    if (s == Status::cancelled || s == Status::completed) continue;
    Option* option = row.id == Ids::everything ? everything_ : row.id == Ids::basic ? essentials_ : nullptr;
    if (!option) continue;
    option->enable(s == Status::paused);
    break;
  }
  // Finished packs are marked even while another one is active, so they read "Downloaded!" when
  // both options return.
  for (const auto& row : rows) {
    if (row.status.value_or(Status::completed) != Status::completed) continue;
    if (row.id == Ids::basic || row.id == Ids::everything) essentials_->complete();
    if (row.id == Ids::everything) everything_->complete();
  }
}

void OfflinePanel::stop() { cancelPolls(); }
