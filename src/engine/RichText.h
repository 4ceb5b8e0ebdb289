#pragma once
// Renders a short HTML fragment as a group of text objects: nested <span>
// elements whose style sets a colour ("color:rgb(r,g,b)" in 0..1 fractions,
// or 0..255 when any part is above 1, or "#rrggbb") and a font size
// ("font-size:40px"), <br> line breaks, <b>/<i>/<p>/<div> taken as plain
// containers, and the entities &amp; &lt; &gt; &quot; &#39; &nbsp;. White
// space collapses as in HTML; lines wrap at spaces to the width.
#include <memory>
#include <string>
#include <vector>

#include "engine/Display.h"

namespace eng {

struct RichTextOptions {
  std::string font;  // absolute path
  float fontSize = 24;
  Color color{1, 1, 1, 1};
  float width = 0;  // 0: no wrapping
  TextAlign align = TextAlign::Left;
};

struct RichRun {
  std::string text;
  Color color;
  float fontSize = 0;
  bool lineBreak = false;  // a <br> (text empty)
};

// The fragment as runs of one style, white space collapsed.
std::vector<RichRun> parseRichText(const std::string& html, const RichTextOptions& opts);

// A group whose top-left corner is its origin, one Text per word run laid out
// in lines (the group's anchor is its top-left; move it with x and y).
std::unique_ptr<Group> renderRichText(const std::string& html, const RichTextOptions& opts);

}  // namespace eng
