// Book pages in the desktop's web view host (run this under `xvfb-run -a`):
// from asking for a web view to the reader page's "ready", with the demo's
// reader page and a one-page book of the documents folder. Three ways:
// a host started for the page (cold, as every page had before), one started
// ahead with `prepare` (as the book grid does), and the host kept from the
// page before. Medians of 5 (--brief: one of each, a quick check that it
// runs); "name: value ms" lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../tools/demo/webPages.h"
#include "appRun.h"
#include "benchStats.h"
#include "components/StorluxFiles.h"
#include "engine/Engine.h"
#include "engine/WebView.h"
#include "support/TempDir.h"

namespace {

// Frames (with real time passing) until `done` or the time is up.
bool pump(eng::Engine& engine, int seconds, const std::function<bool()>& done) {
  const auto until = bench::Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (bench::Clock::now() > until) return false;
    engine.advance(1000.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Asks for a web view, opens the book; the time to its "ready", or -1.
double openBook(eng::Engine& engine, eng::WebViewFactory& views) {
  const auto t0 = bench::Clock::now();
  auto view = views.create({0, 0, 832, 640});
  bool ready = false;
  view->setListener([&](const eng::WebNavigation& n) { ready |= n.url.ends_with("#ready"); });
  view->open("assets/books/storlux/index.html?" + StorluxFiles::readerPageQuery(1, 1));
  view->setVisible(true);
  const bool ok = pump(engine, 30, [&] { return ready; });
  return ok ? bench::msSince(t0) : -1;
}

void report(const char* name, std::vector<double> times) {
  std::vector<double> ok;
  for (double t : times)
    if (t >= 0) ok.push_back(t);
  if (ok.size() < times.size()) std::printf("%s_failed_runs: %zu runs\n", name, times.size() - ok.size());
  if (!ok.empty()) std::printf("%s: %.0f ms\n", name, bench::stats(ok).median);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 && std::string(argv[1]) == "--brief" ? 1 : 5;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "webview_bench needs an X display: run it under xvfb-run -a\n");
    return 1;
  }
  testsupport::TempDir docs, res;
  testsupport::writeFile(docs.file("assets/books/storlux/index.html"), demo::readerPageHtml());
  testsupport::writeFile(docs.file("assets/books/downloads/b1/content.js"),
                         R"(var _b_content = {"bookversion": {"tags": ""}, "pages": [{"page_name": "p1.mp3",
                            "page_content": "[{\"type\": \"text\", \"text\": \"Once upon a time\"}]"}]})");

  eng::EngineConfig cfg;
  cfg.documentsDir = docs.path();
  cfg.resourceDir = res.path();
  cfg.backend = eng::makeHeadlessBackend({});
  cfg.audio = eng::makeHeadlessAudio();
  cfg.webViewHost = bench::buildDir() + "/wobbet-webview";
  eng::Engine engine(std::move(cfg));

  std::vector<double> cold, prepared, kept;
  for (int i = 0; i < runs; ++i) {
    {
      auto views = eng::makeHostWebViews(engine, bench::buildDir() + "/wobbet-webview");
      cold.push_back(openBook(engine, *views));
    }
    auto views = eng::makeHostWebViews(engine, bench::buildDir() + "/wobbet-webview");
    views->prepare();
    // The app starts it well before the book is asked for.
    pump(engine, 3, [] { return false; });
    prepared.push_back(openBook(engine, *views));
    // The child is back on the grid for a moment before the next book.
    pump(engine, 3, [] { return false; });
    kept.push_back(openBook(engine, *views));
  }
  report("webview_book_ready_cold", cold);
  report("webview_book_ready_prepared", prepared);
  report("webview_book_ready_kept", kept);
  return 0;
}
