/*
 * Answers HTTP requests from tables that a test fills, and can spoil the answers on demand. A
 * listening thread passes connections to a pool, whose threads run Impl::handle: it logs the
 * request, takes a matching fault, then looks for a handler, a route and a folder file in that
 * order. The test's thread may change the same tables while requests run, so one mutex guards them
 * and answers work on copies. Stopping sets a flag that wakes waiting answers before the listening
 * thread is joined.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace testsupport {

std::string LoggedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (::strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  return {};
}

namespace {

bool bodylessStatus(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// What a route answers with: fixed bytes or a file, streamed in pieces so a
// large file is never held in memory.
struct Source {
  std::shared_ptr<const std::string> bytes;
  std::string file;
  size_t size = 0;
  std::string contentType;

  // Runs once per piece, so a file is opened afresh and read from `offset`; a length of 600 KiB
  // would go out as 256, 256 and 88. False, for a missing or shortened file or a client that left,
  // ends the answer.
  bool read(size_t offset, size_t length, httplib::DataSink& sink) const {
    if (bytes) return sink.write(bytes->data() + offset, length);
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> buf(std::min<size_t>(length, 256 * 1024));
    while (length > 0) {
      const size_t n = std::min(length, buf.size());
      if (!in.read(buf.data(), static_cast<std::streamsize>(n))) return false;
      if (!sink.write(buf.data(), n)) return false;
      length -= n;
    }
    return true;
  }
};

}  // namespace

struct LoopbackServer::Impl {
  explicit Impl(const TlsFiles* tls)
      : owned(tls ? std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str())
                  : std::make_unique<httplib::Server>()),
        server(*owned) {}
  // Declared before `server`, which is bound to the object held here: members are initialised in
  // this order.
  std::unique_ptr<httplib::Server> owned;
  httplib::Server& server;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stopping = false;

  std::map<std::string, Source> routes;
  std::vector<std::pair<std::string, std::string>> folders;
  std::vector<std::pair<std::string, std::function<Reply(const LoggedRequest&)>>> handlers;
  std::map<std::string, Fault> faults;
  std::vector<LoggedRequest> log;

  // Waits for `ms` or until the server stops; false when it stopped.
  bool wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    if (ms < 0) {
      stopped.wait(lock, [&] { return stopping; });
      return false;
    }
    return !stopped.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
  }

  std::optional<Fault> takeFault(const std::string& path, const std::string& range) {
    std::lock_guard<std::mutex> lock(mutex);
    // The path's own fault comes before the one under "*", which still applies when the first is
    // spent or asks for another Range. Only a fault that is returned uses up a count: `times` 2
    // serves two requests and then stays at 0, while a negative value never runs out.
    for (const std::string& key : {path, std::string("*")}) {
      auto it = faults.find(key);
      if (it == faults.end() || it->second.times == 0) continue;
      if (!it->second.range.empty() && it->second.range != range) continue;
      Fault f = it->second;
      if (it->second.times > 0) --it->second.times;
      return f;
    }
    return std::nullopt;
  }

  std::optional<Source> findSource(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    // An exact route wins over folders, and folders are tried in the order they were added. The
    // copy shares the route's bytes, so removing the route does not disturb an answer under way.
    if (auto it = routes.find(path); it != routes.end()) return it->second;
    for (const auto& [prefix, folder] : folders) {
      if (path.rfind(prefix, 0) != 0) continue;
      const std::string rel = path.substr(prefix.size());
      if (rel.empty() || rel.find("..") != std::string::npos) continue;
      const std::string file = folder + "/" + rel;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      Source s;
      s.file = file;
      s.size = static_cast<size_t>(std::filesystem::file_size(file, ec));
      s.contentType = "application/octet-stream";
      return s;
    }
    return std::nullopt;
  }

  static bool bodyFault(const Fault& f) {
    // These faults need a real body to work on, so a status set beside them replaces only the
    // status and not the body.
    return f.drop || f.noLength || f.unframed || f.endless || f.bytesPerSecond > 0;
  }

  // Writes the body from `offset` (repeated when endless), at most `limit`
  // bytes, slowly when asked; false once the server stops or the client left.
  bool emit(const Fault& f, const Source& src, size_t offset, size_t limit, httplib::DataSink& sink) {
    static const std::string filler(64 * 1024, 'x');
    // One call sends one piece. At 1000 bytes per second, 2500 bytes go out as 1000, 1000 and 500,
    // with a wait of a second after each.
    size_t n = std::min<size_t>(limit, 64 * 1024);
    if (f.bytesPerSecond > 0) n = std::min<size_t>(n, static_cast<size_t>(f.bytesPerSecond));
    if (n == 0) return true;
    bool ok;
    // An empty source has nothing to repeat, so filler is sent for it. Otherwise an endless body
    // wraps: with 10 bytes, offset 25 reads from 5 and takes at most 5, so no read crosses the
    // end.
    if (src.size == 0)
      ok = sink.write(filler.data(), n);
    else if (f.endless)
      ok = src.read(offset % src.size, std::min(n, src.size - offset % src.size), sink);
    else
      ok = src.read(offset, n, sink);
    if (ok && f.bytesPerSecond > 0) return wait(1000);
    return ok;
  }

  // Bodies without a length, endless or slow; `drop` cuts them after half.
  void serveShaped(const Fault& f, const std::shared_ptr<Source>& src, httplib::Response& res) {
    const size_t end = f.endless ? SIZE_MAX : f.drop ? src->size / 2 : src->size;
    // The library calls this after handle() has returned, so the fault is copied and the source
    // shared.
    auto provider = [this, f, src, end](size_t offset, httplib::DataSink& sink) {
      if (offset >= end) {
        if (f.drop) return false;  // the connection is closed
        sink.done();
        return true;
      }
      return emit(f, *src, offset, end - offset, sink);
    };
    // Unframed gives neither a length nor chunks, so the body carries no mark of its end; it is
    // tested first and wins over noLength.
    if (f.unframed) {
      res.set_content_provider(src->contentType, provider);
    } else if (f.noLength || f.endless) {
      res.set_chunked_content_provider(src->contentType, provider);
    } else {
      // The full size is announced even when `drop` halves `end`: of 1000 bytes 500 are sent, and
      // the client sees the body break off.
      res.set_content_provider(src->size, src->contentType,
                               [this, f, src, end](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset >= end) return false;
                                 return emit(f, *src, offset, std::min(length, end - offset), sink);
                               });
    }
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    LoggedRequest entry;
    entry.method = req.method;
    const auto q = req.target.find('?');
    // Without a '?' `q` is npos, and substr then takes the whole target.
    entry.rawPath = req.target.substr(0, q);
    entry.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    entry.path = req.path;
    for (const auto& [k, v] : req.params) entry.params[k] = v;
    for (const auto& [k, v] : req.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
        entry.headers.emplace(k, v);
    entry.body = req.body;
    {
      // Logged before any fault applies, so requests that are refused, delayed or left hanging are
      // counted too.
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back(entry);
    }

    const std::optional<Fault> fault = takeFault(req.path, req.get_header_value("Range"));
    if (fault && (!fault->redirectTo.empty() || (fault->status && !bodyFault(*fault))))
      // A canned answer is whole: the server would otherwise apply the asked range to it (a 416).
      const_cast<httplib::Request&>(req).ranges.clear();
    // The order decides between combined faults: a redirect comes before a hang, a hang before a
    // delay, and after its delay a request goes on to the status or the normal answer.
    if (fault) {
      if (!fault->redirectTo.empty()) {
        res.status = fault->status ? fault->status : 302;
        res.set_header("Location", fault->redirectTo);
        res.set_content("moved", "text/plain");
        return;
      }
      if (fault->hang) {
        wait(-1);
        res.status = 503;
        return;
      }
      if (fault->delayMs > 0 && !wait(fault->delayMs)) {
        res.status = 503;
        return;
      }
      if (fault->status && !bodyFault(*fault)) {
        res.status = fault->status;
        if (!bodylessStatus(fault->status))
          res.set_content("status " + std::to_string(fault->status), "text/plain");
        return;
      }
    }

    std::function<Reply(const LoggedRequest&)> handler;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // There is no break, so the handler added last wins where several prefixes match. It is
      // copied out and called without the lock, so it may itself add routes or read the log.
      for (const auto& [prefix, fn] : handlers)
        if (req.path.rfind(prefix, 0) == 0) handler = fn;
    }
    std::optional<Source> src;
    if (handler) {
      // Several pool threads can be in the same handler at once, so it must guard what it shares.
      const Reply r = handler(entry);
      res.status = r.status;
      if (!fault || !bodyFault(*fault)) {
        // A 204 or 304 carries no body: one sent anyway would be read by the
        // client as the start of the next answer on the same connection.
        if (!bodylessStatus(r.status)) res.set_content(r.body, r.contentType);
        return;
      }
      src.emplace();
      src->bytes = std::make_shared<const std::string>(r.body);
      src->size = r.body.size();
      src->contentType = r.contentType;
    } else {
      src = findSource(req.path);
    }
    if (!src) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    // Reached with a status only when a body fault goes with it; it replaces the handler's status
    // as well.
    if (fault && fault->status) res.status = fault->status;
    auto shared = std::make_shared<Source>(std::move(*src));
    if (fault && (fault->unframed || fault->endless || fault->bytesPerSecond > 0)) {
      serveShaped(*fault, shared, res);
      return;
    }
    if (fault && fault->ignoreRange) {
      // The Request is the server's own; clearing its parsed ranges makes the
      // answer the whole body with 200, as a server without Range support does.
      const_cast<httplib::Request&>(req).ranges.clear();
    }
    if (fault && fault->drop) {
      // The cut lies at half of the whole body, not of the asked range: of 1000 bytes, a request
      // from 600 on gets none.
      const size_t half = shared->size / 2;
      res.set_content_provider(shared->size, shared->contentType,
                               [shared, half](size_t offset, size_t length, httplib::DataSink& sink) {
                                 if (offset < half) shared->read(offset, std::min(length, half - offset), sink);
                                 return false;  // the connection is closed
                               });
      return;
    }
    if (fault && fault->noLength) {
      res.set_chunked_content_provider(shared->contentType, [shared](size_t offset, httplib::DataSink& sink) {
        if (offset >= shared->size) {
          sink.done();
          return true;
        }
        const size_t n = std::min<size_t>(64 * 1024, shared->size - offset);
        return shared->read(offset, n, sink);
      });
      return;
    }
    res.set_content_provider(shared->size, shared->contentType,
                             [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                               const size_t n = std::min<size_t>(length, 256 * 1024);
                               return shared->read(offset, n, sink);
                             });
  }
};

LoopbackServer::LoopbackServer() : LoopbackServer(nullptr, "127.0.0.1") {}
LoopbackServer::LoopbackServer(const std::string& host) : LoopbackServer(nullptr, host) {}
LoopbackServer::LoopbackServer(const TlsFiles& tls) : LoopbackServer(&tls, "127.0.0.1") {}

LoopbackServer::LoopbackServer(const TlsFiles* tls, std::string host)
    : tls_(tls != nullptr), host_(std::move(host)), impl_(std::make_unique<Impl>(tls)) {
  auto& s = impl_->server;
  if (!s.is_valid()) throw std::runtime_error("loopback server: the certificate or key cannot be used");
  // A connection keeps its pool thread while it is open, even when its answer hangs, so the pool
  // needs a thread for each connection a test holds at once.
  s.new_task_queue = [] { return new httplib::ThreadPool(32); };
  s.set_keep_alive_max_count(100000);
  s.set_keep_alive_timeout(2);
  s.set_tcp_nodelay(true);  // no Nagle stalls between the headers and a small body
  auto h = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  s.Get(".*", h);
  s.Post(".*", h);
  s.Put(".*", h);
  s.Delete(".*", h);
  s.Patch(".*", h);
  // Bound here and not on the thread, so that the port is known when the constructor returns and a
  // failure is thrown to the caller.
  port_ = s.bind_to_any_port(host_);
  if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Waits up to about 2 seconds for the listening loop, so that a stop() right afterwards finds it
  // running.
  for (int i = 0; i < 2000 && !impl_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  // Wakes hanging, delayed and slow answers before the join, which would otherwise wait for them:
  // the listening thread ends only after its pool has.
  impl_->stopped.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

std::string LoopbackServer::base() const {
  // Ends in a slash, so url() takes a path without one in front, while routes and faults are keyed
  // with it: url("a") is served by the route "/a".
  return (tls_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_) + "/";
}
std::string LoopbackServer::url(const std::string& path) const { return base() + path; }

void LoopbackServer::addRoute(const std::string& path, std::string body, std::string contentType) {
  Source s;
  s.bytes = std::make_shared<const std::string>(std::move(body));
  s.size = s.bytes->size();
  s.contentType = std::move(contentType);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->routes[path] = std::move(s);
}

void LoopbackServer::removeRoute(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->routes.erase(path);
}

void LoopbackServer::serveFolder(const std::string& prefix, const std::string& folder) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->folders.emplace_back(prefix, folder);
}

void LoopbackServer::addHandler(const std::string& prefix, std::function<Reply(const LoggedRequest&)> fn) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->handlers.emplace_back(prefix, std::move(fn));
}

void LoopbackServer::setFault(const std::string& path, Fault f) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults[path] = f;
}

void LoopbackServer::clearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Requests that have already taken their copy of a fault go on with it, so a hanging one still
  // waits for stop().
  impl_->faults.clear();
}

std::vector<LoggedRequest> LoopbackServer::log() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->log;
}

std::vector<LoggedRequest> LoopbackServer::requestsFor(const std::string& path) const {
  std::vector<LoggedRequest> out;
  for (auto& r : log())
    if (r.path == path) out.push_back(r);
  return out;
}

size_t LoopbackServer::countFor(const std::string& path) const { return requestsFor(path).size(); }

void LoopbackServer::clearLog() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->log.clear();
}

int closedPort() {
  // Bind to an ephemeral port, read it and close it: nothing listens there
  // afterwards (barring a reuse in the moment between).
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  // Stays 1 when a socket call fails, so the caller gets a port number in any case.
  int port = 1;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

namespace {
// `base` must end in a slash, since the paths are just appended.
Settings settingsUnder(const std::string& base) {
  Settings s;
  s.apiURL = base + "api/v2/";
  s.assetServer = base + "assets/";
  s.spriteServer = base + "sprites/";
  s.videoServer = base + "videos/";
  s.bookStorageServer = base + "books/";
  s.bookService = base + "book-service/";
  return s;
}
}  // namespace

Settings settingsFor(const LoopbackServer& server) { return settingsUnder(server.url("")); }

Settings unreachableServerSettings() {
  return settingsUnder("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
}

}  // namespace testsupport
