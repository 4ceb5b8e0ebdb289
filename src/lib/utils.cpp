/*
 * Gathers helpers for files, callback sequences, display fitting, question markup, e-mail
 * addresses and timers. Writing, copying and moving files is handed to the engine, while the
 * existence and size checks use the C library directly. Failure shows in the answer, as false, -1
 * or nothing, rather than through an error object. The sequencers keep their progress in shared
 * state captured by the continuations they give to tasks, so it lives on until the tasks let go of
 * them. The e-mail check runs in stages, each relying on what the one before has refused.
 */
#include "lib/utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "engine/Display.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Platform.h"
#include "lib/safeNames.h"
#include "lib/stringAdditions.h"

namespace fs = std::filesystem;

namespace utils {

// Files and folders. ----------------------------------------------------------

FileCheck doesFileExist(const std::optional<std::string>& path) {
  if (!path) return {};
  std::FILE* f = std::fopen(path->c_str(), "rb");
  if (!f) return {};
  struct stat st {};
  FileCheck out;
  // The size is taken from the open handle, so it belongs to the very file that was opened. A
  // folder can be opened for reading on some systems, and S_ISREG refuses it. A file that exists
  // but may not be read counts as absent.
  if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) out = {true, static_cast<int64_t>(st.st_size)};
  std::fclose(f);
  return out;
}

// Measures by seeking to the end and then puts the position back, so a caller in the middle of
// reading can carry on. A stream that cannot seek, such as a pipe, gives -1.
int64_t getFileSize(std::FILE* file) {
  if (!file) return -1;
  const off_t here = ::ftello(file);
  if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t size = ::ftello(file);
  ::fseeko(file, here, SEEK_SET);
  return size;
}

std::optional<std::string> readFile(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return eng::files::readFile(*path);
}

// The engine's file operations write through a temporary file, check every
// write and rename into place; moving renames or makes a verified copy.
bool copyFile(const std::string& source, const std::string& destination) {
  return eng::files::copy(source, destination);
}

bool moveFile(const std::string& source, const std::string& destination) {
  // Checked before the folder is made, so a missing source leaves no new empty folders behind.
  if (!doesFileExist(source).exists) return false;
  // A bare file name has an empty parent and needs no folder.
  if (auto parent = fs::path(destination).parent_path(); !parent.empty() && !createFolder(parent.string()))
    return false;
  return eng::files::move(source, destination);
}

bool createFile(const std::string& path, std::string_view content) {
  std::string error;
  if (eng::files::writeFile(path, content, error)) return true;
  std::cerr << "[utils.createFile] File error: " << error << "\n";
  return false;
}

bool createFolder(const std::string& path) { return eng::files::createFolders(path); }

// Cuts at the last slash and keeps the text before it: "a/b" gives "a", "a/b/" gives "a/b", and
// "/a" gives an empty text, which differs from the nothing returned when there is no slash.
std::optional<std::string> getParentDir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    std::cout << "GET PARENT DIR ERROR - Destination - " << path << "\n";
    return std::nullopt;
  }
  return path.substr(0, slash);
}

// A path that ends in a slash has an empty leaf; a path without a slash is its own leaf.
std::string getLeafOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Callback sequencers. ------------------------------------------------------

namespace async {
namespace {

// Progress of one series. Each continuation holds a shared pointer to it, so it outlives the call
// to series while a task still waits.
struct SeriesState {
  std::vector<Task> tasks;
  std::function<void()> final;
  std::shared_ptr<SeriesHandle> handle;
  size_t next = 0;
  // True while the loop in pump is on the stack; a call to pump made meanwhile sets `again` and
  // returns, and the loop then starts the next task.
  bool pumping = false;
  bool again = false;
};

void pump(const std::shared_ptr<SeriesState>& s);

void onDone(const std::shared_ptr<SeriesState>& s, size_t index) {
  // The end is tested before cancellation, so once the last task has started, cancelling no longer
  // keeps `final` from running.
  if (index + 1 == s->tasks.size()) {
    if (s->final) s->final();
    return;
  }
  if (s->handle->isCancelled()) return;
  pump(s);
}

// Starts the next task. A task that calls back at once does not nest the
// next one inside itself: the loop below starts it, so long lists of quick
// tasks keep the stack flat.
void pump(const std::shared_ptr<SeriesState>& s) {
  if (s->pumping) {
    s->again = true;
    return;
  }
  s->pumping = true;
  do {
    s->again = false;
    // A task that called back at once may have cancelled right after.
    if (s->handle->isCancelled()) break;
    const size_t index = s->next++;
    // One flag per task makes a second call of the same continuation do nothing; otherwise it
    // would start a further task early or run `final` twice.
    auto called = std::make_shared<bool>(false);
    Continuation cont = [s, index, called] {
      if (*called) return;
      *called = true;
      onDone(s, index);
    };
    Task task = s->tasks[index];  // a copy: the task may outlive its slot's use
    task(std::move(cont));
  } while (s->again);
  s->pumping = false;
}

}  // namespace

// Runs the tasks one after another, then `final`. The first task starts before the handle is
// returned, so tasks that call back at once may all be done by then. An empty list runs `final`
// directly and gives a null handle, which callers must expect.
std::shared_ptr<SeriesHandle> series(std::vector<Task> tasks, std::function<void()> final) {
  if (tasks.empty()) {
    if (final) final();
    return nullptr;
  }
  auto s = std::make_shared<SeriesState>();
  s->tasks = std::move(tasks);
  s->final = std::move(final);
  s->handle = std::make_shared<SeriesHandle>();
  auto handle = s->handle;
  pump(s);
  return handle;
}

void parallel(std::vector<Task> tasks, std::function<void()> final) {
  if (tasks.empty()) {
    if (final) final();
    return;
  }
  struct State {
    size_t remaining;
    std::function<void()> final;
  };
  // The count holds all tasks before the first one starts, so one that finishes at once cannot
  // bring it to zero early. With three tasks it goes 3, 2, 1, 0, and `final` runs inside whichever
  // callback comes last.
  auto s = std::make_shared<State>(State{tasks.size(), std::move(final)});
  for (auto& task : tasks) {
    auto called = std::make_shared<bool>(false);
    task([s, called] {
      if (*called) return;
      *called = true;
      if (--s->remaining == 0 && s->final) s->final();
    });
  }
}

}  // namespace async

// Display fitting. ------------------------------------------------------------

namespace {
// Guards the sizes used as divisors: zero or a non-finite size would give a meaningless scale.
bool usable(double v) { return std::isfinite(v) && v > 0; }

void applyScale(eng::DisplayObject& obj, double scale, bool onlyShrink) {
  if (!std::isfinite(scale)) return;
  // The object keeps the scale it had; it is not reset to 1. Fitting a width of 50 into 100 gives
  // 2 and is skipped here, while 200 into 100 gives 0.5 and is applied.
  if (onlyShrink && scale >= 1) return;
  obj.setScale(static_cast<float>(scale));
}
}  // namespace

void scaleDispObjByWidth(eng::DisplayObject& obj, double width, bool onlyShrink) {
  const double w = obj.width();
  if (!usable(w)) return;
  applyScale(obj, width / w, onlyShrink);
}

void scaleDispObjByHeight(eng::DisplayObject& obj, double height, bool onlyShrink) {
  const double h = obj.height();
  if (!usable(h)) return;
  applyScale(obj, height / h, onlyShrink);
}

// The smaller ratio makes both sides fit and keeps the proportions: 200 wide and 100 high into a
// width of 100 and a height of 80 gives min(0.5, 0.8) = 0.5. Note that height comes before width
// in the parameters.
void scaleDispObjByMinSide(eng::DisplayObject& obj, double height, double width, bool onlyShrink) {
  const double w = obj.width(), h = obj.height();
  if (!usable(w) || !usable(h)) return;
  applyScale(obj, std::min(width / w, height / h), onlyShrink);
}

// Each axis is scaled by itself, so proportions may change, and an axis whose size is unusable
// keeps its scale while the other is still set.
void scaleDispObjToSizes(eng::DisplayObject& obj, double height, double width) {
  const double w = obj.width(), h = obj.height();
  if (usable(w) && std::isfinite(width / w)) obj.xScale = static_cast<float>(width / w);
  if (usable(h) && std::isfinite(height / h)) obj.yScale = static_cast<float>(height / h);
}

void adjustFontSizeOfText(eng::Text& text, std::optional<double> maxWidth, std::optional<double> maxHeight) {
  if (maxWidth && std::isfinite(*maxWidth) && *maxWidth > 0) {
    const double w = text.width();
    if (usable(w) && *maxWidth < w) text.setFontSize(static_cast<float>(text.fontSize() * (*maxWidth / w)));
  }
  if (maxHeight && std::isfinite(*maxHeight) && *maxHeight > 0) {
    // Measured after the width step, so a text already made smaller shrinks further only by what
    // is still needed. A font of 40 on a text 200 wide with a limit of 100 becomes 20 before this
    // line.
    const double h = text.height();
    if (usable(h) && *maxHeight < h) text.setFontSize(static_cast<float>(text.fontSize() * (*maxHeight / h)));
  }
}

void centerObj(eng::DisplayObject& obj) {
  obj.x = eng::Engine::contentWidth / 2;
  obj.y = eng::Engine::contentHeight / 2;
}

bool areObjsColliding(const eng::DisplayObject& a, const eng::DisplayObject& b) {
  return a.contentBounds().overlaps(b.contentBounds());
}

// Takes six hex digits with or without "#" and gives parts from 0 to 1: "#FF8000" becomes 1, 128 /
// 255 (about 0.502) and 0.
std::optional<Rgb> convertHexToRGB(std::string_view colour) {
  if (colour.starts_with('#')) colour.remove_prefix(1);
  if (colour.size() != 6) return std::nullopt;
  double parts[3];
  for (int i = 0; i < 3; ++i) {
    unsigned v = 0;
    const char* first = colour.data() + 2 * i;
    auto [p, ec] = std::from_chars(first, first + 2, v, 16);
    // from_chars stops quietly at the first character that is no digit, so "1G" would pass as 1
    // without the test that both characters were used.
    if (ec != std::errc() || p != first + 2) return std::nullopt;
    parts[i] = v / 255.0;
  }
  return Rgb{parts[0], parts[1], parts[2]};
}

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// Content rules. --------------------------------------------------------------

namespace {
// Nothing or an empty text gives 0, which equals no letter, so the template tests below all answer
// false for it.
char firstLower(const std::optional<std::string>& t) {
  if (!t || t->empty()) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>((*t)[0])));
}

std::string removeAll(std::string s, char c) {
  s.erase(std::remove(s.begin(), s.end(), c), s.end());
  return s;
}
}  // namespace

bool isTemplateForRacingGame(const std::optional<std::string>& t) { return firstLower(t) == 'r'; }
bool isPlatformGame(const std::optional<std::string>& t) { return firstLower(t) == 'p'; }
bool isTemplateForBasicGame(const std::optional<std::string>& t) { return isPlatformGame(t); }
bool isTemplateForWobbetSnack(const std::optional<std::string>& t) { return firstLower(t) == 'e'; }
bool isTemplateForTurvelCrunch(const std::optional<std::string>& t) { return firstLower(t) == 'k'; }

// The size is in bytes, so an accented letter, which takes two or more in UTF-8, is refused along
// with longer answers.
bool isLetterTracingAvailable(const std::optional<std::string>& answerText) {
  if (!answerText || answerText->size() != 1) return false;
  const char c = (*answerText)[0];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

namespace {
// A scan instead of a regular expression: std::regex recurses once per
// character, so a row holding a long run of digits would overflow the stack.
bool holdsDiceMarkup(std::string_view text) {
  constexpr std::string_view open = "#(dice,";
  for (size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
    size_t end = at + open.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // At least one digit is required and ")" must follow directly: "#(dice,6)" matches, "#(dice,)"
    // and "#(dice,6" do not. After a miss the search resumes one byte on, so later markup is still
    // found.
    if (end > at + open.size() && end < text.size() && text[end] == ')') return true;
  }
  return false;
}
}  // namespace

std::pair<bool, std::optional<std::string>> isDiceQuestion(const std::optional<std::string>& questionText) {
  if (!questionText || !holdsDiceMarkup(*questionText)) return {false, std::nullopt};
  // "#(dice,6)" becomes "dice6". Every ")" in the text is removed, including those outside the
  // markup.
  return {true, removeAll(wob::replaceAll(*questionText, "#(dice,", "dice"), ')')};
}

std::pair<bool, std::optional<double>> isCountingGame(const std::optional<std::string>& questionText) {
  constexpr std::string_view prefix = "#(object";
  if (!questionText || !questionText->starts_with(prefix)) return {false, std::nullopt};
  const std::string rest = wob::trim(removeAll(removeAll(questionText->substr(prefix.size()), ','), ')'));
  double n = 0;
  const char* end = rest.data() + rest.size();
  auto [p, ec] = std::from_chars(rest.data(), end, n);
  // The prefix alone makes it a counting game; the number is a separate answer. "#(object,5)"
  // leaves "5" and gives 5, while leftover letters or an empty rest give true with no number.
  // Commas are gone by now, so "1,000" reads as 1000.
  if (rest.empty() || ec != std::errc() || p != end || !std::isfinite(n)) return {true, std::nullopt};
  return {true, n};
}

// For "book12" the plain form is "b12", and the encoded form is the Base64 of "book.12".
std::string getBookIDFromCode(const std::string& code, bool encoded) {
  if (!encoded) return wob::replaceAll(code, "book", "b");
  return wob::base64Encode(wob::replaceAll(code, "book", "book."));
}

// Tested from the highest threshold down, so the first match decides: 75 fails 90, passes 60 and
// gives 2. NaN fails every comparison and gives 0.
int getStarsForMasteryLevel(double masteryLevel) {
  if (masteryLevel >= 90) return 3;
  if (masteryLevel >= 60) return 2;
  if (masteryLevel >= 30) return 1;
  return 0;
}

// Maps a name to "1" through "5" by its byte sum, so the same name gets the same answer each time.
// For "ab" the sum is 97 + 98 = 195, the remainder is 0 and the answer is "1"; the order of
// letters makes no difference.
std::string getPlatformByName(std::string_view name) {
  uint64_t sum = 0;
  for (char c : name) sum += static_cast<unsigned char>(c);
  return std::to_string(1 + sum % 5);
}

// Platform and text. ------------------------------------------------------------

bool isAndroid(const eng::DeviceInfo& device) { return device.targetStore == "google"; }
bool isApple(const eng::DeviceInfo& device) { return device.targetStore == "apple"; }
bool isAndroid() { return isAndroid(eng::engine().platform().device); }
bool isApple() { return isApple(eng::engine().platform().device); }

namespace {
// The code point starting at `at` (which moves past it); nothing for bytes
// that are not UTF-8, an overlong form or a surrogate.
std::optional<char32_t> nextCodePoint(std::string_view s, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // The lead byte tells the length; 0x80 to 0xbf are continuation bytes and cannot start a
  // character, hence 0. The size test on the next line must come before the loop reads further
  // bytes.
  const size_t n = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (n == 0 || lead > 0xf4 || at + n > s.size()) return std::nullopt;
  // The shift leaves the payload bits of the lead: 0x1f, 0x0f or 0x07 for two, three or four
  // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t c = lead & (0x7f >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  // The smallest code point that needs each length, indexed by that length. C0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
  at += n;
  return c;
}

// Control characters, spaces and the marks that do not show: never part of an
// address a parent means to give.
bool isHiddenOrSpace(char32_t c) {
  return c <= 0x20 || (c >= 0x7f && c <= 0xa0) || c == 0xad || c == 0x1680 || (c >= 0x2000 && c <= 0x200f) ||
         (c >= 0x2028 && c <= 0x202f) || (c >= 0x205f && c <= 0x206f) || c == 0x3000 || c == 0xfeff ||
         (c >= 0xfff9 && c <= 0xfffb);
}

// The characters of an unquoted local part; bytes of other scripts count as
// letters (internationalised addresses).
bool isAtomByte(char c) {
  return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Atoms of those characters joined by single dots.
bool isDotAtom(std::string_view local) {
  if (local.empty() || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos)
    return false;
  return std::all_of(local.begin(), local.end(), [](char c) { return c == '.' || isAtomByte(c); });
}

// A host name of two labels or more: letters, digits and inner hyphens, each
// label 1 to 63 bytes, and a top level of two characters or more that is not
// a number.
bool isMailDomain(std::string_view domain) {
  if (domain.size() > 253) return false;
  const std::vector<std::string> labels = wob::split(domain, ".");
  // Split drops empty labels, so outer and double dots have to be looked for in the domain itself.
  // The label count is tested first because an empty domain has no front or back to read.
  if (labels.size() < 2 || domain.front() == '.' || domain.back() == '.' ||
      domain.find("..") != std::string_view::npos)
    return false;
  for (const std::string& label : labels) {
    if (label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (static_cast<unsigned char>(c) < 0x80 && !std::isalnum(static_cast<unsigned char>(c)) && c != '-')
        return false;
  }
  const std::string& top = labels.back();
  return top.size() >= 2 && !std::all_of(top.begin(), top.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

std::optional<std::string> checkedEmail(std::string_view text) {
  constexpr size_t maxAddress = 254, maxLocal = 64;  // what mail servers take
  if (text.size() > 4096) return std::nullopt;       // keeps the trim short
  std::string address = wob::trim(text);
  if (address.empty() || address.size() > maxAddress) return std::nullopt;
  // Runs before the parts are examined, because those checks accept any byte from 0x80 up as a
  // letter and rely on the text being valid UTF-8 without hidden characters.
  for (size_t at = 0; at < address.size();) {
    const auto c = nextCodePoint(address, at);
    if (!c || isHiddenOrSpace(*c)) return std::nullopt;
  }
  // One at sign: quoted local parts and address literals are not taken.
  const size_t atSign = address.find('@');
  if (atSign == std::string::npos || address.find('@', atSign + 1) != std::string::npos) return std::nullopt;
  // These are views into `address`, which must stay unchanged while they are in use.
  const std::string_view whole(address), local = whole.substr(0, atSign), domain = whole.substr(atSign + 1);
  if (local.size() > maxLocal || !isDotAtom(local) || !isMailDomain(domain)) return std::nullopt;
  return address;
}

bool isValidEmail(std::string_view text) { return checkedEmail(text).has_value(); }

std::string urlEncode(std::string_view text) { return safeNames::percentEncode(text); }

// Takes the last non-empty part, so "a/b/" gives "b", unlike getLeafOfPath. A query stays
// attached: "a/b.png?x=1" gives "b.png?x=1". An address of slashes alone gives nothing.
std::optional<std::string> getFilenameFromUrl(const std::optional<std::string>& address) {
  if (!address || address->empty()) return std::nullopt;
  auto parts = wob::split(*address, "/");
  if (parts.empty()) return std::nullopt;
  return parts.back();
}

// Timers and diagnostics. ---------------------------------------------------------

eng::TimerId setInterval(double ms, std::function<void()> listener) {
  return eng::engine().timers().performWithDelay(ms, std::move(listener), eng::Timers::forever);
}

void clearInterval(std::optional<eng::TimerId> timer) {
  // An id of 0 is treated like no timer, so a caller may pass an id that was never set.
  if (timer && *timer != 0) eng::engine().timers().cancel(*timer);
}

void var_dump(const nlohmann::json& value) { std::cout << value.dump(2) << "\n"; }

}  // namespace utils
