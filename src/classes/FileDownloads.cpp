/*
 * Turns a named asset of some kind into local paths and addresses, fetches what is missing and
 * reports once to everyone who asked for it. A request counts its outstanding files and ends in
 * fileEnded, whether they were present, downloaded, refused or cancelled. Category and book
 * downloads sit on top: they gather many such requests into one tally and add a manifest entry
 * when all succeeded. Names go through the safe-name check before they become part of a path or an
 * address. Failures that the screens must show are left as a record in the run state.
 */
#include "classes/FileDownloads.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "base/PersistentData.h"
#include "base/constants.h"
#include "base/stateKeys.h"
#include "base/AppContext.h"
#include "classes/LFDownloader.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/WholeFile.h"
#include "engine/Zip.h"
#include "lib/safeNames.h"

// One call of downloadFiles, shared by the callbacks of all its files. It is finished when
// launched is set and outstanding is back to 0; either one alone is not enough.
struct FileDownloads::Request {
  std::string key;
  AssetType kind;
  std::string name;
  bool checkOnly = false;
  bool ok = true;
  // Turns false at the first file not found on disk and is reported to check-only callers; ok
  // tells whether the fetching itself went well.
  bool allPresent = true;
  int64_t bytes = 0;
  int outstanding = 0;
  bool launched = false;  // every file has been looked at
  DoneFn checkDone;       // check-only requests have no queue entry
  std::optional<std::string> bookId;
};

namespace {

// "host" or "host:port": letters, digits, dots and dashes, then 1 to 5 digits.
bool isHostAndPort(std::string_view hp) {
  const size_t colon = hp.find(':');
  const std::string_view host = hp.substr(0, colon);
  // An empty host, as in ":80", and a leading dot or dash are refused before the characters are
  // looked at.
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  for (unsigned char c : host)
    if (!std::isalnum(c) && c != '.' && c != '-') return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = hp.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (unsigned char c : port)
    if (!std::isdigit(c)) return false;
  // At most five digits have passed by now, so the conversion cannot overflow: "65535" is taken,
  // "65536" is not, and neither is "123456".
  return std::stoi(std::string(port)) <= 65535;
}

using Kind = Loader::AssetType;

bool isBookKind(Kind k) {
  return k == Kind::bookImage || k == Kind::bookAudio || k == Kind::bookHighlight || k == Kind::bookLipsync;
}

bool endsWith(const std::string& s, std::string_view tail) {
  // The length test comes first, as the subtraction would wrap around for a string shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What a downloaded file may weigh, how long it may take, and how a body
// without a length shows it is whole, by the kind of file it is.
struct FileRule {
  uint64_t maxBytes = 0;
  long totalMs = 0;  // 0: the client's default
  bool archive = false;
};

FileRule ruleFor(const std::string& localPath) {
  const DownloadLimits& l = constants().limits;
  // Endings are compared in lower case, so "A.PNG" gets the picture limit and not the one for
  // other answers.
  std::string lower = localPath;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  FileRule r;
  if (endsWith(lower, ".jpg") || endsWith(lower, ".jpeg") || endsWith(lower, ".png")) {
    r.maxBytes = l.picture;
  } else if (endsWith(lower, ".mp3")) {
    r.maxBytes = l.sound;
  } else if (endsWith(lower, ".zip")) {
    r.maxBytes = endsWith(lower, "static.db.zip") ? l.contentDatabase : l.assetPack;
    r.totalMs = 30 * 60 * 1000;  // a pack over a slow line; the speed floor still ends a stalled one
    r.archive = true;
  } else {
    r.maxBytes = l.answer;
  }
  return r;
}

// A body without a length is taken only when its kind can tell its own end.
std::function<bool(const std::string&, std::string&)> wholeCheckFor(const std::string& localPath) {
  if (!eng::wholeFile::tellsItsEnd(localPath)) return {};
  // The file is judged by its final name, because the temporary one it is checked under has no
  // ending that tells its kind. A check that cannot decide counts as not whole.
  return [localPath](const std::string& path, std::string& why) {
    return eng::wholeFile::check(path, &why, localPath).value_or(false);
  };
}

// Values that are not fetched as question files: missing or empty ones, those holding "#(" or a
// comma, and the snack pictures named in the constants.
bool skippedQuestionValue(const std::optional<std::string>& v) {
  if (!v || v->empty()) return true;
  if (v->find("#(") != std::string::npos || v->find(',') != std::string::npos) return true;
  const auto& snacks = constants().wobbetSnackImgs;
  return std::find(snacks.begin(), snacks.end(), *v) != snacks.end();
}

}  // namespace

FileDownloads::FileDownloads(eng::Engine& engine, eng::Http& http, AppContext& links,
                             LFDownloader* lfDownloader)
    : engine_(engine), http_(http), links_(links), lf_(lfDownloader) {}

FileDownloads::~FileDownloads() = default;

bool FileDownloads::isBookKind(AssetType kind) { return ::isBookKind(kind); }

uint64_t FileDownloads::maxBytesFor(const std::string& localPath) { return ruleFor(localPath).maxBytes; }

std::string FileDownloads::tempName() {
  // Two names made in the same second differ by the counter, which is atomic so that threads
  // cannot draw the same one. Starting at 1000000 keeps it seven digits wide, so it does not blur
  // into the process id before it: id 432 gives "4321000000", then "4321000001".
  static std::atomic<unsigned> counter{0};
  return engine_.documentsPath("dl-" + std::to_string(engine_.wallClock().nowMs() / 1000) + "." +
                               std::to_string(::getpid()) + std::to_string(counter.fetch_add(1) + 1000000));
}

// The time in seconds changes the address from one second to the next, so a cache that goes by
// address does not answer with an older copy.
std::string FileDownloads::staticFileUrl(const std::string& name) {
  return constants().remotePaths.staticFilesPath.fill(safeNames::encodeSegment(name)) +
         "?v=" + std::to_string(engine_.wallClock().nowMs() / 1000);
}

// Call this before any download starts: the names do not show which run made them, so a temporary
// file still being written would be removed as well.
void FileDownloads::removeStalePartials() {
  // Only the names this app's downloads and joins give their temporaries;
  // the large-file chunks ("lf-" and a number) stay for the next attempt.
  const auto names = eng::files::listFolder(engine_.documentsDir());
  if (!names) return;
  int removed = 0;
  for (const std::string& n : *names) {
    // A plain "lf-" file is kept and only one ending in "-join" goes; every "dl-" file goes,
    // staged archives among them.
    const bool partial = n.rfind("dl-", 0) == 0 || (n.rfind("lf-", 0) == 0 && endsWith(n, "-join"));
    if (partial && eng::files::isFile(engine_.documentsPath(n)) &&
        eng::files::remove(engine_.documentsPath(n)))
      ++removed;
  }
  if (removed > 0)
    std::printf("[Loader] removed %d half-written download(s) left by an earlier run\n", removed);
}

// ---------------------------------------------------------------------------
// Critical download error.

const char* const Loader::noSpaceHeading = "Not Enough Space";
const char* const Loader::noSpaceText =
    "This device is out of storage space, so the files this activity needs cannot be saved. Please free some "
    "space on the device and try again.";

// A failed write already seen settles it without asking the disk. When the free space cannot be
// read the answer is no, so an unknown state is not reported as a full disk.
bool FileDownloads::isOutOfSpace() {
  if (eng::files::noSpaceFailureSeen()) return true;
  const auto free = eng::files::freeSpace(engine_.documentsDir());
  return free && *free < DownloadLimits::keepFreeSmall;
}

void FileDownloads::setCriticalDownloadError(std::optional<std::string> heading,
                                             std::optional<std::string> subheading,
                                             const std::string& errorType) {
  // A write that failed for lack of space is the cause, whatever the caller
  // guessed; a caller without texts of its own also hears of a full disk.
  if (errorType == constants().errorTypes.download &&
      (eng::files::noSpaceFailureSeen() || (!heading && !subheading && isOutOfSpace()))) {
    std::printf("[Loader] the download failed for lack of space on the device\n");
    heading = Loader::noSpaceHeading;
    subheading = Loader::noSpaceText;
  }
  RunState& pd = *links_.persistentData;
  // The old record is dropped whole, or a heading from an earlier error would stay beside a new
  // error that has none.
  pd.clear(state::criticalDownloadError);
  PersistentData& rec = pd.sub(state::criticalDownloadError);
  rec.set("error", true);
  if (heading) rec.set("heading", *heading);
  if (subheading) rec.set("subheading", *subheading);
  rec.set("errorType", errorType);
}

Loader::CriticalDownloadError FileDownloads::hasCriticalDownloadError(bool clear) {
  RunState& pd = *links_.persistentData;
  CriticalDownloadError out;
  if (pd.contains(state::criticalDownloadError)) {
    PersistentData& rec = pd.sub(state::criticalDownloadError);
    out.hasError = rec.isTrue("error");
    // A missing key, a value that is not text and an empty text all read as no text, so the caller
    // can fall back on its own wording.
    auto textOf = [&](const char* key) -> std::optional<std::string> {
      if (!rec.contains(key)) return std::nullopt;
      const StoreValue v = rec.get(key);
      if (!v.isText() || v.text().empty()) return std::nullopt;
      return v.text();
    };
    out.heading = textOf("heading");
    out.subheading = textOf("subheading");
    if (auto t = textOf("errorType")) out.errorType = *t;
  }
  // The texts were copied out above, so clearing the record here does not touch what is returned.
  if (clear) {
    pd.clear(state::criticalDownloadError);
    eng::files::clearNoSpaceFailure();  // told; a later failure is judged afresh
  }
  return out;
}

// ---------------------------------------------------------------------------
// Files by kind.

std::optional<std::vector<Loader::FileSpec>> FileDownloads::filesFor(const std::string& name, AssetType kind,
                                                                     const Extra& extra) {
  const Constants& c = constants();
  const auto& r = c.remotePaths;
  const auto& d = c.docPath;
  std::vector<FileSpec> out;
  auto safe = [](const std::string& v, const char* what) { return safeNames::checkedSegment(v, what); };
  // An empty list and no list differ: these kinds have nothing to fetch here and the request
  // succeeds, while a refused name gives no list and the request fails.
  if (kind == Kind::general || kind == Kind::wobbetRoomAssets) return out;

  if (kind == Kind::videoThumbnail) {
    // The name is a host and path; each segment must be safe on its own.
    auto code = safe(extra.categoryCode.value_or(""), "video thumbnail category");
    if (!code) return std::nullopt;
    // The first segment is the host, with an optional port; the rest are
    // path segments, each encoded.
    const size_t hostEnd = name.find('/');
    const std::string host = name.substr(0, hostEnd);
    if (!isHostAndPort(host)) {
      std::printf("[Loader] refused a video thumbnail address: its host is not a host name with a port\n");
      return std::nullopt;
    }
    // The host goes in as it stands, since encoding could change the colon before a port. With
    // "host:80/a b/c.jpg" the loop then checks and encodes "a b" and "c.jpg" one by one, so the
    // slashes between them survive.
    std::string path = host;
    size_t start = hostEnd == std::string::npos ? name.size() : hostEnd + 1;
    // A name without a slash is a host alone and skips the loop; otherwise the loop ends after the
    // segment that has no slash behind it.
    while (hostEnd != std::string::npos) {
      const size_t slash = name.find('/', start);
      auto seg = safe(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start),
                      "video thumbnail address");
      if (!seg) return std::nullopt;
      path += "/" + safeNames::encodeSegment(*seg);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    out.push_back({fillTemplate(d.videoThumbnail, *code), "https://" + path});
    return out;
  }

  auto n = safe(name, "download");
  if (!n) return std::nullopt;
  // Addresses take the encoded name, local paths the plain one. Using the encoded form for both
  // would store a file under a name that later look-ups do not ask for.
  const std::string enc = safeNames::encodeSegment(*n);
  auto one = [&](const std::string& local, const RemoteTemplate& remote) {
    out.push_back({fillTemplate(local, *n), remote.fill(enc)});
  };
  // The local path needs the book id as well as the file name, while the address is filled from
  // the file name alone. A refused id gives false, and the whole list is then given up.
  auto book = [&](const std::string& local, const RemoteTemplate& remote) -> bool {
    auto id = safe(extra.bookId.value_or(""), "book id");
    if (!id) return false;
    out.push_back({fillTemplate(local, {*id, *n}), remote.fill(enc)});
    return true;
  };
  switch (kind) {
    case Kind::questionGraphic: one(d.questionImg, r.questionImg); break;
    case Kind::questionAudio: one(d.audio, r.audio); break;
    case Kind::speechAudio: one(d.speechAudio, r.speechAudio); break;
    case Kind::wobbetSprite: {
      const auto& l = d.wobbetSprites;
      const auto& s = r.wobbetSprites;
      one(l.racingGame, s.racingGame);
      one(l.lobbyScreen, s.lobbyScreen);
      one(l.speaking, s.speaking);
      one(l.idle, s.idle);
      one(l.snackGame, s.snackGame);
      one(l.giggleLeft, s.giggleLeft);
      break;
    }
    case Kind::storluxWobbet:
      one(d.wobbetSprites.speaking, r.wobbetSprites.speaking);
      one(d.wobbetSprites.idle, r.wobbetSprites.idle);
      break;
    case Kind::turvelSprite:
      one(d.turvelSprites.idle, r.turvelSprites.idle);
      one(d.turvelSprites.sleeping, r.turvelSprites.sleeping);
      one(d.turvelSprites.squiggle, r.turvelSprites.squiggle);
      break;
    case Kind::avatarSprite:
      one(d.avatarSprites.racingGame, r.avatarSprites.racingGame);
      one(d.avatarSprites.lobbyScreen, r.avatarSprites.lobbyScreen);
      one(d.avatarSprites.sprintingGame, r.avatarSprites.sprintingGame);
      break;
    case Kind::bookThumbnail:
    case Kind::bookThumbnailHD: {
      // "book1810" → "b1810"
      const std::string number = n->rfind("book", 0) == 0 ? n->substr(4) : *n;
      // The bare name "book" leaves nothing after the prefix and is refused, as "b" alone names no
      // book.
      if (number.empty()) return std::nullopt;
      const std::string b = "b" + number;
      const bool hd = kind == Kind::bookThumbnailHD;
      out.push_back({fillTemplate(hd ? d.bookThumbnailHD : d.bookThumbnail, b),
                     (hd ? r.bookThumbnailHD : r.bookThumbnail).fill(safeNames::encodeSegment(b))});
      break;
    }
    case Kind::pendingStaticFiles:
      out.push_back({fillTemplate(d.pending.path, *n), staticFileUrl(*n)});
      break;
    case Kind::bookImage:
    case Kind::bookAudio:
    case Kind::bookHighlight:
    case Kind::bookLipsync: {
      const bool ok = kind == Kind::bookImage       ? book(d.storlux.image, r.storlux.image)
                      : kind == Kind::bookAudio     ? book(d.storlux.audio, r.storlux.audio)
                      : kind == Kind::bookHighlight ? book(d.storlux.highlight, r.storlux.highlight)
                                                    : book(d.storlux.lipsync, r.storlux.lipsync);
      if (!ok) return std::nullopt;
      break;
    }
    default: break;
  }
  return out;
}

// Fetches the files of one asset that are not on disk yet. The callback may run before this
// returns, for instance when everything is present, so callers must have their own state ready
// first.
void FileDownloads::downloadFiles(const std::string& name, AssetType kind, DoneFn onDone,
                                  ProgressFn onProgress, bool checkOnly, const Extra& extra) {
  const std::string key = name + "_" + std::to_string(static_cast<int>(kind));
  if (!checkOnly) {
    // A request for the same name and kind is already under way, so the caller only waits for its
    // result. Check-only calls never join: they answer at once from the disk.
    auto it = downloadQueue_.find(key);
    if (it != downloadQueue_.end()) {
      it->second.push_back(std::move(onDone));
      return;
    }
  }
  auto req = std::make_shared<Request>();
  req->key = key;
  req->kind = kind;
  req->name = name;
  req->checkOnly = checkOnly;
  req->bookId = extra.bookId;
  if (checkOnly)
    req->checkDone = std::move(onDone);
  else
    downloadQueue_[key].push_back(std::move(onDone));

  const auto files = filesFor(name, kind, extra);
  if (!files) {
    req->ok = req->allPresent = false;
  } else {
    for (const FileSpec& f : *files) {
      const std::string local = engine_.documentsPath(f.localPath);
      // Pending static files are fetched anew even when a copy exists, so a check-only call for
      // them reports them as not present.
      const bool always = kind == Kind::pendingStaticFiles;
      if (!always) {
        // A file on disk costs no request but still counts by its size, so the total covers the
        // whole asset and not just what was fetched now.
        if (auto size = eng::files::size(local)) {
          req->bytes += static_cast<int64_t>(*size);
          continue;
        }
      }
      req->allPresent = false;
      if (!checkOnly) startFile(req, f, onProgress);
    }
  }
  // Only now may the request end. Before this, a file that ended early could have brought the
  // count to 0 while others were still to be started. The call below also finishes a request that
  // started nothing.
  req->launched = true;
  fileEnded(req);
}

void FileDownloads::startFile(const std::shared_ptr<Request>& req, const FileSpec& file,
                              const ProgressFn& onProgress) {
  // Counted before the request is sent, so the request cannot look finished in between.
  ++req->outstanding;
  const std::string target = engine_.documentsPath(file.localPath);
  const FileRule rule = ruleFor(file.localPath);
  eng::HttpRequest hr;
  hr.url = file.url;
  // A staged archive is checked again before it takes its place: a body
  // without a length that stopped early looks like a whole answer to HTTP.
  hr.toFile = rule.archive ? tempName() + ".zip" : target;
  hr.tempFile = tempName();
  hr.redirects = eng::HttpRedirects::contentHosts;
  hr.maxBytes = rule.maxBytes;
  hr.isWhole = wholeCheckFor(file.localPath);
  // Its unpacking later checks its own room.
  hr.keepFreeBytes = DownloadLimits::keepFreeSmall;
  if (rule.totalMs) {
    eng::HttpTimeouts t = http_.defaultTimeouts();
    t.totalMs = rule.totalMs;
    hr.timeouts = t;
  }
  if (onProgress) hr.onProgress = onProgress;
  // Address and destination are copied for the callback, because the request is moved away below.
  const std::string url = file.url;
  const std::string received = hr.toFile;
  const bool archive = rule.archive;
  // The callback is built before the request has a number, so both share this cell, which is
  // filled when the call returns.
  auto id = std::make_shared<eng::HttpRequestId>(0);
  *id = http_.request(
      std::move(hr),
      [this, req, url, archive, received, target, id](const eng::HttpResponse& res) {
        inFlight_.erase(*id);
        --req->outstanding;
        // An archive counts as written only after it proved whole and was moved to its target.
        // Until then the target keeps whatever it held, so a broken pack never replaces a good
        // one.
        bool written = res.fileWritten;
        if (written && archive) {
          std::string why;
          if (!eng::zip::isWholeArchive(received, &why)) {
            std::printf("[Loader] %s is not a whole archive (%s); not staged\n", url.c_str(), why.c_str());
            written = false;
          } else if (!eng::files::move(received, target)) {
            std::printf("[Loader] %s could not be moved into place; not staged\n", url.c_str());
            written = false;
          }
          // The staged copy is of no use after a refusal and is deleted at once. The failure is
          // marked here because the chain below passes over this case.
          if (!written) {
            eng::files::remove(received);
            req->ok = false;
          }
        }
        if (written) {
          req->bytes += static_cast<int64_t>(res.bytes);
        } else if (res.fileWritten) {
          // Received but refused above.
        } else if (isBookKind(req->kind) && !res.transportError && (res.status == 404 || res.status == 410)) {
          // The server has no such file: the book does without it.
          std::printf("[Loader] book %s: the server has no %s (status %d); skipped\n",
                      req->bookId.value_or("?").c_str(), url.c_str(), res.status);
        } else {
          req->ok = false;
          if (res.transportError)
            std::printf("[Loader] %s failed: %s\n", url.c_str(), res.error.c_str());
          else
            std::printf("[Loader] %s failed with status %d\n", url.c_str(), res.status);
        }
        fileEnded(req);
      },
      life_.token());
  inFlight_[*id] = req;
}

void FileDownloads::cancelDownloads() {
  if (inFlight_.empty()) return;
  // Taken first: the callbacks below may start new downloads, which stay.
  auto flights = std::move(inFlight_);
  inFlight_.clear();
  std::vector<std::shared_ptr<Request>> ended;
  // Each cancelled file is counted out here in place of its callback, and its request is marked as
  // failed.
  for (auto& [id, req] : flights) {
    http_.cancel(id);
    --req->outstanding;
    req->ok = false;
    // A request with several files in flight is noted once. Six sprite files on their way give six
    // flights but one entry, so its waiters hear of the end a single time, after all six are
    // counted out.
    if (std::find(ended.begin(), ended.end(), req) == ended.end()) ended.push_back(req);
  }
  std::printf("[Loader] %zu download(s) cancelled: the screen waiting for them gave up\n", flights.size());
  for (auto& req : ended) fileEnded(req);
}

void FileDownloads::fileEnded(const std::shared_ptr<Request>& req) {
  // Reached after each file and once after the launch loop; all but the last of these calls stop
  // here.
  if (!req->launched || req->outstanding > 0) return;
  if (req->ok && !req->checkOnly && links_.manifestService) {
    // The texts "6" and "3" match the number of files filesFor lists for these two kinds, so a
    // file added there needs a change here too.
    if (req->kind == Kind::wobbetSprite)
      links_.manifestService->add(req->name, ManifestService::Types::wobbet, req->bytes,
                                  ManifestService::Status::completed, "6");
    else if (req->kind == Kind::turvelSprite)
      links_.manifestService->add(req->name, ManifestService::Types::turvel, req->bytes,
                                  ManifestService::Status::completed, "3");
  }
  if (req->checkOnly) {
    if (req->checkDone) req->checkDone(req->allPresent && req->ok, req->bytes);
    return;
  }
  auto it = downloadQueue_.find(req->key);
  if (it == downloadQueue_.end()) return;
  // The waiters are taken out and the entry erased before any is called. A callback may ask for
  // the same asset again, which then starts a fresh request instead of joining one that has ended.
  std::vector<DoneFn> callbacks = std::move(it->second);
  downloadQueue_.erase(it);
  for (auto& cb : callbacks)
    if (cb) engine_.safeCall("download callback", [&] { cb(req->ok, req->bytes); });
}

namespace {
// The files of one category or book fetched together: how many are still
// out, whether all came, and their bytes.
struct Tally {
  size_t remaining = 0;
  bool ok = true;
  int64_t bytes = 0;
};
}  // namespace

void FileDownloads::downloadRequiredFilesForCategory(const std::string& categoryCode, DoneFn onDone,
                                                     bool checkOnly, bool noCriticalError) {
  // A name used by two questions is listed twice; both entries get their callback, so the tally
  // still comes out even.
  std::vector<std::pair<std::string, AssetType>> wanted;
  bool readable = false;
  if (links_.questionService) {
    if (auto questions = links_.questionService->getQuestions(categoryCode)) {
      readable = true;
      for (const Question& q : *questions) {
        // Each v points to an optional text, hence the double star below, which is reached only
        // for values the test has found to be present.
        for (const auto* v : {&q.questionGraphic, &q.answerGraphic, &q.distractorGraphic})
          if (!skippedQuestionValue(*v)) wanted.emplace_back(**v, AssetType::questionGraphic);
        if (!skippedQuestionValue(q.questionAudio))
          wanted.emplace_back(*q.questionAudio, AssetType::questionAudio);
      }
    }
  }
  if (!readable) std::printf("[Loader] category %s: no questions could be read\n", categoryCode.c_str());

  auto st = std::make_shared<Tally>();
  // The full number is set before the first file is asked for. Files already on disk answer inside
  // downloadFiles, and a count raised one by one would hit 0 after the first of them.
  st->remaining = wanted.size();
  st->ok = readable;
  const size_t count = wanted.size();
  auto finish = [this, st, categoryCode, onDone, checkOnly, count] {
    if (!checkOnly && st->ok && links_.manifestService)
      links_.manifestService->add(categoryCode, ManifestService::Types::category, st->bytes,
                                  ManifestService::Status::completed, std::to_string(count));
    if (onDone) onDone(st->ok, st->bytes);
  };
  // Without a file no callback would ever come, so the end is reported here. Questions that were
  // read but name no files are a success with 0 bytes; unreadable ones are a failure.
  if (wanted.empty()) {
    if (!readable && !checkOnly && !noCriticalError) setCriticalDownloadError();
    finish();
    return;
  }
  for (const auto& [name, kind] : wanted) {
    downloadFiles(
        name, kind,
        [this, st, finish, categoryCode, name = name, checkOnly, noCriticalError](bool ok, int64_t bytes) {
          st->bytes += bytes;
          if (!ok) {
            st->ok = false;
            // In a check a missing file is an ordinary answer, so it is neither logged nor turned
            // into an error for the screen.
            if (!checkOnly) {
              std::printf("[Loader] category %s: file %s failed\n", categoryCode.c_str(), name.c_str());
              if (!noCriticalError) setCriticalDownloadError();
            }
          }
          // A failed file does not cut the wait short: the caller hears once, after the last file,
          // with the bytes of all of them.
          if (--st->remaining == 0) finish();
        },
        {}, checkOnly);
  }
}

void FileDownloads::downloadFilesforBooks(const BookFiles& bookFiles, const std::string& bookId,
                                          DoneFn onDone, bool reportOnly, bool noCriticalError) {
  std::vector<std::pair<std::string, AssetType>> wanted;
  auto skip = [](const std::string& n) { return n.find("#(") != std::string::npos; };
  for (const auto& img : bookFiles.images)
    if (!skip(img)) wanted.emplace_back(img, AssetType::bookImage);
  for (size_t i = 0; i < bookFiles.audio.size(); ++i) {
    const std::string& page = bookFiles.audio[i];
    if (skip(page)) continue;
    wanted.emplace_back(page, AssetType::bookAudio);
    wanted.emplace_back(page, AssetType::bookLipsync);
    // The first page has no highlight file. Three pages therefore give three sounds, three
    // lip-syncs and two highlights, eight files in all; a skipped page still keeps its place in
    // the count.
    if (i >= 1) wanted.emplace_back(page, AssetType::bookHighlight);
  }
  for (const auto& pet : bookFiles.sprites)
    if (!skip(pet)) wanted.emplace_back(pet, AssetType::storluxWobbet);

  auto st = std::make_shared<Tally>();
  st->remaining = wanted.size();
  auto finish = [this, st, bookId, onDone, reportOnly] {
    if (!reportOnly && st->ok && links_.manifestService)
      links_.manifestService->add(bookId, ManifestService::Types::book, st->bytes,
                                  ManifestService::Status::completed, "");
    if (onDone) onDone(st->ok, st->bytes);
  };
  // A book without files counts as complete, with 0 bytes.
  if (wanted.empty()) {
    finish();
    return;
  }
  Extra extra;
  extra.bookId = bookId;
  for (const auto& [name, kind] : wanted) {
    downloadFiles(
        name, kind,
        [this, st, finish, bookId, name = name, noCriticalError](bool ok, int64_t bytes) {
          st->bytes += bytes;
          if (!ok) {
            st->ok = false;
            std::printf("[Loader] book %s: file %s failed\n", bookId.c_str(), name.c_str());
            if (!noCriticalError) setCriticalDownloadError();
          }
          if (--st->remaining == 0) finish();
        },
        {}, false, extra);
  }
}

void FileDownloads::downloadVideo(const std::string& fileName, DoneFn onDone) {
  auto name = safeNames::checkedSegment(fileName, "video");
  // A refused name or a missing large-file downloader is reported as a failure straight away, so
  // the caller is not left waiting.
  if (!name || !lf_) {
    if (onDone) onDone(false, 0);
    return;
  }
  // The large-file downloader calls onDone itself; these downloads do not enter the queue here,
  // and cancelDownloads does not reach them.
  lf_->download(constants().docPath.video + *name,
                constants().remotePaths.video.address() + safeNames::encodeSegment(*name),
                ManifestService::Types::video, std::move(onDone));
}
