// The desktop's web views: each one is a host process (a browser engine in a
// window of its own, placed over the app's window as a child of it), spoken
// to over its standard input and output in JSON lines. The app never waits
// on it: its output is read without blocking once a frame, and a host that
// cannot start or that dies counts as the page's "exit".
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/WebView.h"

extern char** environ;

namespace eng {

namespace {

std::string withoutFragment(const std::string& url) {
  const auto hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

class HostWebView : public WebView {
 public:
  HostWebView(Engine& engine, const std::string& program, const WebFrame& frame) : WebView(engine) {
    frame_ = frame;
    start(program);
    if (running()) {
      const auto px = pixels();
      send({{"cmd", "create"},
            {"parent", engine_.backend().nativeWindowId()},
            {"x", px[0]},
            {"y", px[1]},
            {"w", px[2]},
            {"h", px[3]}});
    }
  }

  ~HostWebView() override {
    if (toHost_ >= 0) {
      send({{"cmd", "quit"}});
      ::close(toHost_);
    }
    if (fromHost_ >= 0) ::close(fromHost_);
    if (pid_ > 0) {
      // It quits when its input closes; give it a moment, then make sure.
      int status = 0;
      for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(2000);
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
  }

  void open(const std::string& address) override {
    address_ = resolve(address);
    if (running()) {
      send({{"cmd", "open"}, {"url", address_}});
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
    const auto px = pixels();
    if (px != lastPixels_) sendFrame();
    if (fromHost_ < 0) return;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fromHost_, buf, sizeof buf);
      if (n > 0) {
        pending_.append(buf, static_cast<size_t>(n));
        if (pending_.size() > (1u << 20)) pending_.clear();  // a host gone mad; lines are short
        continue;
      }
      if (n == 0) {
        ::close(fromHost_);
        fromHost_ = -1;
        died();
      }
      break;  // EAGAIN: nothing more this frame
    }
    size_t nl;
    while ((nl = pending_.find('\n')) != std::string::npos) {
      handleLine(pending_.substr(0, nl));
      pending_.erase(0, nl + 1);
    }
  }

 private:
  bool running() const { return toHost_ >= 0; }

  std::array<int, 4> pixels() const {
    const float s = engine_.pixelsPerUnit();
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    return {px((frame_.x - engine_.screenOriginX()) * s), px((frame_.y - engine_.screenOriginY()) * s),
            std::max(1, px(frame_.width * s)), std::max(1, px(frame_.height * s))};
  }

  void sendFrame() {
    lastPixels_ = pixels();
    send({{"cmd", "frame"}, {"x", lastPixels_[0]}, {"y", lastPixels_[1]}, {"w", lastPixels_[2]}, {"h", lastPixels_[3]}});
  }

  void start(const std::string& program) {
    if (::access(program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "[webview] the web view host \"%s\" cannot be started\n", program.c_str());
      return;
    }
    ::signal(SIGPIPE, SIG_IGN);  // a host that died must not take the app with it
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    if (!std::getenv("WOBBET_WEBVIEW_VERBOSE"))  // the browser engine is chatty on its error output
      posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
      std::fprintf(stderr, "[webview] the web view host cannot be started (%s)\n", std::strerror(rc));
      ::close(in[1]);
      ::close(out[0]);
      pid_ = -1;
      return;
    }
    toHost_ = in[1];
    fromHost_ = out[0];
    ::fcntl(fromHost_, F_SETFL, ::fcntl(fromHost_, F_GETFL) | O_NONBLOCK);
  }

  void send(const nlohmann::json& msg) {
    if (toHost_ < 0) return;
    const std::string line = msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(toHost_, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(toHost_);
        toHost_ = -1;
        died();
        return;
      }
      done += static_cast<size_t>(n);
    }
  }

  void handleLine(const std::string& line) {
    auto msg = nlohmann::json::parse(line, nullptr, false);
    if (!msg.is_object()) return;
    const std::string event = msg.value("event", "");
    if (event == "navigation") {
      const std::string url = msg.value("url", "");
      // Signals count only from the page this view opened.
      if (withoutFragment(url) != withoutFragment(address_)) return;
      queue({url, msg.value("type", "other")});
    } else if (event == "blocked") {
      std::fprintf(stderr, "[webview] a navigation away from the page was refused\n");
    } else if (event == "error") {
      std::fprintf(stderr, "[webview] %s\n", msg.value("message", "the host reported an error").c_str());
    }
  }

  // The page is gone: whoever shows it leaves as on the page's own "exit".
  void died() {
    if (exitReported_) return;
    exitReported_ = true;
    std::fprintf(stderr, "[webview] the web view host has stopped; the page counts as left\n");
    queue({withoutFragment(address_) + "#exit", "other"});
  }

  pid_t pid_ = -1;
  int toHost_ = -1, fromHost_ = -1;
  std::string pending_;
  std::array<int, 4> lastPixels_{INT_MIN, INT_MIN, 0, 0};
  bool exitReported_ = false;
};

class HostWebViews : public WebViewFactory {
 public:
  HostWebViews(Engine& engine, std::string program) : engine_(engine), program_(std::move(program)) {}
  std::unique_ptr<WebView> create(const WebFrame& frame) override {
    return std::make_unique<HostWebView>(engine_, program_, frame);
  }

 private:
  Engine& engine_;
  std::string program_;
};

}  // namespace

std::unique_ptr<WebViewFactory> makeHostWebViews(Engine& engine, std::string hostProgram) {
  return std::make_unique<HostWebViews>(engine, std::move(hostProgram));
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
