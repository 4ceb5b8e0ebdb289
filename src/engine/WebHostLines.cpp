/*
 * Turns the raw output bytes of a host process into checked events. LineReader::feed joins pieces
 * that arrive cut at arbitrary points into whole lines and keeps an unfinished tail for the next
 * call. parseHostLine takes one such line and gives either an event or a reason in `why`. The two
 * share no state; the caller passes each line on.
 */
#include "engine/WebHostLines.h"

#include <nlohmann/json.hpp>

namespace eng::webhost {

namespace {

using json = nlohmann::json;

// A text member: absent gives `fallback`, another type gives nothing.
std::optional<std::string> text(const json& msg, const char* name, const char* fallback) {
  const auto it = msg.find(name);
  if (it == msg.end()) return fallback ? std::optional<std::string>(fallback) : std::nullopt;
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<HostEvent> parseHostLine(std::string_view line, std::string& why) {
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // check below catches it together with arrays and bare numbers.
  const json msg = json::parse(line.begin(), line.end(), nullptr, false);
  if (!msg.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  const auto event = text(msg, "event", nullptr);
  if (!event) {
    why = "no \"event\" text";
    return std::nullopt;
  }
  HostEvent e;
  // Absent leaves `e.page` empty, which is allowed for every event; 3 is accepted, while 3.0 or
  // "3" refuses the whole line.
  if (const auto page = msg.find("page"); page != msg.end()) {
    if (!page->is_number_integer()) {
      why = "\"page\" is not a whole number";
      return std::nullopt;
    }
    e.page = page->get<int64_t>();
  }
  // A null `fallback` makes the member required: `text` then gives nothing for an absent member as
  // well as for a wrong type, and both end in the same `why`.
  auto need = [&](const char* name, const char* fallback, std::string& into) {
    auto v = text(msg, name, fallback);
    if (!v) {
      why = std::string("\"") + name + "\" of \"" + *event + "\" is not a text";
      return false;
    }
    into = std::move(*v);
    return true;
  };
  if (*event == "started") {
    e.kind = HostEvent::Kind::started;
  } else if (*event == "navigation") {
    e.kind = HostEvent::Kind::navigation;
    if (!need("url", nullptr, e.url) || !need("type", "other", e.type)) return std::nullopt;
  } else if (*event == "blocked") {
    e.kind = HostEvent::Kind::blocked;
    if (!need("url", "", e.url)) return std::nullopt;
  } else if (*event == "error") {
    e.kind = HostEvent::Kind::error;
    if (!need("message", "the host reported an error", e.message)) return std::nullopt;
  } else if (*event == "key") {
    e.kind = HostEvent::Kind::key;
    std::string phase;
    if (!need("name", nullptr, e.key) || !need("phase", nullptr, phase)) return std::nullopt;
    if (e.key != "back" || (phase != "down" && phase != "up")) {
      why = "an unknown key";
      return std::nullopt;
    }
    e.keyDown = phase == "down";
  } else {
    why = "an unknown event";
    return std::nullopt;
  }
  return e;
}

void LineReader::feed(std::string_view bytes, const std::function<void(std::string_view)>& line,
                      const std::function<void()>& tooLong) {
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (!skipping_) {
      // The newline is not counted: with a cap of 10 and 8 bytes kept, a piece of 2 still fits and
      // a piece of 3 drops the line. `skipping_` then bypasses this block, so `tooLong` runs once
      // per dropped line.
      if (partial_.size() + piece.size() > cap_) {
        partial_.clear();
        skipping_ = true;
        tooLong();
      } else {
        partial_.append(piece);
      }
    }
    if (nl == std::string_view::npos) return;
    bytes.remove_prefix(nl + 1);
    if (!skipping_) {
      // The line may act on its owner: take it out first.
      std::string done;
      done.swap(partial_);
      line(done);
    }
    // The newline also ends a dropped line, so the next one is read normally.
    skipping_ = false;
  }
}

}  // namespace eng::webhost
