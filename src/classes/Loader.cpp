/*
 * Passes each call on to one of three owned objects: downloads_ for files and the critical error,
 * packs_ for the asset pack, connectivity_ for the network check. No results are kept and no
 * callbacks are run here; callbacks are moved down to the object that does the work. packs_ works
 * through downloads_, so the two share one set of file downloads. That makes the order in which
 * the members are built and destroyed matter.
 */
#include "classes/Loader.h"

#include "classes/Connectivity.h"
#include "classes/FileDownloads.h"
#include "classes/PackInstaller.h"

// The members are built in the order the class declares them, whatever the order of this list.
// *downloads_ is dereferenced for packs_, so downloads_ has to stay declared ahead of it.
// lfDownloader goes to FileDownloads alone and may be null, its default.
Loader::Loader(eng::Engine& engine, eng::Http& http, AppContext& links, LFDownloader* lfDownloader)
    : downloads_(std::make_unique<FileDownloads>(engine, http, links, lfDownloader)),
      packs_(std::make_unique<PackInstaller>(engine, http, *downloads_)),
      connectivity_(std::make_unique<Connectivity>(engine, http, links)) {}

// Defaulted here and not in the header, because unique_ptr needs the complete types to delete them
// and the header only declares them.
Loader::~Loader() = default;

// ---------------------------------------------------------------------------
// Asset pack.

void Loader::init(std::function<void()> onDone) { packs_->init(std::move(onDone)); }

void Loader::copyAssets(std::function<void()> onDone, bool fromPending) {
  packs_->copyAssets(std::move(onDone), fromPending);
}

void Loader::stageUpdate(const std::string& versionFile, const std::string& archiveFile,
                         const std::string& installedVersionFile, std::function<void(bool)> onDone) {
  packs_->stageUpdate(versionFile, archiveFile, installedVersionFile, std::move(onDone));
}

// ---------------------------------------------------------------------------
// Critical download error.

void Loader::setCriticalDownloadError(std::optional<std::string> heading,
                                      std::optional<std::string> subheading, const std::string& errorType) {
  downloads_->setCriticalDownloadError(std::move(heading), std::move(subheading), errorType);
}

// The answer is returned by value, so the caller's copy stays usable when clear is true.
Loader::CriticalDownloadError Loader::hasCriticalDownloadError(bool clear) {
  return downloads_->hasCriticalDownloadError(clear);
}

bool Loader::isOutOfSpace() { return downloads_->isOutOfSpace(); }

// ---------------------------------------------------------------------------
// File downloads.

bool Loader::isIngorableBookAsset(AssetType kind) { return FileDownloads::isBookKind(kind); }

void Loader::cancelDownloads() { downloads_->cancelDownloads(); }

// onDone and onProgress are moved on unchecked, so an empty onProgress, the default, arrives below
// as empty.
void Loader::downloadFiles(const std::string& name, AssetType kind, DoneFn onDone, ProgressFn onProgress,
                           bool checkOnly, const Extra& extra) {
  downloads_->downloadFiles(name, kind, std::move(onDone), std::move(onProgress), checkOnly, extra);
}

void Loader::downloadRequiredFilesForCategory(const std::string& categoryCode, DoneFn onDone, bool checkOnly,
                                              bool noCriticalError) {
  downloads_->downloadRequiredFilesForCategory(categoryCode, std::move(onDone), checkOnly, noCriticalError);
}

void Loader::downloadFilesforBooks(const BookFiles& bookFiles, const std::string& bookId, DoneFn onDone,
                                   bool reportOnly, bool noCriticalError) {
  downloads_->downloadFilesforBooks(bookFiles, bookId, std::move(onDone), reportOnly, noCriticalError);
}

void Loader::downloadVideo(const std::string& fileName, DoneFn onDone) {
  downloads_->downloadVideo(fileName, std::move(onDone));
}

// Hands out a reference and not a copy, so it must not be kept beyond this Loader.
const std::map<std::string, std::vector<Loader::DoneFn>>& Loader::downloadQueue() const {
  return downloads_->downloadQueue();
}

std::optional<std::vector<Loader::FileSpec>> Loader::filesFor(const std::string& name, AssetType kind,
                                                              const Extra& extra) {
  return downloads_->filesFor(name, kind, extra);
}

// ---------------------------------------------------------------------------
// Connectivity.

bool Loader::isConnectedToInternet() { return connectivity_->isConnectedToInternet(); }

void Loader::updateCheckConnectionToInternet(std::function<void()> onDone) {
  connectivity_->updateCheckConnectionToInternet(std::move(onDone));
}

void Loader::startConnectivityLoop() { connectivity_->startConnectivityLoop(); }
