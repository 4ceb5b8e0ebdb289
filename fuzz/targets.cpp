/*
 * Feeds arbitrary bytes to the app's parsers and its path, archive and number helpers, and aborts
 * when a result breaks a stated rule. Targets return 0 for accepted and refused input alike, so a
 * failure shows only as an abort through check or as a crash inside the called code. Several
 * targets spend the first byte on choosing a parser or setting and treat the rest as the text,
 * which is why they return at once on empty input. The engine and the temporary folders outlive a
 * single input, so targets that write to disk clear their own leftovers to keep runs independent.
 * The table at the end pairs the functions with names for callers that look them up.
 */
#include "targets.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/Settings.h"
#include "base/constants.h"
#include "classes/AdService.h"
#include "classes/DataLinks.h"
#include "classes/GameResultService.h"
#include "classes/Loader.h"
#include "classes/QuestionService.h"
#include "classes/records.h"
#include "components/StorluxFiles.h"
#include "components/TraceLetter.h"
#include "engine/Audio.h"
#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Particles.h"
#include "engine/RichText.h"
#include "engine/WebHostLines.h"
#include "engine/Zip.h"
#include "lib/jsonInput.h"
#include "lib/safeNames.h"
#include "lib/sqliteDB.h"
#include "lib/stringAdditions.h"
#include "lib/utils.h"
#include "scenes/challengeSegway.h"
#include "scenes/racingGame.h"
#include "scenes/timedGameParts.h"

namespace fs = std::filesystem;

namespace fuzztargets {

namespace {

// Aborts instead of returning an error because libFuzzer treats an abort as a crash and keeps the
// input that caused it. The message goes to stderr first, as nothing runs after the abort.
void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// The view borrows the fuzzer's buffer and has no terminating zero, so code that needs an owned
// string must copy it, as several targets do.
std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text split at each of `sep`.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  // The piece after the last separator is always added, even when empty: "a\n" gives "a" and "",
  // and an empty text gives one empty piece. Callers may therefore read element 0 without a check.
  for (;;) {
    const size_t at = s.find(sep, start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// A relative path that stays below its folder once "." and ".." are resolved.
bool staysInside(const std::string& relative) {
  // An absolute path has to be refused before the join, since appending one to a path replaces
  // what was there and "root" would be lost.
  if (relative.empty() || relative.front() == '/') return false;
  // The resolution is purely textual and touches no disk. "a/../b" becomes "root/b" and passes,
  // while "../x" becomes "x", whose first part is not "root", and fails.
  const fs::path normal = (fs::path("root") / relative).lexically_normal();
  auto it = normal.begin();
  return it != normal.end() && *it == "root" && normal != fs::path("root");
}

std::string makeTempFolder(const char* what) {
  std::string pattern =
      (fs::temp_directory_path() / (std::string("wobbet-fuzz-") + what + "-XXXXXX")).string();
  // mkdtemp overwrites the six X characters in place, so the string must be writable and holds the
  // real folder name afterwards.
  check(::mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
  return pattern;
}

// The running engine (the seed test's), or one made once for a fuzzer.
eng::Engine& engineForFuzzing() {
  if (eng::Engine::exists()) return eng::engine();
  // Static, so the engine lasts until the program ends and the references handed out stay valid
  // from one input to the next.
  static std::unique_ptr<eng::Engine> own;
  eng::EngineConfig cfg;
  // New, empty folders keep the targets away from a real user's documents, and the headless
  // backend and audio let them run without a display or sound device.
  cfg.documentsDir = makeTempFolder("documents");
  cfg.resourceDir = makeTempFolder("resources");
  cfg.backend = eng::makeHeadlessBackend({});
  cfg.audio = eng::makeHeadlessAudio();
  own = std::make_unique<eng::Engine>(std::move(cfg));
  initConstants(Settings{}, *own);
  return *own;
}

}  // namespace

int versionFile(const uint8_t* data, size_t size) {
  const double v = QuestionService::parseVersion(text(data, size));
  // A NaN fails v >= 0 and infinity fails isfinite, so -1 is the only value outside the finite
  // non-negative numbers that passes.
  check(v == -1 || (v >= 0 && std::isfinite(v)), "a version is -1 or a finite number");
  return 0;
}

int adSettings(const uint8_t* data, size_t size) {
  std::string why;
  if (auto c = AdService::parse(text(data, size), &why)) {
    check(c->videoType == "banner" || c->videoType == "panel", "a valid file has a known video type");
    check(std::isfinite(c->interstitialFrequency), "a valid file has a finite frequency");
    // The result is dropped on purpose: the call only has to survive whatever frequency a valid
    // file can carry.
    c->usableFrequency();
  } else {
    check(!why.empty(), "a refused file says why");
  }
  return 0;
}

int safeNames(const uint8_t* data, size_t size) {
  const std::string s(text(data, size));
  if (safeNames::isSafeSegment(s)) {
    check(staysInside(s), "a safe segment stays in its folder");
    // The round trip is asked only of safe segments. The percent sign is in the permitted set
    // because it introduces escaped bytes.
    const std::string enc = safeNames::encodeSegment(s);
    for (char c : enc)
      check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == '%',
            "an encoded segment is plain");
    check(safeNames::decodeSegment(enc) == s, "decoding undoes encoding");
  }
  if (eng::zip::isSafeEntryName(s)) check(staysInside(s), "a safe entry name stays in its folder");
  // These two also get text that failed the tests above. Nothing is checked about their results,
  // only that they cope with any bytes.
  safeNames::encodePath(s);
  safeNames::decodeSegment(s);
  return 0;
}

int loaderPaths(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks an entry modulo the 17 listed, so 16 picks the last one, 17, and a first
  // byte of 17 wraps round to kind 0. The value 16 is not in the list and is never cast to an
  // AssetType.
  static const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17};
  eng::Engine& engine = engineForFuzzing();
  // Made per input: the seed test's engine is not the fuzzer's.
  eng::Http http(engine);
  DataLinks links;
  auto loader = std::make_unique<Loader>(engine, http, links);
  const auto kind = static_cast<Loader::AssetType>(kinds[data[0] % std::size(kinds)]);
  // The lines are, in order, the name passed to filesFor, the book id and the category code. The
  // last two are optional, and split always supplies the first, even if it is empty.
  const auto parts = split(text(data + 1, size - 1), '\n');
  Loader::Extra extra;
  if (parts.size() > 1) extra.bookId = parts[1];
  if (parts.size() > 2) extra.categoryCode = parts[2];
  if (auto files = loader->filesFor(parts[0], kind, extra))
    for (const Loader::FileSpec& f : *files) {
      check(staysInside(f.localPath), "a download stays in the documents folder");
      // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
      // fail as if they were control characters.
      for (char c : f.url)
        check(static_cast<unsigned char>(c) > 0x20 && c != 0x7f, "an address has no raw spaces");
    }
  return 0;
}

int bookContent(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  engineForFuzzing();
  const std::string_view rest = text(data + 1, size - 1);
  // An even first byte runs the rest through the content.js path, including a read back from disk;
  // an odd one treats it as a page signal.
  if (data[0] % 2 == 0) {
    constexpr int64_t book = 7;
    const std::string content = eng::engine().documentsPath(StorluxFiles::bookFolder(book) + "content.js");
    // A content.js left by an earlier input would make isFile true after a refusal, and the
    // comparison below would then fail for the wrong input.
    eng::files::remove(content);
    const bool written = StorluxFiles::processContent(book, std::string(rest));
    check(written == eng::files::isFile(content),
          "content.js is written exactly when the page list is taken");
    // Reads the list back from what processContent stored, so names are checked after the full
    // trip through the file and not just as they were parsed.
    if (auto files = StorluxFiles::getManifest(book)) {
      for (const auto* list : {&files->images, &files->audio, &files->sprites})
        for (const std::string& name : *list)
          check(safeNames::isSafeSegment(name), "book file names are safe");
    }
    eng::files::remove(content);
  } else {
    const size_t nl = rest.find('\n');
    // Without a line break nl is npos: substr then takes the whole rest as the type, and the url
    // stays empty.
    const std::string type(rest.substr(0, nl));
    const std::string url(nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1));
    const auto s = StorluxFiles::parsePageSignal(type, url);
    check(std::isfinite(s.seconds), "a page signal's time is finite");
  }
  return 0;
}

int zipArchive(const uint8_t* data, size_t size) {
  static const std::string base = makeTempFolder("zip");
  // The destination sits one level down inside box so that an entry such as "../x" lands in box,
  // where the walk below finds it.
  const std::string archive = base + "/in.zip", box = base + "/box", dest = box + "/dest";
  eng::files::remove(box);
  eng::files::createFolders(dest);
  // The archive lies beside box and not in it, otherwise the walk would report it as a file
  // outside the destination.
  check(eng::files::writeFile(archive, std::string(text(data, size))), "the archive can be written");
  eng::zip::isWholeArchive(archive);
  eng::zip::UnzipOptions opts;
  // The limits are 16 MiB in total, 8 MiB for one entry and 2000 entries, which bound the time and
  // disk space a small but highly compressed input can cost.
  opts.maxTotalBytes = 16u << 20;
  opts.maxEntryBytes = 8u << 20;
  opts.maxEntries = 2000;
  // The result is ignored because the rules below must also hold for what a refused or
  // half-finished extraction leaves behind.
  eng::zip::unzip(archive, dest, opts);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(box, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string p = it->path().string();
    // The slash after dest is needed: a plain prefix test would also accept a sibling such as
    // "dest2".
    check(p == dest || p.rfind(dest + "/", 0) == 0, "nothing is written outside the destination");
    check(!it->is_symlink(ec), "no symbolic link is made");
  }
  eng::files::remove(box);
  return 0;
}

int settingsInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = text(data + 1, size - 1);
  // For the first two parsers any outcome is accepted and only a crash counts; the input script's
  // times are checked as well.
  switch (data[0] % 3) {
    case 0:
      parseSettings(rest, "fuzz");
      break;
    case 1:
      parseCommandLine(split(rest, '\n'));
      break;
    default: {
      std::vector<std::string> messages;
      for (const auto& in : parseInputScript(rest, messages, "fuzz"))
        check(std::isfinite(in.atMs) && in.atMs >= 0, "an input's time is a finite number");
    }
  }
  return 0;
}

int particleParams(const uint8_t* data, size_t size) {
  // Text that is not JSON, or whose top level is not an object, ends here without a complaint, so
  // fromJson sees only objects.
  if (auto table = jsonInput::parse(text(data, size)); table && table->is_object()) {
    std::string why;
    if (auto p = eng::EmitterParams::fromJson(*table, &why))
      check(p->maxParticles >= 0, "a particle count is not negative");
  }
  return 0;
}

int webHostLines(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte: how the output is cut into reads, and the line cap.
  const size_t chunk = 1 + data[0] % 64;
  eng::webhost::LineReader reader(data[0] & 0x80 ? 48 : eng::webhost::LineReader::defaultCap);
  const std::string_view rest = text(data + 1, size - 1);
  size_t taken = 0;
  for (size_t at = 0; at < rest.size(); at += chunk)
    reader.feed(
        rest.substr(at, chunk),
        [&](std::string_view line) {
          check(line.find('\n') == std::string_view::npos, "a line holds no line break");
          check(line.size() <= reader.cap(), "a line is within the cap");
          // The extra 1 stands for the line break that ended the line. If the input "ab" were
          // handed over as a finished line, taken would be 3 against 2 bytes and the check after
          // the loop would fail.
          taken += line.size() + 1;
          std::string why;
          if (auto e = eng::webhost::parseHostLine(line, why)) {
            using K = eng::webhost::HostEvent::Kind;
            check(e->kind != K::key || e->key == "back", "the only key is the back key");
          } else {
            check(!why.empty(), "a dropped line says why");
          }
        },
        [] {});
  check(taken <= rest.size(), "no line is made up");
  return 0;
}

int strokeFile(const uint8_t* data, size_t size) {
  std::string why;
  // An accepted file must have at least one stroke, and no stroke may be empty, so code that uses
  // the result can read a first point.
  if (auto strokes = TraceLetter::parseStrokes(std::string(text(data, size)), &why)) {
    check(!strokes->empty(), "a stroke file has a stroke");
    for (const auto& stroke : *strokes) {
      check(!stroke.empty(), "a stroke has a point");
      for (const auto& p : stroke) check(std::isfinite(p.x) && std::isfinite(p.y), "a point is finite");
    }
  } else {
    check(!why.empty(), "a refused stroke file says why");
  }
  return 0;
}

int contentMarkup(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string row(text(data + 1, size - 1));
  // Each case hands the same kind of raw table text to a different reader, so one input exercises
  // exactly one of the five.
  switch (data[0] % 5) {
    case 0: {  // a die of AnswerGraphic or DistractorGraphic
      const auto [dice, name] = utils::isDiceQuestion(row);
      check(dice == name.has_value(), "a die has an image name, and only a die");
      if (name) check(name->find(')') == std::string::npos, "a die's image name has no parenthesis");
      break;
    }
    case 1: {  // counting objects of QuestionGraphic
      const auto [counting, n] = utils::isCountingGame(row);
      check(counting == row.starts_with("#(object"), "counting markup is what starts with it");
      if (n) check(std::isfinite(*n), "a count is a finite number");
      break;
    }
    case 2: {  // the racing game's rich answer text
      eng::RichTextOptions opts;
      opts.fontSize = 40;
      for (const eng::RichRun& run : eng::parseRichText(processTextForRendering(row), opts))
        check(std::isfinite(run.fontSize) && run.fontSize > 0, "a run has a usable font size");
      break;
    }
    case 3:  // the snack and crunch games' lists
      for (const std::string& v : timedGame::splitValues(row))
        check(!v.empty() && v.find(',') == std::string::npos, "a listed value is one non-empty value");
      break;
    default: {  // PreAudio alternatives spoken by the result screen's guide
      engineForFuzzing();
      // The fixed seed makes the playlist depend on the input alone, so a failing input fails
      // again when it is replayed.
      eng::Random random(7);
      GuidePlaylistInput in;
      in.nextPreAudio = row;
      const auto list = buildGuidePlaylist(in, random);
      check(list.size() <= maxIntroClips, "the guide speaks a few clips");
      // Each clip is compared with those after it, which covers every pair once; the size check
      // just before keeps this short.
      for (size_t i = 0; i < list.size(); ++i)
        check(std::find(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(), list[i]) == list.end(),
              "no clip is spoken twice");
    }
  }
  return 0;
}

int emailRule(const uint8_t* data, size_t size) {
  const std::string_view typed = text(data, size);
  const auto address = utils::checkedEmail(typed);
  // Compared before the early return, so the two tests must agree on refused text as well as on
  // accepted text.
  check(address.has_value() == utils::isValidEmail(typed), "both e-mail tests agree");
  if (!address) return 0;
  check(address->size() <= 254 && *address == wob::trim(typed), "an address is the trimmed text, short");
  check(std::count(address->begin(), address->end(), '@') == 1, "an address has one at sign");
  for (char c : *address)
    check(static_cast<unsigned char>(c) > 0x20 && c != 0x7f, "an address has no space or control character");
  // Checking must be stable: an accepted address, passed in again, has to come back unchanged and
  // not be trimmed or altered further.
  check(utils::checkedEmail(*address) == address, "a stored address is accepted again as it is");
  return 0;
}

int contentNumbers(const uint8_t* data, size_t size) {
  const std::string value(text(data, size));
  db::Row row;
  row.set("Order", value);
  const auto real = row.real("Order");
  const auto whole = row.integer("Order");
  if (real) check(std::isfinite(*real), "a number read from text is finite");
  // A whole number requires a real one and must equal it with the fraction dropped, so "3.7" may
  // give 3 but not 4. A real without a whole number is allowed.
  if (whole)
    check(real && std::trunc(*real) == static_cast<double>(*whole), "a whole number is the number cut");
  const Category cat = Category::fromRow([&] {
    db::Row r;
    for (const char* col :
         {"Order", "Released", "OrderRules", "Prepackaged", "StandardHighScore", "StandardLowScore"})
      r.set(col, value);
    return r;
  }());
  // These compare optionals, so a value that cannot be read must be absent on both sides, not
  // absent on one and 0 on the other.
  check(cat.order == whole && cat.standardHighScore == real, "a row's numbers read alike in every column");
  const int64_t level = GameResultService::masteryLevel(real.value_or(0), whole.value_or(0),
                                                        cat.standardHighScore, cat.standardLowScore);
  check(level == 40 || level == 70 || level == 100, "a mastery level is 40, 70 or 100");
  // The argument is any number the text held, not just one of the three mastery levels, so the
  // range must hold for negative and huge values too.
  const int stars = utils::getStarsForMasteryLevel(real.value_or(0));
  check(stars >= 0 && stars <= 3, "stars are 0 to 3");
  return 0;
}

int unsavedPlays(const uint8_t* data, size_t size) {
  std::string why;
  const auto plays = GameResultService::parseJournal(text(data, size), why);
  if (!plays) {
    check(!why.empty(), "a refused journal says why");
    return 0;
  }
  // The GameId rule covers every play that parseJournal returns, so a play without one must be
  // left out or cause the journal to be refused.
  for (const auto& p : *plays) check(!p.result.gameId.empty(), "a kept play has its GameId");
  // What the journal writes, it reads back the same.
  const std::string again = GameResultService::journalText(*plays);
  const auto reread = GameResultService::parseJournal(again, why);
  check(reread && GameResultService::journalText(*reread) == again, "a written journal reads back whole");
  return 0;
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. fuzz_main.cpp calls its target directly by function name, so a new target works there
// without an entry here, but users of this list will not see it until it is added.
const std::vector<Entry>& all() {
  static const std::vector<Entry> list = {
      {"version_file", versionFile},     {"ad_settings", adSettings},
      {"safe_names", safeNames},         {"loader_paths", loaderPaths},
      {"book_content", bookContent},     {"zip_archive", zipArchive},
      {"settings_input", settingsInput}, {"particle_params", particleParams},
      {"stroke_file", strokeFile},       {"content_markup", contentMarkup},
      {"email_rule", emailRule},         {"content_numbers", contentNumbers},
      {"unsaved_plays", unsavedPlays},   {"webhost_lines", webHostLines},
  };
  return list;
}

}  // namespace fuzztargets
