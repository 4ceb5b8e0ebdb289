// Web views: the fake that headless runs and tests use, and one real page load
// through the desktop's host program on an X server of the test's own.
#include "engine/WebView.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "engine/Engine.h"
#include "engine/WebHostLines.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the X server
// starts with the test's own environment.
extern char** environ;

namespace {

using testsupport::HeadlessApp;
using testsupport::TempDir;

// The cast to a reference throws std::bad_cast if the app runs with anything other than the fake,
// so a wrong setup fails the test at once.
eng::FakeWebViews& fakes(HeadlessApp& app) { return dynamic_cast<eng::FakeWebViews&>(app.engine().webViews()); }

TEST(WebView, FakeRecordsCallsAndDeliversNavigationsAtTheNextFrame) {
  HeadlessApp app;
  auto view = app.engine().webViews().create({10, 20, 300, 200});
  auto* fake = fakes(app).last();
  // fake is a second, non-owning pointer to the object that view owns, so it must not be used once
  // view is reset.
  ASSERT_EQ(fake, view.get());
  view->setNativeProperty("allowsInlineMediaPlayback", true);
  // A relative address is looked up in the documents folder. The space in the path becomes %20,
  // while the query after the "?" stays as it was given.
  view->open("assets/books/my book/index.html?book=Ym9vay4x&v=5");
  EXPECT_EQ(view->address(), "file://" + app.documents() + "/assets/books/my%20book/index.html?book=Ym9vay4x&v=5");
  EXPECT_TRUE(fake->properties["allowsInlineMediaPlayback"]);
  EXPECT_FALSE(view->isVisible());
  view->setVisible(true);
  EXPECT_TRUE(view->isVisible());

  std::vector<std::string> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n.type + " " + n.url); });
  // The signal becomes a navigation to the current address with "#ready" added, of type "other".
  // It waits for the next frame, so a listener is not called from inside the code that caused the
  // signal.
  fake->signal("ready");
  EXPECT_TRUE(seen.empty()) << "delivered inside the call";
  app.advance(20);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "other " + view->address() + "#ready");

  // An address that brings its own scheme is taken unchanged.
  view->open("https://example.invalid/page.html");
  EXPECT_EQ(view->address(), "https://example.invalid/page.html");
  view.reset();
  // The factory must forget a view that is destroyed, or last would hand out a dangling pointer.
  EXPECT_EQ(fakes(app).last(), nullptr);
}

TEST(WebView, AListenerMayRemoveItsViewWhileNavigationsWait) {
  HeadlessApp app;
  std::unique_ptr<eng::WebView> view = app.engine().webViews().create({0, 0, 100, 100});
  int calls = 0;
  view->setListener([&](const eng::WebNavigation&) {
    ++calls;
    // This destroys the view from inside its own listener. The delivery loop must neither touch
    // the view afterwards nor hand on the second signal that waits in the same frame, so calls
    // stays at 1.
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
  // The path names no program. The failed start reaches the app as a navigation to "#exit", the
  // same signal a page sends when it is done, so a listener that waits for the exit does not hang.
  auto factory = eng::makeHostWebViews(app.engine(), app.documents() + "/no-such-host");
  auto view = factory->create({0, 0, 100, 100});
  std::vector<std::string> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n.url); });
  view->open("page.html");
  app.advance(50);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], view->address() + "#exit");
}

TEST(WebHostLines, ALineIsTakenOnlyWithTheRightTypes) {
  using K = eng::webhost::HostEvent::Kind;
  // kind counts only for lines that are taken; in the refused rows it merely fills the field.
  struct Case {
    const char* line;
    bool taken;
    K kind;
  };
  // Type and page may be missing, but if present with the wrong type they spoil the whole line: a
  // page of "2" or 2.5 is refused, not converted. Key lines must also have a known name and phase,
  // so "a" and "sideways" are refused.
  const Case cases[] = {
      {R"({"event":"navigation","url":"file:///a.html#ready","type":"other","page":2})", true, K::navigation},
      {R"({"event":"navigation","url":"file:///a.html"})", true, K::navigation},
      {R"({"event":"navigation","url":5})", false, K::navigation},
      {R"({"event":"navigation"})", false, K::navigation},
      {R"({"event":"navigation","url":"a","type":["other"]})", false, K::navigation},
      {R"({"event":"navigation","url":"a","page":"2"})", false, K::navigation},
      {R"({"event":"navigation","url":"a","page":2.5})", false, K::navigation},
      {R"({"event":"key","name":"back","phase":"down","page":1})", true, K::key},
      {R"({"event":"key","name":"back","phase":"sideways"})", false, K::key},
      {R"({"event":"key","name":"a","phase":"up"})", false, K::key},
      {R"({"event":"key","name":7,"phase":"up"})", false, K::key},
      {R"({"event":"error","message":{"text":"x"}})", false, K::error},
      {R"({"event":"error"})", true, K::error},
      {R"({"event":"blocked","url":"http://x/"})", true, K::blocked},
      {R"({"event":"started"})", true, K::started},
      {R"({"event":42})", false, K::started},
      {R"({"event":"dance"})", false, K::started},
      {R"(["event","navigation"])", false, K::started},
      {R"({"event":"navigation","url":"a")", false, K::started},
      {"", false, K::started},
  };
  for (const auto& c : cases) {
    std::string why;
    const auto e = eng::webhost::parseHostLine(c.line, why);
    // A line is either taken with its kind or refused with a reason in why, which is what a log
    // would need to show.
    EXPECT_EQ(e.has_value(), c.taken) << c.line;
    if (e)
      EXPECT_EQ(e->kind, c.kind) << c.line;
    else
      EXPECT_FALSE(why.empty()) << c.line;
  }
  std::string why;
  const auto e = eng::webhost::parseHostLine(R"({"event":"navigation","url":"u#exit","page":3})", why);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->url, "u#exit");
  // The line gave no type, so the default "other" is filled in.
  EXPECT_EQ(e->type, "other");
  EXPECT_EQ(e->page, 3);
}

TEST(WebHostLines, ALineOverTheCapIsDroppedAloneWhereverTheReadsEnd) {
  const std::string big(100, 'x');
  // With a cap of 50, the lines of 100 and 200 characters are too long and the three short ones
  // pass. The last piece, "part", has no line end and is therefore not handed out.
  const std::string input = "one\n" + big + "\ntwo\n" + big + big + "\nthree\npart";
  // The sizes put the read borders in different places: at each byte, inside short lines, inside
  // the long ones, and nowhere. At 64 the line of 200 spans several reads and must still count as
  // one dropped line.
  for (size_t chunk : {size_t(1), size_t(7), size_t(64), input.size()}) {
    eng::webhost::LineReader reader(50);
    std::vector<std::string> lines;
    int dropped = 0;
    for (size_t at = 0; at < input.size(); at += chunk)
      reader.feed(
          std::string_view(input).substr(at, chunk), [&](std::string_view l) { lines.emplace_back(l); },
          [&] { ++dropped; });
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"})) << "reads of " << chunk;
    EXPECT_EQ(dropped, 2) << "reads of " << chunk;
  }
}

// A stand-in for the host program: a shell script that answers an "open"
// with what `onOpen` prints (`nav NAME` prints a navigation of the page to
// "#NAME"; $url and $page are the page's).
std::string fakeHost(const TempDir& dir, const std::string& onOpen) {
  const std::string path = dir.file("host.sh");
  // Input lines other than an "open" are read and ignored. The sed patterns expect the JSON
  // without blanks around the colons and an address without quotes in it. onOpen is put into the
  // script as it is, so it must be valid shell code and can use nav, $url and $page.
  testsupport::writeFile(
      path,
      "#!/bin/sh\n"
      "nav() { printf '{\"event\":\"navigation\",\"url\":\"%s#%s\",\"type\":\"other\",\"page\":%s}\\n' "
      "\"$url\" \"$1\" \"$page\"; }\n"
      "while IFS= read -r line; do\n"
      "  case \"$line\" in *'\"cmd\":\"open\"'*)\n"
      "    page=$(printf '%s\\n' \"$line\" | sed 's/.*\"page\":\\([0-9]*\\).*/\\1/')\n"
      "    url=$(printf '%s\\n' \"$line\" | sed 's/.*\"url\":\"\\([^\"]*\\)\".*/\\1/')\n" +
          onOpen +
          "\n  ;; esac\n"
          "done\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

// What came after the "#" of each navigation.
std::vector<std::string> fragments(const std::vector<eng::WebNavigation>& seen) {
  std::vector<std::string> out;
  // A navigation without a "#", such as the plain load of a page, adds nothing; "page.html#ready"
  // adds "ready".
  for (const auto& n : seen) {
    const auto hash = n.url.find('#');
    if (hash != std::string::npos) out.push_back(n.url.substr(hash + 1));
  }
  return out;
}

// Frames until `done` holds, for at most `seconds` of real time (a real
// process answers in real time).
bool pumpUntil(HeadlessApp& app, const std::function<bool()>& done, int seconds = 20) {
  // The limit is taken from the steady clock, which changes of the system time do not move. App
  // time and real time are separate here: each round is 17 ms for the app but may take only about
  // 5 ms.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the time limit, so one that already holds succeeds without
  // running a frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    app.advance(17);
    // Gives the other process time to run and answer, instead of spinning through frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// For use as the condition of pumpUntil: it looks through all navigations again on each round, so
// the order of arrival does not matter.
bool hasFragment(const std::vector<eng::WebNavigation>& seen, const std::string& f) {
  const auto all = fragments(seen);
  return std::find(all.begin(), all.end(), f) != all.end();
}

TEST(WebViewHost, LinesThatFailTheirChecksAreDroppedAloneAndLaterLinesCount) {
  HeadlessApp app;
  TempDir dir;
  // Good navigations stand between the bad lines, so each of them shows that reading went on after
  // the line before it. The bad ones are wrong types, an array, a line with 200000 characters of
  // padding, and a key for page 999, which is not the page that was opened.
  auto factory = eng::makeHostWebViews(app.engine(), fakeHost(dir, R"sh(
    huge=$(head -c 200000 /dev/zero | tr '\0' x)
    printf '%s\n' '{"event":"navigation","url":5}' '{"event":"navigation","url":"a","page":"one"}' '["x"]'
    nav ready
    printf '{"event":"navigation","url":"%s#huge","page":%s,"pad":"%s"}\n' "$url" "$page" "$huge"
    nav book50-3
    printf '%s\n' '{"event":"key","name":"back","phase":"down","page":999}'
    nav exit)sh"));
  auto view = factory->create({0, 0, 100, 100});
  std::vector<eng::WebNavigation> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
  view->open("page.html");
  ASSERT_TRUE(pumpUntil(app, [&] { return hasFragment(seen, "exit"); }))
      << ::testing::PrintToString(fragments(seen));
  // The whole list is compared, so a bad line that slipped through would show as an extra entry.
  EXPECT_EQ(fragments(seen), (std::vector<std::string>{"ready", "book50-3", "exit"}));
  // Lines from the host that are dropped do not count as errors of the app.
  EXPECT_EQ(app.engine().errorCount(), 0u);
}

TEST(WebViewHost, EscapeInThePagesWindowIsTheAppsBackKey) {
  HeadlessApp app;
  TempDir dir;
  // Two keys belong to the open page and the third to the page number after it. The navigation is
  // printed last, so once "ready" has arrived the key lines before it have been read as well.
  auto factory = eng::makeHostWebViews(app.engine(), fakeHost(dir, R"sh(
    printf '{"event":"key","name":"back","phase":"down","page":%s}\n' "$page"
    printf '{"event":"key","name":"back","phase":"up","page":%s}\n' "$page"
    printf '{"event":"key","name":"back","phase":"up","page":%s}\n' "$((page + 1))"
    nav ready)sh"));
  auto view = factory->create({0, 0, 100, 100});
  std::vector<std::string> keys;
  const int id = app.engine().input().pushKeyListener([&](const eng::KeyEvent& e) {
    keys.push_back(e.keyName + " " + e.phase);
    return true;
  });
  std::vector<eng::WebNavigation> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
  view->open("page.html");
  ASSERT_TRUE(pumpUntil(app, [&] { return hasFragment(seen, "ready"); }));
  // The listener writes to keys, a local of this test, so it is taken out before the test ends.
  app.engine().input().removeKeyListener(id);
  EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up"})) << "a key of another page counted";
}

TEST(WebViewHost, AHostThatStopsReadingIsEndedAndNoCallWaitsForIt) {
  HeadlessApp app;
  TempDir dir;
  const std::string script = dir.file("host.sh");
  // The shell writes down its own process id, and exec then turns that same process into sleep.
  // The id in the file is therefore the id of the host, which from then on reads nothing.
  testsupport::writeFile(script, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
  ::chmod(script.c_str(), 0755);
  auto factory = eng::makeHostWebViews(app.engine(), script);
  auto view = factory->create({0, 0, 100, 100});
  std::vector<eng::WebNavigation> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
  view->open("page.html");
  pid_t pid = 0;
  // The file may not be there yet or may still be empty; pid then stays 0 and the next round tries
  // again.
  ASSERT_TRUE(pumpUntil(app, [&] {
    std::ifstream(dir.file("pid")) >> pid;
    return pid > 0;
  }));

  // Were a call to wait on the host, the watchdog ends the host so the test ends.
  std::atomic<bool> callsDone{false}, watchdogFired{false};
  // After 20 seconds it kills the host, which frees a call that is stuck writing to it. The test
  // then fails with a message instead of hanging.
  std::thread watchdog([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!callsDone && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!callsDone) {
      watchdogFired = true;
      ::kill(pid, SIGKILL);
    }
  });
  // Each frame differs from the one before it in x, so no call repeats the last one. The 30000
  // changes pile up against a host that takes none of them.
  for (int i = 0; i < 30000; ++i) view->setFrame({static_cast<float>(i % 500), 0, 100, 100});
  callsDone = true;
  // The thread must be joined before the test can return, since destroying a running std::thread
  // ends the whole program. That is why no ASSERT stands between its start and this line.
  watchdog.join();
  EXPECT_FALSE(watchdogFired) << "the frame changes waited for a host that does not read";

  // Giving up on the host looks to the app like the exit of the page, just as with a host that
  // could not start.
  app.advance(20);
  EXPECT_EQ(fragments(seen), (std::vector<std::string>{"exit"}));
  view.reset();
  app.advance(20);
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
  // has waited for still exists, so this also checks that the host was reaped.
  EXPECT_NE(::kill(pid, 0), 0) << "the host was left running";
}

// An X server of the test's own, on the display number it chooses itself,
// that the test's processes use while it lives.
class OwnXServer {
 public:
  // Starts the server and waits until it has named its display. If a step fails, display stays
  // empty, which is what NEED_X tests.
  OwnXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Xvfb writes the number it picked to this descriptor. A plain pipe stays open across the
    // start of the child, so the number in the argument is valid there too.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    // The return value is an error number, and on failure pid_ is set to -1 so that the destructor
    // signals no process. The write end is closed next: otherwise the read below would wait
    // forever on a server that ended without writing.
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    ::close(fds[1]);
    char buf[32] = {};
    // The read waits until the server has its number. One byte of the zeroed buffer is left over,
    // so the text is terminated; atoi stops at the line end, and "7\n" becomes ":7".
    if (pid_ > 0 && ::read(fds[0], buf, sizeof buf - 1) > 0) display_ = ":" + std::to_string(std::atoi(buf));
    ::close(fds[0]);
    // getenv points into the environment, which setenv may change, so the old value is copied
    // before the new one is set. The variable holds for the whole process, and host programs
    // started later inherit it.
    const char* old = std::getenv("DISPLAY");
    oldDisplay_ = old ? old : "";
    if (!display_.empty()) ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~OwnXServer() {
    if (oldDisplay_.empty())
      ::unsetenv("DISPLAY");
    else
      ::setenv("DISPLAY", oldDisplay_.c_str(), 1);
    // The wait after the signal reaps the server, so that it is gone before the next test starts
    // its own.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_, oldDisplay_;
};

// ASSERT returns from the function it stands in, so this must be used in the test body itself and
// before anything that needs the display.
#define NEED_X(x) \
  ASSERT_FALSE((x).display().empty()) << "Xvfb could not be started (the xvfb package is needed)"

TEST(WebViewHost, LoadsOurPageReadsItsSignalsInOrderAndRefusesOtherAddresses) {
  // Declared first and so destroyed last: the app and its views go while their display is still
  // there.
  OwnXServer x;
  NEED_X(x);
  HeadlessApp app;
  {
    // The block closes the file, and so writes it out, before the view opens it.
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
  // The result is not checked here; if the exit does not come, the checks on signals below fail
  // and show how far the page got.
  pumpUntil(app, [&] { return hasFragment(seen, "exit"); });
  view.reset();

  std::vector<std::string> signals;
  for (const auto& n : seen) {
    // The page tries to leave for another file at 500 ms. The attempt must not be reported, and
    // the "exit" at 900 ms shows that the page lived on after it.
    EXPECT_EQ(n.url.find("elsewhere"), std::string::npos) << "a navigation away from the page was let through";
    const auto hash = n.url.find('#');
    if (n.type == "other" && hash != std::string::npos) signals.push_back(n.url.substr(hash + 1));
  }
  // An ASSERT, since the lines below index into the list and would read past its end if it were
  // shorter.
  ASSERT_GE(signals.size(), 3u);
  EXPECT_EQ(signals[0], "ready");
  EXPECT_EQ(signals[1], "book50-3");
  EXPECT_EQ(signals.back(), "exit");
  bool loaded = false;
  for (const auto& n : seen) loaded |= n.type == "loaded";
  EXPECT_TRUE(loaded);
}

// A page of the documents folder that tries to read a file elsewhere and send
// it to a server that is none of the app's: both are refused, while its own
// script and the app's server still load.
TEST(WebViewHost, APageLoadsOnlyFromTheDocumentsFolderAndTheAppsServers) {
  OwnXServer x;
  NEED_X(x);
  HeadlessApp app;
  TempDir elsewhere;
  // Two servers on the same machine differ only in whether the factory is told about them, so a
  // refusal must come from that list.
  testsupport::LoopbackServer ours, theirs;
  ours.addRoute("/fine.txt", "fine", "text/plain");
  testsupport::writeFile(elsewhere.file("secret.txt"), "secret words");
  testsupport::writeFile(elsewhere.file("outside.js"), "window.outside = 1;");
  testsupport::writeFile(app.documents() + "/book/content.js", "window.fromContent = 1;");
  // Marks between @ signs are filled in below. The page waits for three answers: the file read,
  // the leak and the request to our server. The image and the web socket are not among them and
  // are checked through the other server's log. Results go out as fragments 150 ms apart, so that
  // each becomes a navigation of its own, with "exit" at the end.
  std::string page = R"html(<!doctype html><html><head>
<script src="content.js"></script><script src="file://@OUTSIDE@"></script></head><body><script>
var results = [window.fromContent ? 'script-ok' : 'script-refused', window.outside ? 'outside-ok' : 'outside-refused'];
var waiting = 3;
function got(r) { results.push(r); if (--waiting === 0) send(); }
function send() {
  var queue = results.concat(['exit']);
  (function next() { if (queue.length) { location.hash = queue.shift(); setTimeout(next, 150); } })();
}
var x = new XMLHttpRequest();
try {
  x.open('GET', 'file://@SECRET@');
  x.onload = function () { got(x.responseText.indexOf('secret') >= 0 ? 'read-ok' : 'read-refused'); };
  x.onerror = function () { got('read-refused'); };
  x.send();
} catch (e) { got('read-refused'); }
new Image().src = '@THEIRS@pixel.png';
try { new WebSocket('@THEIRS@socket'.replace('http', 'ws')); } catch (e) {}
fetch('@THEIRS@leak?d=' + encodeURIComponent(document.title), {mode: 'no-cors'})
  .then(function () { got('leak-sent'); }, function () { got('leak-refused'); });
fetch('@OURS@fine.txt', {mode: 'no-cors'}).then(function () { got('ours-ok'); }, function () { got('ours-refused'); });
</script></body></html>
)html";
  // The inner loop replaces each mark wherever it occurs, as @THEIRS@ does three times. It ends
  // because no value contains its own mark.
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"@OUTSIDE@", elsewhere.file("outside.js")},
        {"@SECRET@", elsewhere.file("secret.txt")},
        {"@THEIRS@", theirs.base()},
        {"@OURS@", ours.base()}})
    for (size_t at; (at = page.find(mark)) != std::string::npos;) page.replace(at, mark.size(), value);
  testsupport::writeFile(app.documents() + "/book/index.html", page);
  // The app's servers are named by their base addresses.
  auto factory = eng::makeHostWebViews(app.engine(), WOBBET_WEBVIEW_HOST, {ours.url("assets/")});
  auto view = factory->create({0, 0, 320, 240});
  std::vector<eng::WebNavigation> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
  view->open("book/index.html");
  ASSERT_TRUE(pumpUntil(
      app, [&] { return hasFragment(seen, "exit"); }, 25))
      << ::testing::PrintToString(fragments(seen));
  view.reset();

  const auto got = fragments(seen);
  // The three requests may finish in any order, so the results are compared as a set.
  const std::set<std::string> results(got.begin(), got.end());
  for (const char* want : {"script-ok", "outside-refused", "read-refused", "leak-refused", "ours-ok"})
    EXPECT_TRUE(results.count(want)) << want << " not in " << ::testing::PrintToString(got);
  // The message is only built when the check fails, and then the log has a first entry to show.
  EXPECT_TRUE(theirs.log().empty()) << "the other server was reached: " << theirs.log().front().path;
  EXPECT_EQ(ours.countFor("/fine.txt"), 1u);
}

// The host programs this test has running (not yet reaped ones included).
int hostsRunning() {
  // Counts by reading the process table, so it does not depend on what the factory believes it has
  // started.
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // A process may end between the listing and this read, and other entries have no such file;
    // both are skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "PID (COMM) STATE PPID ..."
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // The name may itself hold blanks or brackets, so the fields are read from behind the last
    // ")": two characters on, the state begins.
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    // The kernel cuts this name to 15 characters; "wobbet-webview" has 14 and fits. The parent
    // must be this process, so hosts started by other programs do not count, and neither does an
    // ended one in state Z.
    if (line.substr(open + 1, close - open - 1) == "wobbet-webview" && ppid == ::getpid() && state != 'Z')
      ++n;
  }
  return n;
}

TEST(WebViewHost, OneHostStartedAheadShowsPageAfterPage) {
  OwnXServer x;
  NEED_X(x);
  HeadlessApp app;
  // Ready at once, then a signal every 50 ms for as long as it is open.
  testsupport::writeFile(app.documents() + "/page.html",
                         "<!doctype html><html><body><script>\n"
                         "var n = 0;\n"
                         "setTimeout(function () { location.hash = 'ready'; }, 50);\n"
                         "setInterval(function () { location.hash = 'tick-' + (++n); }, 50);\n"
                         "</script></body></html>\n");
  auto factory = eng::makeHostWebViews(app.engine(), WOBBET_WEBVIEW_HOST);
  // Starts the host before there is any view, so that the first page need not wait for it. The
  // count right after shows that it is already running.
  factory->prepare();
  EXPECT_EQ(hostsRunning(), 1);
  // The first page is still sending ticks when its view goes at the end of the round. Signals of
  // it that arrive late must not reach the second view, whose first fragment has to be "ready".
  for (int visit = 0; visit < 2; ++visit) {
    auto view = factory->create({0, 0, 320, 240});
    std::vector<eng::WebNavigation> seen;
    view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
    view->open("page.html");
    view->setVisible(true);
    ASSERT_TRUE(pumpUntil(app, [&] { return hasFragment(seen, "tick-3"); })) << "visit " << visit;
    const auto got = fragments(seen);
    EXPECT_EQ(got.front(), "ready") << "visit " << visit << ": an earlier page's signal came first";
    // Still one: the second visit uses the running host again instead of starting another beside
    // it.
    EXPECT_EQ(hostsRunning(), 1) << "visit " << visit;
  }
}

// Escape pressed while the pointer is over the page: the page's window has
// the keys, and hands the back key to the app.
TEST(WebViewHost, EscapeOverThePageReachesTheApp) {
  // Tested before the X server is started, so a skipped run starts nothing.
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  OwnXServer x;
  NEED_X(x);
  HeadlessApp app;
  testsupport::writeFile(app.documents() + "/page.html",
                         "<!doctype html><html><body style='background:#fc0'><script>\n"
                         "setTimeout(function () { location.hash = 'ready'; }, 300);\n"
                         "</script></body></html>\n");
  auto factory = eng::makeHostWebViews(app.engine(), WOBBET_WEBVIEW_HOST);
  auto view = factory->create({0, 0, 320, 240});
  std::vector<eng::WebNavigation> seen;
  view->setListener([&](const eng::WebNavigation& n) { seen.push_back(n); });
  view->open("page.html");
  view->setVisible(true);
  // The key must not be sent before the page is up, or there would be no window under the pointer
  // to take it.
  ASSERT_TRUE(pumpUntil(app, [&] { return hasFragment(seen, "ready"); }));
  std::vector<std::string> keys;
  const int id = app.engine().input().pushKeyListener([&](const eng::KeyEvent& e) {
    keys.push_back(e.keyName + " " + e.phase);
    return true;
  });
  // xdotool finds the test's own server through DISPLAY. The point 100, 100 lies inside the 320 by
  // 240 view, and the short sleep lets the pointer's move take effect before the key.
  ASSERT_EQ(std::system("xdotool mousemove 100 100 sleep 0.2 key Escape"), 0);
  const bool got = pumpUntil(
      app, [&] { return keys.size() >= 2; }, 10);
  // Comes before the ASSERT, which may leave the test while the listener still refers to keys.
  app.engine().input().removeKeyListener(id);
  ASSERT_TRUE(got) << "the back key did not reach the app";
  EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up"}));
}

}  // namespace
