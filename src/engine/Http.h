#pragma once
// HTTP on libcurl. `Http` is the event-thread client: libcurl's multi
// interface pumped once a frame at the end of phase 1, completions delivered
// there. `BlockingHttp` is for worker threads (the large-file worker).
//
// A transport error (no connection, timeout, TLS failure, cut body) is kept
// apart from an HTTP status: `transportError` is true and `status` is 0.
// TLS peer and host checks are never turned off.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Lifetime.h"

namespace eng {

class Engine;

// Header names compared without regard to case.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using HttpHeaders = std::map<std::string, std::string, CaseInsensitiveLess>;

struct HttpTimeouts {
  long connectMs = 10000;
  // A transfer slower than lowSpeedBytes per second over lowSpeedSeconds
  // fails, so a server that drips a few bytes at a time cannot hold a queue;
  // 1 KB/s is far below any connection a child's games can be played on.
  long lowSpeedBytes = 1024;
  long lowSpeedSeconds = 20;
  // The whole request, answer included (0: no bound). Two minutes carries a
  // picture or an answer over the slowest connection the speed floor lets
  // through; archives ask for more.
  long totalMs = 120000;
};

// Which redirects a request follows. A refused one ends the request with its
// 3xx status, `refusedRedirect` and a console line.
enum class HttpRedirects {
  none,          // none at all (the API: a redirect must not carry a body elsewhere)
  contentHosts,  // to the request's own origin or a content origin, never HTTPS to HTTP
};

struct HttpRequest {
  std::string method = "GET";  // GET, HEAD, POST (others are passed as they are)
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // GET into a file: the body goes to `tempFile` (default: beside `toFile`)
  // and is moved to `toFile` (folders made as needed) only after a 2xx answer
  // whose body is whole: of the announced length, or ended by its last chunk,
  // or, when only the closing connection ended it, approved by `isWhole`
  // (without it such a body is refused). Otherwise the temporary is removed
  // and `toFile` is left as it was.
  std::string toFile;
  std::string tempFile;
  std::function<bool(const std::string& path, std::string& why)> isWhole;
  // (bytesEstimated, bytesTransferred); estimated is 0 while unknown.
  std::function<void(uint64_t, uint64_t)> onProgress;
  std::optional<HttpTimeouts> timeouts;  // nothing: the client's defaults
  HttpRedirects redirects = HttpRedirects::none;
  // The most body bytes taken (0: the client's default); a longer or longer
  // announced body fails the request and nothing of it is kept.
  uint64_t maxBytes = 0;
  // Into a file: bytes that must stay free on the disk besides the body. Less
  // free than that, or a body announced larger than the room left, fails the
  // request as `noSpace` before anything is written.
  uint64_t keepFreeBytes = 0;
};

struct HttpResponse {
  bool transportError = false;
  std::string error;  // the transport error's text, or why a file was refused
  int status = 0;     // the final HTTP status; 0 with a transport error
  HttpHeaders headers;
  std::string body;              // empty for a request into a file
  uint64_t bytes = 0;            // body bytes received
  bool fileWritten = false;      // `toFile` now holds the body
  bool tooLarge = false;         // the body passed the request's cap
  bool noSpace = false;          // the body could not be written for lack of space
  bool refusedRedirect = false;  // a redirect that was not followed (`status` is its 3xx)
  bool unframed = false;         // only the closing connection ended the body

  bool ok() const { return !transportError && status >= 200 && status < 300; }
};

using HttpRequestId = uint64_t;  // 0 is never a request

class Http {
 public:
  explicit Http(Engine& engine);
  ~Http();  // aborts what is in flight without calling back
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  static Http& current();
  static bool exists();
  // A PEM file of certificates every request trusts besides the system's
  // (a local server's own); empty: the system's only.
  static void setTrustedCertificates(std::string pemFile);
  // The base addresses of the content servers: where `contentHosts`
  // redirects may lead (by scheme, host and port).
  static void setContentOrigins(const std::vector<std::string>& addresses);
  // Whether a `contentHosts` request at `from` may follow a redirect to `to`.
  static bool redirectAllowed(const std::string& from, const std::string& to);
  // "scheme://host:port" of an address, lower case, the port always given;
  // empty when it is no http(s) address.
  static std::string originOf(const std::string& url);
  // "HOST:PORT:TO-HOST:TO-PORT" entries: a connection to HOST:PORT goes to
  // TO-HOST:TO-PORT, the address (and a certificate's name) staying as it is;
  // for a local server standing in on another port. Empty: none.
  static void setConnectTo(const std::vector<std::string>& entries);

  // Starts a request; `onDone` runs once on the event thread (inside a later
  // frame, never before this returns). A request bound to an owner's token is
  // dropped without a callback once the owner is gone.
  HttpRequestId request(HttpRequest req, std::function<void(const HttpResponse&)> onDone,
                        LifeToken owner = {});
  // Short forms.
  HttpRequestId head(const std::string& url, std::function<void(const HttpResponse&)> onDone,
                     LifeToken owner = {});
  HttpRequestId get(const std::string& url, std::function<void(const HttpResponse&)> onDone,
                    LifeToken owner = {});
  HttpRequestId post(const std::string& url, std::string body,
                     std::vector<std::pair<std::string, std::string>> headers,
                     std::function<void(const HttpResponse&)> onDone, LifeToken owner = {});

  // Aborts a request without calling back; true when it was in flight.
  bool cancel(HttpRequestId id);
  size_t inFlight() const;

  // Whether the device is on mobile data: never on the desktop; tests set it.
  bool isOnMobileData() const { return mobileData_; }
  void setOnMobileData(bool on) { mobileData_ = on; }

  // Defaults for new requests whose timeouts were left as they are (tests
  // shorten them).
  void setDefaultTimeouts(const HttpTimeouts& t) { defaults_ = t; }
  const HttpTimeouts& defaultTimeouts() const { return defaults_; }
  // The cap of requests that set none (the size of an answer).
  void setDefaultMaxBytes(uint64_t bytes) { defaultMaxBytes_ = bytes; }
  uint64_t defaultMaxBytes() const { return defaultMaxBytes_; }

  // Runs libcurl and delivers what has ended, in the order it was asked for;
  // the engine calls it each frame.
  void pump();

 private:
  struct Transfer;
  // Runs libcurl for up to `ms`; what ends waits in `ended_` for the pump.
  void perform(int ms);
  void finish(Transfer& t);
  void drop(Transfer& t);
  // A redirect answer that the request may follow starts it again there.
  bool followRedirect(Transfer& t);

  Engine& engine_;
  void* multi_ = nullptr;  // CURLM*
  int hookId_ = 0, driverId_ = 0;
  std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<HttpRequestId> ended_;  // ended, not yet delivered
  size_t running_ = 0;                // transfers libcurl still works on
  HttpRequestId nextId_ = 1;
  bool mobileData_ = false;
  HttpTimeouts defaults_;
  uint64_t defaultMaxBytes_ = 2u << 20;
};

// A client for one worker thread: each call blocks until its answer.
class BlockingHttp {
 public:
  struct Result {
    bool transportError = false;
    bool stopped = false;   // ended by the stop request
    bool tooLarge = false;  // the body passed the cap
    bool noSpace = false;   // the body could not be written for lack of space
    bool refusedRedirect = false;
    std::string error;
    int status = 0;
    HttpHeaders headers;  // of the final answer
    uint64_t bytes = 0;   // body bytes written
  };

  explicit BlockingHttp(HttpTimeouts timeouts = {});
  ~BlockingHttp();
  BlockingHttp(const BlockingHttp&) = delete;
  BlockingHttp& operator=(const BlockingHttp&) = delete;

  // Ends a transfer in progress soon after `stop` answers true (called from
  // this client's thread).
  void setStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
  void setRedirects(HttpRedirects r) { redirects_ = r; }

  Result head(const std::string& url);
  // GET of bytes first..last (inclusive) streamed into `path` (created or
  // truncated). A negative `first` asks for the whole body. More than
  // `maxBytes` (0: no cap) fails the request.
  Result getRange(const std::string& url, int64_t first, int64_t last, const std::string& path,
                  uint64_t maxBytes = 0);

  // Ranged GETs of one address, each streamed into its own file (capped at
  // the range's length), up to `inFlight` at a time on connections of their
  // own, so a round trip is paid once per window and not once per range.
  // `onDone(index, result)` runs on this thread as each ends, in whatever
  // order they end; returning false aborts the rest (their files stay as far
  // as they were written). Returns when all have ended, or at once on the
  // stop request (no callback for those it aborted).
  struct Range {
    int64_t first = 0, last = 0;  // inclusive
    std::string path;
  };
  void getRanges(const std::string& url, const std::vector<Range>& ranges, int inFlight,
                 const std::function<bool(size_t index, const Result&)>& onDone);

 private:
  Result perform(const std::string& url, bool headOnly, const std::string& range, const std::string& path,
                 uint64_t maxBytes);
  void* easy_ = nullptr;   // CURL*, reused so connections are kept alive
  void* multi_ = nullptr;  // CURLM* of getRanges, made on first use; keeps its connections
  HttpTimeouts timeouts_;
  std::function<bool()> stop_;
  HttpRedirects redirects_ = HttpRedirects::none;
};

// A header value by case-insensitive name.
std::optional<std::string> findHeader(const HttpHeaders& h, const std::string& name);

}  // namespace eng
