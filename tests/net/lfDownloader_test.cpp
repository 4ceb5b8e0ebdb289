// The large-file downloader against the loopback server.
#include "classes/LFDownloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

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
  // Files of the job's chunks not yet joined: "N" for a chunk, "N.part" for one on its way.
  std::set<std::string> chunkLeftovers(const std::string& name, bool parts = true) {
    std::set<std::string> out;
    auto row = manifest->get(name, ManifestService::Types::video);
    if (!row || !row->data) return out;
    for (const auto& entry : std::filesystem::directory_iterator(app.documents())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(*row->data, 0) != 0) continue;
      const std::string rest = file.substr(row->data->size());
      if (parts || rest.find('.') == std::string::npos) out.insert(rest);
    }
    return out;
  }
  static std::string rangeOf(int64_t i, int64_t total) {
    return "bytes=" + std::to_string(i * C) + "-" + std::to_string(std::min((i + 1) * C, total) - 1);
  }
  void start(const std::string& name, Outcome& o) {
    lf->download("assets/videos/" + name, server.url("videos/videos/" + name), ManifestService::Types::video,
                 into(o));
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
    auto asked = rangesAsked(std::string("/videos/videos/") + c.name);
    std::sort(asked.begin(), asked.end());  // asked together, they arrive in any order
    EXPECT_EQ(asked, c.ranges);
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
  manifest->add("r.mp4", ManifestService::Types::video, std::nullopt, ManifestService::Status::downloading,
                prefix);
  testsupport::writeFile(doc(prefix + "0"), body.substr(0, C));
  testsupport::writeFile(doc(prefix + "1"), body.substr(C, C));
  testsupport::writeFile(doc(prefix + "2"), body.substr(2 * C, C / 2));  // half written
  testsupport::writeFile(doc(prefix + "3"), body.substr(3 * C));         // a complete short last chunk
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
    size_t gets;  // GET requests made before giving up, at the least (the rest may be on their way)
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
    const size_t gets = rangesAsked(path).size();
    EXPECT_GE(gets, c.gets);
    EXPECT_LE(gets, c.gets ? 3u : 0u);
    EXPECT_EQ(manifest->get(name, ManifestService::Types::video)->status,
              ManifestService::Status::downloading);
    for (const auto& k : chunkLeftovers(name))
      EXPECT_EQ(k.find('.'), std::string::npos) << k;  // whole chunks only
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

// Several ranges are asked for before the first has come; a late first
// chunk still lands first in the file.
TEST_F(LFTest, RangesInFlightTogetherArriveInAnyOrderAndJoinInOrder) {
  const int64_t total = 5 * C + 10;
  const std::string body = pattern(total);
  const std::string path = "/videos/videos/late.mp4";
  server.addRoute(path, body);
  server.setFault(path, {.delayMs = 8000, .range = rangeOf(0, total)});
  Outcome o;
  start("late.mp4", o);
  ASSERT_TRUE(waitFor([&] { return chunkLeftovers("late.mp4", false).size() >= 5; }, 7000));
  EXPECT_EQ(o.calls, 0);
  EXPECT_EQ(rangesAsked(path).size(), 6u);
  EXPECT_EQ(chunkLeftovers("late.mp4", false).count("0"), 0u);  // still on its way
  ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(testsupport::readFile(doc("assets/videos/late.mp4")), body);
  EXPECT_TRUE(chunkLeftovers("late.mp4").empty());
}

// One range cut half-way fails the job, leaves the target absent and only
// whole chunks on the disk; the next attempt asks for exactly the rest.
TEST_F(LFTest, ARangeCutMidWayFailsTheJobAndTheNextAttemptFetchesTheRest) {
  const int64_t total = 7 * C + 10;
  const std::string body = pattern(total);
  const std::string path = "/videos/videos/cut.mp4";
  server.addRoute(path, body);
  // Half the file is sent: chunk 3 stops half-way.
  server.setFault(path, {.drop = true, .range = rangeOf(3, total)});
  Outcome o;
  start("cut.mp4", o);
  ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(present("assets/videos/cut.mp4"));
  const std::set<std::string> kept = chunkLeftovers("cut.mp4");
  EXPECT_EQ(kept.count("3"), 0u);
  for (const auto& k : kept) EXPECT_EQ(k.find('.'), std::string::npos) << k;  // whole chunks only
  std::vector<std::string> rest;
  for (int64_t i = 0; i < 8; ++i)
    if (!kept.count(std::to_string(i))) rest.push_back(rangeOf(i, total));

  server.clearFaults();
  server.clearLog();
  Outcome again;
  start("cut.mp4", again);
  ASSERT_TRUE(waitFor([&] { return again.calls > 0; }));
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(testsupport::readFile(doc("assets/videos/cut.mp4")), body);
  auto asked = rangesAsked(path);
  std::sort(asked.begin(), asked.end());
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(asked, rest);
}

// A cancel while every range trickles in ends them all: the poll reports a
// failure, nothing half-written stays, and the worker takes the next job.
TEST_F(LFTest, CancelWithSeveralRangesInFlight) {
  const int64_t total = (LFDownloader::rangesInFlight + 4) * C;
  const std::string body = pattern(total);
  server.addRoute("/videos/videos/drip.mp4", body);
  server.addRoute("/videos/videos/after.mp4", body);
  server.setFault("/videos/videos/drip.mp4", {.bytesPerSecond = 16 * 1024});
  Outcome first, second;
  start("drip.mp4", first);
  const size_t inFlight = LFDownloader::rangesInFlight;
  ASSERT_TRUE(waitFor([&] { return rangesAsked("/videos/videos/drip.mp4").size() >= inFlight; }, 20000));
  EXPECT_EQ(rangesAsked("/videos/videos/drip.mp4").size(), inFlight);  // and no more
  lf->cancel();
  start("after.mp4", second);
  ASSERT_TRUE(waitFor([&] { return first.calls > 0 && second.calls > 0; }));
  EXPECT_FALSE(first.ok);
  EXPECT_FALSE(present("assets/videos/drip.mp4"));
  EXPECT_TRUE(chunkLeftovers("drip.mp4").empty());
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(testsupport::readFile(doc("assets/videos/after.mp4")), body);
  EXPECT_EQ(app.engine().workInFlight(), 0);
}

// A range sent elsewhere is judged like any redirect: to its own origin it is
// followed (asking the same range there), to another host it fails the job.
TEST_F(LFTest, ARedirectedRangeIsJudgedByOurRules) {
  testsupport::LoopbackServer other("127.0.0.2");
  const int64_t total = 3 * C;
  const std::string body = pattern(total);
  server.addRoute("/moved/near.mp4", body);
  other.addRoute("/away.mp4", body);
  struct Case {
    const char* name;
    std::string to;
    bool ok;
  } cases[] = {{"near.mp4", server.url("moved/near.mp4"), true}, {"away.mp4", other.url("away.mp4"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/videos/videos/") + c.name;
    server.addRoute(path, body);
    server.setFault(path, {.redirectTo = c.to, .range = rangeOf(1, total)});
    Outcome o;
    start(c.name, o);
    ASSERT_TRUE(waitFor([&] { return o.calls > 0; }));
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(present(std::string("assets/videos/") + c.name), c.ok);
    if (c.ok) {
      EXPECT_EQ(testsupport::readFile(doc(std::string("assets/videos/") + c.name)), body);
    }
  }
  ASSERT_EQ(server.requestsFor("/moved/near.mp4").size(), 1u);
  EXPECT_EQ(server.requestsFor("/moved/near.mp4")[0].header("Range"), rangeOf(1, total));
  EXPECT_TRUE(other.log().empty());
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

// The poll asks the client it was handed about mobile data (not the first
// one made), and then reports without waiting for the job.
TEST_F(LFTest, MobileDataOnItsOwnClientEndsThePoll) {
  server.addRoute("/videos/videos/hang.mp4", pattern(C));
  server.setFault("/videos/videos/hang.mp4", {.hang = true});
  eng::Http mobile{app.engine()};
  mobile.setOnMobileData(true);
  LFDownloader own{app.engine(), mobile, links};
  Outcome o;
  own.download("assets/videos/hang.mp4", server.url("videos/videos/hang.mp4"), ManifestService::Types::video,
               into(o));
  ASSERT_TRUE(waitFor([&] { return o.calls > 0; }, 2 * LFDownloader::pollMs));
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(http.isOnMobileData());
}
