#include "classes/LFDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/constants.h"
#include "base/AppContext.h"
#include "classes/ManifestService.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Timers.h"
#include "engine/Worker.h"
#include "lib/safeNames.h"
#include "lib/utils.h"

namespace fs = std::filesystem;

struct LFDownloader::Job {
  JobFlags flags;
  std::string url, localPath, absPath, documents, prefix, id;
  int64_t manifestType = 0;
  uint64_t maxBytes = 0, keepFree = 0;  // the caps, read on the event thread
  DoneFn onDone;
  std::string pollKey;  // its timer, among the downloader's
  bool reported = false;
};

namespace {

std::string uniqueSuffix(eng::Engine& e) {
  static std::atomic<unsigned> counter{0};
  // Seconds, then a fraction unique within this run (the seeded random
  // source is the games' and is left alone).
  return std::to_string(e.wallClock().nowMs() / 1000) + "." + std::to_string(::getpid()) +
         std::to_string(counter.fetch_add(1) + 1000000);
}

// "bytes FIRST-LAST/TOTAL" exactly as asked.
bool contentRangeMatches(const std::string& value, int64_t first, int64_t last, int64_t total) {
  return value == "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total);
}

std::optional<int64_t> parseLength(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(text);
}

// Appends the chunk files in order to `temp`, streamed (the kernel copies
// when it can), removing each once it is appended so the disk never holds the
// file twice; false on a write failure or a stop request (the chunks not yet
// appended stay for the next attempt).
template <class PathOf>
bool joinChunks(int64_t count, PathOf chunkPath, const std::string& temp, const std::atomic<bool>& stop) {
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  std::vector<char> buf;
  bool ok = true;
  for (int64_t i = 0; i < count && ok; ++i) {
    if (stop.load()) {
      ok = false;
      break;
    }
    const int in = ::open(chunkPath(i).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      ok = false;
      break;
    }
    for (;;) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0);
      if (n > 0) continue;
      if (n == 0) break;
      // Not supported here: plain reads and writes.
      if (buf.empty()) buf.resize(256 * 1024);
      ssize_t r;
      while ((r = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), static_cast<size_t>(r)) != r) {
          ok = false;
          break;
        }
      if (r < 0) ok = false;
      break;
    }
    ::close(in);
    if (ok) eng::files::remove(chunkPath(i));
  }
  if (::close(out) != 0) ok = false;
  return ok;
}

}  // namespace

LFDownloader::LFDownloader(eng::Engine& engine, eng::Http& http, AppContext& links)
    : engine_(engine), http_(http), links_(links), worker_(std::make_unique<eng::Worker>(engine.events())) {}

LFDownloader::~LFDownloader() {
  for (auto& j : jobs_) j->flags.cancelFlag = 1;
  worker_.reset();  // waits for the running job
}

std::string LFDownloader::newPrefix() { return "lf-" + uniqueSuffix(engine_); }

void LFDownloader::download(const std::string& localPath, const std::string& url, int64_t manifestType,
                            DoneFn onDone) {
  ManifestService* manifest = links_.manifestService;
  // The file's own name, as the offline pack compares it, not its URL-encoded form.
  const std::string id = safeNames::decodeSegment(utils::getFilenameFromUrl(url).value_or(url));
  const std::string abs = engine_.documentsPath(localPath);
  // An empty file is no video (an older run could leave one): fetched again.
  if (auto size = eng::files::size(abs); size && *size > 0) {
    if (manifest)
      manifest->add(id, manifestType, static_cast<int64_t>(*size), ManifestService::Status::completed);
    if (onDone) onDone(true, static_cast<int64_t>(*size));
    return;
  }
  if (manifest) manifest->add(id, manifestType, std::nullopt, ManifestService::Status::downloading);

  auto job = std::make_shared<Job>();
  job->url = url;
  job->localPath = localPath;
  job->absPath = abs;
  job->documents = engine_.documentsDir();
  job->id = id;
  job->manifestType = manifestType;
  job->maxBytes = constants().limits.video;
  job->keepFree = constants().limits.keepFree;
  job->onDone = std::move(onDone);
  std::string prefix;
  if (manifest)
    if (auto row = manifest->get(id, manifestType); row && row->data && !row->data->empty()) prefix = *row->data;
  if (prefix.empty() || prefix.find('/') != std::string::npos || prefix.find("..") != std::string::npos) {
    prefix = newPrefix();
    if (manifest) manifest->updateData(id, manifestType, prefix);
  }
  job->prefix = prefix;
  jobs_.push_back(job);
  startPoll(job);
  // One worker thread: a later job waits until the earlier one has ended,
  // so no two workers ever share a prefix or the target.
  worker_->submit([job](const std::atomic<bool>& stop) { work(job, stop); });
}

void LFDownloader::cancel() {
  for (auto& j : jobs_) j->flags.cancelFlag = 1;
}

void LFDownloader::startPoll(const std::shared_ptr<Job>& job) {
  std::weak_ptr<Job> weak = job;
  // A key of its own: two jobs for one file share a chunk prefix, not a poll.
  job->pollKey = "poll-" + std::to_string(++polls_);
  engine_.timers().arm(
      life_.token(), job->pollKey, pollMs,
      [this, weak] {
        auto j = weak.lock();
        if (!j) return;
        if (j->flags.cancelFlag == 1 || j->flags.doneFlag == 1 || http_.isOnMobileData()) finishPoll(j);
      },
      eng::Timers::forever);
}

void LFDownloader::finishPoll(const std::shared_ptr<Job>& job) {
  if (job->reported) return;
  job->reported = true;
  engine_.timers().cancel(life_.token(), job->pollKey);
  std::erase(jobs_, job);
  bool ok = false;
  int64_t bytes = 0;
  // A cancelled job reports a failure: its caller has paused, and the file of
  // a later job must not be taken for its outcome.
  if (job->flags.cancelFlag != 1) {
    if (auto size = eng::files::size(job->absPath); size && *size > 0) {
      ok = true;
      bytes = static_cast<int64_t>(*size);
      if (links_.manifestService)
        links_.manifestService->add(job->id, job->manifestType, bytes, ManifestService::Status::completed);
    }
  }
  if (job->onDone) {
    auto fn = job->onDone;
    engine_.safeCall("large-file download", [&] { fn(ok, bytes); });
  }
}

void LFDownloader::work(const std::shared_ptr<Job>& job, const std::atomic<bool>& stop) {
  JobFlags& f = job->flags;
  auto stopped = [&] { return stop.load() || f.cancelFlag.load() == 1; };
  auto fail = [&](const std::string& why) {
    std::printf("[LFDownloader] %s: %s\n", job->id.c_str(), why.c_str());
    f.doneFlag = 1;
  };
  if (stopped()) return;
  eng::BlockingHttp client;
  client.setStopCheck(stopped);
  client.setRedirects(eng::HttpRedirects::contentHosts);

  const auto head = client.head(job->url);
  if (head.transportError || head.headers.empty()) return fail("no answer to HEAD");
  if (head.status < 200 || head.status >= 300) return fail("HEAD answered " + std::to_string(head.status));
  const auto length = parseLength(eng::findHeader(head.headers, "content-length").value_or(""));
  // An empty file would join to an empty target that counts as done for ever.
  if (!length || *length <= 0) return fail("HEAD without a usable length");
  const int64_t total = *length;
  if (static_cast<uint64_t>(total) > job->maxBytes)
    return fail("announces " + std::to_string(total) + " bytes, more than the " +
                std::to_string(job->maxBytes) + " a video may have");
  // The file and a margin must fit (the join frees each chunk as it appends it).
  if (const auto free = eng::files::freeSpace(job->documents);
      free && static_cast<uint64_t>(total) + job->keepFree > *free) {
    eng::files::noteWriteError(ENOSPC);
    return fail("needs " + std::to_string(total) + " bytes and " + std::to_string(job->keepFree) +
                " to spare, but only " + std::to_string(*free) + " are free");
  }
  const int64_t count = (total + chunkSize - 1) / chunkSize;

  auto chunkPath = [&](int64_t i) { return job->documents + "/" + chunkName(job->prefix, i); };
  // A chunk is written beside its place and moved there once it is shown to
  // be the asked range, so a chunk file of the right size is always good.
  auto partPath = [&](int64_t i) { return chunkPath(i) + ".part"; };
  std::vector<eng::BlockingHttp::Range> missing;
  std::vector<int64_t> indexOf;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t first = i * chunkSize;
    const int64_t last = std::min((i + 1) * chunkSize - 1, total - 1);
    if (auto have = eng::files::size(chunkPath(i)); have && static_cast<int64_t>(*have) == last - first + 1)
      continue;
    missing.push_back({first, last, partPath(i)});
    indexOf.push_back(i);
  }
  std::string failure;
  std::vector<bool> placed(missing.size(), false);
  client.getRanges(job->url, missing, rangesInFlight, [&](size_t k, const eng::BlockingHttp::Result& part) {
    const int64_t i = indexOf[k], first = missing[k].first, last = missing[k].last;
    if (part.stopped) return false;
    if (part.transportError) {
      failure = "chunk " + std::to_string(i) + ": " + part.error;
      return false;
    }
    // Only a 206 for exactly this range, or a 200 when the whole file is one
    // chunk; a server that ignores Range would otherwise fill every chunk with
    // the start of the file.
    const bool ranged =
        part.status == 206 &&
        contentRangeMatches(eng::findHeader(part.headers, "content-range").value_or(""), first, last, total);
    const bool whole = part.status == 200 && count == 1;
    if ((!ranged && !whole) || static_cast<int64_t>(part.bytes) != last - first + 1) {
      failure = "chunk " + std::to_string(i) + " refused (status " + std::to_string(part.status) + ", " +
                std::to_string(part.bytes) + " bytes)";
      return false;
    }
    if (!eng::files::move(missing[k].path, chunkPath(i))) {
      failure = "cannot keep chunk " + std::to_string(i);
      return false;
    }
    placed[k] = true;
    return true;
  });
  // What was refused, cut or still on its way when the fetch ended.
  for (size_t k = 0; k < missing.size(); ++k)
    if (!placed[k]) eng::files::remove(missing[k].path);
  if (stopped()) return;  // doneFlag stays 0
  if (!failure.empty()) return fail(failure);

  if (stop.load()) return;
  const std::string temp =
      job->documents + "/lf-" + std::to_string(::getpid()) + "-" + job->prefix.substr(3) + "-join";
  if (!joinChunks(count, chunkPath, temp, stop)) {
    eng::files::remove(temp);
    if (stop.load()) return;
    return fail("cannot write the joined file");
  }
  if (static_cast<int64_t>(eng::files::size(temp).value_or(0)) != total) {
    eng::files::remove(temp);
    return fail("joined file is not " + std::to_string(total) + " bytes");
  }
  eng::files::createFolders(fs::path(job->absPath).parent_path().string());
  if (!eng::files::move(temp, job->absPath)) {
    eng::files::remove(temp);
    return fail("cannot move the joined file into place");
  }
  for (int64_t i = 0; eng::files::exists(chunkPath(i)); ++i) eng::files::remove(chunkPath(i));
  f.doneFlag = 1;
}
