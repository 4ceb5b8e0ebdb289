// Hostile content servers: redirects that lead elsewhere, bodies that never
// end, end early without a length, or drip; the loading that gives up on
// them; and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <optional>

#include "app/AppServices.h"
#include "../../tools/demo/contentDb.h"
#include "app/startUp.h"
#include "classes/ApiService.h"
#include "classes/SceneManager.h"
#include "components/PromptWindow.h"
#include "components/StorageNotice.h"
#include "components/StorluxFiles.h"
#include "engine/WholeFile.h"
#include "engine/Zip.h"
#include "net/netFixture.h"

using nettest::NetFixture;
using testsupport::Fault;
using testsupport::LoggedRequest;
using testsupport::LoopbackServer;
using testsupport::Reply;
using Kind = Loader::AssetType;

namespace {

// Bytes a picture or sound checker takes for whole ones.
std::string jpegBytes(size_t n) {
  std::string s = "\xFF\xD8\xFF\xE0";
  s += std::string(n - 6, 'j');
  return s + "\xFF\xD9";
}

std::string mp3Bytes(int frames) {
  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding: 417 bytes a frame.
  std::string frame("\xFF\xFB\x90\x00", 4);
  frame += std::string(417 - 4, '\x55');
  std::string s;
  for (int i = 0; i < frames; ++i) s += frame;
  return s;
}

std::string pngBytes() {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  auto chunk = [&](const std::string& type, const std::string& data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    s += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + type + data + "CRC!";
  };
  chunk("IHDR", std::string(13, '\1'));
  chunk("IDAT", std::string(500, 'p'));
  chunk("IEND", "");
  return s;
}

struct HostileTest : ::testing::Test, NetFixture {
  struct Outcome {
    bool called = false, ok = false;
    int64_t bytes = -1;
  };
  Loader::DoneFn into(Outcome& o) {
    return [&o](bool ok, int64_t bytes) { o = {true, ok, bytes}; };
  }
  // The server path of a kind's first file.
  std::string pathOf(const std::string& name, Kind kind) {
    std::string url = loader->filesFor(name, kind, {})->front().url;
    url = url.substr(server.base().size() - 1);
    return url.substr(0, url.find('?'));
  }
  std::string localOf(const std::string& name, Kind kind) {
    return loader->filesFor(name, kind, {})->front().localPath;
  }
  Outcome fetch(const std::string& name, Kind kind) {
    Outcome o;
    loader->downloadFiles(name, kind, into(o));
    EXPECT_TRUE(waitFor([&] { return o.called; }, 20000));
    return o;
  }
  eng::HttpResponse run(eng::HttpRequest req) {
    std::optional<eng::HttpResponse> got;
    http.request(std::move(req), [&](const eng::HttpResponse& r) { got = r; });
    EXPECT_TRUE(waitFor([&] { return got.has_value(); }, 20000));
    return got.value_or(eng::HttpResponse{});
  }
};

}  // namespace

// Which redirects a download may take: its own origin or a content host,
// never from HTTPS down to HTTP, never through a user part.
TEST(HttpRedirectRule, ContentHostsOnlyAndNeverDownToHttp) {
  eng::Http::setContentOrigins({"https://cdn.example.test/assets/", "http://video.example.test:8080/v/"});
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  } cases[] = {
      {"https://cdn.example.test/a.jpg", "https://cdn.example.test/b.jpg", true},
      {"https://CDN.example.test:443/a.jpg", "https://cdn.example.test/elsewhere?x=1", true},
      {"http://api.example.test/x", "https://cdn.example.test/y", true},
      {"http://other.example.test/a.jpg", "http://other.example.test/b.jpg", true},
      {"https://cdn.example.test/a.mp4", "http://video.example.test:8080/v/a.mp4", false},
      {"https://cdn.example.test/a.jpg", "http://cdn.example.test/a.jpg", false},
      {"https://cdn.example.test/a.jpg", "https://evil.example.test/a.jpg", false},
      {"https://cdn.example.test/a.jpg", "https://cdn.example.test:8443/a.jpg", false},
      {"https://cdn.example.test/a.jpg", "https://cdn.example.test@evil.example.test/a.jpg", false},
      {"https://cdn.example.test/a.jpg", "ftp://cdn.example.test/a.jpg", false},
      {"https://cdn.example.test/a.jpg", "file:///etc/passwd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eng::Http::redirectAllowed(c.from, c.to), c.allowed) << c.from << " → " << c.to;
  eng::Http::setContentOrigins({});
}

// A redirect to another address: the API follows none, so the parent's
// e-mail and the child's answers never reach it; a download follows only to
// a content host (here: its own), and what the other address would have
// served is never asked for.
TEST_F(HostileTest, RedirectsNeverCarryARequestToAnotherHost) {
  LoopbackServer other("127.0.0.2");
  other.addHandler("/", [](const LoggedRequest&) { return Reply{200, "{}"}; });
  eng::Http::setContentOrigins({server.base()});

  server.setFault("/api/v2/Devices", {.status = 307, .redirectTo = other.url("api/v2/Devices")});
  UserDataService& u = *users;
  u.setUserPref(UserDataService::prefs.parentEmail, "parent@example.test");
  ApiService::Identity id;
  id.targetStore = "none";
  id.appName = "Wobbet";
  id.appVersion = "1.0";
  ApiService api(http, links, id);
  bool done = false;
  api.syncParent([&] { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_EQ(server.countFor("/api/v2/Devices"), 1u);
  auto pref = u.getUserPref(UserDataService::prefs.parentEmail);
  ASSERT_TRUE(pref);
  EXPECT_FALSE(pref->isSynced) << "a redirect is no answer";

  const std::string away = pathOf("away", Kind::questionGraphic),
                    near = pathOf("near", Kind::questionGraphic);
  server.setFault(away, {.redirectTo = other.url(away.substr(1))});
  server.setFault(near, {.status = 301, .redirectTo = server.url("moved/near.jpg")});
  server.addRoute("/moved/near.jpg", jpegBytes(100));
  Outcome refused = fetch("away", Kind::questionGraphic);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(present(localOf("away", Kind::questionGraphic)));
  Outcome followed = fetch("near", Kind::questionGraphic);
  EXPECT_TRUE(followed.ok);
  EXPECT_EQ(testsupport::readFile(doc(localOf("near", Kind::questionGraphic))), jpegBytes(100));

  EXPECT_TRUE(other.log().empty()) << other.log().front().path;
  eng::Http::setContentOrigins({});
}

// A body that never ends: a picture, an API answer and a book's page list
// each stop at their cap, fail, and leave nothing behind.
TEST_F(HostileTest, EndlessBodiesStopAtTheirCapAndLeaveNothing) {
  constants().limits.picture = 1 << 20;
  const std::string image = pathOf("endless", Kind::questionGraphic);
  server.addRoute(image, jpegBytes(4096));
  server.setFault(image, {.endless = true});
  Outcome o = fetch("endless", Kind::questionGraphic);
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(present(localOf("endless", Kind::questionGraphic)));
  const auto names = eng::files::listFolder(app.documents()).value_or(std::vector<std::string>{});
  for (const std::string& name : names) EXPECT_NE(name.rfind("dl-", 0), 0u) << name << " is left behind";

  server.addHandler("/api/", [](const LoggedRequest&) { return Reply{200, "{\"ok\":true}"}; });
  server.setFault("/api/v2/Devices", {.endless = true});
  http.setDefaultMaxBytes(constants().limits.answer);
  eng::HttpRequest post;
  post.method = "POST";
  post.url = server.url("api/v2/Devices");
  post.body = "{}";
  auto answer = run(post);
  EXPECT_TRUE(answer.tooLarge);
  EXPECT_FALSE(answer.ok());
  EXPECT_TRUE(answer.body.empty());

  server.addRoute("/book-service/api/v1/books/7/versions/3/pages", "{\"pages\":[]}", "application/json");
  server.setFault("/book-service/api/v1/books/7/versions/3/pages", {.endless = true});
  std::optional<bool> got;
  StorluxFiles::getBookContent(&http, 7, [&](bool ok) { got = ok; });
  ASSERT_TRUE(waitFor([&] { return got.has_value(); }, 20000));
  EXPECT_FALSE(*got);
  EXPECT_FALSE(present("assets/books/downloads/b7/content.js"));
}

// Without a length the end of a body is only where the connection closed: a
// picture or sound cut there is refused, a whole one is kept, and a kind that
// cannot tell its own end is refused either way.
TEST_F(HostileTest, ABodyWithoutALengthIsKeptOnlyWhenItShowsItIsWhole) {
  struct Case {
    const char* name;
    Kind kind;
    std::string body;
    bool cut;
    bool kept;
  } cases[] = {
      {"cutJpeg", Kind::questionGraphic, jpegBytes(9113), true, false},
      {"wholeJpeg", Kind::questionGraphic, jpegBytes(9113), false, true},
      {"cutMp3", Kind::questionAudio, mp3Bytes(41), true, false},
      {"wholeMp3", Kind::questionAudio, mp3Bytes(40), false, true},
      {"wholeText", Kind::pendingStaticFiles, "12", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = pathOf(c.name, c.kind);
    server.addRoute(path, c.body);
    server.setFault(path, {.drop = c.cut, .unframed = true});
    Outcome o = fetch(c.name, c.kind);
    EXPECT_EQ(o.ok, c.kept);
    EXPECT_EQ(present(localOf(c.name, c.kind)), c.kept);
    // The same body with its length is always taken.
    server.setFault(path, {});
    if (!c.kept) {
      EXPECT_TRUE(fetch(c.name, c.kind).ok);
    }
  }
  std::string why;
  EXPECT_EQ(eng::wholeFile::checkBytes(pngBytes(), ".png", &why), true) << why;
  EXPECT_EQ(eng::wholeFile::checkBytes(pngBytes().substr(0, 300), ".png"), false);
  EXPECT_EQ(eng::wholeFile::checkBytes(mp3Bytes(3) + "TAG" + std::string(125, ' '), ".mp3"), true);
  EXPECT_EQ(eng::wholeFile::checkBytes("{\"a\":[1,2", ".json"), false);
  EXPECT_EQ(eng::wholeFile::checkBytes("0:00 a", ".hi"), std::nullopt);
}

// A sender at 2 bytes a second falls below the speed floor and fails; one
// fast enough for the floor still ends at the overall bound.
TEST_F(HostileTest, ASlowSenderEndsTheRequest) {
  server.addRoute("/slow.jpg", jpegBytes(2000));
  server.setFault("/slow.jpg", {.endless = true, .bytesPerSecond = 2});
  eng::HttpTimeouts floor;  // the client's own floor, over a short window
  floor.lowSpeedSeconds = 1;
  eng::HttpTimeouts bound = floor;
  bound.lowSpeedBytes = 1;
  bound.totalMs = 1500;
  for (const eng::HttpTimeouts& t : {floor, bound}) {
    eng::HttpRequest r;
    r.url = server.url("slow.jpg");
    r.toFile = doc("slow.jpg");
    r.timeouts = t;
    auto res = run(r);
    EXPECT_TRUE(res.transportError);
    EXPECT_FALSE(present("slow.jpg"));
  }
}

// A screen whose loading gives up takes its stuck downloads with it: the
// next open asks the server again instead of waiting on the old transfer.
TEST_F(HostileTest, CancellingStuckDownloadsLetsTheNextOpenAskAgain) {
  makeContentDb(
      "INSERT INTO Category (CategoryCode, Title, Course, Released, OrderRules) VALUES ('C1', 'T', "
      "'en_read', 1, 0);"
      "INSERT INTO Question (QuestionID, CategoryCode, QuestionGraphic) VALUES (1, 'C1', 'stuck');");
  eng::HttpTimeouts patient = http.defaultTimeouts();
  patient.lowSpeedSeconds = 600;
  http.setDefaultTimeouts(patient);
  const std::string path = pathOf("stuck", Kind::questionGraphic);
  server.setFault(path, {.hang = true});
  Outcome first;
  loader->downloadRequiredFilesForCategory("C1", into(first), false, true);
  ASSERT_TRUE(waitFor([&] { return server.countFor(path) == 1; }, 10000));
  loader->cancelDownloads();
  EXPECT_TRUE(first.called);
  EXPECT_FALSE(first.ok);
  EXPECT_TRUE(loader->downloadQueue().empty());

  server.clearFaults();
  server.addRoute(path, jpegBytes(64));
  Outcome second;
  loader->downloadRequiredFilesForCategory("C1", into(second), false, true);
  ASSERT_TRUE(waitFor([&] { return second.called; }, 10000));
  EXPECT_TRUE(second.ok);
  EXPECT_EQ(server.countFor(path), 2u);
}

// Partial files of downloads and joins cut by a kill are gone after the next
// start; the large-file chunks, which a later attempt resumes from, stay.
TEST_F(HostileTest, AStartRemovesWhatKilledDownloadsLeft) {
  const char* const partials[] = {"dl-1767225600.123451000000", "dl-1767225600.123451000001.zip",
                                  "lf-99-1767225600.5-join"};
  for (const char* n : partials) testsupport::writeFile(doc(n), std::string(1000, 'p'));
  const std::string chunk = "lf-1767225600.410000000";
  testsupport::writeFile(doc(chunk), "chunk");
  bool ready = false;
  loader->init([&] { ready = true; });
  ASSERT_TRUE(waitFor([&] { return ready; }));
  for (const char* n : partials) EXPECT_FALSE(present(n)) << n;
  EXPECT_TRUE(present(chunk));
}

// With no room on the disk a download asks nothing of the server, and the
// error the child sees names the lack of space, not the connection.
TEST_F(HostileTest, AFullDiskIsNamedAsTheCause) {
  makeContentDb(
      "INSERT INTO Category (CategoryCode, Title, Course, Released, OrderRules) VALUES ('C1', 'T', "
      "'en_read', 1, 0);"
      "INSERT INTO Question (QuestionID, CategoryCode, QuestionGraphic) VALUES (1, 'C1', 'pic');");
  const std::string path = pathOf("pic", Kind::questionGraphic);
  server.addRoute(path, jpegBytes(64));
  eng::files::setFreeSpaceQuery([](const std::string&) { return std::optional<uint64_t>(0); });
  Outcome o;
  loader->downloadRequiredFilesForCategory("C1", into(o));
  ASSERT_TRUE(waitFor([&] { return o.called; }));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(server.countFor(path), 0u);
  auto err = loader->hasCriticalDownloadError(true);
  EXPECT_TRUE(err.hasError);
  EXPECT_EQ(err.heading, std::optional<std::string>(Loader::noSpaceHeading));
  EXPECT_EQ(err.errorType, "download");

  // With room again, a failure of the connection is named as before.
  eng::files::setFreeSpaceQuery({});
  server.setFault(path, {.status = 500});
  Outcome again;
  loader->downloadRequiredFilesForCategory("C1", into(again));
  ASSERT_TRUE(waitFor([&] { return again.called; }));
  err = loader->hasCriticalDownloadError(true);
  EXPECT_TRUE(err.hasError);
  EXPECT_EQ(err.heading, std::nullopt);
}

// The same on a real disk that fills up halfway through a body (a small
// memory file system; only where this test may mount one).
TEST_F(HostileTest, AWriteThatRunsOutOfSpaceSaysSo) {
  const std::string mnt = doc("small-disk");
  eng::files::createFolders(mnt);
  if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  server.addRoute("/big.jpg", jpegBytes(1 << 20));
  eng::HttpRequest r;
  r.url = server.url("big.jpg");
  r.toFile = mnt + "/big.jpg";
  r.maxBytes = 4 << 20;
  eng::files::clearNoSpaceFailure();
  auto res = run(r);
  EXPECT_TRUE(res.noSpace);
  EXPECT_FALSE(res.fileWritten);
  EXPECT_TRUE(eng::files::noSpaceFailureSeen());
  loader->setCriticalDownloadError();
  EXPECT_EQ(loader->hasCriticalDownloadError(true).heading,
            std::optional<std::string>(Loader::noSpaceHeading));
  EXPECT_TRUE(eng::files::listFolder(mnt)->empty()) << "nothing half written is left";
  ::umount2(mnt.c_str(), MNT_DETACH);
}

namespace {
// A shipped asset pack of `bytes` zeros and its version file.
void shipAssetPack(const std::string& resources, size_t bytes) {
  testsupport::TempDir src;
  testsupport::writeFile(src.file("big.bin"), std::string(bytes, '\0'));
  ASSERT_TRUE(eng::zip::createArchive(resources + "/exports.zip", {{"assets/big.bin", src.file("big.bin")}}));
  testsupport::writeFile(resources + "/assets/export-version.txt", "12");
}
}  // namespace

// An asset pack that declares more than an asset pack may hold is refused
// whole before anything is unpacked; so is one the disk has no room for.
TEST_F(HostileTest, AnAssetPackPastItsCapOrTheFreeSpaceIsNotUnpacked) {
  shipAssetPack(app.resources(), 2 << 20);
  struct Case {
    const char* what;
    uint64_t cap;
    std::optional<uint64_t> free;
  } cases[] = {{"past the cap", 1 << 20, std::nullopt}, {"past the free space", 1024ull << 20, 5ull << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constants().limits.assetPack = c.cap;
    if (c.free)
      eng::files::setFreeSpaceQuery([f = *c.free](const std::string&) { return std::optional<uint64_t>(f); });
    bool done = false;
    loader->copyAssets([&] { done = true; }, false);
    ASSERT_TRUE(waitFor([&] { return done; }));
    eng::files::setFreeSpaceQuery({});
    EXPECT_FALSE(present("assets/big.bin"));
    EXPECT_FALSE(present("export-version.txt"));
    EXPECT_FALSE(eng::files::exists(doc(Loader::assetStagingFolder)));
  }
}

// A start on a full disk, or in a folder too small for the shipped pack,
// tells the parent on the first screen.
TEST(HostileStart, AFullDiskIsShownOnTheFirstScreen) {
  struct Case {
    const char* what;
    uint64_t free;
  } cases[] = {{"nothing free", 0}, {"too small for the asset pack", 5ull << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::HeadlessApp app;
    ASSERT_TRUE(demo::writeResourceDatabases(app.resources(), 4));
    shipAssetPack(app.resources(), 2 << 20);
    eng::files::clearNoSpaceFailure();
    eng::files::setFreeSpaceQuery([f = c.free](const std::string&) { return std::optional<uint64_t>(f); });
    startApp(testsupport::unreachableServerSettings());
    eng::DisplayObject* notice = nullptr;
    const bool shown =
        app.runUntil([&] { return (notice = app.find("storageNotice.window")) != nullptr; }, 10000);
    eng::files::setFreeSpaceQuery({});
    ASSERT_TRUE(shown);
    auto* window = dynamic_cast<PromptWindow*>(notice);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->heading()->text(), storageNotice::noSpace().heading);
    endServices();
  }
}
