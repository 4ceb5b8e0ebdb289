#pragma once
// The files a read-along book needs in the documents folder: the page list
// from the book service ("content.js"), the list of files derived from it,
// their download through the loader, and the joined highlight and lip-sync
// timings ("highlight.js", "lipsync.js"). Functions without state; the page
// signals of the reader and video pages are read here too.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "classes/Loader.h"

namespace eng {
class Http;
}

namespace StorluxFiles {

// The book number of a code "book" + digits; nothing for anything else.
std::optional<int64_t> bookNumber(const std::string& code);
// "assets/books/downloads/bN/" (relative to the documents folder).
std::string bookFolder(int64_t n);

// Makes the whole book present: the page list when it is missing, then every
// file of the book, then the joined timings. callback(ok, bytes) runs once.
// quiet: no critical download error on a failure.
void downloadFullBook(Loader& loader, eng::Http* http, const std::string& code, Loader::DoneFn callback, bool reportOnly = false,
                      bool quiet = false);
// Fetches the page list and writes "content.js"; callback(false) with a
// console line, and nothing written, for a transport error, a status outside
// 200..299 or an answer that is not a JSON object.
void getBookContent(eng::Http* http, int64_t n, std::function<void(bool ok)> callback);
// Writes "content.js" from a page list text; false (nothing written) when the
// text is not a JSON object.
bool processContent(int64_t n, const std::string& text);
// The same from a parsed page list: the text replacements applied to every
// text in it, then written with the JSON writer.
bool processContent(int64_t n, nlohmann::json pageList);
// The book's files from "content.js"; nothing when it is missing or unreadable.
// Page names and block ids that are not one safe path segment are left out.
std::optional<Loader::BookFiles> getManifest(int64_t n);
// Builds "highlight/highlight.js" (or "lipsync/lipsync.js") from the ".hi"
// (".sil") files, again whenever a source file has arrived or changed since.
// False when nothing was written.
bool processHighlight(int64_t n);
bool processLipsync(int64_t n);
// The file's text, or "" when it cannot be opened.
std::string readFile(const std::string& path);

// The five replacements of the page list's texts.
std::string cleanText(std::string text);

// The reader page's query: book = Base64 of "book.N", v = the time in seconds.
std::string readerPageQuery(int64_t n, int64_t nowSeconds);

// A page signal, from a navigation event of the reader or a video page.
struct PageSignal {
  enum class Kind { none, ready, exit, progress };
  Kind kind = Kind::none;
  std::string key;                 // "book50", "vid100", … for progress
  std::optional<int> score;        // the key's number, for the known keys
  double seconds = 0;              // the playing time, for progress
};
// Only "other" and "loaded" events count; a key without seconds gives none.
PageSignal parsePageSignal(const std::string& eventType, const std::string& url);

}  // namespace StorluxFiles
