#pragma once
// JSON that comes from outside (a server, the documents folder, the settings
// file). nlohmann's parser is iterative, but copying, comparing, walking and
// destroying a value recurse, so a document nested a few hundred thousand
// levels deep would overflow the stack long after it was read. Every such
// document is parsed here with a bound on its nesting.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace jsonInput {

// Deeper than anything the app reads; shallow enough for any stack.
constexpr int maxDepth = 64;

// A parser callback that keeps nothing below `maxDepth` and sets `tooDeep`.
// nlohmann's parser with a callback takes time square in the length of an
// array of records: `parse` below does without it.
nlohmann::json::parser_callback_t depthGuard(bool& tooDeep);

// The value, or nothing (and `why`) when the text is not JSON or nests too deep.
std::optional<nlohmann::json> parse(std::string_view text, std::string* why = nullptr);

}  // namespace jsonInput
