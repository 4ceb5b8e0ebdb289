#include "lib/jsonInput.h"

#include <algorithm>

namespace jsonInput {

nlohmann::json::parser_callback_t depthGuard(bool& tooDeep) {
  return [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using E = nlohmann::json::parse_event_t;
    if ((event == E::object_start || event == E::array_start) && depth >= maxDepth) {
      tooDeep = true;
      return false;  // the parser skips the value without building it
    }
    return !tooDeep;
  };
}

namespace {
// The deepest nesting of arrays and objects, strings skipped, in one pass.
// Exact for JSON; for anything else the parser has the last word.
int deepestNesting(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

std::optional<nlohmann::json> parse(std::string_view text, std::string* why) {
  // Measured before, not guarded during the parse: nlohmann's callback parser
  // looks through a whole array after each of its objects, so a list of
  // 30,000 small records took minutes.
  const bool tooDeep = deepestNesting(text) > maxDepth;
  nlohmann::json v =
      tooDeep ? nlohmann::json()
              : nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (tooDeep) {
    if (why) *why = "nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  if (v.is_discarded()) {
    if (why) *why = "not JSON";
    return std::nullopt;
  }
  return v;
}

}  // namespace jsonInput
