// The large-file downloader against the loopback server.
#include "classes/LFDownloader.h"

#include <gtest/gtest.h>

#include "net/netFixture.h"

using nettest::NetFixture;
using testsupport::Fault;

namespace {

constexpr int64_t C = LFDownloader::chunkSize;

std::string pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

struct LFTest : ::testing::Test, NetFixture {
  struct Outcome {
    int calls = 0;
    bool ok = false;
    int64_t bytes = -1;
  };
  LFDownloader::DoneFn into(Outcome& o) {
    return [&o](bool ok, int64_t bytes) {
      ++o.calls;
      o.ok = ok;
      o.bytes = bytes;
    };
  }
  std::vector<std::string> rangesAsked(const std::string& path) {
    std::vector<std::string> out;
    for (auto& r : server.requestsFor(path))
      if (r.method == "GET") out.push_back(r.header("Range"));
    return out;
  }
  void start(const std::string& name, Outcome& o) {
    lf->download("assets/videos/" + name, server.url("videos/videos/" + name), ManifestService::Types::video, into(o));
  }
};

TEST_F(LFTest, ChunksCoverTheFileAndAreJoined) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<std::string> ranges;
  };
  const Case cases[] = {
      {"a.mp4", 2 * C + 100, {"bytes=0-131071", "bytes=131072-262143", "bytes=262144-262243"}},
      {"b.mp4", 2 * C, {"bytes=0-131071", "bytes=131072-262143"}},
      {"c.mp4", 10, {"bytes=0-9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = pattern(c.size);
    server.addRoute(std::string("/videos/videos/") + c.name, body);
    Outcome o;
    start(c.name, o);
    ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.bytes, static_cast<int64_t>(c.size));
    EXPECT_EQ(testsupport::readFile(doc(std::string("assets/videos/") + c.name)), body);
    EXPECT_EQ(rangesAsked(std::string("/videos/videos/") + c.name), c.ranges);
    auto row = manifest->get(c.name, ManifestService::Types::video);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, ManifestService::Status::completed);
    EXPECT_EQ(row->bytes, static_cast<int64_t>(c.size));
    // The chunk files are gone once joined.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(present(LFDownloader::chunkName(*row->data, i)));
  }
  // A present file answers at once, without a worker.
  server.clearLog();
  Outcome again;
  start("a.mp4", again);
  EXPECT_EQ(again.calls, 1);
  EXPECT_TRUE(again.ok);
  EXPECT_TRUE(server.log().empty());
}

TEST_F(LFTest, ResumesAfterACutFetchingOnlyWhatIsMissing) {
  const std::string body = pattern(3 * C + 5);
  server.addRoute("/videos/videos/r.mp4", body);
  const std::string prefix = "lf-1767225600.5";
  manifest->add("r.mp4", ManifestService::Types::video, std::nullopt, ManifestService::Status::downloading, prefix);
  testsupport::writeFile(doc(prefix + "0"), body.substr(0, C));
  testsupport::writeFile(doc(prefix + "1"), body.substr(C, C));
  testsupport::writeFile(doc(prefix + "2"), body.substr(2 * C, C / 2));  // half written
  testsupport::writeFile(doc(prefix + "3"), body.substr(3 * C));          // a complete short last chunk
  Outcome o;
  start("r.mp4", o);
  ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(testsupport::readFile(doc("assets/videos/r.mp4")), body);
  EXPECT_EQ(rangesAsked("/videos/videos/r.mp4"), (std::vector<std::string>{"bytes=262144-393215"}));
}

// Answers the worker must not take for the file.
TEST_F(LFTest, RefusesAnswersThatDoNotMatch) {
  struct Case {
    const char* name;
    Fault fault;
    size_t gets;  // GET requests made before giving up
  };
  const Case cases[] = {
      {"no length", {.noLength = true}, 0},
      {"Range ignored", {.ignoreRange = true}, 1},
      {"HEAD 404", {.status = 404}, 0},
      {"chunk cut", {.drop = true}, 2},  // half the file is sent: the first chunk arrives whole
  };
  const std::string body = pattern(2 * C + 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("f") + std::to_string(&c - cases) + ".mp4";
    const std::string path = "/videos/videos/" + name;
    server.addRoute(path, body);
    server.setFault(path, c.fault);
    Outcome o;
    start(name, o);
    ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.bytes, 0);
    EXPECT_FALSE(present("assets/videos/" + name));
    EXPECT_EQ(rangesAsked(path).size(), c.gets);
    EXPECT_EQ(manifest->get(name, ManifestService::Types::video)->status, ManifestService::Status::downloading);
  }
}

// A video announced past its cap, or past the room left on the disk, is
// never asked for.
TEST_F(LFTest, AVideoTooLargeForItsCapOrTheDiskIsNotFetched) {
  const std::string body = pattern(2 * C);
  struct Case {
    const char* name;
    uint64_t cap;
    std::optional<uint64_t> free;
  } cases[] = {{"cap.mp4", C, std::nullopt}, {"disk.mp4", 1ull << 30, 2 * C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constants().limits.video = c.cap;
    if (c.free)
      eng::files::setFreeSpaceQuery([f = *c.free](const std::string&) { return std::optional<uint64_t>(f); });
    const std::string path = std::string("/videos/videos/") + c.name;
    server.addRoute(path, body);
    Outcome o;
    start(c.name, o);
    ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
    eng::files::setFreeSpaceQuery({});
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(rangesAsked(path).empty());
    EXPECT_FALSE(present(std::string("assets/videos/") + c.name));
  }
}

TEST_F(LFTest, CancelEndsTheJobAndOnlyThatJob) {
  const std::string body = pattern(4 * C);
  server.addRoute("/videos/videos/slow.mp4", body);
  server.addRoute("/videos/videos/next.mp4", body);
  server.setFault("/videos/videos/slow.mp4", {.delayMs = 300});
  Outcome first, second;
  start("slow.mp4", first);
  app.advance(100);
  lf->cancel();
  start("next.mp4", second);  // a new job's flags start clear
  ASSERT_TRUE(waitFor([&] { return first.calls > 0 && second.calls > 0; }));
  app.advance(12000);
  EXPECT_EQ(first.calls, 1);
  EXPECT_FALSE(first.ok);
  EXPECT_FALSE(present("assets/videos/slow.mp4"));
  EXPECT_EQ(second.calls, 1);
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(testsupport::readFile(doc("assets/videos/next.mp4")), body);
  EXPECT_EQ(app.engine().workInFlight(), 0);
}

}  // namespace

TEST_F(LFTest, AnEmptyAnswerIsNoFileAndANameWithASpaceCountsAsItself) {
  server.addRoute("/videos/videos/empty.mp4", "");
  Outcome empty;
  start("empty.mp4", empty);
  ASSERT_TRUE(waitFor([&] { return empty.calls > 0; }));
  EXPECT_FALSE(empty.ok);
  EXPECT_FALSE(present("assets/videos/empty.mp4"));
  EXPECT_EQ(manifest->get("empty.mp4", ManifestService::Types::video)->status,
            ManifestService::Status::downloading);

  // The offline pack looks the video up by its own name, not its address form.
  const std::string body = pattern(C + 5);
  server.addRoute("/videos/videos/my clip.mp4", body);
  bool called = false, ok = false;
  loader->downloadVideo("my clip.mp4", [&](bool o, int64_t) {
    called = true;
    ok = o;
  });
  ASSERT_TRUE(waitFor([&] { return called; }));
  EXPECT_TRUE(ok);
  auto row = manifest->get("my clip.mp4", ManifestService::Types::video);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->status, ManifestService::Status::completed);
  EXPECT_EQ(row->bytes, static_cast<int64_t>(body.size()));
}
