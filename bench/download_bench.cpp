// Downloads from the loopback server: 1,000 question files of 20 KB through
// downloadFiles, and one 200 MB file through the large-file downloader, with
// `curl` alone on the same file and libcurl asking for the same sequential
// 128 KiB ranges over one kept-alive connection for comparison.
#include <curl/curl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/Settings.h"
#include "app/constants.h"
#include "classes/DataLinks.h"
#include "classes/LFDownloader.h"
#include "classes/Loader.h"
#include "classes/PersistentData.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = 1000;
  const size_t fileBytes = 20 * 1024;
  const int64_t largeBytes = argc > 1 ? std::atoll(argv[1]) << 20 : 200ll << 20;

  testsupport::TempDir docs, res, serverRoot;
  testsupport::LoopbackServer server;
  eng::EngineConfig cfg;
  cfg.documentsDir = docs.path();
  cfg.resourceDir = res.path();
  cfg.backend = eng::makeHeadlessBackend({});
  cfg.audio = eng::makeHeadlessAudio();
  eng::Engine engine(std::move(cfg));
  eng::Http http(engine);
  Settings s;
  s.assetServer = server.url("assets/");
  s.videoServer = server.url("videos/");
  initConstants(s, engine);
  RunState pd;
  DataLinks links;
  links.persistentData = &pd;
  links.usePlatformOf(engine);
  LFDownloader lf(engine, links);
  Loader loader(engine, http, links, &lf);

  // 1. Many small files.
  const std::string small(fileBytes, 'q');
  for (int i = 0; i < files; ++i)
    server.addRoute("/assets/bimbly/img/questions/q" + std::to_string(i) + ".jpg", small);
  const long rssBefore = peakRssKb();
  int done = 0, failed = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < files; ++i)
    loader.downloadFiles("q" + std::to_string(i), Loader::AssetType::questionGraphic, [&](bool ok, int64_t) {
      ++done;
      if (!ok) ++failed;
    });
  while (done < files) engine.step();
  const double tFiles = seconds(t0);
  std::printf("small_files: %d files\n", files);
  std::printf("small_files_failed: %d files\n", failed);
  std::printf("small_files_time: %.3f s\n", tFiles);
  std::printf("small_files_rate: %.1f files/s\n", files / tFiles);
  std::printf("small_files_throughput: %.2f MB/s\n", files * fileBytes / tFiles / 1e6);
  std::printf("peak_rss_after_small_files: %.1f MB\n", peakRssKb() / 1024.0);

  // 2. One large file, made at run time.
  {
    std::ofstream out(serverRoot.file("big.mp4"), std::ios::binary);
    std::string block(1 << 20, 0);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    for (int64_t w = 0; w < largeBytes; w += static_cast<int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(block.size(), largeBytes - w)));
  }
  server.serveFolder("/videos/videos/", serverRoot.path());
  const long rssBeforeLarge = peakRssKb();
  bool largeDone = false, largeOk = false;
  t0 = std::chrono::steady_clock::now();
  loader.downloadVideo("big.mp4", [&](bool ok, int64_t) {
    largeDone = true;
    largeOk = ok;
  });
  // The poll reports on a 5 s tick of app time; once the worker has ended the
  // headless clock runs free, so the wait after the join is short.
  while (!largeDone) engine.step();
  const double tLarge = seconds(t0);
  const bool sizeOk =
      eng::files::size(docs.file("assets/videos/big.mp4")).value_or(0) == uint64_t(largeBytes);
  std::printf("large_file_ok: %d\n", largeOk && sizeOk ? 1 : 0);
  std::printf("large_file_size: %.1f MB\n", largeBytes / 1e6);
  std::printf("large_file_time: %.3f s\n", tLarge);
  std::printf("large_file_throughput: %.1f MB/s\n", largeBytes / tLarge / 1e6);
  std::printf("peak_rss_growth_during_large_file: %.1f MB\n", (peakRssKb() - rssBeforeLarge) / 1024.0);
  std::printf("peak_rss: %.1f MB\n", peakRssKb() / 1024.0);
  (void)rssBefore;

  // 3. libcurl alone doing the same sequential ranges over one connection,
  // each into its own file as the downloader writes them (removed after).
  {
    CURL* e = curl_easy_init();
    std::FILE* out = nullptr;
    auto sink = +[](char* data, size_t size, size_t n, void* user) -> size_t {
      return std::fwrite(data, size, n, static_cast<std::FILE*>(user)) * size;
    };
    const std::string url = server.url("videos/videos/big.mp4");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, sink);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    long connects = 0;
    bool ok = true;
    t0 = std::chrono::steady_clock::now();
    for (int64_t first = 0; first < largeBytes && ok; first += LFDownloader::chunkSize) {
      // A file each, as the chunks are (rewriting one file in place costs a flush each time).
      const std::string path = docs.file("range-" + std::to_string(first / LFDownloader::chunkSize));
      out = std::fopen(path.c_str(), "wb");
      const std::string range = std::to_string(first) + "-" +
                                std::to_string(std::min(first + LFDownloader::chunkSize, largeBytes) - 1);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, out);
      curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
      ok = curl_easy_perform(e) == CURLE_OK;
      long n = 0;
      curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &n);
      connects += n;
      std::fclose(out);
    }
    const double tRanges = seconds(t0);
    curl_easy_cleanup(e);
    for (int64_t i = 0; i * LFDownloader::chunkSize < largeBytes; ++i)
      eng::files::remove(docs.file("range-" + std::to_string(i)));
    std::printf("curl_same_ranges_ok: %d\n", ok ? 1 : 0);
    std::printf("curl_same_ranges_connections: %ld\n", connects);
    std::printf("curl_same_ranges_time: %.3f s\n", tRanges);
    std::printf("large_file_vs_curl_same_ranges: %.2f x\n", tLarge / tRanges);
  }

  // 4. curl alone on the same server and file, when it is installed.
  if (std::system("command -v curl >/dev/null 2>&1") == 0) {
    const std::string cmd = "curl -s -f -o /dev/null '" + server.url("videos/videos/big.mp4") + "'";
    t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double tCurl = seconds(t0);
    if (rc == 0) {
      std::printf("curl_time: %.3f s\n", tCurl);
      std::printf("large_file_vs_curl: %.2f x\n", tLarge / tCurl);
    } else {
      std::printf("curl_failed: %d\n", rc);
    }
  } else {
    std::printf("curl_time: not installed\n");
  }
  return 0;
}
