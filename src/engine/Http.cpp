#include "engine/Http.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Files.h"

namespace eng {

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::optional<std::string> findHeader(const HttpHeaders& h, const std::string& name) {
  auto it = h.find(name);
  if (it == h.end()) return std::nullopt;
  return it->second;
}

namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One header line into the map; a new status line (a redirect, a 100
// Continue) starts the headers afresh.
void takeHeaderLine(HttpHeaders& headers, const char* data, size_t n) {
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return;
  std::string value = line.substr(colon + 1);
  const auto start = value.find_first_not_of(" \t");
  value = start == std::string::npos ? std::string() : value.substr(start);
  headers[line.substr(0, colon)] = value;
}

size_t headerToMap(char* data, size_t size, size_t n, void* user) {
  takeHeaderLine(*static_cast<HttpHeaders*>(user), data, size * n);
  return size * n;
}

std::string& trustedCertificates() {
  static std::string file;
  return file;
}

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
std::unique_ptr<curl_slist, SlistFree>& connectTo() {
  static std::unique_ptr<curl_slist, SlistFree> list;
  return list;
}

// Options every request shares: timeouts, redirects over HTTP(S) only, TLS
// checks on (they are libcurl's defaults; set so no later change drops them).
void commonOptions(CURL* e, const std::string& url, const HttpTimeouts& t, char* errbuf) {
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // The file replaces the default bundle; the system's certificate folder stays.
  if (!trustedCertificates().empty()) curl_easy_setopt(e, CURLOPT_CAINFO, trustedCertificates().c_str());
  if (connectTo()) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo().get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.connectMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, t.lowSpeedBytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t.lowSpeedSeconds);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.totalMs);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
}

std::string transportText(CURLcode code, const char* errbuf) {
  if (errbuf && errbuf[0]) return errbuf;
  return curl_easy_strerror(code);
}

Http* currentHttp = nullptr;

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct Http::Transfer {
  HttpRequestId id = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HttpRequest req;
  std::function<void(const HttpResponse&)> onDone;
  LifeToken owner;
  std::FILE* file = nullptr;
  std::string tempPath;
  HttpResponse response;
  bool writeFailed = false;
  bool ended = false;  // libcurl is done with it; the pump has yet to deliver it
  int code = 0;        // libcurl's result once ended
  // Progress as libcurl last saw it, and as it was last reported.
  curl_off_t total = 0, now = 0;
  curl_off_t reportedTotal = -1, reportedNow = -1;
  char errbuf[CURL_ERROR_SIZE] = {0};

  ~Transfer() {
    if (file) std::fclose(file);
    if (headerList) curl_slist_free_all(headerList);
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t onWrite(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    t->response.bytes += len;
    if (t->file) {
      if (std::fwrite(data, 1, len, t->file) != len) {
        t->writeFailed = true;
        return 0;
      }
    } else {
      t->response.body.append(data, len);
    }
    return len;
  }

  static int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    t->total = dltotal;
    t->now = dlnow;
    return 0;
  }
};

Http::Http(Engine& engine) : engine_(engine) {
  globalInit();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl multi handle could not be made");
  // Enough side by side to keep a queue moving without a socket per file.
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 8L);
  curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, 32L);
  hookId_ = engine_.addPhaseHook(FramePhase::Input, [this] { pump(); });
  // A run that waits for work lets libcurl finish before the next frame.
  driverId_ = engine_.addWorkDriver([this](int maxWaitMs) {
    if (running_ == 0) return false;
    perform(maxWaitMs);
    return true;
  });
  if (!currentHttp) currentHttp = this;
}

Http::~Http() {
  engine_.removePhaseHook(hookId_);
  engine_.removeWorkDriver(driverId_);
  while (!transfers_.empty()) drop(*transfers_.begin()->second);
  curl_multi_cleanup(multi_);
  if (currentHttp == this) currentHttp = nullptr;
}

void Http::setTrustedCertificates(std::string pemFile) { trustedCertificates() = std::move(pemFile); }

void Http::setConnectTo(const std::vector<std::string>& entries) {
  curl_slist* list = nullptr;
  for (const auto& entry : entries) {
    curl_slist* grown = curl_slist_append(list, entry.c_str());
    if (!grown) break;
    list = grown;
  }
  connectTo().reset(list);
}

Http& Http::current() {
  if (!currentHttp) throw std::logic_error("no HTTP client");
  return *currentHttp;
}

bool Http::exists() { return currentHttp != nullptr; }

size_t Http::inFlight() const { return transfers_.size(); }

HttpRequestId Http::request(HttpRequest req, std::function<void(const HttpResponse&)> onDone,
                            LifeToken owner) {
  auto t = std::make_unique<Transfer>();
  t->id = nextId_++;
  t->req = std::move(req);
  t->onDone = std::move(onDone);
  t->owner = std::move(owner);
  t->easy = curl_easy_init();
  HttpRequest& r = t->req;
  const HttpTimeouts& to = r.timeouts ? *r.timeouts : defaults_;
  CURL* e = t->easy;
  commonOptions(e, r.url, to, t->errbuf);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &headerToMap);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t->response.headers);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, r.onProgress ? 0L : 1L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
  if (r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.c_str());
  } else if (r.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (!r.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.c_str());
    }
  }
  for (const auto& [name, value] : r.headers)
    t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
  if (r.method == "POST") t->headerList = curl_slist_append(t->headerList, "Expect:");
  if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

  if (!r.toFile.empty()) {
    t->tempPath = !r.tempFile.empty()
                      ? r.tempFile
                      : r.toFile + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(t->id);
    files::createFolders(std::filesystem::path(t->tempPath).parent_path().string());
    t->file = std::fopen(t->tempPath.c_str(), "wb");
  }

  const HttpRequestId id = t->id;
  Transfer& ref = *t;
  transfers_[id] = std::move(t);
  if (!r.toFile.empty() && !ref.file) {
    // Nothing can be written: fail at the next pump, like any other failure.
    ref.writeFailed = true;
    ref.response.error = "cannot write " + ref.tempPath;
    ref.easy = (curl_easy_cleanup(ref.easy), nullptr);
    ref.ended = true;
    ref.code = static_cast<int>(CURLE_WRITE_ERROR);
    ended_.push_back(id);
  } else {
    engine_.beginWork();
    ++running_;
    curl_multi_add_handle(multi_, ref.easy);
  }
  return id;
}

HttpRequestId Http::head(const std::string& url, std::function<void(const HttpResponse&)> onDone,
                         LifeToken owner) {
  HttpRequest r;
  r.method = "HEAD";
  r.url = url;
  return request(std::move(r), std::move(onDone), std::move(owner));
}

HttpRequestId Http::get(const std::string& url, std::function<void(const HttpResponse&)> onDone,
                        LifeToken owner) {
  HttpRequest r;
  r.url = url;
  return request(std::move(r), std::move(onDone), std::move(owner));
}

HttpRequestId Http::post(const std::string& url, std::string body,
                         std::vector<std::pair<std::string, std::string>> headers,
                         std::function<void(const HttpResponse&)> onDone, LifeToken owner) {
  HttpRequest r;
  r.method = "POST";
  r.url = url;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return request(std::move(r), std::move(onDone), std::move(owner));
}

bool Http::cancel(HttpRequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return false;
  drop(*it->second);
  return true;
}

void Http::drop(Transfer& t) {
  if (t.easy) curl_multi_remove_handle(multi_, t.easy);
  if (t.file) {
    std::fclose(t.file);
    t.file = nullptr;
  }
  if (!t.tempPath.empty()) files::remove(t.tempPath);
  const HttpRequestId id = t.id;
  if (!t.ended) {
    --running_;
    engine_.endWork();
  }
  transfers_.erase(id);
}

void Http::finish(Transfer& t) {
  HttpResponse& res = t.response;
  const auto code = static_cast<CURLcode>(t.code);
  if (t.easy) {
    curl_multi_remove_handle(multi_, t.easy);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (code != CURLE_OK) {
      res.transportError = true;
      res.error = t.writeFailed ? "cannot write " + t.tempPath : transportText(code, t.errbuf);
    } else {
      res.status = static_cast<int>(status);
      if (!t.tempPath.empty() && res.ok() && announced >= 0 &&
          static_cast<uint64_t>(announced) != res.bytes) {
        res.transportError = true;
        res.status = 0;
        res.error = "body of " + std::to_string(res.bytes) + " bytes where " +
                    std::to_string(announced) + " were announced";
      }
    }
  } else {
    res.transportError = true;
  }
  if (t.file) {
    const bool closed = std::fclose(t.file) == 0;
    t.file = nullptr;
    if (!closed && res.ok()) {
      res.transportError = true;
      res.status = 0;
      res.error = "cannot write " + t.tempPath;
    }
  }
  if (!t.tempPath.empty()) {
    if (res.ok()) {
      files::createFolders(std::filesystem::path(t.req.toFile).parent_path().string());
      res.fileWritten = files::move(t.tempPath, t.req.toFile);
      if (!res.fileWritten) {
        res.transportError = true;
        res.status = 0;
        res.error = "cannot move the body to " + t.req.toFile;
      }
    }
    if (!res.fileWritten) files::remove(t.tempPath);
  }
}

void Http::perform(int ms) {
  // Work the transfers for a few milliseconds: a frame loop that only
  // performed once a frame would take a frame per round trip.
  const int64_t until = steadyMs() + ms;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      if (!t || t->ended) continue;
      t->ended = true;
      t->code = static_cast<int>(msg->data.result);
      ended_.push_back(t->id);
      --running_;
      engine_.endWork();
    }
    const int64_t left = until - steadyMs();
    if (running == 0 || left <= 0) break;
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(left), nullptr);
  }
}

void Http::pump() {
  if (transfers_.empty()) return;
  // Owners that died take their requests with them.
  std::vector<HttpRequestId> dead;
  for (auto& [id, t] : transfers_)
    if (!ownerAlive(t->owner)) dead.push_back(id);
  for (auto id : dead) cancel(id);

  // A headless run sleeps out the rest of the frame anyway while work is in
  // flight, so it can give libcurl most of the frame; a window keeps its frame.
  if (running_ > 0) perform(engine_.backend().pacedByRealTime() ? 4 : 12);

  // Progress, then completions; callbacks may start or cancel requests, so
  // each is looked up again.
  std::vector<HttpRequestId> ids;
  for (auto& [id, t] : transfers_)
    if (t->req.onProgress && ownerAlive(t->owner) && (t->now != t->reportedNow || t->total != t->reportedTotal))
      ids.push_back(id);
  for (auto id : ids) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    Transfer& t = *it->second;
    if (!ownerAlive(t.owner)) continue;  // an earlier callback ended the owner
    t.reportedNow = t.now;
    t.reportedTotal = t.total;
    auto fn = t.req.onProgress;
    const auto total = static_cast<uint64_t>(t.total), now = static_cast<uint64_t>(t.now);
    engine_.safeCall("download progress", [&] { fn(total, now); });
  }
  // In the order they were asked for, whichever finished first.
  std::vector<HttpRequestId> ended;
  ended.swap(ended_);
  std::sort(ended.begin(), ended.end());
  for (auto id : ended) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;  // cancelled after it ended
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    finish(*t);
    if (!ownerAlive(t->owner) || !t->onDone) continue;
    const HttpResponse& res = t->response;
    auto fn = std::move(t->onDone);
    engine_.safeCall("request completion", [&] { fn(res); });
  }
}

// ---------------------------------------------------------------------------

namespace {

struct BlockingSink {
  std::FILE* file = nullptr;
  uint64_t bytes = 0;
  bool failed = false;
  const std::function<bool()>* stop = nullptr;
};

size_t sinkWrite(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<BlockingSink*>(user);
  const size_t len = size * n;
  if (s->file && std::fwrite(data, 1, len, s->file) != len) {
    s->failed = true;
    return 0;
  }
  s->bytes += len;
  return len;
}

int sinkProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* s = static_cast<BlockingSink*>(user);
  return s->stop && *s->stop && (*s->stop)() ? 1 : 0;
}

}  // namespace

BlockingHttp::BlockingHttp(HttpTimeouts timeouts) : timeouts_(timeouts) {
  globalInit();
  easy_ = curl_easy_init();
}

BlockingHttp::~BlockingHttp() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

BlockingHttp::Result BlockingHttp::head(const std::string& url) { return perform(url, true, {}, {}); }

BlockingHttp::Result BlockingHttp::getRange(const std::string& url, int64_t first, int64_t last,
                                            const std::string& path) {
  std::string range;
  if (first >= 0) range = std::to_string(first) + "-" + std::to_string(last);
  return perform(url, false, range, path);
}

BlockingHttp::Result BlockingHttp::perform(const std::string& url, bool headOnly,
                                           const std::string& range, const std::string& path) {
  Result res;
  CURL* e = static_cast<CURL*>(easy_);
  if (!e) {
    res.transportError = true;
    res.error = "no libcurl handle";
    return res;
  }
  if (stop_ && stop_()) {
    res.stopped = res.transportError = true;
    res.error = "stopped";
    return res;
  }
  BlockingSink sink;
  sink.stop = &stop_;
  if (!path.empty()) {
    sink.file = std::fopen(path.c_str(), "wb");
    if (!sink.file) {
      res.transportError = true;
      res.error = "cannot write " + path;
      return res;
    }
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_reset(e);  // keeps the live connections
  commonOptions(e, url, timeouts_, errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &headerToMap);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &res.headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &sinkWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &sinkProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &sink);
  if (headOnly) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  if (!range.empty()) curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
  const CURLcode code = curl_easy_perform(e);
  if (sink.file && std::fclose(sink.file) != 0) sink.failed = true;
  res.bytes = sink.bytes;
  if (code != CURLE_OK || sink.failed) {
    res.transportError = true;
    res.stopped = code == CURLE_ABORTED_BY_CALLBACK;
    res.error = sink.failed ? "cannot write " + path : transportText(code, errbuf);
    return res;
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  res.status = static_cast<int>(status);
  return res;
}

}  // namespace eng
