#pragma once
// What the book and the video viewer share: one web page over the app that
// reports by page signals, the visit's result record, the way out (stored
// once, then the challenge result, the main menu or the category grid), the
// hardware back key and the free edition's ad.
#include <memory>
#include <string>

#include "classes/records.h"
#include "base/stateKeys.h"
#include "components/StorluxFiles.h"
#include "components/menuHelpers.h"
#include "engine/Scenes.h"
#include "engine/WebView.h"

class MediaViewerScene : public eng::Scene {
 public:
  void show(eng::Phase phase) override;
  void destroy() override;

  // The highest score of a visit counts: a child paging or seeking back
  // sends a lower key again, whose time still counts. A playing time (decimal
  // seconds) outside 0 to a day is refused.
  static void applyProgress(ResultRecord& record, const StorluxFiles::PageSignal& s);

 protected:
  // `selectionKey`: state::selectedBook or state::selectedVideo.
  MediaViewerScene(std::string sceneName, StateKey selectionKey);

  // Makes the hidden web view over `frame` and opens `address` in it.
  void openPage(const eng::WebFrame& frame, const std::string& address, bool inlineMedia);
  bool hasPage() const { return page_ != nullptr; }
  // Once: removes the page, stores the record, and moves on (when this
  // scene is not shown yet, the move waits for its show).
  void leave();
  bool hasLeft() const { return exited_; }

  virtual void onProgress(const StorluxFiles::PageSignal&) {}
  // The free edition's ad while the page shows.
  virtual void showAd() {}
  // An unfinished visit that is not to count: Incomplete unless this holds.
  virtual bool keepsOverride() const { return false; }
  virtual void stopWatching() {}

  ResultRecord record_;
  bool isChallenge_ = false;

 private:
  void onNavigation(const eng::WebNavigation& nav);
  // Makes the page visible once this scene is shown and the page is ready.
  void reveal(bool waitedEnough = false);
  void moveOn();

  std::string name_;
  std::unique_ptr<eng::WebView> page_;
  menu::BackKey backKey_;
  bool exited_ = false;
  bool shown_ = false;
  bool ready_ = false;
  bool moveWaits_ = false;
  bool incomplete_ = false, replay_ = false;
};
