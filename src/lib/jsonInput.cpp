#include "lib/jsonInput.h"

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

std::optional<nlohmann::json> parse(std::string_view text, std::string* why) {
  bool tooDeep = false;
  nlohmann::json v =
      nlohmann::json::parse(text.begin(), text.end(), depthGuard(tooDeep), /*allow_exceptions=*/false);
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
