#pragma once
// Shared stateless utilities: files and folders, callback sequencers, display
// fitting, the content's template and markup tests, mastery stars, platform and
// text tests, timers and diagnostics.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Timers.h"

namespace eng {
class DisplayObject;
class Text;
struct DeviceInfo;
}  // namespace eng

namespace utils {

// Files and folders (absolute paths). ------------------------------------

struct FileCheck {
  bool exists = false;
  int64_t size = 0;
};
// (false, 0) for nothing, a folder or a file that cannot be opened for reading.
FileCheck doesFileExist(const std::optional<std::string>& path);
// Seeks to the end and back to where it was; -1 when the file cannot seek.
int64_t getFileSize(std::FILE* file);
// The whole content; nothing for nothing or a file that cannot be read.
std::optional<std::string> readFile(const std::optional<std::string>& path);
// Copies through a temporary file beside the destination, checking every
// write and the close, then renames it into place: on failure the destination
// keeps what it had and no partial file is left. False when the source cannot
// be read or the copy cannot be completed.
bool copyFile(const std::string& source, const std::string& destination);
// Creates the destination's folder with its parents, then renames (same file
// system) or copies as above; the source is removed only after a verified copy.
// On failure the source stays and the destination keeps what it had.
bool moveFile(const std::string& source, const std::string& destination);
// The engine's atomic write (eng::files::writeFile). When that fails it prints
// "[utils.createFile] File error: " and the system's message, and the path is
// not written.
bool createFile(const std::string& path, std::string_view content);
// Creates the folder and every missing parent; an existing folder is left as it is.
bool createFolder(const std::string& path);
// The text before the last "/"; a path without "/" prints
// "GET PARENT DIR ERROR - Destination - " with the path and gives nothing.
std::optional<std::string> getParentDir(const std::string& path);
// The text after the last "/" (the whole path when it holds none).
std::string getLeafOfPath(const std::string& path);

// Callback sequencers. A task receives one continuation and calls it once
// when it has finished (later calls are ignored). --------------------------
namespace async {
using Continuation = std::function<void()>;
using Task = std::function<void(Continuation)>;

class SeriesHandle {
 public:
  // No further task is started; the running one goes on, and when it is the
  // last, its continuation still calls the final callback.
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};

// Runs the tasks one after another, then the final callback. An empty list
// calls the final callback at once and gives no handle (nullptr).
std::shared_ptr<SeriesHandle> series(std::vector<Task> tasks, std::function<void()> final = {});
// Starts every task in list order and calls the final callback once every
// task has called back; an empty list calls it at once.
void parallel(std::vector<Task> tasks, std::function<void()> final = {});
}  // namespace async

// Display fitting (width and height are the object's unscaled size; an
// object without size is left as it is). ------------------------------------
void scaleDispObjByWidth(eng::DisplayObject& obj, double width, bool onlyShrink = false);
void scaleDispObjByHeight(eng::DisplayObject& obj, double height, bool onlyShrink = false);
// Note the order: height before width.
void scaleDispObjByMinSide(eng::DisplayObject& obj, double height, double width, bool onlyShrink = false);
// Stretches the object to the sizes.
void scaleDispObjToSizes(eng::DisplayObject& obj, double height, double width);
void adjustFontSizeOfText(eng::Text& text, std::optional<double> maxWidth,
                          std::optional<double> maxHeight = {});
// Places the object at the centre of the content area.
void centerObj(eng::DisplayObject& obj);
// Bounds in content coordinates overlap; touching edges count.
bool areObjsColliding(const eng::DisplayObject& a, const eng::DisplayObject& b);

struct Rgb {
  double r = 0, g = 0, b = 0;
};
// "#rrggbb" (the "#" may be left out) to 0..1 components; nothing for anything else.
std::optional<Rgb> convertHexToRGB(std::string_view colour);
double distance(double x1, double y1, double x2, double y2);

// Content rules (templates compare their first letter, lower-cased). --------
bool isTemplateForRacingGame(const std::optional<std::string>& tmpl);
bool isPlatformGame(const std::optional<std::string>& tmpl);
bool isTemplateForBasicGame(const std::optional<std::string>& tmpl);
bool isTemplateForWobbetSnack(const std::optional<std::string>& tmpl);
bool isTemplateForTurvelCrunch(const std::optional<std::string>& tmpl);
// Exactly one ASCII digit or letter.
bool isLetterTracingAvailable(const std::optional<std::string>& answerText);
// "#(dice,3)" markup: (true, the text with "#(dice," as "dice" and every ")" removed).
std::pair<bool, std::optional<std::string>> isDiceQuestion(const std::optional<std::string>& questionText);
// Text starting "#(object,5)": (true, 5); the number is nothing when the rest is no number.
std::pair<bool, std::optional<double>> isCountingGame(const std::optional<std::string>& questionText);
// Not encoded: every "book" becomes "b"; encoded: Base64 of the code with every "book" as "book.".
std::string getBookIDFromCode(const std::string& code, bool encoded);
int getStarsForMasteryLevel(double masteryLevel);
// "1" to "5": 1 + (sum of the name's byte values) mod 5.
std::string getPlatformByName(std::string_view name);

// Platform and text. --------------------------------------------------------
bool isAndroid(const eng::DeviceInfo& device);
bool isApple(const eng::DeviceInfo& device);
// Of the running engine's device.
bool isAndroid();
bool isApple();
// The parent's e-mail address as it is stored: the text without surrounding
// white space when that is one whole address a mail system takes (at most 254
// bytes; a local part of at most 64 of letters, digits, the marks
// !#$%&'*+-/=?^_`{|}~ and other scripts, in dot-separated runs; a host name of
// two labels or more); nothing otherwise, so "x a@b.com y", two addresses or
// control characters are refused rather than sent to the server.
std::optional<std::string> checkedEmail(std::string_view text);
// Whether checkedEmail accepts the text.
bool isValidEmail(std::string_view text);
// Every byte but ASCII letters and digits as "%" and two upper-case hex digits.
std::string urlEncode(std::string_view text);
// The last non-empty run between "/" characters; nothing for nothing or "".
std::optional<std::string> getFilenameFromUrl(const std::optional<std::string>& address);

// True for nothing, the empty text and the number 0; false for everything
// else, false included (the store's values have theirs in PersistentData.h).
inline bool isEmpty(bool) { return false; }
template <class N>
requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) bool isEmpty(N n) { return n == 0; }
inline bool isEmpty(std::string_view s) { return s.empty(); }
inline bool isEmpty(const std::string& s) { return s.empty(); }
inline bool isEmpty(const char* s) { return !s || !*s; }
inline bool isEmpty(std::nullopt_t) { return true; }
template <class T>
bool isEmpty(const std::optional<T>& v) {
  return !v || isEmpty(*v);
}
template <class T>
bool isEmpty(const std::vector<T>& v) {
  return v.empty();
}
template <class T>
bool isEmpty(const std::shared_ptr<T>& p) {
  return !p || isEmpty(*p);
}

// Timers and diagnostics. ---------------------------------------------------
// A timer of the running engine that calls the listener every interval,
// without end, until clearInterval. It has no owner: a scene or an object
// arms its own repeating timer by key (`every`) instead.
eng::TimerId setInterval(double ms, std::function<void()> listener);
// Cancels the timer when a handle is given (0 is none).
void clearInterval(std::optional<eng::TimerId> timer);
// Prints a value readably to the console (diagnostics only).
void var_dump(const nlohmann::json& value);

}  // namespace utils
