/*
 * Brings a read-along book onto the device and prepares its files for the reader. downloadFullBook
 * turns the code into a number, takes the file names from content.js, fetches that page list first
 * when it is missing or unreadable, and hands the names to the loader. After a successful download
 * the highlight and lip-sync sources are joined into one script each. Texts are cleaned before
 * content.js is written, so the manifest is derived from the cleaned copy. The books' state lies
 * in the files alone; reading page signals is independent of them.
 */
#include "components/StorluxFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/constants.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "lib/jsonInput.h"
#include "lib/safeNames.h"
#include "lib/stringAdditions.h"
#include "lib/utils.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace StorluxFiles {

namespace {

// Makes content.js a script that defines a variable; getManifest takes the same prefix off before
// parsing.
const char* const contentPrefix = "var _b_content = ";

using wob::replaceAll;

std::string docPath(const std::string& rel) { return eng::engine().documentsPath(rel); }

// Every text of the value (keys included) with the replacements.
json cleaned(const json& v) {
  // Recurses through arrays and objects; numbers, booleans and null pass unchanged. Keys that
  // become equal by the cleaning fall together, and the later value stays.
  if (v.is_string()) return cleanText(v.get<std::string>());
  if (v.is_array()) {
    json out = json::array();
    for (const auto& e : v) out.push_back(cleaned(e));
    return out;
  }
  if (v.is_object()) {
    json out = json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[cleanText(it.key())] = cleaned(it.value());
    return out;
  }
  return v;
}

std::optional<json> parseStrict(const std::string& text) { return jsonInput::parse(text); }

// The first "WOBBET" followed by digits. Scanned by hand: a backtracking
// regex overflows the stack on a long run of digits, and no pet number is
// longer than a few digits, so a longer run is no pet tag.
std::optional<std::string> petTag(const std::string& tags) {
  constexpr std::string_view word = "WOBBET";
  constexpr size_t maxDigits = 9;
  // A word without digits does not end the search: "WOBBET, WOBBET12" gives "WOBBET12".
  for (size_t at = tags.find(word); at != std::string::npos; at = tags.find(word, at + 1)) {
    size_t end = at + word.size();
    while (end < tags.size() && tags[end] >= '0' && tags[end] <= '9') ++end;
    const size_t digits = end - at - word.size();
    if (digits > 0 && digits <= maxDigits) return tags.substr(at, end - at);
  }
  return std::nullopt;
}

bool writeText(const std::string& rel, const std::string& text) {
  const std::string path = docPath(rel);
  // The parent folder is made first, so that the first file of a book has a place to go.
  if (auto parent = utils::getParentDir(path)) utils::createFolder(*parent);
  return utils::createFile(path, text);
}

// Bytes that are not valid UTF-8 are replaced in the output; the default handler would throw on
// them.
std::string dumpJson(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// The joined file of one kind: rebuilt when it is missing, when the set of
// source files differs from what it holds, or when a source is newer.
bool processTimings(int64_t n, const std::string& folderName, const std::string& ext, const std::string& target,
                    const std::string& prefix, const std::string& suffix, bool joinLines) {
  const std::string folderRel = bookFolder(n) + folderName + "/";
  const std::string folder = docPath(folderRel);
  const std::string targetPath = folder + target;
  auto names = eng::files::listFolder(folder);
  if (!names) return false;
  std::sort(names->begin(), names->end());
  json joined = json::object();
  std::error_code ec;
  const bool haveTarget = eng::files::isFile(targetPath);
  // If the target's time cannot be read, last_write_time returns the minimum, so the sources count
  // as newer and the file is built again.
  const auto targetTime = haveTarget ? fs::last_write_time(targetPath, ec) : fs::file_time_type::min();
  bool newer = false;
  for (const std::string& file : *names) {
    // The name must be longer than the extension, so a bare ".hi" does not yield an empty key. The
    // joined ".js" file is passed over here as well.
    if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
    const std::string path = folder + file;
    if (!eng::files::isFile(path)) continue;
    std::string text = readFile(path);
    // The two-character line ends go first, or each would leave a "\r" before its comma.
    // "1\r\n2\n" becomes "1,2,".
    if (joinLines) text = replaceAll(replaceAll(text, "\r\n", ","), "\n", ",");
    joined[file.substr(0, file.size() - ext.size())] = text;
    std::error_code e2;
    // A source whose time cannot be read does not count as newer, but a change in its text still
    // shows in the comparison below.
    if (haveTarget && fs::last_write_time(path, e2) > targetTime && !e2) newer = true;
  }
  if (joined.empty()) return false;
  if (haveTarget && !newer) {
    // Same sources as last time: nothing to do.
    std::string old = readFile(targetPath);
    // Takes the wrapping off and compares the JSON by value, so added, removed or changed sources
    // are noticed even with old file times. A target without the prefix, or one that does not
    // parse, is written anew.
    if (old.rfind(prefix, 0) == 0) {
      old = old.substr(prefix.size());
      if (!suffix.empty() && old.size() >= suffix.size() && old.compare(old.size() - suffix.size(), suffix.size(), suffix) == 0)
        old.resize(old.size() - suffix.size());
      if (auto v = parseStrict(old); v && *v == joined) return false;
    }
  }
  return writeText(folderRel + target, prefix + dumpJson(joined) + suffix);
}

}  // namespace

std::optional<int64_t> bookNumber(const std::string& code) {
  if (code.rfind("book", 0) != 0) return std::nullopt;
  const std::string digits = code.substr(4);
  // Up to 15 digits fit int64_t, so stoll cannot overflow. Leading zeros are lost: "book0012"
  // gives 12 and shares its folder with "book12".
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stoll(digits);
}

std::string bookFolder(int64_t n) { return "assets/books/downloads/b" + std::to_string(n) + "/"; }

std::string cleanText(std::string t) {
  t = replaceAll(t, "\u2019", "'");
  t = replaceAll(t, "&nbsp;", " ");
  t = replaceAll(t, "\u2026", "...");
  // Curly double quotes become apostrophes, not straight double quotes: page_content is JSON
  // inside a string, and a bare straight quote would end a text in it too early.
  t = replaceAll(t, "\u201c", "'");
  t = replaceAll(t, "\u201d", "'");
  return replaceAll(t, "\u2013", "-");
}

std::string readFile(const std::string& path) { return eng::files::readFile(path).value_or(""); }

bool processContent(int64_t n, json pageList) {
  if (!pageList.is_object()) {
    std::printf("[StorluxFiles] book %lld: the page list is not a JSON object; not written\n",
                static_cast<long long>(n));
    return false;
  }
  return writeText(bookFolder(n) + "content.js", contentPrefix + dumpJson(cleaned(pageList)));
}

bool processContent(int64_t n, const std::string& text) {
  std::string why;
  auto v = jsonInput::parse(text, &why);
  if (!v) {
    std::printf("[StorluxFiles] book %lld: the page list is refused (%s); not written\n",
                static_cast<long long>(n), why.c_str());
    return false;
  }
  return processContent(n, std::move(*v));
}

void getBookContent(eng::Http* http, int64_t n, std::function<void(bool)> callback) {
  const std::string url = constants().remotePaths.storlux.pages.fill(std::to_string(n));
  // Without a client the callback runs before this function returns; otherwise the response
  // handler calls it, whatever the outcome.
  if (!http) {
    std::printf("[StorluxFiles] book %lld: no HTTP client\n", static_cast<long long>(n));
    if (callback) callback(false);
    return;
  }
  eng::HttpRequest req;
  req.url = url;
  req.redirects = eng::HttpRedirects::contentHosts;
  req.maxBytes = constants().limits.answer;
  http->request(std::move(req), [n, callback](const eng::HttpResponse& res) {
    bool ok = false;
    // Asked before the other failures, so an answer over the size limit is logged as refused even
    // if further flags are set.
    if (res.tooLarge) {
      std::printf("[StorluxFiles] book %lld: the page list is refused: %s\n", static_cast<long long>(n),
                  res.error.c_str());
    } else if (res.transportError) {
      std::printf("[StorluxFiles] book %lld: the book service is out of reach: %s\n",
                  static_cast<long long>(n), res.error.c_str());
    } else if (!res.ok()) {
      std::printf("[StorluxFiles] book %lld: the book service answered %d\n", static_cast<long long>(n), res.status);
    } else {
      ok = processContent(n, res.body);
    }
    if (callback) callback(ok);
  });
}

std::optional<Loader::BookFiles> getManifest(int64_t n) {
  const std::string path = docPath(bookFolder(n) + "content.js");
  if (!eng::files::isFile(path)) {
    std::printf("[StorluxFiles] book %lld has no content.js yet\n", static_cast<long long>(n));
    return std::nullopt;
  }
  std::string text = readFile(path);
  if (text.rfind(contentPrefix, 0) == 0) text = text.substr(std::string(contentPrefix).size());
  auto list = parseStrict(text);
  if (!list || !list->is_object()) {
    std::printf("[StorluxFiles] book %lld: content.js does not hold a page list\n", static_cast<long long>(n));
    return std::nullopt;
  }
  Loader::BookFiles files;
  // The pet is optional: when the version or its tags are absent or of another type, the sprite
  // list just stays empty.
  const json* version = list->contains("bookversion") ? &(*list)["bookversion"] : nullptr;
  if (version && version->is_object() && version->contains("tags") && (*version)["tags"].is_string()) {
    if (auto pet = petTag((*version)["tags"].get<std::string>())) files.sprites.push_back(*pet);
  }
  // A missing page list counts as empty. One of another type ends the work here, still with a
  // manifest that may hold the pet.
  const json pages = list->value("pages", json::array());
  if (!pages.is_array()) return files;
  for (const json& page : pages) {
    if (!page.is_object() || !page.contains("page_name") || !page["page_name"].is_string()) continue;
    // The bare name serves both the sound and the pictures: "p1.mp3" with block 7 gives the audio
    // "p1" and the image "p1_7.jpg".
    std::string name = replaceAll(replaceAll(page["page_name"].get<std::string>(), ".wav", ""), ".mp3", "");
    // The name becomes part of a file path, so a refused one drops the page together with its
    // images.
    if (!safeNames::checkedSegment(name, "book page name")) continue;
    // Added before the content is looked at: a page without readable blocks keeps its sound.
    files.audio.push_back(name);
    if (!page.contains("page_content") || !page["page_content"].is_string()) continue;
    // page_content is a string that itself holds JSON, hence the second parse.
    auto blocks = parseStrict(page["page_content"].get<std::string>());
    if (!blocks || !blocks->is_array()) continue;
    for (const json& b : *blocks) {
      // With a JSON default, a type that is absent or not a string compares as unequal instead of
      // throwing.
      if (!b.is_object() || b.value("type", json()) != "img" || !b.contains("blockId")) continue;
      // Ids come as strings or whole numbers, and 7 and "7" give the same file name; other types
      // are skipped.
      const json& id = b["blockId"];
      std::string blockId;
      if (id.is_string())
        blockId = id.get<std::string>();
      else if (id.is_number_integer())
        blockId = std::to_string(id.get<int64_t>());
      else
        continue;
      const std::string image = name + "_" + blockId + ".jpg";
      // Checked again, since the block id adds text that the page name's check did not see.
      if (!safeNames::checkedSegment(image, "book image name")) continue;
      files.images.push_back(image);
    }
  }
  return files;
}

bool processHighlight(int64_t n) {
  return processTimings(n, "highlight", ".hi", "highlight.js", "var _b_highlight = ", "", true);
}

// Unlike the highlights, these keep their line breaks and end in a semicolon. The same prefix and
// suffix serve for writing and for reading back, so they must stay in step.
bool processLipsync(int64_t n) {
  return processTimings(n, "lipsync", ".sil", "lipsync.js", "var _b_lipsync = ", ";", false);
}

void downloadFullBook(Loader& loader, eng::Http* http, const std::string& code, Loader::DoneFn callback, bool reportOnly,
                      bool quiet) {
  auto n = bookNumber(code);
  if (!n) {
    std::printf("[StorluxFiles] \"%s\" is not a book code\n", code.c_str());
    if (callback) callback(false, 0);
    return;
  }
  // The loader is held by reference through both the page list request and the download, so it
  // must outlive them.
  auto withFiles = [&loader, n = *n, callback, reportOnly, quiet](const Loader::BookFiles& files) {
    loader.downloadFilesforBooks(
        files, std::to_string(n),
        [n, callback](bool ok, int64_t bytes) {
          // The timings are joined from files that have just arrived, so this waits for success.
          // Their results are not passed on, as false can also mean that nothing had changed.
          if (ok) {
            processHighlight(n);
            processLipsync(n);
          }
          if (callback) callback(ok, bytes);
        },
        reportOnly, quiet);
  };
  // A readable page list on disk is used without asking the service. Otherwise it is fetched even
  // with reportOnly, since the file names come from it.
  if (auto files = getManifest(*n)) {
    withFiles(*files);
    return;
  }
  getBookContent(http, *n, [&loader, n = *n, callback, quiet, withFiles](bool ok) {
    std::optional<Loader::BookFiles> files;
    // Read back from the file just written, so a fresh list passes the same checks as a stored
    // one.
    if (ok) files = getManifest(n);
    if (!files) {
      if (!quiet)
        loader.setCriticalDownloadError(
            "Internet Error",
            "To continue with this activity, please make sure you have a stable internet connection.");
      if (callback) callback(false, 0);
      return;
    }
    withFiles(*files);
  });
}

std::string readerPageQuery(int64_t n, int64_t nowSeconds) {
  // Base64 can contain "+", "/" and "=", which have their own meaning in a query, so it is
  // URL-encoded. Book 12 gives "Ym9vay4xMg==" before that step.
  return "book=" + utils::urlEncode(wob::base64Encode("book." + std::to_string(n))) +
         "&v=" + std::to_string(nowSeconds);
}

PageSignal parsePageSignal(const std::string& eventType, const std::string& url) {
  PageSignal s;
  if (eventType != "other" && eventType != "loaded") return s;
  const size_t hash = url.find('#');
  if (hash == std::string::npos) return s;
  // The signal ends at a second "#": "#book50-12.5#x" is read as "book50-12.5".
  const size_t end = url.find('#', hash + 1);
  const std::string fragment = url.substr(hash + 1, end == std::string::npos ? std::string::npos : end - hash - 1);
  std::vector<std::string> parts;
  size_t at = 0;
  // Splits at the dashes and drops empty pieces. "vid90-31" gives "vid90" and "31"; "vid1--5"
  // gives 5 seconds, since a dash is never read as a minus sign.
  while (at <= fragment.size()) {
    const size_t dash = fragment.find('-', at);
    std::string piece = fragment.substr(at, dash == std::string::npos ? std::string::npos : dash - at);
    if (!piece.empty()) parts.push_back(piece);
    if (dash == std::string::npos) break;
    at = dash + 1;
  }
  if (parts.empty()) return s;
  if (parts[0] == "ready") {
    s.kind = PageSignal::Kind::ready;
    return s;
  }
  if (parts[0] == "exit") {
    s.kind = PageSignal::Kind::exit;
    return s;
  }
  if (parts.size() < 2) return s;
  char* endp = nullptr;
  const double secs = std::strtod(parts[1].c_str(), &endp);
  // The whole piece must be a finite number: "12s", "inf" and "nan" all leave the kind at none.
  if (endp == parts[1].c_str() || *endp != '\0' || !std::isfinite(secs)) return s;
  static const char* keys[] = {"book1", "book50", "book75", "book100", "vid1", "vid50", "vid75", "vid90", "vid100"};
  s.kind = PageSignal::Kind::progress;
  s.key = parts[0];
  s.seconds = secs;
  // An unknown key still counts as progress, but without a score. "book75" drops four letters and
  // gives 75, "vid90" drops three and gives 90.
  for (const char* k : keys)
    if (s.key == k) s.score = std::stoi(s.key.substr(s.key[0] == 'b' ? 4 : 3));
  return s;
}

}  // namespace StorluxFiles
