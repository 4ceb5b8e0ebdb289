#include "bookMedia.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <utility>

#include "base/Settings.h"
#include "base/constants.h"

namespace demo {

// Page names are global on the book file server, so each carries its book.
static std::string pageName(int book, int page) { return "b" + std::to_string(book) + "p" + std::to_string(page); }

// The book service's answer for a book of `pages` pages, each with a text
// block and a picture block; the reading pet is named in the tags.
static const char* bookLine(int page) {
  static const char* lines[] = {"Once upon a time, a little pet found a map.",
                                "\u201cLet\u2019s go!\u201d it said \u2013 and off it went\u2026",
                                "At the end of the path there was a garden full of berries.",
                                "The pet shared the berries with all its friends."};
  return lines[(page - 1) % 4];
}

static nlohmann::json bookPageList(int book, int pages, const std::string& pet) {
  nlohmann::json list = {{"bookversion", {{"tags", "demo read-along " + pet}, {"version", 3}}},
                         {"pages", nlohmann::json::array()}};
  for (int p = 1; p <= pages; ++p) {
    nlohmann::json blocks = nlohmann::json::array(
        {{{"type", "text"}, {"blockId", 100 + p}, {"text", bookLine(p)}}, {{"type", "img"}, {"blockId", p}}});
    list["pages"].push_back({{"page_name", pageName(book, p) + (p % 2 ? ".mp3" : ".wav")},
                             {"page_content", blocks.dump()}});
  }
  return list;
}

bool writeBooksAndVideos(const std::string& serverDir, const std::string& base) {
  Settings s;
  s.assetServer = base + "assets/";
  s.spriteServer = base + "sprites/";
  s.videoServer = base + "videos/";
  s.bookStorageServer = base + "books/";
  s.bookService = base + "book-service/";
  initConstants(s, 0.0, 0.0);
  const auto& r = constants().remotePaths;
  auto at = [&](const std::string& url) { return treePath(serverDir, base, url); };
  bool ok = true;

  // Books of the demo catalogue: book1810, book1811, book1812.
  const char* pets[] = {"WOBBET29", "WOBBET66", "WOBBET60"};
  for (int i = 0; i < 3; ++i) {
    const int book = 1810 + i, pages = 3 + i;
    const std::string n = std::to_string(book);
    ok = ok && writeText(at(r.storlux.pages.fill(n)), bookPageList(book, pages, pets[i]).dump(2) + "\n");
    for (int p = 1; p <= pages; ++p) {
      const std::string page = pageName(book, p);
      ok = ok && writeQuestionPicture(at(r.storlux.image.fill(page + "_" + std::to_string(p) + ".jpg")), page);
      ok = ok && writeClip(at(r.storlux.audio.fill(page)), bookLine(p), {Note{440.0 + 40 * p, 600}, Note{0, 200}});
      // Word timings (start and end in seconds, then the word), none for the first page.
      if (p > 1) ok = ok && writeText(at(r.storlux.highlight.fill(page)), "0.00 0.35 The\n0.35 0.80 pet\n0.80 1.40 smiled\n");
      ok = ok && writeText(at(r.storlux.lipsync.fill(page)), "0.00 X\n0.10 A\n0.30 E\n0.55 O\n0.80 X\n");
    }
    const std::string b = "b" + n;
    ok = ok && writeQuestionPicture(at(r.bookThumbnail.fill(b)), b);
    ok = ok && writeQuestionPicture(at(r.bookThumbnailHD.fill(b)), b + "hd");
  }

  // Videos: a few seconds each with a spoken title (small stand-ins in
  // fixtures), and thumbnails.
  const std::pair<const char*, const char*> videos[] = {
      {"VEGG3", "Monday Song"},   {"VEGG5", "Tuesday Song"},  {"VEGG6", "Wednesday Song"}, {"VEGG4", "Thursday Song"},
      {"VEGG2", "Friday Song"},   {"VEGG536", "Saturday Song"}, {"VEGG540", "Sunday Song"}, {"vid50", "Counting Song"},
      {"vid51", "Our Planet"},    {"vid52", "Quill Meets Poppo"}, {"vid53", "Draw a Cat"}};
  for (const auto& [v, title] : videos) {
    const std::string file = std::string(v) + ".mp4";
    ok = ok && writeDemoVideo(at(r.video.address() + file), title, quicksandBold);
    // A 16:9 still like the grid's placeholder, so the title under it shows.
    ok = ok && writeVideoThumbnail(serverDir + "/videos/thumbs/" + v + ".jpg", v);
  }
  if (!ok) std::fprintf(stderr, "demo: could not write the books and videos into %s\n", serverDir.c_str());
  return ok;
}

}  // namespace demo
