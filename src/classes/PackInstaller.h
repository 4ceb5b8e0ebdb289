#pragma once
// The loader's asset pack: the install at start-up (the pending or the
// shipped archive, unpacked beside the installed pack and swapped in whole,
// a swap cut short finished first) and the staging of a newer pack from the
// server for the next start.
#include <functional>
#include <string>

#include "engine/Lifetime.h"

namespace eng {
class Engine;
class Http;
}  // namespace eng
class FileDownloads;

class PackInstaller {
 public:
  PackInstaller(eng::Engine& engine, eng::Http& http, FileDownloads& downloads);
  ~PackInstaller();
  PackInstaller(const PackInstaller&) = delete;
  PackInstaller& operator=(const PackInstaller&) = delete;

  void init(std::function<void()> onDone);
  void copyAssets(std::function<void()> onDone, bool fromPending);
  void stageUpdate(const std::string& versionFile, const std::string& archiveFile,
                   const std::string& installedVersionFile, std::function<void(bool staged)> onDone = {});

 private:
  eng::Engine& engine_;
  eng::Http& http_;
  FileDownloads& downloads_;  // the staged archive is fetched as a static file
  eng::Lifetime life_;
};
