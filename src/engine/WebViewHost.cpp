// The desktop's web views: each one is a host process (a browser engine in a
// window of its own, placed over the app's window as a child of it), spoken
// to over its standard input and output in JSON lines. The app never waits
// on it: what it says is read, and what it is told is written, without
// blocking, once a frame. A host that cannot start, that dies or that stops
// reading counts as the page's "exit".
//
// Starting a host (its browser engine, its page process) takes seconds, so
// one is kept ready: started hidden when the app expects a page, and kept
// between pages.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/WebHostLines.h"
#include "engine/WebView.h"

extern char** environ;

namespace eng {

namespace {

using webhost::HostEvent;

// What may wait for a host that does not read, and for how long, before it
// counts as hung.
constexpr size_t maxQueuedBytes = 1u << 20;
constexpr auto maxStall = std::chrono::seconds(5);
// A host told to quit that is still there after this is ended.
constexpr auto quitGrace = std::chrono::seconds(2);

std::string withoutFragment(const std::string& url) {
  const auto hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

// "http://Host:80/assets/" → "http://host/"; nothing for an address that is
// not http or https.
std::optional<std::string> serverOrigin(const std::string& address) {
  const auto colon = address.find("://");
  if (colon == std::string::npos) return std::nullopt;
  std::string scheme = address.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string authority = address.substr(colon + 3, address.find_first_of("/?#", colon + 3) - (colon + 3));
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string defaultPort = scheme == "http" ? ":80" : ":443";
  if (authority.size() > defaultPort.size() &&
      authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
    authority.erase(authority.size() - defaultPort.size());
  if (authority.empty()) return std::nullopt;
  return scheme + "://" + authority + "/";
}

using Clock = std::chrono::steady_clock;

// Waits a moment for a host told to quit, then ends it.
void endSoon(pid_t pid) {
  if (pid <= 0) return;
  int status = 0;
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    ::usleep(2000);
  }
}

// One host process, its pipes and what waits to be written to it.
class HostProcess {
 public:
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Started and told to make its window (hidden); nothing when it cannot start.
  static std::unique_ptr<HostProcess> start(const std::string& program, const nlohmann::json& create) {
    if (::access(program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "[webview] the web view host \"%s\" cannot be started\n", program.c_str());
      return nullptr;
    }
    ::signal(SIGPIPE, SIG_IGN);  // a host that died must not take the app with it
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return nullptr;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return nullptr;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    if (!std::getenv("WOBBET_WEBVIEW_VERBOSE"))  // the browser engine is chatty on its error output
      posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
      std::fprintf(stderr, "[webview] the web view host cannot be started (%s)\n", std::strerror(rc));
      ::close(in[1]);
      ::close(out[0]);
      return nullptr;
    }
    std::unique_ptr<HostProcess> p(new HostProcess(pid, in[1], out[0]));
    p->send(create);
    return p;
  }

  // Its input closes, which makes the host quit; the process is reaped by
  // whoever took its id.
  ~HostProcess() { end(nullptr); }
  pid_t pid() const { return pid_; }

  bool ended() const { return toHost_ < 0; }
  // The count of pages opened in it: the host tags what a page says with it.
  int64_t nextPage() { return ++pages_; }
  int64_t page() const { return pages_; }

  void send(const nlohmann::json& msg) {
    if (ended()) return;
    out_ += msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out_ += '\n';
    flush();
  }

  // Writes what waits and reads what came; the host's events go to `fn`.
  void pump(const std::function<void(const HostEvent&)>& fn) {
    flush();
    if (fromHost_ < 0) return;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fromHost_, buf, sizeof buf);
      if (n > 0) {
        reader_.feed(
            std::string_view(buf, static_cast<size_t>(n)),
            [&](std::string_view line) {
              std::string why;
              if (auto e = webhost::parseHostLine(line, why))
                fn(*e);
              else
                std::fprintf(stderr, "[webview] a line of the web view host is dropped: %s\n", why.c_str());
            },
            [&] {
              std::fprintf(stderr, "[webview] a line of the web view host over %zu bytes is dropped\n",
                           reader_.cap());
            });
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) end(nullptr);
      break;  // EAGAIN: nothing more this frame
    }
  }

  // Ends the host at once (it may be hung).
  void end(const char* why) {
    if (why) std::fprintf(stderr, "[webview] the web view host %s and is ended\n", why);
    if (pid_ > 0 && why) ::kill(pid_, SIGKILL);
    if (toHost_ >= 0) ::close(toHost_);
    if (fromHost_ >= 0) ::close(fromHost_);
    toHost_ = fromHost_ = -1;
    out_.clear();
  }

  bool idle() const { return out_.empty(); }

 private:
  HostProcess(pid_t pid, int toHost, int fromHost) : pid_(pid), toHost_(toHost), fromHost_(fromHost) {
    ::fcntl(toHost_, F_SETFL, ::fcntl(toHost_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fromHost_, F_SETFL, ::fcntl(fromHost_, F_GETFL) | O_NONBLOCK);
  }

  void flush() {
    if (ended()) return;
    while (!out_.empty()) {
      const ssize_t n = ::write(toHost_, out_.data(), out_.size());
      if (n > 0) {
        out_.erase(0, static_cast<size_t>(n));
        stalledSince_.reset();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      end(nullptr);  // its input is gone: it has died
      return;
    }
    if (out_.empty()) return;
    if (!stalledSince_) stalledSince_ = Clock::now();
    if (out_.size() > maxQueuedBytes || Clock::now() - *stalledSince_ > maxStall) end("has stopped reading");
  }

  pid_t pid_;
  int toHost_, fromHost_;
  std::string out_;
  std::optional<Clock::time_point> stalledSince_;
  webhost::LineReader reader_;
  int64_t pages_ = 0;
};

// The host kept ready, and the hosts on their way out.
class HostPool {
 public:
  HostPool(Engine& engine, std::string program, std::vector<std::string> servers)
      : engine_(engine), program_(std::move(program)) {
    allow_.push_back(webAddress(engine_, ""));  // the documents folder, ending in "/"
    for (const auto& s : servers) {
      if (auto o = serverOrigin(s)) {
        if (std::find(allow_.begin(), allow_.end(), *o) == allow_.end()) allow_.push_back(*o);
      } else if (!s.empty()) {
        std::fprintf(stderr, "[webview] \"%s\" is not a server address pages may load from\n", s.c_str());
      }
    }
    hook_ = engine_.addPhaseHook(FramePhase::Input, [this] { tick(); });
  }

  ~HostPool() {
    engine_.removePhaseHook(hook_);
    if (spare_) retire(std::move(spare_));
    // The app is closing: a moment for the hosts to quit, then they are ended.
    for (const auto& e : ending_) endSoon(e.first);
  }

  // The host kept ready, or a new one; nothing when none can start.
  std::unique_ptr<HostProcess> take() {
    if (spare_ && !spare_->ended()) return std::move(spare_);
    if (spare_) retire(std::move(spare_));
    return startOne();
  }

  void prepare() {
    if (!spare_) spare_ = startOne();
  }

  // A host whose page is gone: kept for the next page when it is well and
  // none is kept yet.
  void giveBack(std::unique_ptr<HostProcess> p) {
    if (!p) return;
    if (spare_ || p->ended() || !p->idle()) {
      retire(std::move(p));
      return;
    }
    p->send({{"cmd", "reset"}});
    spare_ = std::move(p);
  }

  void retire(std::unique_ptr<HostProcess> p) {
    if (!p) return;
    const pid_t pid = p->pid();
    p.reset();  // its input closes: it quits
    if (pid > 0) ending_.emplace_back(pid, Clock::now() + quitGrace);
    reap();
  }

 private:
  std::unique_ptr<HostProcess> startOne() {
    return HostProcess::start(program_, {{"cmd", "create"},
                                         {"parent", engine_.backend().nativeWindowId()},
                                         {"x", 0},
                                         {"y", 0},
                                         {"w", 1},
                                         {"h", 1},
                                         {"allow", allow_}});
  }

  void tick() {
    // What the kept host says belongs to no page; it is read so it never
    // blocks on its output.
    if (spare_) {
      spare_->pump([](const HostEvent&) {});
      if (spare_->ended()) retire(std::move(spare_));
    }
    reap();
  }

  void reap() {
    const auto now = Clock::now();
    std::erase_if(ending_, [&](const std::pair<pid_t, Clock::time_point>& e) {
      int status = 0;
      if (::waitpid(e.first, &status, WNOHANG) != 0) return true;
      if (now < e.second) return false;
      ::kill(e.first, SIGKILL);  // told to quit, still there: hung
      ::waitpid(e.first, &status, 0);
      return true;
    });
  }

  Engine& engine_;
  std::string program_;
  std::vector<std::string> allow_;  // address prefixes a page may load from
  std::unique_ptr<HostProcess> spare_;
  std::vector<std::pair<pid_t, Clock::time_point>> ending_;
  int hook_ = 0;
};

class HostWebView : public WebView {
 public:
  HostWebView(Engine& engine, std::weak_ptr<HostPool> pool, const WebFrame& frame)
      : WebView(engine), pool_(std::move(pool)) {
    frame_ = frame;
    if (auto pool = pool_.lock()) host_ = pool->take();
    if (host_) sendFrame();
  }

  ~HostWebView() override {
    if (!host_) return;
    if (auto pool = pool_.lock()) {
      pool->giveBack(std::move(host_));
    } else {
      // The app is closing without its web views' pool.
      const pid_t pid = host_->pid();
      host_.reset();
      endSoon(pid);
    }
  }

  void open(const std::string& address) override {
    address_ = resolve(address);
    if (running()) {
      page_ = host_->nextPage();
      host_->send({{"cmd", "open"}, {"url", address_}, {"page", page_}});
    } else {
      died();
    }
  }

  void setVisible(bool visible) override {
    visible_ = visible;
    send({{"cmd", visible ? "show" : "hide"}});
  }

  void setFrame(const WebFrame& frame) override {
    frame_ = frame;
    sendFrame();
  }

  void setNativeProperty(const std::string& name, bool value) override {
    send({{"cmd", "property"}, {"name", name}, {"value", value}});
  }

 protected:
  void poll() override {
    // The window was resized: the frame's pixels moved.
    if (pixels() != lastPixels_) sendFrame();
    if (!host_) return;
    host_->pump([this](const HostEvent& e) { handle(e); });
    if (host_->ended()) died();
  }

 private:
  bool running() const { return host_ && !host_->ended(); }

  std::array<int, 4> pixels() const {
    const float s = engine_.pixelsPerUnit();
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    return {px((frame_.x - engine_.screenOriginX()) * s), px((frame_.y - engine_.screenOriginY()) * s),
            std::max(1, px(frame_.width * s)), std::max(1, px(frame_.height * s))};
  }

  void sendFrame() {
    lastPixels_ = pixels();
    send({{"cmd", "frame"},
          {"x", lastPixels_[0]},
          {"y", lastPixels_[1]},
          {"w", lastPixels_[2]},
          {"h", lastPixels_[3]}});
  }

  void send(const nlohmann::json& msg) {
    if (!running()) return;
    host_->send(msg);
    if (host_->ended()) died();
  }

  void handle(const HostEvent& e) {
    // What an earlier page of this host said is not this page's.
    if (e.page && *e.page != page_) return;
    switch (e.kind) {
      case HostEvent::Kind::navigation:
        // Signals count only from the page this view opened.
        if (page_ == 0 || withoutFragment(e.url) != withoutFragment(address_)) return;
        queue({e.url, e.type});
        break;
      case HostEvent::Kind::key:
        queueKey({e.key, e.keyDown ? "down" : "up"});
        break;
      case HostEvent::Kind::blocked:
        std::fprintf(stderr, "[webview] a navigation away from the page was refused\n");
        break;
      case HostEvent::Kind::error:
        std::fprintf(stderr, "[webview] %s\n", e.message.c_str());
        break;
      case HostEvent::Kind::started:
        break;
    }
  }

  // The page is gone: whoever shows it leaves as on the page's own "exit".
  void died() {
    if (exitReported_) return;
    exitReported_ = true;
    std::fprintf(stderr, "[webview] the web view host has stopped; the page counts as left\n");
    queue({withoutFragment(address_) + "#exit", "other"});
  }

  std::weak_ptr<HostPool> pool_;
  std::unique_ptr<HostProcess> host_;
  int64_t page_ = 0;
  std::array<int, 4> lastPixels_{INT_MIN, INT_MIN, 0, 0};
  bool exitReported_ = false;
};

class HostWebViews : public WebViewFactory {
 public:
  HostWebViews(Engine& engine, std::string program, std::vector<std::string> servers)
      : engine_(engine), pool_(std::make_shared<HostPool>(engine, std::move(program), std::move(servers))) {}
  std::unique_ptr<WebView> create(const WebFrame& frame) override {
    return std::make_unique<HostWebView>(engine_, pool_, frame);
  }
  void prepare() override { pool_->prepare(); }

 private:
  Engine& engine_;
  std::shared_ptr<HostPool> pool_;
};

}  // namespace

std::unique_ptr<WebViewFactory> makeHostWebViews(Engine& engine, std::string hostProgram,
                                                 std::vector<std::string> servers) {
  return std::make_unique<HostWebViews>(engine, std::move(hostProgram), std::move(servers));
}

std::string defaultWebViewHost() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "wobbet-webview";
  std::string self(buf, static_cast<size_t>(n));
  const auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/wobbet-webview";
}

}  // namespace eng
