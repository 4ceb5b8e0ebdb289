#pragma once
// The app's side of the web view host's output: JSON lines, each checked
// before it is acted on. A host that writes nonsense loses that line only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng::webhost {

struct HostEvent {
  enum class Kind { started, navigation, blocked, error, key };
  Kind kind = Kind::started;
  std::string url;      // navigation, blocked
  std::string type;     // navigation: "other" or "loaded"
  std::string message;  // error
  std::string key;      // key: "back"
  bool keyDown = false;
  std::optional<int64_t> page;  // navigation, key: the host's count of "open" commands
};

// One line of the host (without its newline). Nothing, with `why` said, when
// it is not JSON, has an unknown event or a value of the wrong type.
std::optional<HostEvent> parseHostLine(std::string_view line, std::string& why);

// Cuts the host's output into lines. A line longer than the cap is dropped
// alone: the lines before and after it are kept.
class LineReader {
 public:
  static constexpr size_t defaultCap = 64 * 1024;
  explicit LineReader(size_t cap = defaultCap) : cap_(cap) {}

  // `line` gets each complete line, `tooLong` each line dropped for its size.
  void feed(std::string_view bytes, const std::function<void(std::string_view)>& line,
            const std::function<void()>& tooLong);
  size_t cap() const { return cap_; }

 private:
  size_t cap_;
  std::string partial_;
  bool skipping_ = false;  // inside a line that went over the cap
};

}  // namespace eng::webhost
