#pragma once
// Question pictures: the clip art of a word on a soft card, or, for a word
// without a drawing (and for a letter), the word itself in the reading face.

#include <string>

#include "DemoContent.h"
#include "clipArt.h"
#include "componentArt.h"
#include "fonts.h"

namespace demo {

// The word's question picture: its drawing on a soft card when the picture
// table has one ("thing." and the word), else the word in Andika.
bool writeWordPicture(const std::string& path, const std::string& word, int w = 256, int h = 256,
                      Rgba tint = {250, 246, 236, 255});

}  // namespace demo
