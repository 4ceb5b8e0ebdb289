/*
 * Runs StorluxFiles against canned routes on the fixture's server and checks what it stores,
 * reports and parses. pageList builds the server's answer, serveBook registers it beside the
 * audio, lipsync, highlight, image and sprite routes, and a Done records the completion callback.
 * A download of a well-formed book code is pumped with runUntil until that callback has fired, and
 * its results are read only afterwards. The remaining tests write files or pass text directly to
 * the processing and parsing functions.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "components/StorluxFiles.h"
#include "pathFixture.h"

using namespace pathtest;
using nlohmann::json;

namespace {

// pages(1810) puts the number in place of %s. The same string is used to register the route and to
// count requests for it, so the two cannot drift apart.
const char* const pagesPath = "/book-service/api/v1/books/%s/versions/3/pages";
std::string pages(int n) { return fillTemplate(pagesPath, std::to_string(n)); }
const std::string files = "/videos/diduvereziruzo/";

// The blocks of a page go in as dumped text, so page_content is JSON inside a JSON string and has
// to be parsed a second time. The tags sit beside the pages, under bookversion.
json pageList(const std::vector<std::pair<std::string, json>>& pagesAndBlocks, const std::string& tags) {
  json p = json::array();
  for (const auto& [name, blocks] : pagesAndBlocks) p.push_back({{"page_name", name}, {"page_content", blocks.dump()}});
  return {{"bookversion", {{"tags", tags}}}, {"pages", p}};
}

// The first page carries typographic characters for the text replacement; the second has one
// numeric and one string blockId, as both kinds must give an image name. The tags hold two pet
// codes, of which only the first is expected in the manifest.
const json twoPages = pageList({{"p1.mp3", json::array({{{"type", "text"}, {"text", "\u201cHello\u201d \u2013 it\u2019s\u2026"}}})},
                                {"p2.wav", json::array({{{"type", "img"}, {"blockId", 7}},
                                                        {{"type", "img"}, {"blockId", "b"}}})}},
                               "read WOBBET42 and WOBBET7");

// Files are served under the page name without its extension, and p2 gets an .mp3 although its
// page is called p2.wav. Only p2 has a highlight file, so p1 covers a page whose timing cannot be
// fetched.
void serveBook(PathFixture& f, int n, const json& list) {
  f.server.addRoute(pages(n), list.dump(), "application/json");
  for (const char* p : {"p1", "p2"}) {
    f.server.addRoute(files + "audio/" + p + ".mp3", "sound");
    f.server.addRoute(files + "lipsync/" + p + ".sil", std::string("lips of ") + p);
  }
  f.server.addRoute(files + "highlight/p2.hi", "a\nb\nc\n");
  f.server.addRoute(files + "images/p2_7.jpg", "picture");
  f.server.addRoute(files + "images/p2_b.jpg", "picture");
  // One handler answers for the whole sprites path, so the test need not list the sheets a pet
  // consists of.
  f.server.addHandler("/sprites/", [](const testsupport::LoggedRequest&) {
    testsupport::Reply r;
    r.body = "sheet";
    r.contentType = "image/png";
    return r;
  });
}

// The callback from fn() holds a pointer to this object, so a Done must stay in place until the
// callback has run.
struct Done {
  bool called = false, ok = false;
  int64_t bytes = 0;
  Loader::DoneFn fn() {
    return [this](bool o, int64_t b) {
      called = true;
      ok = o;
      bytes = b;
    };
  }
};

// Cuts off the script text around a JSON value and parses the rest: "var _b_lipsync = {};" with
// suffix ";" leaves "{}". A wrong prefix or suffix fails the test without stopping it. Text
// shorter than both together gives a null value, which keeps the cuts below within the string.
json afterPrefix(const std::string& text, const std::string& prefix, const std::string& suffix = "") {
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
  if (text.size() < prefix.size() + suffix.size()) return json();
  std::string body = text.substr(prefix.size());
  if (!suffix.empty()) {
    EXPECT_EQ(body.substr(body.size() - suffix.size()), suffix);
    body.resize(body.size() - suffix.size());
  }
  // With exceptions turned off, text that does not parse comes back as a discarded value, which
  // the caller can test for.
  return json::parse(body, nullptr, false);
}

}  // namespace

TEST(StorluxFiles, DownloadsAWholeBookFromItsPageList) {
  PathFixture f;
  serveBook(f, 1810, twoPages);
  Done done;
  StorluxFiles::downloadFullBook(f.loader, &f.http, "book1810", done.fn(), false, false);
  ASSERT_TRUE(f.runUntil([&] { return done.called; }));
  EXPECT_TRUE(done.ok);
  const std::string folder = f.doc(StorluxFiles::bookFolder(1810));

  // Audio is listed by page name without extension, images as page name, underscore and blockId:
  // page p2.wav with block 7 gives p2_7.jpg.
  auto manifest = StorluxFiles::getManifest(1810);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->audio, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(manifest->images, (std::vector<std::string>{"p2_7.jpg", "p2_b.jpg"}));
  EXPECT_EQ(manifest->sprites, (std::vector<std::string>{"WOBBET42"}));

  // content.js: the list written by the JSON writer, with the replacements.
  json content = afterPrefix(StorluxFiles::readFile(folder + "content.js"), "var _b_content = ");
  ASSERT_FALSE(content.is_discarded());
  json block = json::parse(content["pages"][0]["page_content"].get<std::string>());
  // Curly double quotes and the curly apostrophe all become a plain single quote, the en dash a
  // hyphen and the ellipsis three dots.
  EXPECT_EQ(block[0]["text"], "'Hello' - it's...");

  // Each line break of the .hi file becomes a comma. The file ends in one, hence the comma at the
  // end of "a,b,c,".
  json hi = afterPrefix(StorluxFiles::readFile(folder + "highlight/highlight.js"), "var _b_highlight = ");
  EXPECT_EQ(hi, (json{{"p2", "a,b,c,"}}));  // none for the first page
  // This script ends in a semicolon, unlike the other two; left in place it would make the parse
  // fail.
  json lips = afterPrefix(StorluxFiles::readFile(folder + "lipsync/lipsync.js"), "var _b_lipsync = ", ";");
  EXPECT_EQ(lips, (json{{"p1", "lips of p1"}, {"p2", "lips of p2"}}));
  EXPECT_TRUE(eng::files::isFile(folder + "images/p2_7.jpg"));
  EXPECT_TRUE(eng::files::isFile(f.doc("assets/sprites/WOBBET42/speaking.png")));  // the reading pet
  EXPECT_EQ(f.server.countFor(pages(1810)), 1u);

  // The page list is fetched once; a later call downloads only what is missing.
  f.server.clearLog();
  Done again;
  StorluxFiles::downloadFullBook(f.loader, &f.http, "book1810", again.fn(), false, true);
  ASSERT_TRUE(f.runUntil([&] { return again.called; }));
  EXPECT_EQ(f.server.countFor(pages(1810)), 0u);
}

TEST(StorluxFiles, JoinedTimingsAreRebuiltWhenNewFilesArrive) {
  PathFixture f;
  const std::string hiDir = f.doc(StorluxFiles::bookFolder(3) + "highlight/");
  eng::files::createFolders(hiDir);
  eng::files::writeFile(hiDir + "p2.hi", "x\ny");
  EXPECT_TRUE(StorluxFiles::processHighlight(3));
  EXPECT_FALSE(StorluxFiles::processHighlight(3));  // nothing new
  eng::files::writeFile(hiDir + "p3.hi", "z");
  EXPECT_TRUE(StorluxFiles::processHighlight(3));
  json hi = afterPrefix(StorluxFiles::readFile(hiDir + "highlight.js"), "var _b_highlight = ");
  // The rebuilt file holds the earlier p2 as well as the new p3. Here "x\ny" has no final line
  // break, so no comma follows the y.
  EXPECT_EQ(hi, (json{{"p2", "x,y"}, {"p3", "z"}}));
  // A name with a quote is written as JSON, not pasted into script text.
  eng::files::writeFile(hiDir + "q\".hi", "\"});alert(1);//");
  EXPECT_TRUE(StorluxFiles::processHighlight(3));
  hi = afterPrefix(StorluxFiles::readFile(hiDir + "highlight.js"), "var _b_highlight = ");
  EXPECT_EQ(hi["q\""], "\"});alert(1);//");
  EXPECT_FALSE(StorluxFiles::processLipsync(3));  // no folder
}

TEST(StorluxFiles, AnswerThatIsNotJsonWritesNothing) {
  struct Case {
    const char* what;
    int status;
    const char* body;
  };
  // Each case fails for a different reason: script text does not parse, an array parses but is not
  // an object, and the last body is a valid object that only the status 500 rules out.
  for (const Case& c : {Case{"not JSON", 200, "var _b_content = {\"pages\": []}"}, Case{"a JSON array", 200, "[1, 2]"},
                        Case{"server error", 500, "{}"}}) {
    PathFixture f;
    f.server.addHandler("/book-service/", [&](const testsupport::LoggedRequest&) {
      testsupport::Reply r;
      r.status = c.status;
      r.body = c.body;
      return r;
    });
    Done quiet;
    StorluxFiles::downloadFullBook(f.loader, &f.http, "book9", quiet.fn(), false, true);
    ASSERT_TRUE(f.runUntil([&] { return quiet.called; })) << c.what;
    EXPECT_FALSE(quiet.ok) << c.what;
    EXPECT_EQ(quiet.bytes, 0) << c.what;
    EXPECT_FALSE(eng::files::exists(f.doc(StorluxFiles::bookFolder(9) + "content.js"))) << c.what;
    // This has to be read before the loud download below, which sets an error on the same loader.
    // The last argument of downloadFullBook makes the difference: true is quiet, false raises the
    // error.
    EXPECT_FALSE(f.loader.hasCriticalDownloadError().hasError) << c.what;
    Done loud;
    StorluxFiles::downloadFullBook(f.loader, &f.http, "book9", loud.fn(), false, false);
    ASSERT_TRUE(f.runUntil([&] { return loud.called; }));
    auto err = f.loader.hasCriticalDownloadError();
    EXPECT_TRUE(err.hasError) << c.what;
    EXPECT_EQ(err.heading, "Internet Error");
  }
}

TEST(StorluxFiles, NoConnectionQuietCallsBackFalse) {
  PathFixture f;
  f.server.stop();
  Done done;
  StorluxFiles::downloadFullBook(f.loader, &f.http, "book1810", done.fn(), false, true);
  // The longer limit leaves room for the connection attempts to fail.
  ASSERT_TRUE(f.runUntil([&] { return done.called; }, 30000));
  EXPECT_FALSE(done.ok);
  EXPECT_FALSE(f.loader.hasCriticalDownloadError().hasError);
}

TEST(StorluxFiles, UnsafePageNamesAndBlockIdsAreLeftOut) {
  PathFixture f;
  // The first page is dropped whole, together with its image. The second page stays and loses only
  // the block with the path in its id, so block 2 still gives ok_2.jpg.
  json list = pageList({{"../../evil.mp3", json::array({{{"type", "img"}, {"blockId", 1}}})},
                        {"ok.mp3", json::array({{{"type", "img"}, {"blockId", "../x"}}, {{"type", "img"}, {"blockId", 2}}})}},
                       "no pet here");
  f.server.addRoute(pages(4), list.dump(), "application/json");
  f.server.addRoute(files + "audio/ok.mp3", "sound");
  Done done;
  StorluxFiles::downloadFullBook(f.loader, &f.http, "book4", done.fn(), false, true);
  ASSERT_TRUE(f.runUntil([&] { return done.called; }));
  auto m = StorluxFiles::getManifest(4);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->audio, (std::vector<std::string>{"ok"}));
  EXPECT_EQ(m->images, (std::vector<std::string>{"ok_2.jpg"}));
  EXPECT_TRUE(m->sprites.empty());
  // The server's log is checked too, since a bad name must not reach a request path any more than
  // the disk.
  for (const auto& r : f.server.log()) EXPECT_EQ(r.path.find(".."), std::string::npos) << r.path;
  EXPECT_FALSE(eng::files::exists(f.doc("assets/books/evil.mp3")));
  // Not a book code at all.
  Done bad;
  StorluxFiles::downloadFullBook(f.loader, &f.http, "book../1", bad.fn(), false, true);
  // There is no runUntil here: a refused code has to call back before downloadFullBook returns.
  EXPECT_TRUE(bad.called);
  EXPECT_FALSE(bad.ok);
}

TEST(StorluxFiles, PageSignalsAndTheReaderQuery) {
  using K = StorluxFiles::PageSignal::Kind;
  struct Case {
    const char* type;
    const char* url;
    K kind;
    const char* key;
    std::optional<int> score;
    double seconds;
  };
  // The part after # is split at the hyphens into key and seconds: "book50-12.5" gives key book50,
  // score 50 and 12.5 seconds. The score is the number inside a book or vid key; chapter2 has a
  // number but gets no score.
  const Case cases[] = {
      {"loaded", "file:///index.html#ready", K::ready, "", std::nullopt, 0},
      {"other", "file:///index.html#exit#more", K::exit, "", std::nullopt, 0},
      {"other", "x#book50-12.5", K::progress, "book50", 50, 12.5},
      {"other", "x#vid100-3", K::progress, "vid100", 100, 3},
      {"other", "x#--vid90--7-", K::progress, "vid90", 90, 7},  // empty pieces dropped
      {"other", "x#book75", K::none, "", std::nullopt, 0},      // a key without seconds
      {"other", "x#chapter2-4", K::progress, "chapter2", std::nullopt, 4},
      {"other", "x#book1-abc", K::none, "", std::nullopt, 0},
      {"link", "x#ready", K::none, "", std::nullopt, 0},  // other event types do not count
      {"other", "x", K::none, "", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    auto s = StorluxFiles::parsePageSignal(c.type, c.url);
    EXPECT_EQ(s.kind, c.kind) << c.url;
    EXPECT_EQ(s.key, c.key) << c.url;
    EXPECT_EQ(s.score, c.score) << c.url;
    EXPECT_DOUBLE_EQ(s.seconds, c.seconds) << c.url;
  }
  EXPECT_EQ(StorluxFiles::readerPageQuery(1810, 99), "book=Ym9vay4xODEw&v=99");
  EXPECT_EQ(StorluxFiles::cleanText("a&nbsp;b"), "a b");
}

TEST(StorluxFiles, HostilePageListsNeitherCrashNorLeaveAFileBehind) {
  PathFixture f;
  const std::string content = f.doc(StorluxFiles::bookFolder(5) + "content.js");
  // Nested deeper than any page list: refused before anything is written.
  const std::string deep = "{\"pages\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_FALSE(StorluxFiles::processContent(5, deep));
  EXPECT_FALSE(eng::files::exists(content));

  struct Case {
    std::string tags;
    std::vector<std::string> sprites;
  };
  // A pet code needs capitals and a number of reasonable length. The 30000 digits give no sprite,
  // the bare word and the ten digits are passed over in favour of WOBBET3, and of two usable codes
  // the first wins.
  for (const Case& c : {Case{"WOBBET" + std::string(30000, '7'), {}},
                        Case{"WOBBET WOBBET1234567890 and WOBBET3", {"WOBBET3"}},
                        Case{"WOBBET12 WOBBET4", {"WOBBET12"}}, Case{"wobbet5", {}}}) {
    // An empty page list is still accepted. The cases share book 5, so each one replaces the
    // manifest of the case before.
    ASSERT_TRUE(StorluxFiles::processContent(5, pageList({}, c.tags).dump()));
    auto manifest = StorluxFiles::getManifest(5);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->sprites, c.sprites) << c.tags.substr(0, 40);
  }
}
