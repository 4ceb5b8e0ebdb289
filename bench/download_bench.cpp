// Downloads from the loopback server: 1,000 question files of 20 KB through
// downloadFiles, and one 200 MiB file through the large-file downloader
// beside `curl` writing the same file to the same disk, and libcurl asking
// for the same sequential 128 KiB ranges over one kept-alive connection.
// Then, when it can make them (root, vde_switch, wirefilter), the large file
// again over a link of about 20 ms round trip between two network namespaces
// beside curl alone on that link.
//
//   download_bench [MiB] [--no-link]   (default 200 MiB, both links)
//   download_bench --brief             (100 small files, 8 MiB, loopback only: a few seconds)
#include <curl/curl.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/Settings.h"
#include "base/constants.h"
#include "base/AppContext.h"
#include "classes/LFDownloader.h"
#include "classes/Loader.h"
#include "base/PersistentData.h"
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

bool run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// Two network namespaces, each with a tap on a hub of its own, the hubs
// joined by a wirefilter of 10 ms each way: about 20 ms of round trip, and no
// traffic outside the two namespaces. The calling thread enters one side at a
// time; threads it starts there stay there.
class DelayLink {
 public:
  static constexpr const char* serverHost = "10.77.0.1";

  explicit DelayLink(const std::string& dir) : dir_(dir) {
    const std::string tag = std::to_string(::getpid());
    server_ = "wbdl-s" + tag;
    client_ = "wbdl-c" + tag;
    if (::geteuid() != 0) {
      why_ = "needs root to make network namespaces";
      return;
    }
    if (!run("command -v vde_switch >/dev/null && command -v wirefilter >/dev/null && command -v ip "
             ">/dev/null")) {
      why_ = "needs vde_switch, wirefilter (Debian vde-switch, vde-wirefilter) and ip";
      return;
    }
    home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    made_ = true;
    const std::string q = "'" + dir_ + "/";
    bool ok = run("ip netns add " + server_) && run("ip netns add " + client_);
    struct Side {
      const std::string& ns;
      const char* name;
      const char* address;
    };
    for (const Side& s : {Side{server_, "s", "10.77.0.1/24"}, Side{client_, "c", "10.77.0.2/24"}}) {
      const std::string tap = "wbdl" + std::string(s.name) + tag;
      ok = ok &&
           run("ip netns exec " + s.ns + " vde_switch --hub -s " + q + s.name + ".sw' -t " + tap + " -d -p " +
               q + s.name + ".pid'") &&
           run("ip -n " + s.ns + " addr add " + s.address + " dev " + tap) &&
           run("ip -n " + s.ns + " link set " + tap + " up") && run("ip -n " + s.ns + " link set lo up");
    }
    ok = ok && run("wirefilter -v " + q + "s.sw':" + q + "c.sw' -d 10 --daemon --pidfile " + q + "w.pid'");
    if (!ok || home_ < 0) why_ = "could not make the namespaces and the link";
    ok_ = ok && home_ >= 0;
    // The taps take a moment to come up.
    if (ok_) ::usleep(1500 * 1000);
  }

  ~DelayLink() {
    if (home_ >= 0) {
      ::setns(home_, CLONE_NEWNET);
      ::close(home_);
    }
    for (const char* p : {"w.pid", "s.pid", "c.pid"}) {
      std::ifstream in(dir_ + "/" + p);
      long pid = 0;
      if (in >> pid && pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
    }
    if (made_) {
      run("ip netns del " + server_ + " 2>/dev/null");
      run("ip netns del " + client_ + " 2>/dev/null");
    }
  }

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  bool enterServer() { return enter(server_); }
  bool enterClient() { return enter(client_); }
  // A command line run on the client side.
  std::string onClient(const std::string& cmd) const { return "ip netns exec " + client_ + " " + cmd; }

 private:
  bool enter(const std::string& ns) {
    const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
  }

  std::string dir_, server_, client_, why_;
  int home_ = -1;
  bool made_ = false, ok_ = false;
};

// The large file through a downloader of its own (its worker thread made in
// the calling thread's namespace); the seconds, or a negative number when it
// failed.
double ourLargeDownload(eng::Engine& engine, eng::Http& http, AppContext& links, const std::string& url,
                        const std::string& rel, int64_t bytes) {
  LFDownloader lf(engine, http, links);
  bool done = false, ok = false;
  const auto t0 = std::chrono::steady_clock::now();
  lf.download(rel, url, 2, [&](bool o, int64_t) {
    done = true;
    ok = o;
  });
  // The poll reports on a 5 s tick of app time; once the worker has ended the
  // headless clock runs free, so the wait after the join is short.
  while (!done) engine.step();
  const double t = seconds(t0);
  const auto size = eng::files::size(engine.documentsPath(rel)).value_or(0);
  eng::files::remove(engine.documentsPath(rel));
  return ok && size == uint64_t(bytes) ? t : -1;
}

// curl alone writing the file to `path` (removed after); negative when it failed.
double curlToDisk(const std::string& prefix, const std::string& url, const std::string& path) {
  const std::string cmd = prefix + "curl -s -f -o '" + path + "' '" + url + "'";
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = run(cmd);
  const double t = seconds(t0);
  eng::files::remove(path);
  return ok ? t : -1;
}

void printPair(const char* link, double ours, double curl, int64_t bytes) {
  std::printf("%s_large_file_ok: %d\n", link, ours > 0 ? 1 : 0);
  if (ours > 0) {
    std::printf("%s_large_file_time: %.3f s\n", link, ours);
    std::printf("%s_large_file_throughput: %.1f MB/s\n", link, bytes / ours / 1e6);
  }
  if (curl > 0) {
    std::printf("%s_curl_to_disk_time: %.3f s\n", link, curl);
    std::printf("%s_curl_to_disk_throughput: %.1f MB/s\n", link, bytes / curl / 1e6);
  } else {
    std::printf("%s_curl_to_disk: failed\n", link);
  }
  if (ours > 0 && curl > 0) std::printf("%s_large_file_vs_curl: %.2f x (goal <= 2.5)\n", link, ours / curl);
}

}  // namespace

int main(int argc, char** argv) {
  int files = 1000;
  int64_t largeMiB = 200;
  bool link = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--brief") {
      files = 100;
      largeMiB = 8;
      link = false;
    } else if (a == "--no-link") {
      link = false;
    } else if (std::atoll(a.c_str()) > 0) {
      largeMiB = std::atoll(a.c_str());
    } else {
      std::fprintf(stderr, "usage: download_bench [MiB] [--no-link] | --brief\n");
      return 2;
    }
  }
  const size_t fileBytes = 20 * 1024;
  const int64_t largeBytes = largeMiB << 20;
  const bool haveCurl = run("command -v curl >/dev/null 2>&1");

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
  constants().limits.video = std::max<uint64_t>(constants().limits.video, uint64_t(largeBytes));
  RunState pd;
  AppContext links;
  links.persistentData = &pd;
  links.usePlatformOf(engine);
  {
    LFDownloader lf(engine, http, links);
    Loader loader(engine, http, links, &lf);

    // 1. Many small files.
    const std::string small(fileBytes, 'q');
    for (int i = 0; i < files; ++i)
      server.addRoute("/assets/bimbly/img/questions/q" + std::to_string(i) + ".jpg", small);
    int done = 0, failed = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i)
      loader.downloadFiles("q" + std::to_string(i), Loader::AssetType::questionGraphic,
                           [&](bool ok, int64_t) {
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
  }

  // 2. One large file, made at run time, on loopback.
  {
    std::ofstream out(serverRoot.file("big.mp4"), std::ios::binary);
    std::string block(1 << 20, 0);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    for (int64_t w = 0; w < largeBytes; w += static_cast<int64_t>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(block.size(), largeBytes - w)));
  }
  server.serveFolder("/videos/videos/", serverRoot.path());
  const std::string bigUrl = server.url("videos/videos/big.mp4");
  std::printf("large_file_size: %.1f MB (%lld MiB)\n", largeBytes / 1e6, static_cast<long long>(largeMiB));
  std::printf("large_file_ranges_in_flight: %d\n", LFDownloader::rangesInFlight);
  const long rssBeforeLarge = peakRssKb();
  const double tLarge = ourLargeDownload(engine, http, links, bigUrl, "assets/videos/big.mp4", largeBytes);
  std::printf("peak_rss_growth_during_large_file: %.1f MB\n", (peakRssKb() - rssBeforeLarge) / 1024.0);
  const double tCurl = haveCurl ? curlToDisk("", bigUrl, docs.file("curl-big.mp4")) : -1;
  printPair("loopback", tLarge, tCurl, largeBytes);

  // 3. libcurl alone doing the same sequential ranges over one connection,
  // each into its own file as the downloader writes them (removed after).
  {
    CURL* e = curl_easy_init();
    std::FILE* out = nullptr;
    auto sink = +[](char* data, size_t size, size_t n, void* user) -> size_t {
      return std::fwrite(data, size, n, static_cast<std::FILE*>(user)) * size;
    };
    curl_easy_setopt(e, CURLOPT_URL, bigUrl.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, sink);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    long connects = 0;
    bool ok = true;
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t first = 0; first < largeBytes && ok; first += LFDownloader::chunkSize) {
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
    std::printf("curl_same_ranges_one_by_one_ok: %d\n", ok ? 1 : 0);
    std::printf("curl_same_ranges_one_by_one_connections: %ld\n", connects);
    std::printf("curl_same_ranges_one_by_one_time: %.3f s\n", tRanges);
  }

  // 4. The same over the delayed link, server and client each in a namespace.
  if (!link) {
    std::printf("delayed_link: not run (loopback only asked for)\n");
  } else if (!haveCurl) {
    std::printf("delayed_link: not run (curl is not installed)\n");
  } else {
    testsupport::TempDir linkDir;
    DelayLink dl(linkDir.path());
    if (!dl.ok()) {
      std::printf("delayed_link: not run (%s)\n", dl.why().c_str());
    } else if (!dl.enterServer()) {
      std::printf("delayed_link: not run (cannot enter the server's namespace)\n");
    } else {
      testsupport::LoopbackServer far(DelayLink::serverHost);
      far.serveFolder("/videos/videos/", serverRoot.path());
      const std::string url = far.url("videos/videos/big.mp4");
      if (!dl.enterClient()) {
        std::printf("delayed_link: not run (cannot enter the client's namespace)\n");
      } else {
        std::printf("delayed_link: two namespaces, vde_switch hubs joined by wirefilter -d 10\n");
        const double rtt = [&] {
          // curl's connect time is one round trip; the first also waits for the neighbour's address.
          const std::string cmd = dl.onClient("curl -s -o /dev/null -w '%{time_connect}\\n' -I '" + url + "'");
          double v = -1;
          for (int i = 0; i < 2; ++i) {
            std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
            if (!p || std::fscanf(p.get(), "%lf", &v) != 1) v = -1;
          }
          return v;
        }();
        if (rtt > 0) std::printf("delayed_link_round_trip: %.1f ms\n", rtt * 1000);
        const double ours = ourLargeDownload(engine, http, links, url, "assets/videos/far.mp4", largeBytes);
        const double curl = curlToDisk(dl.onClient(""), url, docs.file("curl-far.mp4"));
        printPair("delayed_link", ours, curl, largeBytes);
      }
    }
  }
  std::printf("peak_rss: %.1f MB\n", peakRssKb() / 1024.0);
  return 0;
}
