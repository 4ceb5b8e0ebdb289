/*
 * Turns a small subset of HTML into a group of positioned text objects. parseRichText walks the
 * markup once, keeping a stack of styles, and produces runs of equally styled text with line
 * breaks as runs of their own. renderRichText cuts those runs into words and spaces, measures
 * them, wraps them into lines and then places one Text per word. The second stage splits on the
 * plain space character alone, so it relies on the first having collapsed white space to single
 * spaces.
 */
#include "engine/RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "engine/Fonts.h"

namespace eng {

namespace {
// One level of parseRichText's stack. A nested tag starts from a copy of the level around it, so
// it changes only what it names and inherits the rest.
struct Style {
  Color color;
  float fontSize;
};

std::string lower(std::string s) {
  // The cast matters: bytes of UTF-8 text can be negative as char, which tolower does not accept.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Reads the leading number and ignores what follows, so "12px" gives 12. On failure `out` keeps
// its old value, which callers rely on to leave a style unchanged.
bool parseNumber(const std::string& s, float& out) {
  const std::string t = trim(s);
  if (t.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  // strtof also accepts "inf" and "nan"; neither may reach a font size or a colour.
  if (end == t.c_str() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Accepts rgb(...) and rgba(...) lists and #rrggbb. `out` is written only on success, so a colour
// that cannot be read leaves the inherited one in force.
bool parseColor(const std::string& value, Color& out) {
  const std::string v = lower(trim(value));
  if (v.rfind("rgb", 0) == 0) {
    const size_t open = v.find('('), close = v.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::vector<float> parts;
    std::string cur;
    // The loop includes the closing parenthesis, which ends the last number just as a comma ends
    // the others. An empty part, as in "rgb(1,,2)", fails the whole colour.
    for (size_t i = open + 1; i <= close; ++i) {
      if (i == close || v[i] == ',') {
        float f;
        if (!parseNumber(cur, f)) return false;
        parts.push_back(f);
        cur.clear();
      } else {
        cur += v[i];
      }
    }
    if (parts.size() < 3) return false;
    // One component above 1 makes the three count as 0 to 255: (255, 128, 0) becomes about (1,
    // 0.5, 0), while (1, 0.5, 0) is taken as it is. Alpha is not scaled and stays 0 to 1.
    const bool bytes = parts[0] > 1 || parts[1] > 1 || parts[2] > 1;
    const float k = bytes ? 1.f / 255.f : 1.f;
    out = {std::clamp(parts[0] * k, 0.f, 1.f), std::clamp(parts[1] * k, 0.f, 1.f),
           std::clamp(parts[2] * k, 0.f, 1.f), parts.size() > 3 ? std::clamp(parts[3], 0.f, 1.f) : 1.f};
    return true;
  }
  if (!v.empty() && v[0] == '#' && v.size() == 7) {
    const long n = std::strtol(v.c_str() + 1, nullptr, 16);
    out = Color::rgb255((n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff);
    return true;
  }
  return false;
}

// Applies "key:value;key:value" to the style; unknown keys are ignored.
void applyStyle(const std::string& css, Style& st) {
  size_t i = 0;
  while (i < css.size()) {
    size_t semi = css.find(';', i);
    // A ';' inside rgb(...) does not occur; parentheses hold commas only.
    if (semi == std::string::npos) semi = css.size();
    const std::string decl = css.substr(i, semi - i);
    // Without a final ';' this moves past the end of the string, which ends the loop.
    i = semi + 1;
    const size_t colon = decl.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = lower(trim(decl.substr(0, colon)));
    const std::string value = trim(decl.substr(colon + 1));
    if (key == "color") {
      parseColor(value, st.color);
    } else if (key == "font-size") {
      float f;
      if (parseNumber(value, f) && f > 0) st.fontSize = f;  // "px" and "pt" are read alike
    }
  }
}

// Finds the name in a lowercased copy but cuts the value from the original, so the value keeps its
// case; lowering byte by byte keeps the positions equal. A match not followed by '=' is passed
// over and the search goes on. The result is empty when nothing is found.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::string low = lower(tag);
  size_t at = low.find(name);
  while (at != std::string::npos) {
    size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p < tag.size() && tag[p] == '=') {
      ++p;
      while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
      if (p < tag.size() && (tag[p] == '\'' || tag[p] == '"')) {
        const char q = tag[p];
        const size_t end = tag.find(q, p + 1);
        if (end == std::string::npos) return tag.substr(p + 1);
        return tag.substr(p + 1, end - p - 1);
      }
      size_t end = p;
      while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
      return tag.substr(p, end - p);
    }
    at = low.find(name, at + 1);
  }
  return {};
}

std::string decodeEntity(const std::string& name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos" || name == "#39") return "'";
  // The UTF-8 form of U+00A0. It is appended as ordinary text, so it neither collapses nor offers
  // a place to wrap.
  if (name == "nbsp") return "\xC2\xA0";
  return {};
}
}  // namespace

std::vector<RichRun> parseRichText(const std::string& html, const RichTextOptions& opts) {
  std::vector<RichRun> runs;
  std::vector<Style> stack{{opts.color, opts.fontSize}};
  // Kept across tags, so "a <b> b</b>" yields one space between the letters, not two.
  bool lastWasSpace = true;  // leading white space collapses away
  auto append = [&](const std::string& s, bool isSpace) {
    if (isSpace) {
      if (lastWasSpace) return;
      lastWasSpace = true;
    } else {
      lastWasSpace = false;
    }
    const Style& st = stack.back();
    // Neighbouring text of the same look joins the previous run, so a tag that changes nothing
    // does not split a word: "ab<i>cd</i>" stays one run, "abcd".
    if (!runs.empty() && !runs.back().lineBreak && runs.back().color == st.color &&
        runs.back().fontSize == st.fontSize) {
      runs.back().text += s;
    } else {
      runs.push_back({s, st.color, st.fontSize, false});
    }
  };
  auto lineBreak = [&] {
    // White space before a break does not show.
    if (!runs.empty() && !runs.back().lineBreak && !runs.back().text.empty() && runs.back().text.back() == ' ')
      runs.back().text.pop_back();
    runs.push_back({"", stack.back().color, stack.back().fontSize, true});
    lastWasSpace = true;
  };
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string::npos) {  // a broken tag is shown as text
        append(html.substr(i), false);
        break;
      }
      std::string tag = trim(html.substr(i + 1, end - i - 1));
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      std::string name = lower(closing ? trim(tag.substr(1)) : tag);
      // Cuts off attributes and a trailing slash, so "br", "br/" and "br /" all give "br". With no
      // such character, find_first_of returns npos and the whole name is kept.
      name = name.substr(0, name.find_first_of(" \t\r\n/"));
      if (name == "br") {
        lineBreak();
      } else if (closing) {
        // The bottom entry holds the caller's defaults and must stay, because stack.back() is read
        // throughout; surplus closing tags therefore pop nothing.
        if (stack.size() > 1 && (name == "span" || name == "b" || name == "i" || name == "font" ||
                                 name == "strong" || name == "em" || name == "p" || name == "div"))
          stack.pop_back();
        if (name == "p" || name == "div") lineBreak();
      } else if (!tag.empty() && tag.back() == '/') {
        // a self-closed element other than <br/> holds nothing
      } else if (name == "span" || name == "b" || name == "i" || name == "font" || name == "strong" ||
                 name == "em" || name == "p" || name == "div") {
        Style st = stack.back();
        applyStyle(attribute(tag, "style"), st);
        if (name == "font") {
          Color col;
          // Applied after the style attribute, so a readable color attribute wins over a colour
          // given there.
          if (parseColor(attribute(tag, "color"), col)) st.color = col;
        }
        stack.push_back(st);
      }
      continue;
    }
    if (c == '&') {
      // Entities are short: a search to the end would make a text of many "&" quadratic.
      const size_t semi = std::string_view(html).substr(i, 9).find(';');
      if (semi != std::string_view::npos) {
        const size_t end = i + semi;
        const std::string dec = decodeEntity(html.substr(i + 1, end - i - 1));
        if (!dec.empty()) {
          append(dec, false);
          i = end + 1;
          continue;
        }
      }
      // An unknown or unfinished entity shows as typed: only the '&' is taken here, and the text
      // after it is read in the normal way.
      append("&", false);
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      append(" ", true);
      ++i;
      continue;
    }
    size_t j = i;
    while (j < html.size() && html[j] != '<' && html[j] != '&' && !std::isspace(static_cast<unsigned char>(html[j])))
      ++j;
    append(html.substr(i, j - i), false);
    i = j;
  }
  if (!runs.empty() && !runs.back().lineBreak && !runs.back().text.empty() && runs.back().text.back() == ' ')
    runs.back().text.pop_back();
  return runs;
}

std::unique_ptr<Group> renderRichText(const std::string& html, const RichTextOptions& opts) {
  auto group = std::make_unique<Group>();
  const std::vector<RichRun> runs = parseRichText(html, opts);

  struct Piece {
    std::string text;
    Color color;
    float size;
    float w, h;
  };
  // `lines` and `lineWidths` grow and shrink together; entry n of one belongs to entry n of the
  // other.
  std::vector<std::vector<Piece>> lines(1);
  std::vector<float> lineWidths(1, 0.f);
  auto measure = [&](const std::string& s, float size) {
    TextStyle st;
    st.font = opts.font;
    st.fontSize = size;
    return measureText(s, st);
  };
  auto newLine = [&] {
    // Trailing spaces of a wrapped line do not count.
    auto& line = lines.back();
    while (!line.empty() && line.back().text == " ") {
      lineWidths.back() -= line.back().w;
      line.pop_back();
    }
    lines.emplace_back();
    lineWidths.push_back(0);
  };
  for (const RichRun& run : runs) {
    if (run.lineBreak) {
      newLine();
      continue;
    }
    // Words and the single spaces between them, so lines can wrap.
    size_t i = 0;
    while (i < run.text.size()) {
      const bool space = run.text[i] == ' ';
      size_t j = i;
      while (j < run.text.size() && (run.text[j] == ' ') == space) ++j;
      const std::string word = run.text.substr(i, j - i);
      i = j;
      if (space && lines.back().empty()) continue;  // no space opens a line
      const TextMetrics m = measure(word, run.fontSize);
      // Only words wrap. With a width of 100, a line at 60 and a word of 50, 110 is too much and
      // the word starts a new line. A word wider than the box stays whole on a line of its own,
      // since an empty line is never wrapped.
      if (!space && opts.width > 0 && lineWidths.back() + m.width > opts.width && !lines.back().empty()) {
        newLine();
      }
      lines.back().push_back({word, run.color, run.fontSize, m.width, m.height});
      lineWidths.back() += m.width;
    }
  }
  // newLine also opens an empty line, which the two pops remove again. At least one line remains
  // even for empty input, so max_element below has something to point at.
  newLine();  // trims the last line
  lines.pop_back();
  lineWidths.pop_back();

  // Without a width limit the widest line sets the box: centred beside a line of 100, a line of 60
  // starts at 20.
  const float boxW = opts.width > 0 ? opts.width : *std::max_element(lineWidths.begin(), lineWidths.end());
  float y = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    float lineH = 0;
    for (const Piece& p : lines[li]) lineH = std::max(lineH, p.h);
    // An empty line has no piece to take its height from, so it gets that of the default font
    // size.
    if (lines[li].empty()) lineH = measure(" ", opts.fontSize).height;
    float x = 0;
    if (opts.align == TextAlign::Center) x = (boxW - lineWidths[li]) / 2;
    if (opts.align == TextAlign::Right) x = boxW - lineWidths[li];
    for (const Piece& p : lines[li]) {
      // Spaces get no object of their own; they only move x on. The font and size set below must
      // match those used in `measure`, or words would drift from their measured places.
      if (p.text != " ") {
        TextStyle st;
        st.font = opts.font;
        st.fontSize = p.size;
        st.color = p.color;
        auto* t = group->add<Text>(p.text, st);
        t->anchorX = 0;
        t->anchorY = 1;  // the bottoms of a line's words line up
        t->x = x;
        t->y = y + lineH;
      }
      x += p.w;
    }
    y += lineH;
  }
  return group;
}

}  // namespace eng
