// The HTTP layer against the loopback server: statuses, transport errors,
// bodies into files, progress, timeouts, owners and the worker client.
#include "engine/Http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "engine/Files.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"

using namespace testsupport;

namespace {

// GoogleTest builds a fresh fixture for each test, so routes, faults and files from one test are
// not there in the next. `http` is declared after `app` because it is built on the app's engine,
// and so it is also destroyed first.
struct HttpTest : ::testing::Test {
  HeadlessApp app;
  LoopbackServer server;
  eng::Http http{app.engine()};

  HttpTest() {
    eng::HttpTimeouts t;
    t.connectMs = 2000;
    // A transfer that stays below the speed floor for one second fails, which ends the hung case
    // below long before the 60 s limit in `run()`.
    t.lowSpeedSeconds = 1;
    http.setDefaultTimeouts(t);
  }

  // Turns the asynchronous call into a blocking one by running the app until the callback has
  // stored its answer. The wait uses EXPECT because ASSERT can't return from a function with a
  // result; after a timeout the caller gets a default response.
  eng::HttpResponse run(eng::HttpRequest req) {
    std::optional<eng::HttpResponse> got;
    http.request(std::move(req), [&](const eng::HttpResponse& r) { got = r; });
    EXPECT_TRUE(app.runUntil([&] { return got.has_value(); }, 60000));
    return got.value_or(eng::HttpResponse{});
  }
  eng::HttpRequest getInto(const std::string& path, const std::string& file) {
    eng::HttpRequest r;
    r.url = server.url(path);
    r.toFile = file;
    return r;
  }
  std::string doc(const std::string& rel) { return app.documents() + "/" + rel; }
};

TEST_F(HttpTest, StatusIsKeptApartFromTransportError) {
  server.addRoute("/ok", "hello", "text/plain");
  eng::HttpRequest ok;
  ok.url = server.url("ok");
  auto r = run(ok);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello");
  // The name is asked for in capitals to show that header lookup ignores case.
  EXPECT_EQ(*eng::findHeader(r.headers, "CONTENT-TYPE"), "text/plain");

  eng::HttpRequest missing;
  missing.url = server.url("nothing-here");
  r = run(missing);
  EXPECT_FALSE(r.transportError);
  EXPECT_EQ(r.status, 404);
  EXPECT_FALSE(r.ok());

  eng::HttpRequest refused;
  // With no connection there is no HTTP answer at all, so the status stays 0 and the error text
  // has to say why; the 404 above is a full answer and no transport error.
  refused.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
  r = run(refused);
  EXPECT_TRUE(r.transportError);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

// A server standing in on another port than the address names.
TEST_F(HttpTest, ConnectToSendsAHostAndPortToAnother) {
  server.addRoute("/still.jpg", "still", "image/jpeg");
  eng::HttpRequest req;
  req.url = "http://127.0.0.1:1/still.jpg";
  EXPECT_TRUE(run(req).transportError) << "nothing listens on port 1";
  eng::Http::setConnectTo({"127.0.0.1:1:127.0.0.1:" + std::to_string(server.port())});
  const auto r = run(req);
  // The mapping is set on the class and not on this client, so left in place it would also reach
  // later tests in the process.
  eng::Http::setConnectTo({});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "still");
  EXPECT_TRUE(run(req).transportError) << "cleared again";
}

TEST_F(HttpTest, PostSendsHeadersAndBody) {
  // The handler is registered for "/api/" but answers the longer path "/api/v2/Devices". It echoes
  // the body inside its own JSON, so the answer also proves what arrived.
  server.addHandler("/api/", [](const LoggedRequest& req) { return Reply{201, "{\"got\":" + req.body + "}"}; });
  std::optional<eng::HttpResponse> got;
  http.post(server.url("api/v2/Devices?platform=none&app=W%20x"), "{\"a\":1}",
            {{"Content-Type", "application/json"}}, [&](const eng::HttpResponse& r) { got = r; });
  ASSERT_TRUE(app.runUntil([&] { return got.has_value(); }));
  EXPECT_EQ(got->status, 201);
  EXPECT_EQ(got->body, "{\"got\":{\"a\":1}}");
  auto log = server.requestsFor("/api/v2/Devices");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  // The query must arrive exactly as written, with "%20" not escaped a second time; only `params`
  // holds the decoded "W x".
  EXPECT_EQ(log[0].query, "platform=none&app=W%20x");
  EXPECT_EQ(log[0].params.at("app"), "W x");
  EXPECT_EQ(log[0].header("content-type"), "application/json");
  EXPECT_EQ(log[0].body, "{\"a\":1}");
}

TEST_F(HttpTest, HeadAnswersWithoutBody) {
  server.addRoute("/", "root");
  eng::HttpRequest r;
  r.method = "HEAD";
  r.url = server.base();
  auto res = run(r);
  EXPECT_EQ(res.status, 200);
  EXPECT_TRUE(res.body.empty());
  // The length is that of the body a GET would bring, 4 for "root", though none is sent here.
  EXPECT_EQ(*eng::findHeader(res.headers, "content-length"), "4");
  EXPECT_EQ(server.log().at(0).method, "HEAD");
}

// Into a file: only a complete 2xx body takes the place of what was there.
TEST_F(HttpTest, BodyIntoFileOnlyWhenCompleteAndSuccessful) {
  const std::string body(100000, 'x');
  server.addRoute("/f.bin", body);
  struct Case {
    const char* name;
    Fault fault;
    bool written;
  };
  const Case cases[] = {
      {"plain", {}, true},
      {"no length", {.noLength = true}, true},
      {"404", {.status = 404}, false},
      {"500", {.status = 500}, false},
      {"dropped half way", {.drop = true}, false},
      {"hung", {.hang = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dest = doc("sub/dir/f.bin");
    eng::files::remove(doc("sub"));
    // A failing case needs an earlier file at the destination: without one, a request that
    // destroyed the old contents before failing would go unnoticed.
    if (!c.written) testsupport::writeFile(dest, "old");
    server.setFault("/f.bin", c.fault);
    auto r = getInto("f.bin", dest);
    r.tempFile = doc("tmp-" + std::string(c.name));
    auto res = run(r);
    EXPECT_EQ(res.fileWritten, c.written);
    EXPECT_EQ(res.ok(), c.written);
    EXPECT_EQ(testsupport::readFile(dest), c.written ? body : "old");
    // The temporary file must be gone either way, whether its body reached the destination or was
    // given up.
    EXPECT_FALSE(eng::files::exists(r.tempFile));
    if (c.fault.drop || c.fault.hang) {
      EXPECT_TRUE(res.transportError);
    }
    // A fault that sets no status holds 0 here, so only the 404 and 500 cases are compared.
    if (c.fault.status) {
      EXPECT_EQ(res.status, c.fault.status);
    }
  }
  server.clearFaults();
}

TEST_F(HttpTest, ProgressRisesToTheFullSize) {
  const std::string body(3 * 1024 * 1024, 'p');
  server.addRoute("/big", body);
  std::vector<std::pair<uint64_t, uint64_t>> events;
  auto r = getInto("big", doc("big"));
  r.maxBytes = body.size();  // past the default cap of an answer
  r.onProgress = [&](uint64_t est, uint64_t got) { events.emplace_back(est, got); };
  auto res = run(r);
  ASSERT_TRUE(res.fileWritten);
  ASSERT_FALSE(events.empty());
  // Equal neighbours are allowed, since two reports may come without new bytes between them; only
  // a falling count is wrong.
  for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].second, events[i].second);
  EXPECT_EQ(events.back().first, body.size());
  EXPECT_EQ(events.back().second, body.size());
  EXPECT_EQ(res.bytes, body.size());
}

TEST_F(HttpTest, ProgressStopsWithTheOwnerEvenWhenItGoesDuringTheSamePump) {
  const std::string body(8 * 1024 * 1024, 'p');
  server.addRoute("/big", body);
  auto owner = std::make_unique<eng::Lifetime>();
  int afterDeath = 0;
  bool firstDone = false;
  // The first download's progress ends the second's owner; the second's
  // progress, due in the same pump, must not reach it.
  auto first = getInto("big", doc("big1"));
  first.maxBytes = body.size();
  first.onProgress = [&](uint64_t, uint64_t) { owner.reset(); };
  auto second = getInto("big", doc("big2"));
  second.maxBytes = body.size();
  // Counts only calls that come after the owner has gone. Progress that reaches the second
  // download while its owner still lives is legitimate and adds 0.
  second.onProgress = [&](uint64_t, uint64_t) { afterDeath += owner == nullptr; };
  http.request(std::move(first), [&](const eng::HttpResponse&) { firstDone = true; });
  http.request(std::move(second), [](const eng::HttpResponse&) {}, owner->token());
  // Only the first download is waited for: it has no owner, so its completion still arrives, while
  // the second's callback may never run.
  ASSERT_TRUE(app.runUntil([&] { return firstDone; }, 60000));
  EXPECT_EQ(afterDeath, 0);
}

TEST_F(HttpTest, RequestHoldsTheClockAndEndsWithItsOwner) {
  server.addRoute("/slow", "s");
  server.setFault("/slow", {.delayMs = 300});
  bool called = false;
  {
    // The owner ends with this block, while the server is still holding back its answer.
    eng::Lifetime owner;
    http.get(server.url("slow"), [&](const eng::HttpResponse&) { called = true; }, owner.token());
    EXPECT_EQ(app.engine().workInFlight(), 1);
    app.advance(50);
  }
  // Goes well past the 300 ms delay, so an answer that was still going to be delivered would have
  // shown up by now.
  app.advance(1000);
  EXPECT_FALSE(called);
  EXPECT_EQ(http.inFlight(), 0u);
  EXPECT_EQ(app.engine().workInFlight(), 0);

  // Without an owner it answers, and while it ran the virtual clock never ran
  // ahead of real time (on a loaded machine it may fall behind, never ahead).
  const double start = app.engine().nowMs();
  const auto realStart = std::chrono::steady_clock::now();
  eng::HttpResponse got;
  http.get(server.url("slow"), [&](const eng::HttpResponse& r) {
    called = true;
    got = r;
  });
  ASSERT_TRUE(app.runUntil([&] { return called; }));
  const double realMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart).count();
  EXPECT_EQ(got.status, 200);
  EXPECT_GE(realMs, 300);
  // One frame of slack, about 16.7 ms at 60 frames a second: if 320 ms really passed, the app
  // clock may have moved by at most about 336.7 ms.
  EXPECT_LE(app.engine().nowMs() - start, realMs + 1000.0 / 60.0);
}

// A scripted run waits for its work: whatever the server's speed, a request
// answers in the frame after it was asked, answers come in the order they
// were asked for, and a chain of them takes a frame a link.
TEST(HttpScripted, AnswersComeAFrameLaterWhateverTheServersSpeed) {
  HeadlessApp app({.waitForWork = true});
  LoopbackServer server;
  eng::Http http{app.engine()};
  server.addRoute("/slow", "s");
  server.setFault("/slow", {.delayMs = 400});
  server.addRoute("/quick", "q");
  std::vector<std::string> order;
  std::vector<uint64_t> frames;
  bool timerFired = false;
  // Due after 50 ms of app time, far less than the server's 400 ms. If the real wait counted as
  // app time, the timer would fire before the first answer.
  app.engine().timers().performWithDelay(50, [&] { timerFired = true; });
  const uint64_t asked = app.engine().frameCount();
  http.get(server.url("slow"), [&](const eng::HttpResponse& r) {
    order.push_back(r.body);
    frames.push_back(app.engine().frameCount());
    EXPECT_FALSE(timerFired) << "app time moved on while the request was in flight";
    // Asked from inside a callback in frame `asked + 1`, so its answer belongs to frame `asked +
    // 2`.
    http.get(server.url("quick"), [&](const eng::HttpResponse& r2) {
      order.push_back("then " + r2.body);
      frames.push_back(app.engine().frameCount());
    });
  });
  // The server can answer this one at once, but it was asked second and must wait behind "s".
  http.get(server.url("quick"), [&](const eng::HttpResponse& r) {
    order.push_back(r.body);
    frames.push_back(app.engine().frameCount());
  });
  const auto realStart = std::chrono::steady_clock::now();
  // This single step blocks for the slow server's real 400 ms and then delivers both outstanding
  // answers.
  app.engine().step();
  EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(400));
  app.engine().step();
  EXPECT_EQ(order, (std::vector<std::string>{"s", "q", "then q"}));
  EXPECT_EQ(frames, (std::vector<uint64_t>{asked + 1, asked + 1, asked + 2}));
  EXPECT_EQ(app.engine().workInFlight(), 0);
}

TEST_F(HttpTest, CallbackMayStartTheNextRequest) {
  server.addRoute("/a", "1");
  int done = 0;
  // The function passes itself on by reference, so it has to outlive the whole chain. Answers 1
  // and 2 each start another request and the third stops, which makes three in all.
  std::function<void(const eng::HttpResponse&)> next = [&](const eng::HttpResponse& r) {
    EXPECT_EQ(r.status, 200);
    if (++done < 3) http.get(server.url("a"), next);
  };
  http.get(server.url("a"), next);
  ASSERT_TRUE(app.runUntil([&] { return done == 3; }));
  EXPECT_EQ(http.inFlight(), 0u);
}

TEST(BlockingHttp, HeadAndRangesIntoFiles) {
  TempDir dir;
  LoopbackServer server;
  std::string body(1000, 0);
  // The pattern repeats every 251 bytes, so a range that starts at the wrong offset reads back
  // differently: byte 100 holds 100, and byte 351 is the next to do so.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  server.addRoute("/v.mp4", body);
  eng::BlockingHttp client;
  auto head = client.head(server.url("v.mp4"));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(eng::findHeader(head.headers, "Content-Length").value_or(""), "1000");
  EXPECT_EQ(eng::findHeader(head.headers, "content-length").value_or(""), "1000");

  // Both ends are included, so 100 to 199 is 100 bytes.
  auto part = client.getRange(server.url("v.mp4"), 100, 199, dir.file("c1"));
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(eng::findHeader(part.headers, "content-range").value_or(""), "bytes 100-199/1000");
  EXPECT_EQ(testsupport::readFile(dir.file("c1")), body.substr(100, 100));

  server.setFault("/v.mp4", {.ignoreRange = true});
  part = client.getRange(server.url("v.mp4"), 100, 199, dir.file("c2"));
  // A server that ignores the range sends all 1000 bytes with status 200, so a caller must look
  // for 206 before treating the file as the part it asked for.
  EXPECT_EQ(part.status, 200);
  EXPECT_EQ(part.bytes, 1000u);

  // Already true before the request starts, so the outcome doesn't depend on timing.
  std::atomic<bool> stop{true};
  client.setStopCheck([&] { return stop.load(); });
  part = client.getRange(server.url("v.mp4"), 0, 9, dir.file("c3"));
  EXPECT_TRUE(part.stopped);

  // A new client, because the first still has its stop check set and would report a stop instead
  // of the refused connection.
  eng::BlockingHttp refused;
  auto none = refused.head("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
  EXPECT_TRUE(none.transportError);
  EXPECT_TRUE(none.headers.empty());
}

}  // namespace
