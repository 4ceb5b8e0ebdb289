/*
 * Lays out a window with a title and a progress bar, and feeds the bar from a download started
 * through a replaceable hook. The hook is given two callbacks: one reports sizes, which are stored
 * and turned into the bar's width, the other reports the end and passes the result to the caller.
 * Both hold a life token, so they do nothing once the window is gone. Showing and hiding the
 * window is left to its user.
 */
#include "components/LoadingWindow.h"

#include <cstdio>

#include "base/constants.h"
#include "components/componentLinks.h"
#include "engine/Engine.h"

namespace {
constexpr float emptyScale = 0.0001f;
}

LoadingWindow::LoadingWindow() {
  eng::Engine& e = eng::engine();
  const auto& vp = constants().viewDefs.viewPort;
  const float W = static_cast<float>(vp.width * 0.8);
  // The height of 10 is provisional; the real one is set once the title has been measured.
  auto* box = add<eng::RoundedRect>(W, 10.f, 16.f);
  box->fill = eng::Fill::solid({0.16f, 0.28f, 0.55f, 0.97f});
  box->strokeColor = {1, 1, 1, 1};
  box->strokeWidth = 3;
  // Returning true consumes the touch, so a tap on the box does not reach what lies beneath.
  box->addTouchListener([](eng::TouchEvent&) { return true; });
  eng::TextStyle ts;
  ts.font = e.resourcePath(constants().fonts.BPReplayBold);
  ts.fontSize = 40;
  ts.align = eng::TextAlign::Center;
  ts.wrapWidth = 0.9f * W;
  auto* title = add<eng::Text>("Downloading Files", ts);
  title->anchorY = 0;
  title->y = 0;
  // The title may wrap to several lines, so the bar is placed by its measured height.
  const float barY = title->height() + 10;
  auto* frame = add<eng::Rect>(0.9f * W, 40.f);
  frame->anchorY = 0;
  frame->y = barY;
  frame->fill = eng::Fill::solid({0.1f, 0.1f, 0.15f, 1});
  frame->strokeColor = {1, 1, 1, 1};
  frame->strokeWidth = 6;
  // Leaves 6 units free on each side within the frame: 12 less in width, and 28 of 40 in height.
  fill_ = add<eng::Rect>(0.9f * W - 12, 28.f);
  fill_->name = "loadingWindow.fill";
  // Anchored at the left edge, so that scaling makes the bar grow to the right only.
  fill_->anchorX = 0;
  fill_->anchorY = 0;
  fill_->x = -(0.9f * W - 12) / 2;
  fill_->y = barY + 6;
  fill_->setFillColor({0.3f, 0.85f, 0.35f, 1});
  fill_->xScale = emptyScale;
  const float top = -30, bottom = barY + 40 + 30;
  box->anchorY = 0;
  box->y = top;
  box->setHeight(bottom - top);
  // Everything was laid out from the title's top; this moves the middle to the group's origin. A
  // title 50 high gives top -30 and bottom 130, so all parts move up by 50 and the box spans -80
  // to 80.
  for (const auto& c : children()) c->y -= (top + bottom) / 2;
  x = static_cast<float>(vp.originX + vp.width / 2);
  y = static_cast<float>(vp.originY + vp.height / 2);
  isVisible = false;
}

void LoadingWindow::updateProgress() {
  // With no size known yet the bar stays as it is, which also avoids dividing by zero. 500 of 2000
  // bytes give a scale of 0.25.
  if (fileStatus.totalSize > 0)
    fill_->xScale = std::max(emptyScale, static_cast<float>(static_cast<double>(fileStatus.totalProgress) /
                                                            static_cast<double>(fileStatus.totalSize)));
}

void LoadingWindow::downloadFiles(const std::string& code, AssetType kind,
                                  std::function<void(bool)> callback) {
  fill_->xScale = emptyScale;
  fileStatus = {};
  auto& dl = componentLinks().downloadFiles;
  if (!dl) {
    std::fprintf(stderr, "[LoadingWindow] no downloader to fetch \"%s\"\n", code.c_str());
    // Runs before downloadFiles() returns, so callers must be ready for an immediate answer.
    if (callback) callback(false);
    return;
  }
  const eng::LifeToken alive = token();
  dl(
      code, kind,
      [this, alive, callback](bool ok) {
        // The caller's callback is dropped too when the window is gone.
        if (alive.expired()) return;
        fileStatus.totalProgress = fileStatus.totalSize;
        if (callback) callback(ok);
      },
      [this, alive](uint64_t expected, uint64_t received) {
        if (alive.expired()) return;
        fileStatus.totalSize = expected;
        fileStatus.totalProgress = received;
        updateProgress();
      });
}
