/*
 * Runs HTTP requests through libcurl in two ways: Http works many at once from the engine's
 * frames, and BlockingHttp holds its calling thread until the answer is there. In Http, a request
 * becomes a Transfer on the multi handle, perform moves the bytes and marks what ended, and pump
 * finishes those and calls back, so callbacks run outside libcurl. Both ways share the connection
 * options, the header parsing and the redirect rules, and both take each redirect as a new request
 * after judging it. The certificate file, content origins and connect list are process-wide
 * settings read as requests start.
 */
#include "engine/Http.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Files.h"

namespace eng {

// Makes "Content-Length" and "content-length" the same key, since header names ignore case.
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
  // call_once lets clients made on different threads share one global start, which libcurl needs
  // before its handles are used.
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
  // The blank line that ends the headers has no colon and is dropped here.
  if (colon == std::string::npos || colon == 0) return;
  std::string value = line.substr(colon + 1);
  const auto start = value.find_first_not_of(" \t");
  // "Content-Type:  text/plain" gives "text/plain"; a value of blanks alone becomes empty. A
  // header sent twice keeps its last value.
  value = start == std::string::npos ? std::string() : value.substr(start);
  headers[line.substr(0, colon)] = value;
}

size_t headerToMap(char* data, size_t size, size_t n, void* user) {
  takeHeaderLine(*static_cast<HttpHeaders*>(user), data, size * n);
  // libcurl takes any other count as a failure and aborts the transfer.
  return size * n;
}

std::string& trustedCertificates() {
  static std::string file;
  return file;
}

std::vector<std::string>& contentOrigins() {
  static std::vector<std::string> origins;
  return origins;
}

// The hop count starts at 0, so five redirects are taken and the sixth is refused.
constexpr int maxRedirects = 5;

struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// libcurl keeps the pointer and does not copy the list, so it is owned here and must outlive the
// transfers that use it.
std::unique_ptr<curl_slist, SlistFree>& connectTo() {
  static std::unique_ptr<curl_slist, SlistFree> list;
  return list;
}

// Options every request shares: timeouts, HTTP(S) only, TLS checks on (they
// are libcurl's defaults; set so no later change drops them). libcurl follows
// no redirect itself: each one is judged here before it is taken.
void commonOptions(CURL* e, const std::string& url, const HttpTimeouts& t, char* errbuf) {
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which a program with several threads cannot
  // have.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // libcurl writes into this buffer during the transfer, so it must live as long as the handle
  // uses it.
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // The file replaces the default bundle; the system's certificate folder stays.
  if (!trustedCertificates().empty()) curl_easy_setopt(e, CURLOPT_CAINFO, trustedCertificates().c_str());
  if (connectTo()) curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo().get());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.connectMs);
  // Together these two end a transfer that stays below lowSpeedBytes a second for lowSpeedSeconds,
  // so a stalled server is noticed however long the total timeout is.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, t.lowSpeedBytes);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t.lowSpeedSeconds);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.totalMs);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
}

std::string transportText(CURLcode code, const char* errbuf) {
  // The buffer holds the detailed text, and stays empty when libcurl had none to give.
  if (errbuf && errbuf[0]) return errbuf;
  return curl_easy_strerror(code);
}

// The address a redirect answer points to, when it is one; "" otherwise.
std::string redirectTarget(CURL* e) {
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  if (status < 300 || status > 399) return {};
  char* to = nullptr;
  // With its own following switched off, libcurl still resolves the Location header to a full
  // address here. A 3xx without one, such as 304, gives null and is treated as a plain answer.
  curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &to);
  // The text belongs to the handle and is lost when the handle is used again, so it is copied.
  return to ? std::string(to) : std::string();
}

// Whether a redirect may be taken; prints why not.
bool mayFollow(HttpRedirects policy, int hops, const std::string& from, const std::string& to) {
  const char* why = nullptr;
  if (policy == HttpRedirects::none)
    why = "this request follows none";
  else if (hops >= maxRedirects)
    why = "too many redirects";
  else if (!Http::redirectAllowed(from, to))
    why = "not a content host, or from HTTPS to HTTP";
  if (!why) return true;
  // Only origins are printed, so paths and queries stay out of the console.
  const std::string target = Http::originOf(to);
  const std::string line = "refused a redirect from " + Http::originOf(from) + " to " +
                           (target.empty() ? "an address that is not http(s)" : target) + ": " + why;
  // Once a run for each pair: the connectivity check asks every few seconds.
  static std::mutex m;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(m);
  // insert reports true only for a line not seen before; the lock covers the set because blocking
  // clients may run on other threads.
  if (told.insert(line).second) std::printf("[http] %s\n", line.c_str());
  return false;
}

// A body that only the closing connection ended: no length, no chunks, and
// HTTP/1 (HTTP/2 frames mark the end).
bool isUnframed(CURL* e, const HttpHeaders& headers, bool headOnly) {
  if (headOnly) return false;
  // libcurl answers -1 when no length was announced.
  curl_off_t announced = -1;
  curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced >= 0) return false;
  long version = 0;
  curl_easy_getinfo(e, CURLINFO_HTTP_VERSION, &version);
  if (version >= CURL_HTTP_VERSION_2_0) return false;
  const auto te = findHeader(headers, "transfer-encoding");
  return !(te && te->find("chunked") != std::string::npos);
}

std::string capText(uint64_t cap) {
  return "the answer is larger than the " + std::to_string(cap) + " bytes allowed";
}

// The first client made while none is registered; its destructor clears it again.
Http* currentHttp = nullptr;

// The steady clock does not jump when the system time is set, so deadlines made from it hold.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// All that one request needs from start to delivery. libcurl holds raw pointers to it, to its
// error buffer and to its headers, so it lives on the heap and its address must not change while
// the handle is in use. Its handle must be out of the multi handle before it is destroyed.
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
  std::string url;  // where the request now goes (after redirects)
  int redirects = 0;
  uint64_t maxBytes = 0;
  bool lengthChecked = false;  // the announced length was held against the cap and the free space
  bool writeFailed = false;
  bool ended = false;  // libcurl is done with it; the pump has yet to deliver it
  int code = 0;        // libcurl's result once ended
  // Progress as libcurl last saw it, and as it was last reported.
  curl_off_t total = 0, now = 0;
  // -1 differs from every real count, so the first pump reports progress even when it is still 0
  // of 0.
  curl_off_t reportedTotal = -1, reportedNow = -1;
  char errbuf[CURL_ERROR_SIZE] = {0};

  ~Transfer() {
    if (file) std::fclose(file);
    if (headerList) curl_slist_free_all(headerList);
    if (easy) curl_easy_cleanup(easy);
  }

  // Refuses a body announced too large for its cap or for the disk before
  // the first byte is kept.
  bool announcedFits() {
    lengthChecked = true;
    curl_off_t announced = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // Without an announced length there is nothing to judge yet; onWrite still counts the bytes
    // against the cap.
    if (announced < 0) return true;
    if (static_cast<uint64_t>(announced) > maxBytes) {
      response.tooLarge = true;
      return false;
    }
    if (file && req.keepFreeBytes > 0) {
      const auto free = files::freeSpace(tempPath);
      // With 100 MB announced and 50 MB to keep free, less than 150 MB free refuses the body. When
      // the free space cannot be told, the download goes on.
      if (free && static_cast<uint64_t>(announced) + req.keepFreeBytes > *free) {
        response.noSpace = true;
        return false;
      }
    }
    return true;
  }

  // Keeps one piece of the body, in the file or in memory. Returning less than it was given makes
  // libcurl end the transfer with a write error, so a flag is set first to tell finish the real
  // cause.
  static size_t onWrite(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (!t->lengthChecked && !t->announcedFits()) return 0;
    // Checked before anything is kept: with a cap of 1000 and 900 bytes held, a piece of 200 is
    // refused whole and the count stays at 900.
    if (t->response.bytes + len > t->maxBytes) {
      t->response.tooLarge = true;
      return 0;
    }
    t->response.bytes += len;
    if (t->file) {
      if (std::fwrite(data, 1, len, t->file) != len) {
        t->writeFailed = true;
        t->response.noSpace = files::isNoSpaceError(errno);
        files::noteWriteError(errno);
        return 0;
      }
    } else {
      t->response.body.append(data, len);
    }
    return len;
  }

  // Back to an empty body for the next answer (after a redirect).
  bool restartBody() {
    response.headers.clear();
    response.body.clear();
    response.bytes = 0;
    total = now = 0;
    lengthChecked = false;
    if (!file) return true;
    // Opening with "wb" again empties the file, so the redirect's own body does not end up in
    // front of the real one.
    std::fclose(file);
    file = std::fopen(tempPath.c_str(), "wb");
    return file != nullptr;
  }

  // Only records the numbers: pump reports them later, so no user code runs inside libcurl and
  // several updates in a frame become one report.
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
  // Requests beyond these limits wait inside libcurl until a connection is free.
  curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, 32L);
  hookId_ = engine_.addPhaseHook(FramePhase::Input, [this] { pump(); });
  // A run that waits for work lets libcurl finish before the next frame.
  driverId_ = engine_.addWorkDriver([this](int maxWaitMs) {
    // Returning false tells that there was nothing to wait for.
    if (running_ == 0) return false;
    perform(maxWaitMs);
    return true;
  });
  if (!currentHttp) currentHttp = this;
}

Http::~Http() {
  // The hooks hold this object, so they go first. Each transfer is then dropped without its
  // callback, which gives its work count back and deletes its temporary file, and the multi handle
  // goes last, once no handle is in it.
  engine_.removePhaseHook(hookId_);
  engine_.removeWorkDriver(driverId_);
  while (!transfers_.empty()) drop(*transfers_.begin()->second);
  curl_multi_cleanup(multi_);
  if (currentHttp == this) currentHttp = nullptr;
}

// Read as each request sets its options, so it affects requests started afterwards.
void Http::setTrustedCertificates(std::string pemFile) { trustedCertificates() = std::move(pemFile); }

std::string Http::originOf(const std::string& url) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return {};
  std::string scheme = url.substr(0, sep);
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return {};
  const size_t start = sep + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos) return {};  // no user parts: they only hide the host
  for (auto& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (authority.empty()) return {};
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // The colons inside an IPv6 address are no port separator: in "[::1]" the last colon comes
  // before the bracket, so ":80" is added for http, while "[::1]:8080" keeps its own port.
  const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  if (!hasPort) authority += scheme == "https" ? ":443" : ":80";
  return scheme + "://" + authority;
}

// Replaces the whole list. Addresses are stored in the form originOf gives, which redirectAllowed
// compares with; unusable ones and repeats are left out.
void Http::setContentOrigins(const std::vector<std::string>& addresses) {
  auto& list = contentOrigins();
  list.clear();
  for (const auto& a : addresses)
    if (auto o = originOf(a); !o.empty() && std::find(list.begin(), list.end(), o) == list.end())
      list.push_back(o);
}

bool Http::redirectAllowed(const std::string& from, const std::string& to) {
  const std::string a = originOf(from), b = originOf(to);
  if (a.empty() || b.empty()) return false;
  // Comes before the list, so even a listed host cannot take a request from HTTPS down to HTTP.
  if (a.rfind("https:", 0) == 0 && b.rfind("http:", 0) == 0) return false;
  // The port is part of the origin, so going from http to https on the same host is not "the same"
  // and needs the target in the list.
  if (a == b) return true;
  const auto& list = contentOrigins();
  return std::find(list.begin(), list.end(), b) != list.end();
}

void Http::setConnectTo(const std::vector<std::string>& entries) {
  curl_slist* list = nullptr;
  for (const auto& entry : entries) {
    curl_slist* grown = curl_slist_append(list, entry.c_str());
    // A failed append leaves the list as it was, so the entries added so far are still used.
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

// Also counts requests that have ended but were not yet delivered by pump.
size_t Http::inFlight() const { return transfers_.size(); }

// Fills a Transfer, sets its options and hands it to libcurl. No bytes move here and `onDone` is
// not called from here, even when the file cannot be opened, so the caller has the id before any
// answer arrives.
HttpRequestId Http::request(HttpRequest req, std::function<void(const HttpResponse&)> onDone,
                            LifeToken owner) {
  auto t = std::make_unique<Transfer>();
  t->id = nextId_++;
  t->req = std::move(req);
  t->onDone = std::move(onDone);
  t->owner = std::move(owner);
  t->easy = curl_easy_init();
  // Refers to the request inside the heap object, so it stays valid when `t` is moved into the map
  // below.
  HttpRequest& r = t->req;
  const HttpTimeouts& to = r.timeouts ? *r.timeouts : defaults_;
  t->url = r.url;
  t->maxBytes = r.maxBytes ? r.maxBytes : defaultMaxBytes_;
  CURL* e = t->easy;
  commonOptions(e, r.url, to, t->errbuf);
  // Lets perform find the Transfer again from the bare handle in a libcurl message.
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
    // The size is given apart, so a body with zero bytes in it is sent whole.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    // libcurl does not copy this body; it stays valid because the Transfer owns the request.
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
  // An empty Expect header stops libcurl from asking for "100 Continue" before larger bodies,
  // which would cost a wait on servers that do not answer it.
  if (r.method == "POST") t->headerList = curl_slist_append(t->headerList, "Expect:");
  if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

  if (!r.toFile.empty()) {
    // For "a.zip" in process 412, request 7 writes to "a.zip.part-412-7", so two requests for the
    // same file do not write over each other.
    t->tempPath = !r.tempFile.empty()
                      ? r.tempFile
                      : r.toFile + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(t->id);
    files::createFolders(std::filesystem::path(t->tempPath).parent_path().string());
    const auto free = r.keepFreeBytes > 0 ? files::freeSpace(t->tempPath) : std::nullopt;
    // Refused before the file is made, as the disk is already below the space to keep free.
    if (free && *free < r.keepFreeBytes) {
      t->response.noSpace = true;
    } else {
      t->file = std::fopen(t->tempPath.c_str(), "wb");
      if (!t->file) {
        t->response.noSpace = files::isNoSpaceError(errno);
        files::noteWriteError(errno);
      }
    }
  }

  const HttpRequestId id = t->id;
  Transfer& ref = *t;
  transfers_[id] = std::move(t);
  if (!r.toFile.empty() && !ref.file) {
    // Nothing can be written: fail at the next pump, like any other failure.
    ref.writeFailed = true;
    ref.response.error =
        ref.response.noSpace ? "no space left for " + ref.tempPath : "cannot write " + ref.tempPath;
    // A null handle is how finish and drop know that this request never reached libcurl.
    ref.easy = (curl_easy_cleanup(ref.easy), nullptr);
    ref.ended = true;
    ref.code = static_cast<int>(CURLE_WRITE_ERROR);
    // Never counted as running, so `ended` is already true and nobody calls endWork for it.
    ended_.push_back(id);
  } else {
    // Paired with one endWork: in perform when the transfer ends, or in drop when it is cancelled
    // before that.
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

// False when the id is unknown or already delivered. A cancelled request gets no callback.
bool Http::cancel(HttpRequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return false;
  drop(*it->second);
  return true;
}

void Http::drop(Transfer& t) {
  // The handle leaves the multi handle before the Transfer's destructor cleans it up.
  if (t.easy) curl_multi_remove_handle(multi_, t.easy);
  if (t.file) {
    std::fclose(t.file);
    t.file = nullptr;
  }
  if (!t.tempPath.empty()) files::remove(t.tempPath);
  // Copied because erase destroys `t`.
  const HttpRequestId id = t.id;
  // An ended transfer has already given its count back; its id may still be in `ended_`, where
  // pump skips it.
  if (!t.ended) {
    --running_;
    engine_.endWork();
  }
  transfers_.erase(id);
}

// Turns an ended transfer into the response its callback gets: closes the file, names the failure,
// checks that the body is whole and moves it into place. Runs once, from pump, after the transfer
// has left the map.
void Http::finish(Transfer& t) {
  HttpResponse& res = t.response;
  const auto code = static_cast<CURLcode>(t.code);
  // Makes the response a transport failure with status 0 and no body, so a cut-off answer cannot
  // pass for a good one.
  auto refuse = [&](std::string why) {
    res.transportError = true;
    res.status = 0;
    res.error = std::move(why);
    res.body.clear();
  };
  if (t.file) {
    // Closing writes out what stdio still holds, so it must come before the body is checked or
    // moved, and its failure is a write failure.
    const bool closed = std::fclose(t.file) == 0;
    t.file = nullptr;
    if (!closed) {
      res.noSpace = res.noSpace || files::isNoSpaceError(errno);
      files::noteWriteError(errno);
      t.writeFailed = true;
    }
  }
  if (t.easy) {
    curl_multi_remove_handle(multi_, t.easy);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t announced = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // The two flags come before libcurl's result, which in these cases is only a general write
    // error caused by onWrite.
    if (res.tooLarge) {
      refuse(capText(t.maxBytes));
    } else if (res.noSpace) {
      refuse("no space left on the disk for " + t.req.toFile);
    } else if (code != CURLE_OK || t.writeFailed) {
      refuse(t.writeFailed ? "cannot write " + t.tempPath : transportText(code, t.errbuf));
    } else {
      res.status = static_cast<int>(status);
      res.unframed = isUnframed(t.easy, res.headers, t.req.method == "HEAD");
      if (!t.tempPath.empty() && res.ok()) {
        std::string why;
        // A file with 1000 bytes announced and 900 received is refused, not moved into place.
        if (announced >= 0 && static_cast<uint64_t>(announced) != res.bytes)
          refuse("body of " + std::to_string(res.bytes) + " bytes where " + std::to_string(announced) +
                 " were announced");
        else if (res.unframed && !t.req.isWhole)
          refuse("a body without a length, which this kind of file cannot show to be whole");
        else if (res.unframed && !t.req.isWhole(t.tempPath, why))
          refuse("a body without a length that is not whole (" + why + ")");
      }
    }
  } else {
    // No handle: request has already filled in the error text.
    res.transportError = true;
  }
  // Space refused on the announced length never failed a write, so it is noted here with the
  // matching error number.
  if (res.noSpace) files::noteWriteError(ENOSPC);
  if (!t.tempPath.empty()) {
    // Only a response that is ok() replaces the destination; the body of an error answer is
    // deleted with its temporary file.
    if (res.ok()) {
      files::createFolders(std::filesystem::path(t.req.toFile).parent_path().string());
      res.fileWritten = files::move(t.tempPath, t.req.toFile);
      if (!res.fileWritten) refuse("cannot move the body to " + t.req.toFile);
    }
    if (!res.fileWritten) files::remove(t.tempPath);
  }
}

// Sends the transfer on to its next address and returns true; false means it has ended, as an
// answer, a refused redirect or a file that could not be emptied.
bool Http::followRedirect(Transfer& t) {
  const std::string to = redirectTarget(t.easy);
  if (to.empty()) return false;
  if (!mayFollow(t.req.redirects, t.redirects, t.url, to)) {
    t.response.refusedRedirect = true;
    t.response.error = "refused a redirect to " + originOf(to);
    return false;
  }
  // A handle has to leave the multi handle and be added again for libcurl to start it anew.
  curl_multi_remove_handle(multi_, t.easy);
  if (!t.restartBody()) {
    t.writeFailed = true;
    return false;
  }
  long status = 0;
  // Still the redirect's own status, as nothing has been sent to the new address yet.
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  ++t.redirects;
  t.url = to;
  curl_easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
  // As browsers do: a 303, or a 301/302 after a POST, goes on as a GET.
  if (status == 303 || ((status == 301 || status == 302) && t.req.method == "POST"))
    curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
  curl_multi_add_handle(multi_, t.easy);
  return true;
}

void Http::perform(int ms) {
  // Work the transfers for a few milliseconds: a frame loop that only
  // performed once a frame would take a frame per round trip.
  const int64_t until = steadyMs() + ms;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    bool restarted = false;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      if (!t || t->ended) continue;
      const auto result = msg->data.result;
      // Only a cleanly finished answer can redirect. The restarted transfer stays counted as
      // running, so the engine goes on seeing work in flight.
      if (result == CURLE_OK && followRedirect(*t)) {
        restarted = true;
        continue;
      }
      // From here it waits in `ended_` for pump; the engine's work count is given back now, before
      // the callback has run.
      t->ended = true;
      t->code = static_cast<int>(result);
      ended_.push_back(t->id);
      --running_;
      engine_.endWork();
    }
    const int64_t left = until - steadyMs();
    // After a restart `running` is out of date, since it was counted before the handle was added
    // again, so the loop goes round once more while time is left.
    if (left <= 0 || (running == 0 && !restarted)) break;
    // Sleeps until a socket is ready or the time is up, rather than spinning.
    if (!restarted) curl_multi_poll(multi_, nullptr, 0, static_cast<int>(left), nullptr);
  }
}

// One frame's turn: drops requests of dead owners, moves bytes, reports progress, then delivers
// what ended.
void Http::pump() {
  if (transfers_.empty()) return;
  // Owners that died take their requests with them.
  std::vector<HttpRequestId> dead;
  for (auto& [id, t] : transfers_)
    if (!ownerAlive(t->owner)) dead.push_back(id);
  // Collected first, because cancel erases from the map being walked above.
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
    // A copy, so a callback that cancels its own request does not destroy the function while it
    // runs.
    auto fn = t.req.onProgress;
    const auto total = static_cast<uint64_t>(t.total), now = static_cast<uint64_t>(t.now);
    engine_.safeCall("download progress", [&] { fn(total, now); });
  }
  // In the order they were asked for, whichever finished first.
  std::vector<HttpRequestId> ended;
  // Taken out whole: a request that a callback starts and that fails at once lands in the emptied
  // list and is delivered by the next pump.
  ended.swap(ended_);
  // Ids are handed out in rising order, so sorting them restores the order of the requests.
  std::sort(ended.begin(), ended.end());
  for (auto id : ended) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;  // cancelled after it ended
    // Out of the map before the callback, so that cancelling this id from inside it does nothing
    // and the response stays alive until the call returns.
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    finish(*t);
    // An owner that died since the check above gets no call, but its file has been put in place or
    // cleaned up by then.
    if (!ownerAlive(t->owner) || !t->onDone) continue;
    const HttpResponse& res = t->response;
    auto fn = std::move(t->onDone);
    engine_.safeCall("request completion", [&] { fn(res); });
  }
}

// ---------------------------------------------------------------------------

namespace {

// Where a blocking transfer's bytes go. Without a file they are only counted, not kept.
struct BlockingSink {
  std::FILE* file = nullptr;
  uint64_t bytes = 0;
  uint64_t maxBytes = 0;  // 0: no cap
  bool failed = false, tooLarge = false, noSpace = false;
  const std::function<bool()>* stop = nullptr;
};

size_t sinkWrite(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<BlockingSink*>(user);
  const size_t len = size * n;
  // As with Http, returning 0 aborts the transfer, and the flag set first tells endBlocking why.
  if (s->maxBytes && s->bytes + len > s->maxBytes) {
    s->tooLarge = true;
    return 0;
  }
  if (s->file && std::fwrite(data, 1, len, s->file) != len) {
    s->failed = true;
    s->noSpace = files::isNoSpaceError(errno);
    files::noteWriteError(errno);
    return 0;
  }
  s->bytes += len;
  return len;
}

int sinkProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* s = static_cast<BlockingSink*>(user);
  // A non-zero result makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which endBlocking
  // reports as stopped.
  return s->stop && *s->stop && (*s->stop)() ? 1 : 0;
}

}  // namespace

BlockingHttp::BlockingHttp(HttpTimeouts timeouts) : timeouts_(timeouts) {
  globalInit();
  easy_ = curl_easy_init();
}

BlockingHttp::~BlockingHttp() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

BlockingHttp::Result BlockingHttp::head(const std::string& url) { return perform(url, true, {}, {}, 0); }

BlockingHttp::Result BlockingHttp::getRange(const std::string& url, int64_t first, int64_t last,
                                            const std::string& path, uint64_t maxBytes) {
  std::string range;
  // Both ends are included: 0 and 1023 ask for 1024 bytes. A negative `first` sends no range and
  // so asks for the whole body.
  if (first >= 0) range = std::to_string(first) + "-" + std::to_string(last);
  return perform(url, false, range, path, maxBytes);
}

namespace {

// Opens the file a blocking transfer writes to (none without a path); false,
// with `res` saying why, when it cannot.
bool openSink(BlockingSink& sink, const std::string& path, BlockingHttp::Result& res) {
  if (path.empty()) return true;
  sink.file = std::fopen(path.c_str(), "wb");
  if (sink.file) return true;
  res.transportError = true;
  res.noSpace = files::isNoSpaceError(errno);
  files::noteWriteError(errno);
  res.error = "cannot write " + path;
  return false;
}

void blockingOptions(CURL* e, const std::string& at, const HttpTimeouts& t, bool headOnly,
                     const std::string& range, BlockingSink& sink, HttpHeaders& headers, char* errbuf) {
  curl_easy_reset(e);  // keeps the live connections
  commonOptions(e, at, t, errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &headerToMap);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &sinkWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  // Always on, because the progress callback is where a running transfer notices the stop request.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &sinkProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &sink);
  if (headOnly) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  if (!range.empty()) curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
}

// Closes the file of an ended transfer and fills `res`; returns the redirect
// to take next, or "" when `res` is the answer.
std::string endBlocking(CURL* e, CURLcode code, BlockingSink& sink, const char* errbuf,
                        const std::string& path, HttpRedirects policy, int hops, const std::string& at,
                        BlockingHttp::Result& res) {
  // The last bytes may reach the disk only at the close, so its failure counts like a failed
  // write.
  if (sink.file && std::fclose(sink.file) != 0) {
    sink.failed = true;
    sink.noSpace = sink.noSpace || files::isNoSpaceError(errno);
    files::noteWriteError(errno);
  }
  sink.file = nullptr;
  res.bytes = sink.bytes;
  res.tooLarge = sink.tooLarge;
  res.noSpace = sink.noSpace;
  if (code != CURLE_OK || sink.failed) {
    res.transportError = true;
    res.stopped = code == CURLE_ABORTED_BY_CALLBACK;
    // The cap and the file come before libcurl's text, which would only speak of a failed write.
    res.error = sink.tooLarge ? capText(sink.maxBytes)
                : sink.failed ? "cannot write " + path
                              : transportText(code, errbuf);
    return {};
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  res.status = static_cast<int>(status);
  const std::string to = redirectTarget(e);
  if (to.empty()) return {};
  if (!mayFollow(policy, hops, at, to)) {
    res.refusedRedirect = true;
    res.error = "refused a redirect to " + Http::originOf(to);
    return {};
  }
  return to;
}

}  // namespace

// One request and the redirects that follow it, each hop a new transfer on the same handle so live
// connections are reused.
BlockingHttp::Result BlockingHttp::perform(const std::string& url, bool headOnly, const std::string& range,
                                           const std::string& path, uint64_t maxBytes) {
  Result res;
  CURL* e = static_cast<CURL*>(easy_);
  if (!e) {
    res.transportError = true;
    res.error = "no libcurl handle";
    return res;
  }
  std::string at = url;
  for (int hops = 0;; ++hops) {
    if (stop_ && stop_()) {
      res.stopped = res.transportError = true;
      res.error = "stopped";
      return res;
    }
    // Each hop starts from an empty result, and openSink empties the file again, so only the last
    // answer's headers and body remain.
    res = Result{};
    BlockingSink sink;
    sink.stop = &stop_;
    sink.maxBytes = maxBytes;
    if (!openSink(sink, path, res)) return res;
    char errbuf[CURL_ERROR_SIZE] = {0};
    blockingOptions(e, at, timeouts_, headOnly, range, sink, res.headers, errbuf);
    const CURLcode code = curl_easy_perform(e);
    const std::string to = endBlocking(e, code, sink, errbuf, path, redirects_, hops, at, res);
    if (to.empty()) return res;
    at = to;
  }
}

// Fetches the ranges side by side, at most `inFlight` at once, and calls `onDone` with each one's
// index as it ends, in no fixed order. It returns when all are reported, when `onDone` returns
// false or when a stop is asked for; ranges still running or not begun then get no call.
void BlockingHttp::getRanges(const std::string& url, const std::vector<Range>& ranges, int inFlight,
                             const std::function<bool(size_t, const Result&)>& onDone) {
  // One place in the queue, used for one range after another. libcurl keeps pointers into it, so
  // each slot has its own allocation.
  struct Slot {
    CURL* easy = nullptr;
    size_t index = 0;
    std::string at, range;
    int hops = 0;
    BlockingSink sink;
    Result res;
    char errbuf[CURL_ERROR_SIZE] = {0};
  };
  // Kept in the object after the call, so a later call can reuse its open connections.
  if (!multi_) multi_ = curl_multi_init();
  CURLM* m = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Slot>> slots;
  for (int i = 0; i < std::max(1, inFlight); ++i) slots.push_back(std::make_unique<Slot>());
  std::vector<Slot*> idle, busy;
  for (auto& s : slots) idle.push_back(s.get());
  size_t next = 0;
  bool aborted = false;

  // (Re)starts a slot's request at `slot.at`; false when its file cannot be opened.
  auto launch = [&](Slot& slot) {
    const Range& r = ranges[slot.index];
    slot.res = Result{};
    slot.sink = BlockingSink{};
    slot.sink.stop = &stop_;
    // Bytes 100 to 199 allow 100, so a server that ignores the range and sends the whole file is
    // cut off as too large.
    slot.sink.maxBytes = static_cast<uint64_t>(r.last - r.first + 1);
    slot.errbuf[0] = 0;
    if (!openSink(slot.sink, r.path, slot.res)) return false;
    if (!slot.easy) slot.easy = curl_easy_init();
    blockingOptions(slot.easy, slot.at, timeouts_, false, slot.range, slot.sink, slot.res.headers,
                    slot.errbuf);
    // Set after blockingOptions, whose reset would clear it.
    curl_easy_setopt(slot.easy, CURLOPT_PRIVATE, &slot);
    curl_multi_add_handle(m, slot.easy);
    busy.push_back(&slot);
    return true;
  };
  auto report = [&](Slot& slot) {
    if (!onDone(slot.index, slot.res)) aborted = true;
    idle.push_back(&slot);
  };

  while (!aborted) {
    if (stop_ && stop_()) break;
    while (!aborted && !idle.empty() && next < ranges.size()) {
      Slot& slot = *idle.back();
      idle.pop_back();
      slot.index = next++;
      slot.at = url;
      slot.hops = 0;
      slot.range = std::to_string(ranges[slot.index].first) + "-" + std::to_string(ranges[slot.index].last);
      // A file that cannot be opened is reported at once, and the slot is idle again for the next
      // range.
      if (!launch(slot)) report(slot);
    }
    // Nothing running after the filling step means every range has been reported.
    if (aborted || busy.empty()) break;
    int running = 0;
    curl_multi_perform(m, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Slot* slot = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&slot));
      const CURLcode code = msg->data.result;
      // The message is no longer valid once its handle is removed, so the result code was copied
      // first.
      curl_multi_remove_handle(m, slot->easy);
      std::erase(busy, slot);
      const std::string to = endBlocking(slot->easy, code, slot->sink, slot->errbuf, ranges[slot->index].path,
                                         redirects_, slot->hops, slot->at, slot->res);
      if (!to.empty()) {
        ++slot->hops;
        slot->at = to;
        // A redirected range keeps its slot and index; if its file cannot be opened again, that
        // failure is reported below.
        if (launch(*slot)) continue;
      }
      // Once `onDone` has asked to end, others that finished in the same round are not reported.
      if (!aborted) report(*slot);
    }
    // The progress callbacks see the stop request within this wait.
    if (!busy.empty()) curl_multi_poll(m, nullptr, 0, 100, nullptr);
  }
  // Transfers cut short by a stop or an abort: their files are closed and stay on disk as far as
  // they were written.
  for (Slot* slot : busy) {
    curl_multi_remove_handle(m, slot->easy);
    if (slot->sink.file) std::fclose(slot->sink.file);
  }
  // Cleaned up after the loop above has taken the busy ones out of the multi handle.
  for (auto& s : slots)
    if (s->easy) curl_easy_cleanup(s->easy);
}

}  // namespace eng
