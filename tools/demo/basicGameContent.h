#pragma once
// The two-choice game's demo categories, one of every shape: picture answers,
// dice answers, counting questions and written questions. No drawing here, so
// the content database helpers can include it.
#include <array>
#include <cstdint>
#include <string>

#include "lib/sqliteDB.h"

namespace demo {

// The pictures of the shapes the question images show.
struct ShapePicture {
  const char* code;
  const char* word;
  unsigned char r, g, b;
  int kind;  // 0 circle, 1 square, 2 triangle, 3 star, 4 heart-ish
};
inline const std::array<ShapePicture, 8>& shapePictures() {
  static const std::array<ShapePicture, 8> p = {{
      {"BGsun", "sun", 250, 200, 40, 0},     {"BGbox", "box", 120, 80, 50, 1},
      {"BGtent", "tent", 70, 160, 90, 2},    {"BGstar", "star", 250, 170, 30, 3},
      {"BGball", "ball", 230, 70, 70, 0},    {"BGkite", "kite", 90, 120, 230, 2},
      {"BGcake", "cake", 240, 140, 190, 1},  {"BGsky", "sky star", 140, 90, 220, 3},
  }};
  return p;
}

// Categories ---------------------------------------------------------------

inline bool addBasicGameCategories(db::Database& d, int& order, int64_t& qid) {
  auto category = [&](const std::string& code, const std::string& title, const std::string& course,
                      const std::string& subject, const std::string& tmpl, int orderRules) {
    return d.exec(
        "INSERT OR REPLACE INTO Category (CategoryCode, Title, Course, Subject, Type, Template, \"Order\", Released, "
        "OrderRules, StandardHighScore, StandardLowScore, Descriptor, Prepackaged, PostAudio) "
        "VALUES (?, ?, ?, ?, 'Activity', ?, ?, 1, ?, 8, 4, ?, 0, 'SAP92')",
        {code, title, course, subject, tmpl, order++, orderRules, "Play " + title});
  };
  auto question = [&](const std::string& code, const std::string& text, const std::string& graphic,
                      const std::string& audio, const std::string& answerText, const std::string& answerGraphic,
                      const std::string& wrongText, const std::string& wrongGraphic) {
    auto opt = [](const std::string& s) { return s.empty() ? db::Param() : db::Param(s); };
    return d.exec(
        "INSERT INTO Question (QuestionID, CategoryCode, QuestionText, QuestionGraphic, QuestionAudio, AnswerText, "
        "AnswerGraphic, DistractorText, DistractorGraphic) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {qid++, code, opt(text), opt(graphic), opt(audio), opt(answerText), opt(answerGraphic), opt(wrongText),
         opt(wrongGraphic)});
  };
  const auto& shapes = shapePictures();
  bool ok = true;
  // Picture answers to a spoken question, in a fixed order of five.
  ok &= category("BG101", "Find the Picture", "en_read", "Literacy", "P3", 5);
  for (int i = 0; i < 5; ++i)
    ok &= question("BG101", "", "", "BGQ" + std::to_string(i + 1), shapes[i].word, shapes[i].code,
                   shapes[(i + 3) % 8].word, shapes[(i + 3) % 8].code);
  // Dice answers.
  ok &= category("BG102", "Dice Match", "en_math", "Numeracy", "p3", 2);
  for (int i = 0; i < 6; ++i) {
    const int n = 1 + i, w = 1 + (i + 2) % 6;
    ok &= question("BG102", "", "", "BGD" + std::to_string(n), std::to_string(n), "#(dice," + std::to_string(n) + ")",
                   std::to_string(w), "#(dice," + std::to_string(w) + ")");
  }
  // Counting: the child counts the animals and picks the number.
  ok &= category("BG103", "Count the Animals", "en_math", "Numeracy", "P4", 5);
  for (int i = 0; i < 5; ++i) {
    const int n = 2 + i, w = n + (i % 2 ? -1 : 2);
    ok &= question("BG103", "How many?", "#(object," + std::to_string(n) + ")", "BGC" + std::to_string(n),
                   std::to_string(n), "", std::to_string(w), "");
  }
  // A written question under the picture answers.
  ok &= category("BG104", "Read and Pick", "en_read", "Literacy", "P5", 2);
  for (int i = 0; i < 6; ++i)
    ok &= question("BG104", "Which one is the " + std::string(shapes[i + 2].word) + "?", "", "BGT" + std::to_string(i + 1),
                   shapes[i + 2].word, shapes[i + 2].code, shapes[i].word, shapes[i].code);
  // Written questions without a spoken clip.
  ok &= category("BG105", "Quiet Pick", "en_read", "Literacy", "P6", 3);
  for (int i = 0; i < 3; ++i)
    ok &= question("BG105", "Tap the " + std::string(shapes[i].word), "", "", shapes[i].word, shapes[i].code,
                   shapes[i + 4].word, shapes[i + 4].code);
  return ok;
}

}  // namespace demo
