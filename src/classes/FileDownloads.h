#pragma once
// The loader's file downloads: the files of one named asset of a kind
// (present ones count, missing ones are fetched), the merged requests for one
// asset, the files of a category or a book fetched together, the offline
// video, and the critical download error their failures set.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/Loader.h"
#include "engine/Http.h"
#include "engine/Lifetime.h"

namespace eng {
class Engine;
}
struct AppContext;
class LFDownloader;

class FileDownloads {
 public:
  using AssetType = Loader::AssetType;
  using DoneFn = Loader::DoneFn;
  using ProgressFn = Loader::ProgressFn;
  using Extra = Loader::Extra;
  using BookFiles = Loader::BookFiles;
  using FileSpec = Loader::FileSpec;
  using CriticalDownloadError = Loader::CriticalDownloadError;

  FileDownloads(eng::Engine& engine, eng::Http& http, AppContext& links, LFDownloader* lfDownloader);
  ~FileDownloads();
  FileDownloads(const FileDownloads&) = delete;
  FileDownloads& operator=(const FileDownloads&) = delete;

  void downloadFiles(const std::string& name, AssetType kind, DoneFn onDone, ProgressFn onProgress = {},
                     bool checkOnly = false, const Extra& extra = {});
  void downloadRequiredFilesForCategory(const std::string& categoryCode, DoneFn onDone, bool checkOnly,
                                        bool noCriticalError);
  void downloadFilesforBooks(const BookFiles& bookFiles, const std::string& bookId, DoneFn onDone,
                             bool reportOnly, bool noCriticalError);
  void downloadVideo(const std::string& fileName, DoneFn onDone);
  void cancelDownloads();
  std::optional<std::vector<FileSpec>> filesFor(const std::string& name, AssetType kind, const Extra& extra);
  const std::map<std::string, std::vector<DoneFn>>& downloadQueue() const { return downloadQueue_; }
  static bool isBookKind(AssetType kind);

  // A failed category or book file sets it with no texts.
  void setCriticalDownloadError(std::optional<std::string> heading = std::nullopt,
                                std::optional<std::string> subheading = std::nullopt,
                                const std::string& errorType = "download");
  CriticalDownloadError hasCriticalDownloadError(bool clear);
  bool isOutOfSpace();

  // For the pack staging, which fetches its version file itself: a fresh
  // temporary name in the documents folder, the address of a static file
  // with a new `v`, and the most a file of that name may weigh.
  std::string tempName();
  std::string staticFileUrl(const std::string& name);
  static uint64_t maxBytesFor(const std::string& localPath);
  // Removes what downloads and joins left half written in the documents
  // folder when the app was killed.
  void removeStalePartials();

 private:
  struct Request;
  void startFile(const std::shared_ptr<Request>& req, const FileSpec& file, const ProgressFn& onProgress);
  void fileEnded(const std::shared_ptr<Request>& req);

  eng::Engine& engine_;
  eng::Http& http_;
  AppContext& links_;
  LFDownloader* lf_;
  std::map<std::string, std::vector<DoneFn>> downloadQueue_;
  std::map<eng::HttpRequestId, std::shared_ptr<Request>> inFlight_;
  eng::Lifetime life_;
};
