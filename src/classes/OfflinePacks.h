#pragma once
// The offline packs of the paid edition (the loader's pack operations): the
// "basic" and "everything" packs download item by item in the background,
// skip what is on the device, keep the download log of the run-time store,
// pause on a failure, on mobile data and when an activity starts, and resume.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Lifetime.h"

namespace eng {
class Http;
}
struct AppContext;
class Loader;
class LFDownloader;

class OfflinePacks {
 public:
  OfflinePacks(AppContext& links, Loader& loader, eng::Http& http, LFDownloader* lfDownloader = nullptr);
  ~OfflinePacks();
  OfflinePacks(const OfflinePacks&) = delete;
  OfflinePacks& operator=(const OfflinePacks&) = delete;

  // Starts the pack ("basic" or "everything"); nothing while a pack runs.
  void downloadEverything(const std::string& packId);
  // Marks the pack cancelled, nothing else.
  void cancelOfflineDownload(const std::string& packId);
  // Pauses a running pack as interrupted.
  void interruptOfflineDownload();
  // With no pack running: restarts the first pack row whose status is
  // downloading or interrupted.
  void resumeAnyPendingAssetPackDownloads();

  // The handle's pause (the offline panel's Pause gives false).
  void pause(bool interrupted);
  bool isRunning() const;

 private:
  struct Run;
  void startNext(const std::shared_ptr<Run>& run);
  void taskEnded(const std::shared_ptr<Run>& run, const std::string& text, bool ok, int64_t bytes);
  void pauseRun(const std::shared_ptr<Run>& run, bool interrupted);

  AppContext& links_;
  Loader& loader_;
  eng::Http& http_;
  LFDownloader* lf_;
  std::shared_ptr<Run> current_;
  eng::Lifetime life_;
};
