/*
 * Downloads a book's files and opens the reader page in a web view over the middle of the
 * viewport. The base scene supplies the book's record and the page handling; this class adds the
 * download, the page's size and address, and the ad panel.
 */
#include "scenes/bookViewer.h"

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AdService.h"
#include "classes/Loader.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "scenes/mediaViewer.h"

namespace {

const char* const sceneName_ = "scenes.bookViewer";

class BookViewerScene : public MediaViewerScene {
 public:
  BookViewerScene() : MediaViewerScene(sceneName_, state::selectedBook) {}

  void create(eng::Group&) override {
    const std::string code = record_.category;
    // The web view's start overlaps the book's download.
    eng::engine().webViews().prepare();
    StorluxFiles::downloadFullBook(
        *app().loader, app().http, code,
        [this, alive = token(), code](bool ok, int64_t) {
          if (alive.expired()) return;
          // A code without a book number opens no page even if its download worked, as the page's
          // query is built from that number.
          const auto n = StorluxFiles::bookNumber(code);
          if (ok && n) {
            const auto& vp = constants().viewDefs.viewPort;
            const auto& screen = constants().viewDefs.screen;
            const float h = static_cast<float>(screen.height);
            // The page takes the full screen height and 1.3 times that in width: 600 high gives
            // 780 wide.
            const float w = 1.3f * h;
            const float cx = static_cast<float>(vp.originX + vp.width / 2);
            const float cy = static_cast<float>(vp.originY + vp.height / 2);
            // Whole seconds, from the clock's milliseconds.
            const int64_t now = app().wallClock().nowMs() / 1000;
            openPage({cx - w / 2, cy - h / 2, w, h},
                     constants().docPath.readerPage + "?" + StorluxFiles::readerPageQuery(*n, now), false);
          }
          // A failed download has set the critical error: the main menu comes instead.
          loaded = true;
        },
        false, false);
  }

 protected:
  void showAd() override {
    if (app().adService && app().adService->adServeConfig().bookShow) app().adService->showKidozPanel("top", "right");
  }
};

}  // namespace

std::unique_ptr<eng::Scene> makeBookViewerScene() { return std::make_unique<BookViewerScene>(); }
