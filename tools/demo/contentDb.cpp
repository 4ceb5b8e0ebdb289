/*
 * Builds the two SQLite databases of a demo resource folder, one of content and one of user data,
 * and packs each into its own ZIP. Control starts in writeResourceDatabases, which writes plain
 * database files into a work folder and archives them from there. The content goes through
 * fillContent, which creates the tables first and then adds games, rewards, videos, books and the
 * pets' items. It shares one running order number and one running question id across its steps.
 * Insert results are gathered in a flag, so a failed row turns the final result false without
 * stopping the rows after it.
 */
#include "contentDb.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "classes/UserDataService.h"
#include "engine/Files.h"
#include "engine/Zip.h"

namespace demo {

// Existing tables are left as they are, so a changed column list only takes effect in a fresh
// file. Category and Inventory have a primary key on their code or id, while Question has none and
// accepts repeated ids. "Order" is quoted because it is an SQL keyword.
bool createContentSchema(db::Database& d) {
  return d.execScript(R"sql(
CREATE TABLE IF NOT EXISTS Category (
  CategoryCode TEXT PRIMARY KEY, Title TEXT, Course TEXT, Subject TEXT, Type TEXT, Template TEXT,
  "Order" INTEGER, Released INTEGER, OrderRules INTEGER, StandardHighScore REAL, StandardLowScore REAL,
  Video TEXT, Thumbnail TEXT, Descriptor TEXT, Prepackaged INTEGER, PreAudio TEXT, PostAudio TEXT);
CREATE TABLE IF NOT EXISTS Question (
  QuestionID INTEGER, CategoryCode TEXT, QuestionText TEXT, QuestionGraphic TEXT, QuestionAudio TEXT,
  AnswerText TEXT, AnswerGraphic TEXT, DistractorText TEXT, DistractorGraphic TEXT);
CREATE INDEX IF NOT EXISTS QuestionByCategory ON Question (CategoryCode);
CREATE TABLE IF NOT EXISTS Inventory (
  InventoryId TEXT PRIMARY KEY, InventorySlot TEXT, InventoryCategory TEXT, "Order" INTEGER,
  DisplayName TEXT, Description TEXT, Audio TEXT);
)sql");
}

// Sets only the fields that the kinds of category share. Video, thumbnail, descriptor, prepackaged
// and the two audio fields keep their defaults, and callers fill them in afterwards where needed.
CategorySpec categorySpec(std::string code, std::string title, std::string course, std::string subject,
                          std::string type, std::string templateCode, int order, int released,
                          std::optional<int> orderRules, std::optional<double> standardHigh,
                          std::optional<double> standardLow) {
  CategorySpec c;
  c.code = std::move(code);
  c.title = std::move(title);
  c.course = std::move(course);
  c.subject = std::move(subject);
  c.type = std::move(type);
  c.templateCode = std::move(templateCode);
  c.order = order;
  c.released = released;
  c.orderRules = orderRules;
  c.standardHigh = standardHigh;
  c.standardLow = standardLow;
  return c;
}

// The values are bound by position, so they must stay in the order of the column list. Adding a
// code a second time replaces the earlier row.
bool addCategory(db::Database& d, const CategorySpec& c) {
  // An empty string is bound as a default parameter instead of as empty text. Code, title, course,
  // subject and type skip this step and are stored as given, even when empty.
  auto opt = [](const std::string& s) { return s.empty() ? db::Param() : db::Param(s); };
  return d.exec(
      "INSERT OR REPLACE INTO Category (CategoryCode, Title, Course, Subject, Type, Template, \"Order\", Released, "
      "OrderRules, StandardHighScore, StandardLowScore, Video, Thumbnail, Descriptor, Prepackaged, PreAudio, "
      "PostAudio) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {c.code, c.title, c.course, c.subject, c.type, opt(c.templateCode), c.order, c.released, c.orderRules,
       c.standardHigh, c.standardLow, opt(c.video), opt(c.thumbnail), opt(c.descriptor), c.prepackaged,
       opt(c.preAudio), opt(c.postAudio)});
}

// A plain insert: the same question added twice gives two rows, so callers must hand in a new id
// each time.
bool addQuestion(db::Database& d, const QuestionSpec& q) {
  auto opt = [](const std::string& s) { return s.empty() ? db::Param() : db::Param(s); };
  return d.exec(
      "INSERT INTO Question (QuestionID, CategoryCode, QuestionText, QuestionGraphic, QuestionAudio, AnswerText, "
      "AnswerGraphic, DistractorText, DistractorGraphic) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {q.id, q.categoryCode, opt(q.questionText), opt(q.questionGraphic), opt(q.questionAudio), opt(q.answerText),
       opt(q.answerGraphic), opt(q.distractorText), opt(q.distractorGraphic)});
}

// Only the audio may be left out; the other texts are stored as given. An item with an id already
// in the table replaces the old one.
static bool addInventory(db::Database& d, const InventorySpec& i) {
  return d.exec(
      "INSERT OR REPLACE INTO Inventory (InventoryId, InventorySlot, InventoryCategory, \"Order\", DisplayName, "
      "Description, Audio) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {i.id, i.slot, i.category, i.order, i.displayName, i.description,
       i.audio.empty() ? db::Param() : db::Param(i.audio)});
}

// The position matters as well as the id: addCatalogue gives the first pet the starter items and
// works out the later levels from the index.
const std::array<const char*, 8>& petIds() {
  static const std::array<const char*, 8> ids = {"WOBBET29", "WOBBET66", "WOBBET60", "WOBBET20",
                                                 "WOBBET17", "WOBBET58", "WOBBET42", "WOBBET30"};
  return ids;
}

// The order here decides the level of an item, because addCatalogue alternates by position. Moving
// or inserting a kind shifts the kinds after it between the two levels. The names "wall",
// "daysetting", "couch" and "rug" are also compared as text there.
const std::array<RoomKind, 12>& roomKinds() {
  static const std::array<RoomKind, 12> kinds = {{{"wall", "walls20.jpg"},
                                                  {"daysetting", "day"},
                                                  {"curtain", "curtain1.png"},
                                                  {"lamp", "lamp1.png"},
                                                  {"tv", "tv1.png"},
                                                  {"rug", "rug1.png"},
                                                  {"turvelpod", "turvel_pod1.png"},
                                                  {"bookshelf", "bookshelf1.png"},
                                                  {"couch", "couch1.png"},
                                                  {"wobbetchair", "wobbetchair1.png"},
                                                  {"partylight", "party_lights1.png"},
                                                  {"turvel", "turvel.png"}}};
  return kinds;
}

bool addCatalogue(db::Database& d) {
  // Read with the same index as petIds, so the two lists must keep the same length and order.
  static const char* names[] = {"Pip", "Momo", "Zuzu", "Tiko", "Bobo", "Lulu", "Fizz", "Nori"};
  bool ok = true;
  int p = 0;
  for (const char* pet : petIds()) {
    // Levels go up by two for each pet. Pet 0 has its basics at 0 and the rest at 1 or 2; pet 1
    // has its basics at 2 and the rest at 3 or 4. The upper level of one pet is therefore the base
    // level of the next, and the last pet ends at 16.
    const int base = p == 0 ? 0 : 2 * p;  // the pet and its wall and window
    ok &= addInventory(d, {pet, pet, "wobbet", base, names[p], std::string(pet) + ".png", "SAP3" + std::to_string(p)});
    int k = 0;
    for (const auto& rk : roomKinds()) {
      const std::string kind = rk.kind;
      // The couch and the rug are basic for the first pet only; for the others they fall into the
      // alternating levels.
      const bool basic = kind == "wall" || kind == "daysetting" || (p == 0 && (kind == "couch" || kind == "rug"));
      // k counts the basic kinds too. For pet 3 the base is 6, so the lamp at k = 3 gets 6 + 1 + 1
      // = 8 and the tv at k = 4 gets 7.
      const int order = basic ? base : base + 1 + (k % 2);
      // The id joins pet and kind, as in "WOBBET29_lamp", which keeps it unique across pets. The
      // description column carries the default variant, just as it carries the picture name for
      // the pet itself.
      ok &= addInventory(d, {std::string(pet) + "_" + rk.kind, pet, rk.kind, order,
                             std::string(names[p]) + "'s " + rk.kind, rk.defaultVariant, ""});
      ++k;
    }
    ++p;
  }
  return ok;
}

// Takes the id counter by reference and moves it on by one for each question, so the next category
// carries on where this one stopped.
static bool addLetterQuestions(db::Database& d, const std::string& code, int count, int64_t& nextId,
                               bool singleLetters) {
  static const char* words[] = {"cat", "dog", "sun", "hat", "pig", "bus", "cup", "fox", "jam", "owl", "egg", "ant"};
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    // Answer and distractor come from the same list at a fixed distance, wrapping at its end, so
    // they never match. With letters, i = 24 gives Y against B, since 27 % 26 is 1; with words, i
    // = 7 gives "fox" against "cat", since 12 % 12 is 0.
    std::string answer = singleLetters ? std::string(1, static_cast<char>('A' + i % 26)) : words[i % 12];
    std::string wrong = singleLetters ? std::string(1, static_cast<char>('A' + (i + 3) % 26)) : words[(i + 5) % 12];
    ok &= addQuestion(d, {nextId++, code, "Find " + answer, code + "_q" + std::to_string(i + 1),
                          code + "_a" + std::to_string(i + 1), answer, "", wrong, ""});
  }
  return ok;
}

// A written word under two pictures: the child reads it and taps its picture.
static bool addWordPictureQuestions(db::Database& d, const std::string& code, int count, int64_t& nextId) {
  // The list must not be empty, because its size is the divisor below. Its size must also not be 1
  // or 3, or the step of three would land on the right picture again.
  const auto& shapes = shapePictures();
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const ShapePicture &right = shapes[static_cast<size_t>(i) % shapes.size()],
                       &wrong = shapes[static_cast<size_t>(i + 3) % shapes.size()];
    ok &= addQuestion(d, {nextId++, code, right.word, "", code + "_a" + std::to_string(i + 1), right.word, right.code,
                          wrong.word, wrong.code});
  }
  return ok;
}

static bool addNumberQuestions(db::Database& d, const std::string& code, int count, int64_t& nextId) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    // Both numbers stay within 1 to 9 and differ, being four apart on a ring of nine. For i = 6
    // the answer is 7 and the distractor is 1 + 10 % 9 = 2.
    const int n = 1 + i % 9, wrong = 1 + (i + 4) % 9;
    ok &= addQuestion(d, {nextId++, code, "How many?", "#(object," + std::to_string(n) + ")",
                          code + "_a" + std::to_string(i + 1), std::to_string(n), "#(dice," + std::to_string(n) + ")",
                          std::to_string(wrong), "#(dice," + std::to_string(wrong) + ")"});
  }
  return ok;
}

// Meant for a database without questions: a second run would replace the categories but append the
// questions again.
bool fillContent(db::Database& d, const ContentOptions& o) {
  bool ok = createContentSchema(d);
  int64_t qid = 1;
  int order = 1;
  const int n = o.questionsPerCategory;
  // Adds one released activity and takes the next order number by reference, so the sequence of
  // the calls is the sequence of the catalogue.
  auto game = [&](const std::string& code, const std::string& title, const std::string& course,
                  const std::string& subject, const std::string& tmpl, std::optional<double> hi,
                  std::optional<double> lo) {
    CategorySpec c = categorySpec(code, title, course, subject, "Activity", tmpl, order++, 1, 2, hi, lo);
    c.descriptor = "Play " + title;
    // The order number has already moved on here. The first game is stored with order 1 but
    // computes with 2, which gives prepackaged 0 and the post audio SAP52; the second computes
    // with 3 and gets prepackaged 1.
    c.prepackaged = order % 2;
    c.preAudio = "SAP40.SAP41|SAP42";
    // Only the last digit is used, and 4 is swapped for 3. The third game, stored with order 3,
    // computes with 4 and so gets SAP53.
    c.postAudio = "SAP5" + std::to_string(order % 10 == 4 ? 3 : order % 10);  // SAP54 is the room intro's
    return addCategory(d, c);
  };
  // Literacy: racing, two-choice, snack (letters and words), crunch.
  ok &= game("10984", "Letter Race", "en_read", "Literacy", "R1", 10, 5) && addRacingLetterQuestions(d, "10984", n, qid);
  // The && leaves out the questions when the category itself could not be added, while the &=
  // still lets the following games run.
  ok &= game("CC101", "Which Word?", "en_read", "Literacy", "P1", 8, 4) && addWordPictureQuestions(d, "CC101", n, qid);
  ok &= game("L201", "Letter Snack", "en_read", "Literacy", "E1", snackHighScore, snackLowScore) && addLetterQuestions(d, "L201", n, qid, true);
  ok &= game("L202", "Word Snack", "en_read", "Literacy", "e2", snackHighScore, snackLowScore) &&
        addLetterQuestions(d, "L202", n, qid, false);
  ok &= game("L301", "Word Crunch", "en_read", "Literacy", "K1", 9, 4) && addLetterQuestions(d, "L301", n, qid, false);
  // Numeracy: the same templates with counting markup.
  ok &= game("M101", "Number Race", "en_math", "Numeracy", "r2", 10, 5) && addRacingNumberQuestions(d, "M101", n, qid);
  ok &= game("M102", "More or Less", "en_math", "Numeracy", "p2", 8, 4) && addNumberQuestions(d, "M102", n, qid);
  ok &= game("M201", "Number Snack", "en_math", "Numeracy", "E3", snackHighScore, snackLowScore) && addNumberQuestions(d, "M201", n, qid);
  ok &= game("M301", "Count Crunch", "en_math", "Numeracy", "k2", 9, 4) &&
        addNumberQuestions(d, "M301", n, qid);
  {
    // Stored with released 0 but with a full set of questions. It bypasses the game helper, so it
    // has no descriptor or audio.
    CategorySpec soon = categorySpec("M999", "Coming Soon", "en_math", "Numeracy", "Activity", "R1", order++, 0, 2, 10.0, 5.0);
    ok &= addCategory(d, soon) && addNumberQuestions(d, "M999", n, qid);
  }
  // Titles as a catalogue names its races; past the list they come back as
  // the next level ("Rhyme Time 2").
  static const char* literacyTitles[] = {"Rhyme Time",   "Sight Words",  "Vowel Race",   "Word Families",
                                         "Letter Sounds", "First Words", "Ending Sounds", "Blend It"};
  static const char* numeracyTitles[] = {"Count to Ten",  "Add One More", "Take One Away", "Number Bonds",
                                         "Skip Counting", "Shape Count",  "Big and Small", "Double Up"};
  for (int i = 0; i < o.extraCategories; ++i) {
    const std::string code = "X" + std::to_string(1000 + i);
    // Even and odd i alternate between literacy and numeracy, so a pair shares one k. For i = 16,
    // k is 8 and level is 1, which picks title 0 again and adds the number 2; level 0 adds no
    // number.
    const int k = i / 2, level = k / 8;
    const std::string title = std::string(i % 2 ? numeracyTitles[k % 8] : literacyTitles[k % 8]) +
                              (level ? " " + std::to_string(level + 1) : "");
    ok &= game(code, title, i % 2 ? "en_math" : "en_read", i % 2 ? "Numeracy" : "Literacy", "R1", 10, 5);
    // Runs even if the category above failed, unlike the games joined with &&. The flag still
    // records either failure.
    ok &= i % 2 ? addNumberQuestions(d, code, n, qid) : addLetterQuestions(d, code, n, qid, false);
  }
  ok &= addBasicGameCategories(d, order, qid);
  ok &= addRacingCategories(d, order, qid);
  ok &= addSnackCrunchCategories(d, order, qid);
  ok &= addPuzzleCategories(d, order);
  // Reward games and the pets' reward.
  for (int i = 1; i <= 4; ++i)
    ok &= addCategory(d, categorySpec("REWARD0" + std::to_string(i), "Reward Game " + std::to_string(i), "en_rew",
                                      "Reward Games", "Reward", "", order++));
  ok &= addCategory(d, categorySpec("WOBBETREWARD", "Pet Reward", "en_rew", "Wobbet Reward", "Wobbet Reward", "", order++));
  // Videos: the songs of the day carry the weekday names.
  static const char* songs[] = {"VEGG3", "VEGG5", "VEGG6", "VEGG4", "VEGG2", "VEGG536", "VEGG540"};
  static const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  // The two lists are read in step, so each song must stay at the position of its day.
  for (int i = 0; i < 7; ++i) {
    CategorySpec v = categorySpec(songs[i], days[i], "en_video", "Music", "Video", "", order++);
    v.video = std::string("http://127.0.0.1:8089/videos/") + songs[i] + ".mp4";
    // The still's address is stored as host and path with no scheme in front, whereas the video
    // above gets a full one.
    v.thumbnail = o.stillsHost + "/videos/thumbs/" + songs[i] + ".jpg";
    ok &= addCategory(d, v);
  }
  struct VideoSpec {
    const char* code;
    const char* title;
    const char* subject;
  };
  for (const auto& vs : {VideoSpec{"vid50", "Counting Song", "Lessons"}, VideoSpec{"vid51", "Our Planet", "Our World"},
                         VideoSpec{"vid52", "Quill Meets Poppo", "Quill & Poppo"},
                         VideoSpec{"vid53", "Draw a Cat", "Drawing"}}) {
    CategorySpec v = categorySpec(vs.code, vs.title, "en_video", vs.subject, "Video", "", order++);
    v.video = std::string("http://127.0.0.1:8089/videos/") + vs.code + ".mp4";
    v.thumbnail = o.stillsHost + "/videos/thumbs/" + vs.code + ".jpg";
    ok &= addCategory(d, v);
  }
  // Adding 4 to the pointer skips the letters "book", so "book1810" gets the title "Story 1810".
  for (const char* b : {"book1810", "book1811", "book1812"})
    ok &= addCategory(d, categorySpec(b, std::string("Story ") + (b + 4), "en_book", "Story Time", "Book", "", order++));
  ok &= addCatalogue(d);
  return ok;
}

// The old file goes first because the question inserts would otherwise add to what it holds.
// Running the fill in one transaction spares SQLite a separate commit for each row. The database
// is closed before returning, so the caller can archive a finished file.
bool writeContentDatabase(const std::string& path, const ContentOptions& o) {
  eng::files::remove(path);
  db::Database d;
  if (!d.open(path, db::Database::Mode::ReadWriteCreate)) return false;
  bool ok = d.transaction([&] { return fillContent(d, o); });
  d.close();
  return ok;
}

// The entry name is the name inside the archive and is independent of where the file lies on disk,
// which keeps the work folder's path out of the ZIP.
bool zipSingle(const std::string& archive, const std::string& entryName, const std::string& file) {
  return eng::zip::createArchive(archive, {{entryName, file}});
}

// An empty user database with every table.
static bool writeUserDatabase(const std::string& path) {
  eng::files::remove(path);
  db::Database d;
  return d.open(path, db::Database::Mode::ReadWriteCreate) && UserDataService::createSchema(d);
}

// Steps run in order and stop at the first failure, since each one is guarded by the flag.
// Archives or the version file written before that point stay in the folder, so a caller must
// check the result before using it.
bool writeResourceDatabases(const std::string& resDir, int version, const ContentOptions& o) {
  const std::string work = resDir + "/.db-work";
  bool ok = eng::files::createFolders(work) && eng::files::createFolders(resDir + "/assets");
  ok = ok && writeContentDatabase(work + "/static.db", o) && zipSingle(resDir + "/static.db.zip", "static.db", work + "/static.db");
  // Written only once the content archive exists, so the version number is not renewed when
  // building that archive fails.
  ok = ok && eng::files::writeFile(resDir + "/assets/staticdb-version.txt", std::to_string(version) + "\n");
  ok = ok && writeUserDatabase(work + "/user_data.db") &&
       zipSingle(resDir + "/user_data.db.zip", "user_data.db", work + "/user_data.db");
  // Reached after a failure too, so the unpacked databases are cleared up on both paths. It must
  // come after both archives, which read their input from this folder.
  eng::files::remove(work);
  if (!ok) std::fprintf(stderr, "demo: could not write the databases into %s\n", resDir.c_str());
  return ok;
}

}  // namespace demo
