/*
 * Adds four game categories and their questions to the demo database. One lambda inserts a
 * category and uses up an order number, the other inserts a question and uses up an id; both
 * counters belong to the caller, so content added later carries on from them. A failed insert
 * makes the result false but does not stop the rest.
 */
#include "snackCrunchContent.h"

namespace demo {

bool addSnackCrunchCategories(db::Database& d, int& order, int64_t& qid) {
  auto category = [&](const std::string& code, const std::string& title, const std::string& course,
                      const std::string& subject, const std::string& tmpl) {
    // Templates that start with E or e get the snack marks, 20 and 8; K3 and k4 get 12 and 4.
    return d.exec(
        "INSERT OR REPLACE INTO Category (CategoryCode, Title, Course, Subject, Type, Template, \"Order\", "
        "Released, "
        "OrderRules, StandardHighScore, StandardLowScore, Descriptor, Prepackaged) "
        "VALUES (?, ?, ?, ?, 'Activity', ?, ?, 1, 1, ?, ?, ?, 0)",
        {code, title, course, subject, tmpl, order++, tmpl[0] == 'E' || tmpl[0] == 'e' ? snackHighScore : 12.0,
         tmpl[0] == 'E' || tmpl[0] == 'e' ? snackLowScore : 4.0, "Play " + title});
  };
  auto question = [&](const std::string& code, const std::string& text, const std::string& audio,
                      const std::string& answerText, const std::string& answerGraphic,
                      const std::string& wrongText, const std::string& wrongGraphic) {
    // An empty argument is bound as a default-made parameter, not as empty text.
    auto opt = [](const std::string& s) { return s.empty() ? db::Param() : db::Param(s); };
    return d.exec(
        "INSERT INTO Question (QuestionID, CategoryCode, QuestionText, QuestionAudio, AnswerText, "
        "AnswerGraphic, "
        "DistractorText, DistractorGraphic) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {qid++, code, opt(text), opt(audio), opt(answerText), opt(answerGraphic), opt(wrongText),
         opt(wrongGraphic)});
  };
  bool ok = true;
  ok &= category("SN101", "Catch the Word", "en_read", "Literacy", "E4");
  ok &= question("SN101", "Catch the word cat", "SNQ1", "cat", "", "dog,sun,hat,pig", "");
  ok &= question("SN101", "Catch the word sun", "SNQ2", "sun", "", "cat,bus,fox,hen", "");
  ok &= category("SN102", "Catch the Star", "en_math", "Shapes", "e5");
  // Picture answers go in the graphic columns, and their names match the PNG files that
  // writeSnackCrunchArt draws.
  ok &= question("SN102", "Catch the stars", "SNQ3", "", "star", "", "circle,square,heart,triangle");
  ok &= category("TC101", "Crunch the Tens", "en_math", "Numeracy", "K3");
  ok &= question("TC101", "Feed me the tens!", "TCQ1", "10,20,30", "", "13,25,31", "");
  ok &= category("TC102", "Crunch the Rhymes", "en_read", "Literacy", "k4");
  ok &= question("TC102", "Feed me words that rhyme with cat!", "TCQ2", "hat,bat,mat", "", "dog,sun,pig", "");
  return ok;
}

}  // namespace demo
