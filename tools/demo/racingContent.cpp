/*
 * Fills the content database with questions for the racing game: letter pairs, small number tasks,
 * and one first-sounds category with its six words. The public functions build the texts and hand
 * each question to a single insert helper. The caller keeps the running question number, which
 * passes by reference through the calls, so questions from successive calls get different IDs.
 */
#include "racingContent.h"

namespace demo {

// Uses up qid even when the insert fails, so a failed row leaves a gap and its number isn't tried
// again.
static bool addRacingQuestion(db::Database& d, int64_t& qid, const std::string& code, const std::string& text,
                              const std::string& audio, const std::string& answer, const std::string& wrong) {
  return d.exec(
      "INSERT INTO Question (QuestionID, CategoryCode, QuestionText, QuestionAudio, AnswerText, "
      "DistractorText) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {qid++, code, text, audio, answer, wrong});
}

bool addRacingLetterQuestions(db::Database& d, const std::string& code, int count, int64_t& qid) {
  static const char* pairs[][2] = {{"b", "d"}, {"m", "w"}, {"s", "z"}, {"p", "q"}, {"a", "o"}, {"t", "f"},
                                   {"n", "h"}, {"e", "c"}, {"r", "v"}, {"k", "x"}, {"g", "j"}, {"l", "i"}};
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    // After twelve questions the pairs start over and only the audio name keeps counting: the
    // thirteenth asks for b again.
    const auto& p = pairs[i % 12];
    ok &= addRacingQuestion(d, qid, code, std::string("Find ") + p[0], code + "_a" + std::to_string(i + 1),
                            p[0], p[1]);
  }
  return ok;
}

bool addRacingNumberQuestions(db::Database& d, const std::string& code, int count, int64_t& qid) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const int a = 1 + i % 4, b = 1 + (i / 2) % 3;
    std::string text, answer, wrong;
    if (i % 2 == 0) {
      text = std::to_string(a) + " + " + std::to_string(b);
      answer = std::to_string(a + b);
      // The wrong sum is by turns 2 too high and 1 too low: 1 + 1 offers 2 and 4, then 3 + 2
      // offers 5 and 4.
      wrong = std::to_string(a + b + (i % 4 == 0 ? 2 : -1));
    } else {
      text = "After " + std::to_string(a + 2);
      answer = std::to_string(a + 3);
      wrong = std::to_string(a + 1);
    }
    ok &= addRacingQuestion(d, qid, code, text, code + "_a" + std::to_string(i + 1), answer, wrong);
  }
  return ok;
}

bool addRacingCategories(db::Database& d, int& order, int64_t& qid) {
  bool ok = d.exec(
      "INSERT OR REPLACE INTO Category (CategoryCode, Title, Course, Subject, Type, Template, \"Order\", "
      "Released, "
      "OrderRules, StandardHighScore, StandardLowScore, Descriptor, Prepackaged, PostAudio) "
      "VALUES ('RC101', 'First Sounds Race', 'en_read', 'Literacy', 'Activity', 'R2', ?, 1, 2, 10, 5, "
      "'Race to the word that starts with the sound', 0, 'SAP92')",
      {order++});
  static const char* words[][3] = {{"c", "cat", "dog"}, {"s", "sun", "hat"},   {"b", "bus", "cup"},
                                   {"f", "fox", "pig"}, {"m", "moon", "kite"}, {"t", "tent", "owl"}};
  for (const auto& w : words) {
    auto mark = [](const std::string& word) {
      return "<color>" + word.substr(0, 1) + "</color>" + word.substr(1);
    };
    ok &= addRacingQuestion(d, qid, "RC101", std::string("Starts with ") + w[0], std::string("RCS_") + w[1],
                            mark(w[1]), mark(w[2]));
  }
  return ok;
}

}  // namespace demo
