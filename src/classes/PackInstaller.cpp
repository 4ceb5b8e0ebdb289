#include "classes/PackInstaller.h"

#include <cstdio>
#include <filesystem>

#include "base/constants.h"
#include "classes/FileDownloads.h"
#include "classes/QuestionService.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Zip.h"

namespace fs = std::filesystem;

namespace {

bool fileIsNewerOrSame(const std::string& a, const std::string& b) {
  std::error_code e1, e2;
  const auto ta = fs::last_write_time(a, e1), tb = fs::last_write_time(b, e2);
  return !e1 && !e2 && ta >= tb;
}

// Moves every file of the staging folder to the same place below `root`
// (replacing what is there), then records the version kept in `marker` and
// clears both. Renames only, so it can be run again after a kill: the marker
// stays until the last file is in place.
bool finishAssetSwap(const std::string& staging, const std::string& root, const std::string& marker,
                     const std::string& installedVersion) {
  std::error_code ec;
  std::vector<fs::path> staged;
  for (auto it = fs::recursive_directory_iterator(staging, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) staged.push_back(it->path());
  if (ec && fs::exists(staging)) {
    std::printf("[Loader] the staged asset pack cannot be read: %s\n", ec.message().c_str());
    return false;
  }
  for (const fs::path& from : staged) {
    const fs::path to = fs::path(root) / fs::relative(from, staging, ec);
    if (ec || !eng::files::createFolders(to.parent_path().string()) || !eng::files::move(from, to.string())) {
      std::printf("[Loader] the asset pack could not be moved into place (%s); the next start goes on\n",
                  to.string().c_str());
      return false;
    }
  }
  if (!eng::files::copy(marker, installedVersion)) return false;
  eng::files::remove(marker);
  eng::files::remove(staging);
  return true;
}

}  // namespace

PackInstaller::PackInstaller(eng::Engine& engine, eng::Http& http, FileDownloads& downloads)
    : engine_(engine), http_(http), downloads_(downloads) {}

PackInstaller::~PackInstaller() = default;

const char* const Loader::assetStagingFolder = "pending/assets-staging";
const char* const Loader::assetSwapMarker = "pending/assets-swap-version.txt";

void PackInstaller::init(std::function<void()> onDone) {
  const Constants& c = constants();
  eng::files::createFolders(engine_.documentsPath("assets"));
  downloads_.removeStalePartials();
  // A swap that a kill interrupted is finished before anything reads the pack.
  if (eng::files::isFile(engine_.documentsPath(Loader::assetSwapMarker)))
    finishAssetSwap(engine_.documentsPath(Loader::assetStagingFolder), engine_.documentsDir(),
                    engine_.documentsPath(Loader::assetSwapMarker),
                    engine_.documentsPath(c.docPath.exportVersionFile));
  const std::string pendingArchive = engine_.documentsPath("pending/exports.zip");
  const std::string pendingVersion = engine_.documentsPath(c.docPath.pending.exportVersionFile);
  const double installed =
      QuestionService::readVersionFile(engine_.documentsPath(c.docPath.exportVersionFile));
  const double shipped = QuestionService::readVersionFile(engine_.resourcePath(c.resPath.exportVersionFile));
  const double pending = QuestionService::readVersionFile(pendingVersion);

  auto after = [this, onDone = std::move(onDone)] {
    stageUpdate("export-version.txt", "exports.zip", constants().docPath.exportVersionFile);
    if (onDone) onDone();
  };
  if (shipped < pending && installed < pending) {
    // An archive older than its version file is left from an earlier stage
    // whose newer download failed: it must not be recorded under the newer number.
    if (eng::files::isFile(pendingArchive) && fileIsNewerOrSame(pendingArchive, pendingVersion)) {
      copyAssets(after, true);
      return;
    }
    if (eng::files::isFile(pendingArchive))
      std::printf("[Loader] the staged asset pack is older than its version file; not installed\n");
    after();
    return;
  }
  if (installed < shipped) {
    copyAssets(after, false);
    return;
  }
  after();
}

void PackInstaller::copyAssets(std::function<void()> onDone, bool fromPending) {
  const Constants& c = constants();
  const std::string archive =
      fromPending ? engine_.documentsPath("pending/exports.zip") : engine_.resourcePath("exports.zip");
  const std::string version = fromPending ? engine_.documentsPath(c.docPath.pending.exportVersionFile)
                                          : engine_.resourcePath(c.resPath.exportVersionFile);
  const std::string installed = engine_.documentsPath(c.docPath.exportVersionFile);
  if (!eng::files::isFile(archive)) {
    std::printf("[Loader] no asset pack at %s\n", archive.c_str());
    if (onDone) onDone();
    return;
  }
  // Unpacked beside the installed pack and swapped in only when whole, so a
  // failed or killed unpacking never leaves old and new files mixed.
  const std::string staging = engine_.documentsPath(Loader::assetStagingFolder);
  const std::string marker = engine_.documentsPath(Loader::assetSwapMarker);
  eng::files::remove(staging);
  eng::zip::UnzipOptions opts;
  opts.onlyEntries = {"assets"};  // nothing outside "assets/" (never the databases)
  opts.maxTotalBytes = opts.maxEntryBytes = c.limits.assetPack;
  opts.keepFreeBytes = c.limits.keepFree;
  opts.minKeepFreeBytes = DownloadLimits::keepFreeSmall;
  eng::zip::unzipAsync(engine_.events(), archive, staging, opts,
                       [=, this, token = life_.token()](bool ok, const std::string& error) {
                         if (!token.expired()) {
                           if (ok && eng::files::copy(version, marker)) {
                             finishAssetSwap(staging, engine_.documentsDir(), marker, installed);
                           } else {
                             // The old content and version stay; a bad staged pack is dropped
                             // so the next check fetches it again.
                             std::printf("[Loader] asset pack not installed: %s\n",
                                         ok ? "its version cannot be kept" : error.c_str());
                             eng::files::remove(staging);
                             if (fromPending && !ok) {
                               eng::files::remove(archive);
                               eng::files::remove(version);
                             }
                           }
                         }
                         if (onDone) onDone();
                       });
}

void PackInstaller::stageUpdate(const std::string& versionFile, const std::string& archiveFile,
                                const std::string& installedVersionFile, std::function<void(bool)> onDone) {
  const std::string next = engine_.documentsPath("pending/" + versionFile + ".next");
  eng::HttpRequest req;
  req.url = downloads_.staticFileUrl(versionFile);
  req.toFile = next;
  req.tempFile = downloads_.tempName();
  req.redirects = eng::HttpRedirects::contentHosts;
  req.maxBytes = FileDownloads::maxBytesFor(versionFile);
  req.keepFreeBytes = DownloadLimits::keepFreeSmall;
  http_.request(
      std::move(req),
      [=, this](const eng::HttpResponse& res) {
        auto finish = [onDone](bool staged) {
          if (onDone) onDone(staged);
        };
        if (!res.fileWritten) {
          finish(false);
          return;
        }
        const double offered = QuestionService::readVersionFile(next);
        if (offered < 0) {
          std::printf("[Loader] %s from the server is not a version number; ignored\n", versionFile.c_str());
          eng::files::remove(next);
          finish(false);
          return;
        }
        const std::string pendingVersion = engine_.documentsPath("pending/" + versionFile);
        eng::files::move(next, pendingVersion);
        const double installed =
            QuestionService::readVersionFile(engine_.documentsPath(installedVersionFile));
        if (!(offered > installed)) {
          finish(false);
          return;
        }
        // Fetched after the version file, so a staged archive is never older than
        // its version unless this download failed.
        downloads_.downloadFiles(archiveFile, Loader::AssetType::pendingStaticFiles,
                                 [finish](bool ok, int64_t) { finish(ok); });
      },
      life_.token());
}
