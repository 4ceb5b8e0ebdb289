#pragma once
// The two-choice game's demo categories, one of every shape: picture answers,
// dice answers, counting questions and written questions. No drawing here, so
// the content database helpers can include it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/sqliteDB.h"

namespace demo {

// The things the question pictures show: each picture is the clip art of its
// word ("thing." and the word in the picture table), and the word is what the
// question's text and spoken clip name, so picture, text and speech agree.
struct ShapePicture {
  const char* code;
  const char* word;
  unsigned char r, g, b;  // the card's tint
  int kind;               // unused by the pictures; kept for callers that sort by it
};
const std::array<ShapePicture, 8>& shapePictures();

// What a question's clip says, from its row: its text, or for a spoken-only
// question the thing to find.
std::string questionWords(const std::string& text, const std::string& answerText,
                          const std::string& answerGraphic);

// Questions ----------------------------------------------------------------

struct BasicQuestion {
  std::string category, text, graphic, audio, answerText, answerGraphic, wrongText, wrongGraphic;
};

// Every question of the two-choice game's categories; the content database and
// the spoken clips both come from this list.
const std::vector<BasicQuestion>& basicGameQuestions();

// Categories ---------------------------------------------------------------

bool addBasicGameCategories(db::Database& d, int& order, int64_t& qid);

}  // namespace demo
