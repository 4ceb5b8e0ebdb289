#pragma once
// The app's download service: the asset pack installed at start-up and staged
// for the next start, the critical download error, file downloads by asset
// type, and the connectivity check. A facade over the pieces that do each
// (PackInstaller, FileDownloads, Connectivity).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/AssetType.h"
#include "engine/Http.h"

namespace eng {
class Engine;
}
struct AppContext;
class LFDownloader;
class FileDownloads;
class PackInstaller;
class Connectivity;

class Loader {
 public:
  using AssetType = ::AssetType;
  using DoneFn = std::function<void(bool ok, int64_t bytes)>;
  using ProgressFn = std::function<void(uint64_t bytesEstimated, uint64_t bytesTransferred)>;
  struct Extra {
    std::optional<std::string> bookId;
    std::optional<std::string> categoryCode;
  };
  struct BookFiles {
    std::vector<std::string> images, audio, sprites;
  };
  struct CriticalDownloadError {
    bool hasError = false;
    std::optional<std::string> heading, subheading;
    std::string errorType = "download";
  };

  Loader(eng::Engine& engine, eng::Http& http, AppContext& links, LFDownloader* lfDownloader = nullptr);
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Start-up: the "assets" folder, the asset pack install, then the
  // background check (not awaited) and onDone.
  void init(std::function<void()> onDone);
  // Unpacks the pending or the shipped archive into a staging folder, swaps it
  // in and records its version only when the unpacking succeeded, then calls
  // onDone. A swap cut short by a kill is finished by the next init.
  void copyAssets(std::function<void()> onDone, bool fromPending);
  static const char* const assetStagingFolder;  // below the documents folder
  static const char* const assetSwapMarker;     // the version being swapped in

  // A "download" error whose cause was a full disk (a write that failed for
  // lack of space, or too little free space) says so in place of the
  // connection texts.
  void setCriticalDownloadError(std::optional<std::string> heading = std::nullopt,
                                std::optional<std::string> subheading = std::nullopt,
                                const std::string& errorType = "download");
  CriticalDownloadError hasCriticalDownloadError(bool clear = false);
  static const char* const noSpaceHeading;
  static const char* const noSpaceText;
  // Whether a write failed for lack of space since that was last reported
  // (a shown error or start-up notice; a smaller file that fitted since does
  // not make room for the one that did not), or the documents folder has
  // less free than any download must leave.
  bool isOutOfSpace();

  // Ends every file download in flight as failed (their callers hear false),
  // so the next request for the same files starts afresh; for a screen whose
  // loading gave up on them.
  void cancelDownloads();

  void downloadFiles(const std::string& name, AssetType kind, DoneFn onDone, ProgressFn onProgress = {},
                     bool checkOnly = false, const Extra& extra = {});
  void downloadRequiredFilesForCategory(const std::string& categoryCode, DoneFn onDone, bool checkOnly = false,
                                        bool noCriticalError = false);
  void downloadFilesforBooks(const BookFiles& bookFiles, const std::string& bookId, DoneFn onDone,
                             bool reportOnly = false, bool noCriticalError = false);
  void downloadVideo(const std::string& fileName, DoneFn onDone);
  static bool isIngorableBookAsset(AssetType kind);

  // Connectivity: the shared answer and one check of it.
  bool isConnectedToInternet();
  void updateCheckConnectionToInternet(std::function<void()> onDone = {});
  // Start-up's loop: a check at once and again 5000 ms after each answer.
  void startConnectivityLoop();

  // Requests in progress: key ("name_kind") → callbacks in the order given.
  const std::map<std::string, std::vector<DoneFn>>& downloadQueue() const;

  // One file of a kind: where it goes (relative to the documents folder) and
  // where it comes from. Nothing when a name is not a safe path segment.
  struct FileSpec {
    std::string localPath;
    std::string url;
  };
  std::optional<std::vector<FileSpec>> filesFor(const std::string& name, AssetType kind, const Extra& extra);

  // Background staging of an update for the next start: the version file
  // (checked before it replaces the pending one), then, when it is newer than
  // the installed version, the archive. Both go to "pending"; onDone(staged)
  // says whether a newer archive arrived.
  void stageUpdate(const std::string& versionFile, const std::string& archiveFile,
                   const std::string& installedVersionFile, std::function<void(bool staged)> onDone = {});

 private:
  // Made first and gone last: the pack installer fetches through it.
  std::unique_ptr<FileDownloads> downloads_;
  std::unique_ptr<PackInstaller> packs_;
  std::unique_ptr<Connectivity> connectivity_;
};
