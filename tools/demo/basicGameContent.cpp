/*
 * Builds the demo questions once from the table of eight pictures and inserts them, with their
 * categories, into the content database. Questions refer to pictures by index, so the table's
 * order decides both the right and the wrong answers. questionWords turns a row back into the
 * sentence to be spoken, choosing its wording by the shape of the row's text and answer graphic.
 */
#include "basicGameContent.h"

#include <array>

namespace demo {

// basicGameQuestions picks entries by position, so reordering them changes which things are asked
// for and offered as wrong answers.
const std::array<ShapePicture, 8>& shapePictures() {
  static const std::array<ShapePicture, 8> p = {{
      {"BGbanana", "banana", 255, 246, 200, 0}, {"BGball", "ball", 220, 238, 255, 1},
      {"BGapple", "apple", 255, 228, 228, 2},   {"BGcat", "cat", 236, 236, 246, 3},
      {"BGduck", "duck", 255, 246, 210, 0},     {"BGcar", "car", 222, 236, 255, 2},
      {"BGcake", "cake", 255, 232, 242, 1},     {"BGdog", "dog", 240, 232, 220, 3},
  }};
  return p;
}

std::string questionWords(const std::string& text, const std::string& answerText,
                          const std::string& answerGraphic) {
  if (text == "How many?") return "How many can you count?";
  // Exactly six characters means "Find " plus one letter: "Find b" becomes "Find the letter b.",
  // while a longer text such as "Find the cat" is spoken as written.
  if (text.size() == 6 && text.rfind("Find ", 0) == 0) return "Find the letter " + text.substr(5) + ".";
  if (!text.empty()) return text;
  // This has to come before the general case: a dice answer's text is a bare number, so "4" needs
  // "Which dice shows 4?" rather than "Where is the 4?".
  if (answerGraphic.rfind("#(dice", 0) == 0) return "Which dice shows " + answerText + "?";
  return "Where is the " + answerText + "?";
}

const std::vector<BasicQuestion>& basicGameQuestions() {
  static const std::vector<BasicQuestion> list = [] {
    std::vector<BasicQuestion> q;
    const auto& shapes = shapePictures();
    auto word = [&](int i) { return std::string(shapes[i].word); };
    auto code = [&](int i) { return std::string(shapes[i].code); };
    // Picture answers to a spoken question, in a fixed order of five.
    for (int i = 0; i < 5; ++i)
      q.push_back({"BG101", "", "", "BGQ" + std::to_string(i + 1), word(i), code(i), word((i + 3) % 8), code((i + 3) % 8)});
    // Dice answers.
    for (int i = 0; i < 6; ++i) {
      // The wrong dice is two further on, wrapping after 6, so it differs from the right one: 1 is
      // paired with 3, and 5 with 1.
      const std::string n = std::to_string(1 + i), w = std::to_string(1 + (i + 2) % 6);
      q.push_back({"BG102", "", "", "BGD" + n, n, "#(dice," + n + ")", w, "#(dice," + w + ")"});
    }
    // Counting: the child counts the animals and picks the number.
    for (int i = 0; i < 5; ++i) {
      // Even steps put the wrong number two above and odd steps one below: 2 is paired with 4, and
      // 3 with 2. The wrong answer is thus neither equal to the count nor always larger.
      const int n = 2 + i, w = n + (i % 2 ? -1 : 2);
      q.push_back({"BG103", "How many?", "#(object," + std::to_string(n) + ")", "BGC" + std::to_string(n),
                   std::to_string(n), "", std::to_string(w), ""});
    }
    // A written question under the picture answers.
    for (int i = 0; i < 6; ++i)
      q.push_back({"BG104", "Which one is the " + word(i + 2) + "?", "", "BGT" + std::to_string(i + 1), word(i + 2),
                   code(i + 2), word(i), code(i)});
    // Written questions without a spoken clip.
    for (int i = 0; i < 3; ++i)
      q.push_back({"BG105", "Tap the " + word(i), "", "", word(i), code(i), word(i + 4), code(i + 4)});
    return q;
  }();
  return list;
}

// Both counters belong to the caller and move on with each row tried, even one that fails, so
// content added afterwards continues from the next free numbers.
bool addBasicGameCategories(db::Database& d, int& order, int64_t& qid) {
  auto category = [&](const std::string& code, const std::string& title, const std::string& course,
                      const std::string& subject, const std::string& tmpl, int orderRules) {
    return d.exec(
        "INSERT OR REPLACE INTO Category (CategoryCode, Title, Course, Subject, Type, Template, \"Order\", Released, "
        "OrderRules, StandardHighScore, StandardLowScore, Descriptor, Prepackaged, PostAudio) "
        "VALUES (?, ?, ?, ?, 'Activity', ?, ?, 1, ?, 8, 4, ?, 0, 'SAP92')",
        {code, title, course, subject, tmpl, order++, orderRules, "Play " + title});
  };
  bool ok = true;
  ok &= category("BG101", "Find the Picture", "en_read", "Literacy", "P3", 5);
  ok &= category("BG102", "Dice Match", "en_math", "Numeracy", "p3", 2);
  ok &= category("BG103", "Count the Animals", "en_math", "Numeracy", "P4", 5);
  ok &= category("BG104", "Read and Pick", "en_read", "Literacy", "P5", 2);
  ok &= category("BG105", "Quiet Pick", "en_read", "Literacy", "P6", 3);
  // Empty fields are bound as a default-made parameter instead of an empty string.
  auto opt = [](const std::string& s) { return s.empty() ? db::Param() : db::Param(s); };
  for (const BasicQuestion& q : basicGameQuestions())
    ok &= d.exec(
        "INSERT INTO Question (QuestionID, CategoryCode, QuestionText, QuestionGraphic, QuestionAudio, AnswerText, "
        "AnswerGraphic, DistractorText, DistractorGraphic) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {qid++, q.category, opt(q.text), opt(q.graphic), opt(q.audio), opt(q.answerText), opt(q.answerGraphic),
         opt(q.wrongText), opt(q.wrongGraphic)});
  return ok;
}

}  // namespace demo
