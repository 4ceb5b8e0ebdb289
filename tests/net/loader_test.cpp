// Downloads by asset type, the critical download error and the connectivity
// check, against the loopback server.
#include "classes/Loader.h"
#include "base/stateKeys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "net/netFixture.h"
#include "support/FileSizeLimit.h"

using nettest::NetFixture;
using Kind = Loader::AssetType;
using testsupport::Fault;

namespace {

// Only the book id is set, and filesFor uses it to build the folder names of the book kinds.
Loader::Extra bookExtra(const std::string& id) {
  Loader::Extra e;
  e.bookId = id;
  return e;
}

// Tests here either write files into the served tree through serve() or register single routes.
// They then read the outcome from three places: the callback, the documents folder with its
// manifest, and the server's request log.
struct LoaderTest : ::testing::Test, NetFixture {
  testsupport::TempDir root;  // the server's tree
  // The folder is mapped before it holds anything, so files a test writes into root later are
  // found without a route of their own.
  LoaderTest() { server.serveFolder("/", root.path()); }

  // Serves every file of the request (decoded path on the server).
  void serve(const std::string& name, Kind kind, const std::string& body, const Loader::Extra& extra = {}) {
    // The loader's own addresses decide where the bodies are put, so the tree follows its naming.
    // The result is dereferenced unchecked: the name and extra must be ones filesFor accepts.
    const auto files = loader->filesFor(name, kind, extra);
    for (const auto& f : *files) testsupport::writeFile(root.file(serverPath(f.url)), body);
  }
  // Turns a request address back into a file path below the root: the server's base is cut off,
  // then the query, then the percent escapes are decoded. "highlight/page%201.hi" becomes
  // "highlight/page 1.hi": "20" read as hex is 32, a space.
  std::string serverPath(std::string url) const {
    url = url.substr(server.base().size());
    url = url.substr(0, url.find('?'));
    std::string out;
    for (size_t i = 0; i < url.size(); ++i) {
      // An escape needs two characters after the percent sign, so one too near the end is copied
      // as it stands. Two characters that do not start with a hex digit would make stoi throw.
      if (url[i] == '%' && i + 2 < url.size()) {
        out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
      } else {
        out += url[i];
      }
    }
    return out;
  }
  // The -1 tells a callback that never ran from one that reported zero bytes.
  struct Outcome {
    bool called = false, ok = false;
    int64_t bytes = -1;
  };
  // The callback keeps a reference, so the Outcome must outlive the download. Its called flag is
  // checked before being overwritten, which makes a second report fail the test.
  Loader::DoneFn into(Outcome& o) {
    return [&o](bool ok, int64_t bytes) {
      EXPECT_FALSE(o.called) << "called twice";
      o = {true, ok, bytes};
    };
  }
};

TEST_F(LoaderTest, AddressesOfAKind) {
  auto files = *loader->filesFor("WOBBET29", Kind::wobbetSprite, {});
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files[3].localPath, "assets/sprites/WOBBET29/idle.png");
  // Only the address is percent-encoded; local paths keep a plain space, as the book page below
  // shows.
  EXPECT_EQ(files[3].url,
            server.url("sprites/spritesheets/Super_Wobbets/SuperWobby_Idle/Recorder%20Camera/WOBBET29/spritesheet_256.png"));
  // The book id appears as b1810 in the local path, while the address uses a different folder
  // name, so both are pinned down.
  auto page = *loader->filesFor("page 1", Kind::bookHighlight, bookExtra("1810"));
  EXPECT_EQ(page[0].localPath, "assets/books/downloads/b1810/highlight/page 1.hi");
  EXPECT_EQ(page[0].url, server.url("videos/diduvereziruzo/highlight/page%201.hi"));
  auto thumb = *loader->filesFor("book1810", Kind::bookThumbnailHD, {});
  EXPECT_EQ(thumb[0].localPath, "assets/img/books/b1810_hd.jpg");
  EXPECT_EQ(thumb[0].url, server.url("books/diduvereziruzo/images/b1810_hd.jpg"));
  auto pending = *loader->filesFor("adConfig.json", Kind::pendingStaticFiles, {});
  // The version query belongs to the address alone and must not reach the local file name.
  EXPECT_EQ(pending[0].localPath, "pending/adConfig.json");
  EXPECT_EQ(pending[0].url, server.url("assets/app/rarovavozadoz1/adConfig.json?v=1767225600"));
  // Names that would leave their folder are refused.
  for (const char* bad : {"../user_data", "a/b", "..", ""})
    EXPECT_FALSE(loader->filesFor(bad, Kind::questionGraphic, {})) << bad;
  // The book id becomes part of a path too, so it is held to the same rule as the name.
  EXPECT_FALSE(loader->filesFor("p", Kind::bookAudio, bookExtra("../../x")));
}

// For this kind the name is itself an address without a scheme: https is put in front, the colon
// before the port stays, and the path is encoded. The category code names the local file.
TEST_F(LoaderTest, AVideoStillsAddressKeepsItsHostAndPortAndEncodesItsPath) {
  Loader::Extra video;
  video.categoryCode = "VEGG3";
  auto still = *loader->filesFor("127.0.0.1:8443/videos/my thumbs/VEGG3.jpg", Kind::videoThumbnail, video);
  EXPECT_EQ(still[0].localPath, "assets/img/videos/VEGG3.jpg");
  EXPECT_EQ(still[0].url, "https://127.0.0.1:8443/videos/my%20thumbs/VEGG3.jpg");
  EXPECT_EQ((*loader->filesFor("cdn.example.org/s.jpg", Kind::videoThumbnail, video))[0].url,
            "https://cdn.example.org/s.jpg");
  // A host that is not one, a port out of range, a path that climbs, a bad code.
  for (const char* bad : {"user@evil.example/s.jpg", "127.0.0.1:99999/s.jpg", "h:/s.jpg", "a.b/../x.jpg", "/s.jpg",
                          "-h/s.jpg"})
    EXPECT_FALSE(loader->filesFor(bad, Kind::videoThumbnail, video)) << bad;
  Loader::Extra climbing;
  climbing.categoryCode = "../x";
  // The address is acceptable here, so the refusal can only come from the category code.
  EXPECT_FALSE(loader->filesFor("h/s.jpg", Kind::videoThumbnail, climbing));
}

// With nothing to fetch, the callback runs inside downloadFiles, which is why this test never
// waits.
TEST_F(LoaderTest, AllPresentAnswersBeforeReturningAndRecordsThePet) {
  const auto files = loader->filesFor("WOBBET29", Kind::wobbetSprite, {});
  for (const auto& f : *files)
    testsupport::writeFile(doc(f.localPath), "12345");
  Outcome o;
  loader->downloadFiles("WOBBET29", Kind::wobbetSprite, into(o));
  EXPECT_TRUE(o.called);
  EXPECT_TRUE(o.ok);
  // Six sheets of five bytes each: files already on the disk count towards the reported total.
  EXPECT_EQ(o.bytes, 30);
  auto row = manifest->get("WOBBET29", ManifestService::Types::wobbet);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->bytes, 30);
  // The row's data holds the number of files, as text.
  EXPECT_EQ(row->data, "6");
  EXPECT_TRUE(loader->downloadQueue().empty());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(LoaderTest, SimultaneousRequestsShareOneFetch) {
  serve("TURVEL29", Kind::turvelSprite, "abcdefgh");
  std::vector<std::string> order;
  Outcome a, b;
  loader->downloadFiles("TURVEL29", Kind::turvelSprite, [&](bool ok, int64_t n) { order.push_back("a"); a = {true, ok, n}; });
  loader->downloadFiles("TURVEL29", Kind::turvelSprite, [&](bool ok, int64_t n) { order.push_back("b"); b = {true, ok, n}; });
  // Read before the engine has run, while both callbacks still wait under one key. The second call
  // joined the first one's entry instead of opening another.
  EXPECT_EQ(loader->downloadQueue().at("TURVEL29_7").size(), 2u);
  // Waiting for b is enough, since callbacks are answered in the order they were asked.
  ASSERT_TRUE(waitFor([&] { return b.called; }));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(a.ok && b.ok);
  // Three sheets of eight bytes. Each caller is given the full sum, not a share of it.
  EXPECT_EQ(a.bytes, 24);
  EXPECT_EQ(b.bytes, 24);
  EXPECT_EQ(server.log().size(), 3u);  // three sheets, each fetched once
  EXPECT_TRUE(present("assets/sprites/TURVEL29/squiggle.png"));
  EXPECT_EQ(manifest->get("TURVEL29", ManifestService::Types::turvel)->data, "3");
}

TEST_F(LoaderTest, CheckOnlyFetchesNothing) {
  auto files = *loader->filesFor("cat", Kind::avatarSprite, {});
  // Only the first and third sheets are present, so the set is incomplete.
  testsupport::writeFile(doc(files[0].localPath), "1234");
  testsupport::writeFile(doc(files[2].localPath), "123");
  // The server could supply the missing sheets, so their absence at the end shows that none was
  // asked for.
  serve("cat", Kind::avatarSprite, "zz");
  Outcome o;
  loader->downloadFiles("cat", Kind::avatarSprite, into(o), {}, true);
  EXPECT_TRUE(o.called);
  EXPECT_FALSE(o.ok);
  // The 4 and 3 bytes found are still reported although the answer is a failure.
  EXPECT_EQ(o.bytes, 7);
  EXPECT_TRUE(loader->downloadQueue().empty());
  // Gives a fetch started by mistake the time to reach the server's log.
  app.advance(100);
  EXPECT_TRUE(server.log().empty());
  EXPECT_FALSE(present(files[1].localPath));
}

// One question image fails in each of these ways: the category fails, the
// image's path stays absent, and (unless quiet) the critical error is set.
// A disk that fills up in the middle of a download fails it quietly: no part
// of a sheet is left in place or in a temporary, and once there is room again
// the same download goes through.
TEST_F(LoaderTest, ADownloadIntoAFullDiskLeavesNothingBehind) {
  // Each sheet is far larger than the 150000 byte limit set below, so none of them can be written
  // whole.
  serve("TURVEL29", Kind::turvelSprite, std::string(400000, 'x'));
  const auto files = *loader->filesFor("TURVEL29", Kind::turvelSprite, {});
  const std::string folder = doc("assets/sprites/TURVEL29");
  // Searches the whole documents folder for the pet's name rather than just the target folder, so
  // a temporary kept elsewhere under that name is counted too. The error code keeps a folder that
  // cannot be opened from throwing.
  auto leftovers = [&] {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(app.documents(), ec))
      n += e.is_regular_file() && e.path().string().find("TURVEL29") != std::string::npos;
    return n;
  };
  Outcome o;
  {
    // The limit must stay in force until the callback has come, because the writing happens during
    // the wait. It ends with this block, which gives the second attempt its room.
    testsupport::FileSizeLimit full(150000);
    loader->downloadFiles("TURVEL29", Kind::turvelSprite, into(o));
    ASSERT_TRUE(waitFor([&] { return o.called; }));
  }
  EXPECT_FALSE(o.ok);
  for (const auto& f : files) EXPECT_FALSE(present(f.localPath)) << f.localPath;
  EXPECT_EQ(leftovers(), 0);
  // A failed download leaves no row, so the pet is not taken for present later.
  EXPECT_FALSE(manifest->get("TURVEL29", ManifestService::Types::turvel));
  Outcome again;
  loader->downloadFiles("TURVEL29", Kind::turvelSprite, into(again));
  ASSERT_TRUE(waitFor([&] { return again.called; }));
  EXPECT_TRUE(again.ok);
  for (const auto& f : files) EXPECT_EQ(eng::files::size(doc(f.localPath)), 400000u) << f.localPath;
}

TEST_F(LoaderTest, CategoryFailsOnAnyFailedFile) {
  // Of all these values only q1, q2 and a1 name files to fetch, which gives the three requests
  // counted below.
  makeContentDb(
      "INSERT INTO Category (CategoryCode, Released) VALUES ('C1', 1);"
      "INSERT INTO Question (QuestionID, CategoryCode, QuestionGraphic, QuestionAudio, AnswerGraphic, "
      "DistractorGraphic) VALUES (1, 'C1', 'q1', 'a1', '#(3)', 'star'), (2, 'C1', 'q2', NULL, '', 'x,y');");
  serve("q1", Kind::questionGraphic, "img1");
  serve("q2", Kind::questionGraphic, "img22");
  serve("a1", Kind::questionAudio, "snd");
  const std::string q2Path = "/assets/bimbly/img/questions/q2.jpg";
  struct Case {
    const char* name;
    Fault fault;
    bool refused = false;
  };
  // The good case last: a category row, once written, stays.
  const Case cases[] = {{"404", {.status = 404}}, {"500", {.status = 500}}, {"hang", {.hang = true}},
                        {"dropped", {.drop = true}}, {"ok", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool good = std::string(c.name) == "ok";
    // Without this, q1 and a1 from the previous case would already be present and would not be
    // requested again.
    eng::files::remove(doc("assets"));
    server.clearFaults();
    server.clearLog();
    server.setFault(q2Path, c.fault);
    // Reading with true also clears the record, so an error from the previous case cannot pass for
    // one from this case.
    loader->hasCriticalDownloadError(true);
    Outcome o;
    loader->downloadRequiredFilesForCategory("C1", into(o));
    ASSERT_TRUE(waitFor([&] { return o.called; }));
    EXPECT_EQ(o.ok, good);
    EXPECT_EQ(present("assets/img/questions/q2.jpg"), good);
    EXPECT_EQ(loader->hasCriticalDownloadError().hasError, !good);
    EXPECT_EQ(manifest->get("C1", ManifestService::Types::category).has_value(), good);
    // Counting markup, snack shapes, lists and empty values are never requested.
    EXPECT_EQ(server.log().size(), 3u);
  }
  auto row = manifest->get("C1", ManifestService::Types::category);
  // The bodies "img1", "img22" and "snd" add up to 12 bytes.
  EXPECT_EQ(row->bytes, 4 + 5 + 3);
  EXPECT_EQ(row->data, "3");
}

TEST_F(LoaderTest, ConnectionRefusedFailsQuietlyWhenAsked) {
  Settings s;
  // Nothing listens on this port, so the connection itself is refused and no HTTP status ever
  // arrives.
  s.assetServer = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/";
  initConstants(s, app.engine());
  makeContentDb(
      "INSERT INTO Category (CategoryCode, Released) VALUES ('C2', 1);"
      "INSERT INTO Question (QuestionID, CategoryCode, QuestionGraphic) VALUES (1, 'C2', 'q1');");
  Outcome o;
  // The last argument asks for quiet: the callback still reports the failure, but the critical
  // error is not recorded.
  loader->downloadRequiredFilesForCategory("C2", into(o), false, true);
  ASSERT_TRUE(waitFor([&] { return o.called; }));
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(loader->hasCriticalDownloadError().hasError);
}

// A 404 or 410 states that the server has no such file, and the book is accepted without it. A 500
// or a broken transfer leaves that open, so the book fails.
TEST_F(LoaderTest, BookDoesWithoutFilesTheServerLacksButNotWithoutAServer) {
  Loader::BookFiles files{{"cover.png"}, {"p1", "p2"}, {}};
  const Loader::Extra extra = bookExtra("1810");
  serve("cover.png", Kind::bookImage, "img", extra);
  for (const char* p : {"p1", "p2"}) {
    serve(p, Kind::bookAudio, "mp3", extra);
    serve(p, Kind::bookLipsync, "sil", extra);
  }
  serve("p2", Kind::bookHighlight, "hi", extra);
  const std::string highlight = "/videos/diduvereziruzo/highlight/p2.hi";
  struct Case {
    const char* name;
    Fault fault;
    bool ok;
  };
  const Case cases[] = {{"404", {.status = 404}, true}, {"410", {.status = 410}, true},
                        {"500", {.status = 500}, false}, {"dropped", {.drop = true}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::files::remove(doc("assets"));
    server.clearLog();
    server.setFault(highlight, c.fault);
    Outcome o;
    loader->downloadFilesforBooks(files, "1810", into(o), false, true);
    ASSERT_TRUE(waitFor([&] { return o.called; }));
    EXPECT_EQ(o.ok, c.ok);
    // Absent in the accepted cases as well: success here does not promise that every file is on
    // the disk.
    EXPECT_FALSE(present("assets/books/downloads/b1810/highlight/p2.hi"));
    EXPECT_TRUE(present("assets/books/downloads/b1810/audio/p2.mp3"));
    // The first page has no highlight file.
    EXPECT_EQ(server.countFor("/videos/diduvereziruzo/highlight/p1.hi"), 0u);
    // One cover, two audio files, two lipsync files and the highlight of p2.
    EXPECT_EQ(server.log().size(), 6u);
  }
}

TEST_F(LoaderTest, PendingStaticFilesAreAlwaysFetched) {
  // An older copy is already in place. For other kinds its presence would settle the request; here
  // it must be fetched again and replaced.
  testsupport::writeFile(doc("pending/staticdb-version.txt"), "3");
  testsupport::writeFile(root.file("assets/app/rarovavozadoz1/staticdb-version.txt"), "4");
  Outcome o;
  loader->downloadFiles("staticdb-version.txt", Kind::pendingStaticFiles, into(o));
  ASSERT_TRUE(waitFor([&] { return o.called; }));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(testsupport::readFile(doc("pending/staticdb-version.txt")), "4");
  auto log = server.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].params.at("v"), "1767225600");
}

TEST_F(LoaderTest, CriticalDownloadErrorRecord) {
  EXPECT_FALSE(loader->hasCriticalDownloadError().hasError);
  // Without arguments the type is "download" and both texts stay unset.
  loader->setCriticalDownloadError();
  auto e = loader->hasCriticalDownloadError(false);
  EXPECT_TRUE(e.hasError);
  EXPECT_FALSE(e.heading);
  EXPECT_FALSE(e.subheading);
  EXPECT_EQ(e.errorType, "download");
  // The call returns the record as it was and clears it afterwards, so only the next read finds no
  // error.
  EXPECT_TRUE(loader->hasCriticalDownloadError(true).hasError);
  EXPECT_FALSE(loader->hasCriticalDownloadError().hasError);

  loader->setCriticalDownloadError("Internet Error", "sub", "onlineRequired");
  // The new record replaces the old one whole: "sub" does not survive, and an empty heading reads
  // back as none.
  loader->setCriticalDownloadError("", std::nullopt, "downloadOffline");  // the last one wins
  e = loader->hasCriticalDownloadError(true);
  EXPECT_TRUE(e.hasError);
  EXPECT_FALSE(e.heading);
  EXPECT_FALSE(e.subheading);
  EXPECT_EQ(e.errorType, "downloadOffline");
}

// A failed check takes one from the counter, and the state turns offline only at zero. Any HTTP
// answer, even an error status, restores it. Starting from 2, the steps leave 2, 2, 1, 0 and 2.
TEST_F(LoaderTest, ConnectivitySequence) {
  server.addRoute("/assets/", "");
  pd.set(state::internetFailChecksRemaining, 2);
  // Checks left do not mean online: before the first answer the loader reports no connection.
  EXPECT_FALSE(loader->isConnectedToInternet());
  auto check = [&] {
    bool done = false;
    // The flag is captured by reference, so the wait has to take place inside this lambda.
    loader->updateCheckConnectionToInternet([&] { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }));
  };
  struct Step {
    const char* name;
    Fault fault;
    bool online;
    double left;
  };
  const Step steps[] = {
      {"answer", {}, true, 2},
      {"404 is an answer", {.status = 404}, true, 2},
      {"one failure", {.hang = true}, true, 1},
      {"second failure", {.drop = true}, false, 0},
      {"500 is an answer", {.status = 500}, true, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    server.setFault("/assets/", s.fault);
    if (s.fault.drop) {
      // A HEAD has no body to cut: refuse the connection instead.
      Settings st;
      st.assetServer = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/";
      initConstants(st, app.engine());
    }
    check();
    EXPECT_EQ(loader->isConnectedToInternet(), s.online);
    EXPECT_EQ(pd.number(state::internetFailChecksRemaining), s.left);
    // Points the asset server back at the loopback server, or the next step would meet the closed
    // port as well.
    if (s.fault.drop) {
      Settings st;
      st.assetServer = server.url("assets/");
      initConstants(st, app.engine());
    }
  }
}

// The loop checks at once and again 5000 ms after each answer; a second start
// makes no second loop, and the loop ends with the loader.
TEST_F(LoaderTest, ConnectivityLoop) {
  server.addRoute("/assets/", "");
  auto heads = [&] {
    size_t n = 0;
    for (const auto& r : server.requestsFor("/assets/"))
      if (r.method == "HEAD") ++n;
    return n;
  };
  eng::Timers& timers = app.engine().timers();
  // Other timers may already be running, so the loop's timer is measured as a difference.
  const size_t before = timers.count();
  loader->startConnectivityLoop();
  loader->startConnectivityLoop();
  // Waiting for the work to finish too lets the answers be handled before the timers are counted.
  ASSERT_TRUE(waitFor([&] { return heads() == 2 && app.engine().workInFlight() == 0; }));
  app.advance(50);
  EXPECT_TRUE(loader->isConnectedToInternet());
  // Two starts have added a single timer.
  EXPECT_EQ(timers.count(), before + 1);
  // Together with the 50 ms above this makes 4850 ms, still short of the 5000 ms pause, so no
  // further check may have gone out.
  app.advance(4800);
  EXPECT_EQ(heads(), 2u);
  ASSERT_TRUE(waitFor([&] { return heads() == 3; }));
  loader.reset();
  // Longer than one pause, so a timer that outlived the loader would have sent a fourth request.
  app.advance(6000);
  EXPECT_EQ(heads(), 3u);
  EXPECT_EQ(timers.count(), before);
}

}  // namespace
