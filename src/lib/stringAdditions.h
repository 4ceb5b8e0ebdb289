#pragma once
// Text and math additions available to every module (`using namespace wob;`
// or wob::split and so on).
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace wob {

// The non-empty runs between separator characters (each character of
// `separators` is one); empty separators: one entry per byte.
std::vector<std::string> split(std::string_view text, std::string_view separators = {});
bool startsWith(std::string_view text, std::string_view prefix);
// The one-byte text at the 1-based position; "" outside the text.
std::string charAt(std::string_view text, long long position);
// Without leading and trailing white space (space, \t, \n, \v, \f, \r).
std::string trim(std::string_view text);
// Every occurrence of `from` (left to right, not overlapping) as `to`; an empty
// `from` changes nothing. Built in one pass, so a text of many occurrences
// costs no more than its length.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64Encode(std::string_view data);
// Nothing for text that is not padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);
// 1 when x is greater than 0, else -1 (also for 0).
int sign(double x);

// The mean of the numeric values; 0 when there are none.
double mean(std::span<const double> values);
inline double mean(std::initializer_list<double> values) {
  return mean(std::span<const double>(values.begin(), values.size()));
}
// Any container of numbers, or a map whose mapped values are numbers ("any keys").
template <class C>
double mean(const C& c) requires(!std::is_convertible_v<const C&, std::span<const double>>) {
  double sum = 0;
  size_t n = 0;
  for (const auto& e : c) {
    if constexpr (requires { e.second; }) {
      sum += static_cast<double>(e.second);
    } else {
      sum += static_cast<double>(e);
    }
    ++n;
  }
  return n ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace wob
