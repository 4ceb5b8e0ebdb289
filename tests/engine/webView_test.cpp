// Web views: the fake that headless runs and tests use, and one real page load
// through the desktop's host program on an X server of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/WebView.h"
#include "support/HeadlessApp.h"

extern char** environ;

namespace {

using testsupport::HeadlessApp;

eng::FakeWebViews& fakes(HeadlessApp& app) { return dynamic_cast<eng::FakeWebViews&>(app.engine().webViews()); }

TEST(WebView, FakeRecordsCallsAndDeliversNavigationsAtTheNextFrame) {
  HeadlessApp app;
  auto view = app.engine().webViews().create({10, 20, 300, 200});
  auto* fake = fakes(app).last();
  ASSERT_EQ(fake, view.get());
  view->setNativeProperty("allowsInlineMediaPlayback", true);
  view->open("assets/books/my book/index.html?book=Ym9vay4x&v=5");
  EXPECT_EQ(view->address(), "file://" + app.documents() + "/assets/books/my%20book/index.html?book=Ym9vay4x&v=5");
  EXPECT_TRUE(fake->properties["allowsInlineMediaPlayback"]);
  EXPECT_FALSE(view->isVisible());
  view->setVisible(true);
  EXPECT_TRUE(view->isVisible());

  std::vector<std::string> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n.type + " " + n.url); });
  fake->signal("ready");
  EXPECT_TRUE(seen.empty()) << "delivered inside the call";
  app.advance(20);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "other " + view->address() + "#ready");

  view->open("https://example.invalid/page.html");
  EXPECT_EQ(view->address(), "https://example.invalid/page.html");
  view.reset();
  EXPECT_EQ(fakes(app).last(), nullptr);
}

TEST(WebView, AListenerMayRemoveItsViewWhileNavigationsWait) {
  HeadlessApp app;
  std::unique_ptr<eng::WebView> view = app.engine().webViews().create({0, 0, 100, 100});
  int calls = 0;
  view->setListener([&](const eng::WebNavigation&) {
    ++calls;
    view.reset();  // leaving on the first signal
  });
  view->open("page.html");
  auto* fake = fakes(app).last();
  fake->signal("book50-3");
  fake->signal("exit");
  app.advance(50);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view, nullptr);
}

TEST(WebView, AHostThatCannotStartCountsAsTheExitOfThePage) {
  HeadlessApp app;
  auto factory = eng::makeHostWebViews(app.engine(), app.documents() + "/no-such-host");
  auto view = factory->create({0, 0, 100, 100});
  std::vector<std::string> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n.url); });
  view->open("page.html");
  app.advance(50);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], view->address() + "#exit");
}

// An X server of the test's own, on the display number it chooses itself.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    ::close(fds[1]);
    char buf[32] = {};
    if (pid_ > 0 && ::read(fds[0], buf, sizeof buf - 1) > 0) display_ = ":" + std::to_string(std::atoi(buf));
    ::close(fds[0]);
  }
  ~OwnXServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(WebViewHost, LoadsOurPageReadsItsSignalsInOrderAndRefusesOtherAddresses) {
  OwnXServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb could not be started (the xvfb package is needed)";
  const char* old = std::getenv("DISPLAY");
  const std::string oldDisplay = old ? old : "";
  ::setenv("DISPLAY", x.display().c_str(), 1);

  HeadlessApp app;
  {
    std::ofstream page(app.documents() + "/page.html");
    page << "<!doctype html><html><body><p>page</p><script>\n"
            "function later(ms, f) { setTimeout(f, ms); }\n"
            "later(100, function () { location.hash = 'ready'; });\n"
            "later(300, function () { location.hash = 'book50-3'; });\n"
            "later(500, function () { location.href = 'file:///elsewhere.html'; });\n"
            "later(900, function () { location.hash = 'exit'; });\n"
            "</script></body></html>\n";
  }
  auto factory = eng::makeHostWebViews(app.engine(), WOBBET_WEBVIEW_HOST);
  auto view = factory->create({0, 0, 320, 240});
  std::vector<eng::WebNavigation> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
  view->setNativeProperty("allowsInlineMediaPlayback", true);
  view->open("page.html");
  view->setVisible(true);

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto hasFragment = [&](const std::string& f) {
    for (const auto& n : seen)
      if (n.url.size() >= f.size() && n.url.compare(n.url.size() - f.size(), f.size(), f) == 0) return true;
    return false;
  };
  while (!hasFragment("#exit") && std::chrono::steady_clock::now() < until) {
    app.advance(17);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  view.reset();
  if (oldDisplay.empty()) ::unsetenv("DISPLAY"); else ::setenv("DISPLAY", oldDisplay.c_str(), 1);

  std::vector<std::string> signals;
  for (const auto& n : seen) {
    EXPECT_EQ(n.url.find("elsewhere"), std::string::npos) << "a navigation away from the page was let through";
    const auto hash = n.url.find('#');
    if (n.type == "other" && hash != std::string::npos) signals.push_back(n.url.substr(hash + 1));
  }
  ASSERT_GE(signals.size(), 3u);
  EXPECT_EQ(signals[0], "ready");
  EXPECT_EQ(signals[1], "book50-3");
  EXPECT_EQ(signals.back(), "exit");
  bool loaded = false;
  for (const auto& n : seen) loaded |= n.type == "loaded";
  EXPECT_TRUE(loaded);
}

}  // namespace
