/*
 * Plays one video in a web page that covers the screen, from a local file if the category's video
 * was downloaded, otherwise from the remote viewer page. create() makes that choice once and keeps
 * it in offline_, which later decides whether the connection matters. A streamed video is checked
 * every five seconds, first in a loading form started by create(), then in a playing form started
 * by show(). The page's "vid100" signal or a connection lost while playing ends the scene.
 */
#include "scenes/videoViewer.h"

#include <algorithm>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AdService.h"
#include "classes/Loader.h"
#include "classes/QuestionService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/safeNames.h"
#include "lib/utils.h"
#include "scenes/mediaViewer.h"

namespace {

const char* const sceneName_ = "scenes.videoViewer";
constexpr double watchEveryMs = 5000;

class VideoViewerScene : public MediaViewerScene {
 public:
  VideoViewerScene() : MediaViewerScene(sceneName_, state::selectedVideo) {}

  void create(eng::Group&) override {
    const auto category = app().questionService->getCategory(record_.category);
    if (category && category->video) {
      if (auto leaf = utils::getFilenameFromUrl(*category->video))
        if (auto safe = safeNames::checkedSegment(*leaf, "video file")) fileName_ = *safe;
    }
    // An empty name means no usable file name was found; without this test the lookup would be
    // made on the bare folder path.
    offline_ = !fileName_.empty() &&
               utils::doesFileExist(app().documentsPath(constants().docPath.video + fileName_)).exists;

    const auto& screen = constants().viewDefs.screen;
    // Overlaps the screen by 2 on every side: with origin 0 and width 1000 the frame runs from -2
    // to 1000 + 4 - 2 = 1002.
    const eng::WebFrame frame{static_cast<float>(screen.originX) - 2, static_cast<float>(screen.originY) - 2,
                              static_cast<float>(screen.width) + 4, static_cast<float>(screen.height) + 4};
    if (offline_) {
      openPage(frame, constants().docPath.offlineVideoPage + "?filename=" + utils::urlEncode(fileName_), true);
    } else {
      // The clock in whole seconds makes addresses built in different seconds differ.
      std::string address = constants().remotePaths.videoViewerPage.address() +
                            "?v=" + std::to_string(app().wallClock().nowMs() / 1000) +
                            "&category=" + utils::urlEncode(record_.category) +
                            "&type=" + (isChallenge_ ? "1" : "0");
      if (const AdServeConfig* ads = videoAds()) address += "&adType=" + utils::urlEncode(ads->videoType);
      openPage(frame, address, true);
      watch(false);
    }
  }

  void show(eng::Phase phase) override {
    MediaViewerScene::show(phase);
    if (phase == eng::Phase::Did && hasPage() && !offline_) watch(true);
  }

 protected:
  void showAd() override {
    const AdServeConfig* ads = videoAds();
    if (!ads) return;
    if (ads->videoType == "panel")
      app().adService->showKidozPanel("top", "right");
    else
      app().adService->showAdmobBanner(0);
  }

  void onProgress(const StorluxFiles::PageSignal& s) override {
    if (s.key == "vid100") leave();
  }

  // The song of the day counts whatever part of it was watched.
  bool keepsOverride() const override {
    const auto& songs = constants().challenges.songsOfTheDay;
    return isChallenge_ && std::find(songs.begin(), songs.end(), record_.category) != songs.end();
  }

  void stopWatching() override { cancelTimer("watch"); }

 private:
  // The free edition's video ads, when the ad settings show them.
  static const AdServeConfig* videoAds() {
    // Null covers both a missing ad service and video ads switched off, so callers test only the
    // pointer.
    if (!app().adService) return nullptr;
    const AdServeConfig& c = app().adService->adServeConfig();
    return c.videoShow ? &c : nullptr;
  }

  // While loading, a lost connection ends the wait (the main menu then says
  // why); while playing, it ends the video.
  void watch(bool playing) {
    // The form is fixed when the timer starts: losing the connection calls leave() when playing,
    // but when loading it stops the timer and sets loaded, which lets the scene proceed.
    every("watch", watchEveryMs, [this, playing] {
      if (hasLeft() || app().loader->isConnectedToInternet()) return;
      app().loader->setCriticalDownloadError(
          "Internet Error",
          "To continue with this activity, please make sure you have a stable internet connection.");
      if (playing) {
        leave();
      } else {
        stopWatching();
        loaded = true;
      }
    });
  }

  std::string fileName_;
  bool offline_ = false;
};

}  // namespace

std::unique_ptr<eng::Scene> makeVideoViewerScene() { return std::make_unique<VideoViewerScene>(); }
