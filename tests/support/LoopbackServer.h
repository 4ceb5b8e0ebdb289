#pragma once
// An HTTP server on 127.0.0.1 (an ephemeral port) for download and sync
// tests: canned routes, files from folders, per-route faults and a log of
// every request as it arrived.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Settings.h"

namespace testsupport {

struct Fault {
  int status = 0;          // answer with this status (and a short body) instead
  int delayMs = 0;         // wait before answering
  bool hang = false;       // never answer (until the server stops)
  bool drop = false;       // announce the full length, send half the body, close
  bool noLength = false;   // chunked answer without Content-Length
  bool ignoreRange = false;  // answer a ranged GET with the whole body, 200
  // No Content-Length and no chunks: the body ends where the connection
  // closes (with `drop`, after half of it).
  bool unframed = false;
  bool endless = false;    // the body (repeated) never ends
  int bytesPerSecond = 0;  // send the body this slowly (0: at once)
  // Answer with this redirect (status 302 unless `status` says otherwise).
  std::string redirectTo = "";
  int times = -1;  // how many requests it applies to (-1: all)
  // Only for requests with this Range header ("bytes=0-9"; empty: any).
  std::string range = "";
};

struct LoggedRequest {
  std::string method;
  std::string rawPath;  // as sent, still URL-encoded, without the query
  std::string path;     // decoded
  std::string query;    // raw, without "?"
  std::map<std::string, std::string> params;
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string body;
  std::string header(const std::string& name) const;  // case-insensitive; "" when absent
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

// A certificate and key (PEM files) for a server that speaks HTTPS.
struct TlsFiles {
  std::string certificate, key;
};

class LoopbackServer {
 public:
  LoopbackServer();  // listening on 127.0.0.1 when it returns
  // On another loopback address ("127.0.0.2"): another host for the client.
  explicit LoopbackServer(const std::string& host);
  explicit LoopbackServer(const TlsFiles& tls);  // the same over HTTPS
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://HOST:PORT/" ("https://" with TLS)
  std::string base() const;
  std::string url(const std::string& path) const;  // path without leading "/"

  // A fixed body at a decoded path ("/a/b.jpg").
  void addRoute(const std::string& path, std::string body,
                std::string contentType = "application/octet-stream");
  void removeRoute(const std::string& path);
  // Files of `folder` under the path prefix ("/assets/").
  void serveFolder(const std::string& prefix, const std::string& folder);
  // Answers for every method on paths starting with the prefix (API routes).
  void addHandler(const std::string& prefix, std::function<Reply(const LoggedRequest&)> fn);

  // Faults by decoded path, or for every path with "*".
  void setFault(const std::string& path, Fault f);
  void clearFaults();

  std::vector<LoggedRequest> log() const;
  std::vector<LoggedRequest> requestsFor(const std::string& path) const;
  size_t countFor(const std::string& path) const;
  void clearLog();

  void stop();

 private:
  LoopbackServer(const TlsFiles* tls, std::string host);
  bool tls_ = false;
  std::string host_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (for "connection refused").
int closedPort();

// Settings whose every base address points at the server (or, without one, at
// a closed port), laid out as the demo server's tree.
Settings settingsFor(const LoopbackServer& server);
Settings unreachableServerSettings();

}  // namespace testsupport
