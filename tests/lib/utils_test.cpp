/*
 * Checks the helper functions for task sequences, content rules, text, files, display fitting and
 * timers, mostly by comparing results with small tables. The sequencer tests hold back each task's
 * continuation and call it by hand, which lets them cancel at an exact point. The file tests work
 * in temporary folders and, after a failure, look at the source, the old destination and any
 * leftover temporary files as well as the returned flag. Tests that need a stage or a clock create
 * a headless app first and move its time forward themselves.
 */
#include "base/stateKeys.h"
#include "lib/utils.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/PersistentData.h"
#include "engine/Display.h"
#include "lib/stringAdditions.h"
#include "support/HeadlessApp.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using utils::async::Continuation;
using utils::async::Task;

// Sequencers ---------------------------------------------------------------

// Tasks that hold on to their continuation, so a test finishes them by hand.
struct ManualTasks {
  // Continuations in the order their tasks started, so in a series entry 1 exists only after entry
  // 0 has been called. In a parallel run all are there at once.
  std::vector<Continuation> pending;
  // Task numbers in starting order; this shows which tasks ran even when none has finished.
  std::vector<int> started;
  // The tasks capture this, so the struct has to outlive the sequence and must not be moved while
  // tasks can still run.
  std::vector<Task> make(int n) {
    std::vector<Task> tasks;
    for (int i = 0; i < n; ++i)
      tasks.push_back([this, i](Continuation done) {
        started.push_back(i);
        pending.push_back(std::move(done));
      });
    return tasks;
  }
};

// Cancelling does not interrupt task 1, which is already running. It takes effect when that task
// calls back: task 2 is not started and the final callback is dropped.
TEST(UtilsSeries, CancelWhileAMiddleTaskRunsStopsTheRestAndTheFinal) {
  ManualTasks t;
  bool finalRan = false;
  auto handle = utils::async::series(t.make(3), [&] { finalRan = true; });
  ASSERT_TRUE(handle);
  t.pending[0]();
  EXPECT_EQ(t.started, (std::vector<int>{0, 1}));
  handle->cancel();
  t.pending[1]();
  EXPECT_EQ(t.started, (std::vector<int>{0, 1}));
  EXPECT_FALSE(finalRan);
}

// Task 1 calls done and only then cancels, yet task 2 must not start. So done cannot start the
// next task from inside the call; the series has to wait until the running task returns and then
// look at the cancel flag. Starting it directly would give 0, 1, 2.
TEST(UtilsSeries, CancelRightAfterASynchronousContinuationStartsNothingMore) {
  std::shared_ptr<utils::async::SeriesHandle> handle;
  std::vector<int> started;
  Continuation first;
  bool finalRan = false;
  std::vector<Task> tasks{[&](Continuation done) {
                            started.push_back(0);
                            // Task 0 is held back so that series can return and fill handle before
                            // task 1 uses it. If task 0 finished at once, task 1 would call cancel
                            // through a null pointer.
                            first = std::move(done);
                          },
                          [&](Continuation done) {
                            started.push_back(1);
                            done();
                            handle->cancel();
                          },
                          [&](Continuation done) {
                            started.push_back(2);
                            done();
                          }};
  handle = utils::async::series(std::move(tasks), [&] { finalRan = true; });
  first();
  EXPECT_EQ(started, (std::vector<int>{0, 1}));
  EXPECT_FALSE(finalRan);
}

// With the last task running there is nothing left for cancel to hold back, so the final callback
// still runs once that task is done. Callers that must not see it after a cancel need a check of
// their own.
TEST(UtilsSeries, CancelWhileTheLastTaskRunsStillRunsTheFinal) {
  ManualTasks t;
  bool finalRan = false;
  auto handle = utils::async::series(t.make(3), [&] { finalRan = true; });
  t.pending[0]();
  t.pending[1]();
  handle->cancel();
  EXPECT_FALSE(finalRan);
  t.pending[2]();
  EXPECT_TRUE(finalRan);
}

TEST(UtilsSeries, RunsInOrderEvenWhenTasksCallBackAtOnceAndIgnoresSecondCalls) {
  std::vector<int> order;
  std::vector<Task> tasks;
  for (int i = 0; i < 1000; ++i)
    tasks.push_back([&order, i](Continuation done) {
      order.push_back(i);
      done();
      done();  // a second call must not start another task
    });
  int finals = 0;
  utils::async::series(std::move(tasks), [&] { ++finals; });
  // An assert, because the loop below indexes order and would read past its end if tasks were
  // lost.
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
  // The last task also calls done twice, so a count of 1 shows that the final callback is guarded
  // against repeats too.
  EXPECT_EQ(finals, 1);
}

TEST(UtilsSeries, EmptyListsCallTheFinalAtOnce) {
  bool seriesFinal = false, parallelFinal = false;
  // An empty list gives no handle, since there is nothing to cancel. Callers have to test the
  // pointer before they use it.
  EXPECT_EQ(utils::async::series({}, [&] { seriesFinal = true; }), nullptr);
  utils::async::parallel({}, [&] { parallelFinal = true; });
  EXPECT_TRUE(seriesFinal);
  EXPECT_TRUE(parallelFinal);
  EXPECT_EQ(utils::async::series({}), nullptr);  // no final given
}

TEST(UtilsParallel, StartsAllInOrderAndCallsTheFinalOnceAllHaveCalledBack) {
  ManualTasks t;
  int finals = 0;
  utils::async::parallel(t.make(3), [&] { ++finals; });
  EXPECT_EQ(t.started, (std::vector<int>{0, 1, 2}));
  t.pending[2]();
  // Completion is recorded per task, not per call. A plain counter would reach three with the next
  // line (2, 2, 0) and run the final callback while task 1 is still open.
  t.pending[2]();  // the same task twice counts once
  t.pending[0]();
  EXPECT_EQ(finals, 0);
  t.pending[1]();
  EXPECT_EQ(finals, 1);
}

// Values and content rules ---------------------------------------------------------

TEST(UtilsIsEmpty, Table) {
  auto store = std::make_shared<PersistentData>();
  auto record = PlainRecord::make();
  // The record holds a callback and no data, which is enough for it to count as not empty.
  record->on("cancel", [] {});
  struct Case {
    StoreValue value;
    bool empty;
    const char* what;
  } cases[] = {
      {StoreValue(), true, "nothing"},
      {StoreValue(""), true, "empty text"},
      {StoreValue(0), true, "zero"},
      {StoreValue(false), false, "false"},
      {StoreValue(true), false, "true"},
      {StoreValue(0.5), false, "a number"},
      {StoreValue("a"), false, "a text"},
      {StoreValue(store), true, "an empty sub-store"},
      {StoreValue(StoreValue::List{}), true, "an empty list"},
      {StoreValue(StoreValue::List{1}), false, "a list"},
      {StoreValue(PlainRecord::make()), true, "an empty record"},
      {StoreValue(record), false, "a record with cancel"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils::isEmpty(c.value), c.empty) << c.what;

  // The same rules for plain C++ values. Zero is empty but false is not, so the int and bool
  // versions must stay apart; folding false into zero would make a stored false look like a
  // missing value.
  EXPECT_TRUE(utils::isEmpty(0));
  EXPECT_FALSE(utils::isEmpty(false));
  EXPECT_TRUE(utils::isEmpty(""));
  EXPECT_TRUE(utils::isEmpty(std::optional<std::string>{}));
  EXPECT_FALSE(utils::isEmpty(std::optional<std::string>{"x"}));
  EXPECT_TRUE(utils::isEmpty(*store));
}

TEST(UtilsContent, LetterTracing) {
  for (const char* yes : {"A", "z", "7"})
    EXPECT_TRUE(utils::isLetterTracingAvailable(std::string(yes))) << yes;
  // Exactly one ASCII letter or digit is accepted. The last entry is a single accented letter, but
  // it takes two bytes in UTF-8 and is refused.
  for (const char* no : {"ab", "!", "", " ", "\xc3\xa9"})
    EXPECT_FALSE(utils::isLetterTracingAvailable(std::string(no))) << no;
  EXPECT_FALSE(utils::isLetterTracingAvailable(std::nullopt));
}

TEST(UtilsContent, TemplateTestsCompareTheLowerCasedFirstLetter) {
  EXPECT_TRUE(utils::isTemplateForRacingGame(std::string("R5")));
  EXPECT_TRUE(utils::isTemplateForRacingGame(std::string("race")));
  // The letter p is accepted by the platform test here and by the basic test on the next line, so
  // the two are not exclusive and the order in which a caller asks can matter.
  EXPECT_TRUE(utils::isPlatformGame(std::string("P1")));
  EXPECT_TRUE(utils::isTemplateForBasicGame(std::string("p2")));
  EXPECT_TRUE(utils::isTemplateForWobbetSnack(std::string("E1")));
  EXPECT_TRUE(utils::isTemplateForTurvelCrunch(std::string("k3")));
  EXPECT_FALSE(utils::isPlatformGame(std::nullopt));
  // Empty text has no first letter to compare, so it has to be caught before the first character
  // is read.
  EXPECT_FALSE(utils::isPlatformGame(std::string("")));
  EXPECT_FALSE(utils::isTemplateForRacingGame(std::string("P1")));
}

TEST(UtilsContent, DiceAndCountingMarkup) {
  auto [dice, diceText] = utils::isDiceQuestion(std::string("How many? #(dice,3)"));
  EXPECT_TRUE(dice);
  // The markup becomes a plain name, dice followed by the number, and the text around it stays as
  // it was.
  EXPECT_EQ(diceText, "How many? dice3");
  EXPECT_EQ(utils::isDiceQuestion(std::string("no dice (here)")).first, false);
  EXPECT_EQ(utils::isDiceQuestion(std::nullopt).second, std::nullopt);

  auto [counting, n] = utils::isCountingGame(std::string("#(object,5)"));
  EXPECT_TRUE(counting);
  EXPECT_EQ(n, 5.0);
  // The markup is recognised but its value is not a number. The flag alone is therefore no proof
  // of a count, and the second value has to be tested before use.
  auto [counting2, none] = utils::isCountingGame(std::string("#(object,five)"));
  EXPECT_TRUE(counting2);
  EXPECT_EQ(none, std::nullopt);
  // Counting markup must stand at the very start of the text, unlike dice markup, which is found
  // in the middle of a sentence above.
  EXPECT_FALSE(utils::isCountingGame(std::string("Count #(object,5)")).first);
}

// Content rows come from the server: long runs and broken markup are read in
// one pass (a backtracking match of 30,000 digits overflowed the stack).
TEST(UtilsContent, DiceMarkupOfHostileRows) {
  const std::string digits(100000, '7');
  const struct {
    std::string row;
    bool dice;
  } cases[] = {
      {"#(dice," + digits, false}, {"#(dice," + digits + ")", true}, {"#(dice,)", false}, {"#(dice,3", false},
      {"#(dice,x)", false},        {"#(dice,#(dice,4)", true},       {"(dice,3)", false},
  };
  for (const auto& c : cases) {
    // Cut to 20 characters so that a failure does not print a row of 100,000 digits.
    SCOPED_TRACE(c.row.substr(0, 20));
    const auto [dice, name] = utils::isDiceQuestion(c.row);
    EXPECT_EQ(dice, c.dice);
    // The text comes back only when dice markup was found; otherwise the second value is empty,
    // even though a row was given.
    EXPECT_EQ(name.has_value(), c.dice);
  }
  // Each opening turns into the word dice and the closing bracket goes away, so an unfinished
  // opening before a complete one is replaced as well.
  EXPECT_EQ(utils::isDiceQuestion(std::string("#(dice,#(dice,4)")).second, "dicedice4");
  // Many openings in a row are replaced in one pass too.
  std::string opens;
  for (int i = 0; i < 20000; ++i) opens += "#(dice,";
  // Each opening of 7 characters shrinks to the 4 of dice, and of the closing part only the digit
  // 1 remains: 20,000 times 4 plus 1 is 80,001.
  EXPECT_EQ(utils::isDiceQuestion(opens + "1)").second->size(), 20000u * 4 + 1);
  EXPECT_EQ(utils::isCountingGame("#(object," + digits + ")").second, std::nullopt);  // beyond a double
}

TEST(UtilsContent, BookIdsStarsAndPodiums) {
  // The flag picks the form of the id: a short one with the prefix b, or the Base64 text of the
  // dotted name.
  EXPECT_EQ(utils::getBookIDFromCode("book1810", false), "b1810");
  EXPECT_EQ(utils::getBookIDFromCode("book1810", true), wob::base64Encode("book.1810"));
  // The steps lie at 30, 60 and 90, each included in the higher band. The level is not rounded
  // first: 59.9 still gives one star.
  const std::pair<double, int> stars[] = {{0, 0},  {29, 0}, {30, 1}, {40, 1}, {59.9, 1},
                                          {60, 2}, {70, 2}, {89, 2}, {90, 3}, {100, 3}};
  for (auto [level, n] : stars) EXPECT_EQ(utils::getStarsForMasteryLevel(level), n) << level;
  // The bytes of the name are summed, the remainder by 5 is taken and 1 is added, so results run
  // from 1 to 5. For abc the sum is 97 + 98 + 99 = 294, which leaves 4 and gives 5. An empty name
  // sums to 0 and gives 1.
  EXPECT_EQ(utils::getPlatformByName("A"), "1");    // 65 % 5 = 0
  EXPECT_EQ(utils::getPlatformByName("abc"), "5");  // 294 % 5 = 4
  EXPECT_EQ(utils::getPlatformByName(""), "1");
  // Read as a signed char the byte would be -1, and the remainder would lead to 0, which is
  // outside the range.
  EXPECT_EQ(utils::getPlatformByName("\xff"), "1");  // bytes count unsigned: 255 % 5 = 0
}

TEST(UtilsText, UrlEncodeAlwaysUsesTwoUpperCaseDigits) {
  // Stricter than usual URL encoding: the dot and the hyphen are escaped too, and the letters and
  // digits tried here pass unchanged.
  EXPECT_EQ(utils::urlEncode("1.0"), "1%2E0");
  EXPECT_EQ(utils::urlEncode(" "), "%20");
  // A code below 16 needs its leading zero; without it the escape would be one digit short and a
  // decoder would swallow the next character.
  EXPECT_EQ(utils::urlEncode("\n"), "%0A");
  // The last byte has its top bit set. It must be widened as unsigned, or the hex form would come
  // out as a long run of F digits.
  EXPECT_EQ(utils::urlEncode("aZ9-\xff"), "aZ9%2D%FF");
}

// One whole address, trimmed; anything around it or a second address is
// refused, and whatever a mail system takes is taken.
TEST(UtilsText, EmailIsOneWholeAddress) {
  const std::string longLocal(250, 'a');
  // 64 + 1 + 189: as long as an address may be.
  const std::string longest = std::string(64, 'a') + "@" + std::string(63, 'b') + "." + std::string(63, 'c') +
                              "." + std::string(57, 'd') + ".com";
  const std::vector<std::string> taken = {
      "john_smith@gmail.com",
      "parent@school.academy",
      "x@mail.online",
      "o'brien@example.ie",
      "first.last+kids@mail.example.co",
      "user%tag@example.org",
      "a-b@my-domain.co.uk",
      "mum{1}@example.com",
      "!#$&*=?^`|~@example.com",
      "123@456.example",
      "x@xn--80ak6aa92e.com",
      "jos\xc3\xa9@example.es",
      "\xe7\x94\xa8\xe6\x88\xb7@\xe4\xbe\x8b\xe5\xad\x90.\xe5\xb9\xbf\xe5\x91\x8a",
      longest,
  };
  for (const auto& a : taken) {
    SCOPED_TRACE(a);
    // Accepted addresses come back byte for byte, with no change of case and no rewriting of
    // letters beyond ASCII.
    EXPECT_EQ(utils::checkedEmail(a), a);
  }
  // Most rows break one rule each: lengths of parts, place of dots and hyphens, form of the last
  // label, or characters that are not allowed. Two literals are split in the middle because a hex
  // escape would otherwise take the following b as one more digit.
  const struct {
    std::string typed;
    std::optional<std::string> stored;
  } cases[] = {
      {"parent@example.com", "parent@example.com"},
      {"  parent@example.com\n", "parent@example.com"},
      {longest + "a", std::nullopt},
      {std::string(65, 'a') + "@example.com", std::nullopt},
      {"a@" + std::string(64, 'b') + ".com", std::nullopt},
      {"a..b@example.com", std::nullopt},
      {".a@example.com", std::nullopt},
      {"a.@example.com", std::nullopt},
      {"a@-example.com", std::nullopt},
      {"a@example-.com", std::nullopt},
      {"a@example..com", std::nullopt},
      {"a@.example.com", std::nullopt},
      {"a@example.com.", std::nullopt},
      {"a@exa_mple.com", std::nullopt},
      {"a@example.123", std::nullopt},
      {"a@localhost", std::nullopt},
      {"a@[192.168.0.1]", std::nullopt},
      {"\"john smith\"@example.com", std::nullopt},
      {"a b@example.com", std::nullopt},
      {"a@b@example.com", std::nullopt},
      {"a(comment)@example.com", std::nullopt},
      {"a\xc2\xa0"
       "b@example.com",
       std::nullopt},                               // a no-break space
      {"a\xe2\x80\x8b@example.com", std::nullopt},  // a zero-width space
      {"a\xe2\x80\xae"
       "b@example.com",
       std::nullopt},                              // a direction override
      {"\xff@example.com", std::nullopt},          // not UTF-8
      {"\xc0\xa0@example.com", std::nullopt},      // an overlong form
      {"\xed\xa0\x80@example.com", std::nullopt},  // a surrogate
      {"mail me: a@b.org please", std::nullopt},
      {"x a@b.com y", std::nullopt},
      {"a@b.com c@d.com", std::nullopt},
      {"a@b.com,c@d.com", std::nullopt},
      {"a@b.com\r\nBcc: c@d.com", std::nullopt},
      {"a@b\x01.com", std::nullopt},
      {longLocal + "@b.com", std::nullopt},  // 256 characters
      {"a@b", std::nullopt},
      {"@example.com", std::nullopt},
      {"a@b.c", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(utils::checkedEmail(c.typed), c.stored);
    // Both functions must agree on every row. An address with spaces around it counts as valid, so
    // code that stores an address should keep the result of checkedEmail and not the text as
    // typed.
    EXPECT_EQ(utils::isValidEmail(c.typed), c.stored.has_value());
  }
}

TEST(UtilsText, FilenameFromUrl) {
  EXPECT_EQ(utils::getFilenameFromUrl(std::string("https://h/a/b/file.png")), "file.png");
  // A slash at the end is skipped and the last folder name is returned, so a result does not prove
  // that the address names a file.
  EXPECT_EQ(utils::getFilenameFromUrl(std::string("https://h/a/folder/")), "folder");
  EXPECT_EQ(utils::getFilenameFromUrl(std::string("name")), "name");
  EXPECT_EQ(utils::getFilenameFromUrl(std::string("")), std::nullopt);
  EXPECT_EQ(utils::getFilenameFromUrl(std::nullopt), std::nullopt);
}

TEST(UtilsText, ColoursPathsAndDistance) {
  auto c = utils::convertHexToRGB("#ff8000");
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->r, 1.0);
  // Hex 80 is 128, and channels are scaled by 255 to the range 0 to 1.
  EXPECT_DOUBLE_EQ(c->g, 128 / 255.0);
  EXPECT_DOUBLE_EQ(c->b, 0.0);
  // Six hex digits are required; a shorter form or a letter outside the hex range gives no colour
  // at all.
  EXPECT_FALSE(utils::convertHexToRGB("#ff80"));
  EXPECT_FALSE(utils::convertHexToRGB("#gg0000"));

  EXPECT_EQ(utils::getParentDir("/a/b/c.txt"), "/a/b");
  // Without a slash there is no parent, and the helper also prints a message to standard output.
  // Capture has to begin before the call, or the text would be missed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(utils::getParentDir("c.txt"), std::nullopt);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("GET PARENT DIR ERROR - Destination - c.txt"),
            std::string::npos);
  EXPECT_EQ(utils::getLeafOfPath("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(utils::getLeafOfPath("c.txt"), "c.txt");
  EXPECT_DOUBLE_EQ(utils::distance(0, 0, 3, 4), 5);
}

TEST(UtilsDump, ShowsNestedValuesAndCallables) {
  RunState store;
  store.sub(state::challenges).set("isChallenge", true);
  auto race = PlainRecord::make();
  race->set("world", "forest").on("cancel", [] {});
  store.set(state::racingGame, race);
  // The dump is searched for single entries, so the test does not depend on their order or
  // indentation. Text values are shown in quotes, truth values bare, and callbacks as a marker.
  const std::string text = utils::dumpText(store);
  EXPECT_NE(text.find("isChallenge = true"), std::string::npos) << text;
  EXPECT_NE(text.find("world = \"forest\""), std::string::npos) << text;
  EXPECT_NE(text.find("cancel = <function>"), std::string::npos) << text;
}

// String and math additions -------------------------------------------------------

TEST(StringAdditions, SplitDropsEmptyRuns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(wob::split("a,,b,", ","), (V{"a", "b"}));
  EXPECT_EQ(wob::split(",,", ","), V{});
  // The second argument is a set of single separator characters, not one separator string.
  EXPECT_EQ(wob::split("a b;c", " ;"), (V{"a", "b", "c"}));
  EXPECT_EQ(wob::split("abc"), (V{"a", "b", "c"}));  // no separators: one entry per byte
  EXPECT_EQ(wob::split("", ","), V{});
}

TEST(StringAdditions, TextHelpers) {
  EXPECT_TRUE(wob::startsWith("book1810", "book"));
  EXPECT_FALSE(wob::startsWith("bo", "book"));
  EXPECT_TRUE(wob::startsWith("x", ""));
  EXPECT_EQ(wob::charAt("abc", 1), "a");
  // Positions count from 1, so 3 is the last character of abc. Position 0 and positions past the
  // end give empty text.
  EXPECT_EQ(wob::charAt("abc", 3), "c");
  EXPECT_EQ(wob::charAt("abc", 4), "");
  EXPECT_EQ(wob::charAt("abc", 0), "");
  EXPECT_EQ(wob::trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(wob::trim("   "), "");
}

TEST(StringAdditions, Base64FollowsTheStandardVectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (auto [plain, encoded] : vectors) {
    EXPECT_EQ(wob::base64Encode(plain), encoded);
    EXPECT_EQ(wob::base64Decode(encoded), plain);
  }
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once.
  const std::string bytes("\x00\xff\xfe\x80", 4);
  EXPECT_EQ(wob::base64Decode(wob::base64Encode(bytes)), bytes);
  // Each entry is malformed in its own way: a length that is no multiple of four, data after
  // padding, a lone character that cannot fill a byte, a character outside the alphabet, and
  // padding in front. Decoding gives nothing at all, not the part that could be read.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v!A==", "=Zg="})
    EXPECT_EQ(wob::base64Decode(bad), std::nullopt) << bad;
}

TEST(StringAdditions, SignAndMean) {
  // Zero counts as negative here; there is no third result for it.
  EXPECT_EQ(wob::sign(0), -1);
  EXPECT_EQ(wob::sign(-0.0), -1);
  EXPECT_EQ(wob::sign(0.001), 1);
  EXPECT_EQ(wob::sign(-3), -1);
  EXPECT_DOUBLE_EQ(wob::mean({1, 2, 3, 6}), 3);
  // An empty list gives 0 and avoids a division of zero by zero.
  EXPECT_DOUBLE_EQ(wob::mean(std::vector<double>{}), 0);
  EXPECT_DOUBLE_EQ(wob::mean(std::vector<int>{1, 2}), 1.5);
  // For a map the values are averaged and the keys ignored: (10 + 20) / 2.
  EXPECT_DOUBLE_EQ(wob::mean(std::map<std::string, double>{{"a", 10}, {"b", 20}}), 15);
}

// Files -------------------------------------------------------------------------

namespace {
// A file that cannot be read turns into a marker text, so a comparison with the expected content
// fails with a readable message.
std::string slurp(const std::string& path) { return utils::readFile(path).value_or("<missing>"); }

// Leftover temporary files beside a destination.
int tempFilesIn(const std::string& dir) {
  int n = 0;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty walk and a count of
  // 0 in place of an exception.
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (const auto name = e.path().filename().string();
        name.starts_with("bf-") || name.find(".tmp") != std::string::npos)
      ++n;
  return n;
}
}  // namespace

TEST(UtilsFiles, DoesFileExistAndReadFile) {
  TempDir dir;
  const auto path = testsupport::writeFile(dir.file("a.txt"), "hello");
  auto check = utils::doesFileExist(path);
  EXPECT_TRUE(check.exists);
  EXPECT_EQ(check.size, 5);
  EXPECT_FALSE(utils::doesFileExist(dir.file("none")).exists);
  EXPECT_FALSE(utils::doesFileExist(dir.path()).exists);  // a folder is no file
  EXPECT_FALSE(utils::doesFileExist(std::nullopt).exists);
  EXPECT_EQ(utils::readFile(path), "hello");
  EXPECT_EQ(utils::readFile(dir.file("none")), std::nullopt);
  EXPECT_EQ(utils::readFile(dir.path()), std::nullopt);

  std::FILE* f = std::fopen(path.c_str(), "rb");
  // The position is moved off the start so that the check below can tell whether getFileSize puts
  // it back. A caller can ask for the size in the middle of reading.
  std::fseek(f, 2, SEEK_SET);
  EXPECT_EQ(utils::getFileSize(f), 5);
  EXPECT_EQ(std::ftell(f), 2);
  std::fclose(f);
}

TEST(UtilsFiles, CopyReplacesTheDestinationWhole) {
  TempDir dir;
  const auto src = testsupport::writeFile(dir.file("src.bin"), std::string(200000, 'x') + "end");
  const auto dst = testsupport::writeFile(dir.file("dst.bin"), "old");
  EXPECT_TRUE(utils::copyFile(src, dst));
  EXPECT_EQ(slurp(dst), slurp(src));
  EXPECT_EQ(tempFilesIn(dir.path()), 0);
  // A missing source must be noticed before the destination is touched; the next line shows that
  // the earlier copy is still whole.
  EXPECT_FALSE(utils::copyFile(dir.file("missing"), dst));
  EXPECT_EQ(slurp(dst), slurp(src));
}

TEST(UtilsFiles, FailedCopyKeepsSourceAndDestination) {
  TempDir dir;
  const auto src = testsupport::writeFile(dir.file("src.txt"), "content");
  // Destination is a folder.
  fs::create_directory(dir.file("folder"));
  EXPECT_FALSE(utils::copyFile(src, dir.file("folder")));
  EXPECT_TRUE(fs::is_directory(dir.file("folder")));
  // Destination's folder cannot hold files (it is a file).
  testsupport::writeFile(dir.file("plain"), "x");
  EXPECT_FALSE(utils::copyFile(src, dir.file("plain/dst.txt")));
  EXPECT_FALSE(utils::moveFile(src, dir.file("plain/dst.txt")));
  // A folder that takes no files, whoever runs the test.
  EXPECT_FALSE(utils::copyFile(src, "/proc/wobbet-dst.txt"));
  EXPECT_FALSE(utils::moveFile(src, "/proc/wobbet-dir/dst.txt"));
  EXPECT_EQ(slurp(src), "content");
  // Every failed attempt has to clear away its own temporary file, also when the last step onto
  // the folder was what failed.
  EXPECT_EQ(tempFilesIn(dir.path()), 0);
}

TEST(UtilsFiles, ShortWriteNeverLeavesATruncatedDestination) {
  TempDir dir;
  const auto src = testsupport::writeFile(dir.file("big.bin"), std::string(300000, 'b'));
  const auto dst = testsupport::writeFile(dir.file("dst.bin"), "previous");
  bool copied = true, created = true;
  {
    // The limit lasts until the end of this block. Both writes need 300,000 bytes and can get no
    // further than 100,000, so they fail part of the way, as on a full disk.
    testsupport::FileSizeLimit full(100000);
    copied = utils::copyFile(src, dst);
    testing::internal::CaptureStderr();
    created = utils::createFile(dir.file("new.bin"), std::string(300000, 'n'));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[utils.createFile] File error: "), std::string::npos) << err;
  }
  EXPECT_FALSE(copied);
  EXPECT_FALSE(created);
  // The old content survives because the new bytes do not go straight into the destination; it may
  // be replaced only once the copy is complete.
  EXPECT_EQ(slurp(dst), "previous");
  EXPECT_FALSE(fs::exists(dir.file("new.bin")));
  EXPECT_EQ(slurp(src).size(), 300000u);
  EXPECT_EQ(tempFilesIn(dir.path()), 0);
}

TEST(UtilsFiles, UnwritableFolderKeepsTheSource) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind root";
  TempDir dir;
  const auto src = testsupport::writeFile(dir.file("src.txt"), "content");
  fs::create_directory(dir.file("locked"));
  // Mode 0555 keeps the right to list and enter the folder but takes away writing, so the failure
  // comes from creating the entry and not from reaching the folder.
  chmod(dir.file("locked").c_str(), 0555);
  EXPECT_FALSE(utils::copyFile(src, dir.file("locked/dst.txt")));
  EXPECT_FALSE(utils::moveFile(src, dir.file("locked/dst.txt")));
  chmod(dir.file("locked").c_str(), 0755);
  EXPECT_EQ(slurp(src), "content");
  EXPECT_FALSE(fs::exists(dir.file("locked/dst.txt")));
}

TEST(UtilsFiles, MoveCreatesTheFoldersAndRemovesTheSource) {
  TempDir dir;
  const auto src = testsupport::writeFile(dir.file("src.txt"), "content");
  const auto dst = dir.file("a/b/c/dst.txt");
  // None of the three folders exists yet; moveFile makes them itself, while createFile fails when
  // the folder is missing.
  EXPECT_TRUE(utils::moveFile(src, dst));
  EXPECT_EQ(slurp(dst), "content");
  EXPECT_FALSE(fs::exists(src));
  // Source and destination are the same file here. A move done as copy and then delete would lose
  // it.
  EXPECT_TRUE(utils::moveFile(dst, dst));  // onto itself: still there
  EXPECT_EQ(slurp(dst), "content");
  EXPECT_FALSE(utils::moveFile(dir.file("missing"), dir.file("x")));
}

TEST(UtilsFiles, FailedMoveLeavesTheSourceInPlace) {
  TempDir dir;
  const auto src = testsupport::writeFile(dir.file("src.txt"), "content");
  fs::create_directory(dir.file("folder"));
  EXPECT_FALSE(utils::moveFile(src, dir.file("folder")));
  EXPECT_EQ(slurp(src), "content");
  EXPECT_TRUE(fs::is_directory(dir.file("folder")));
}

TEST(UtilsFiles, MoveAcrossFileSystemsCopiesAndKeepsTheSourceWhenTheCopyFails) {
  TempDir dir;
  std::error_code ec;
  const fs::path other = "/dev/shm";
  struct stat a {
  }, b{};
  // A rename works within one file system only, so the device numbers must differ for this test to
  // reach the copying path.
  if (stat(dir.path().c_str(), &a) != 0 || stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev ||
      access(other.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second file system to move across";
  // The process id keeps test runs at the same time out of each other's way. This folder lies
  // outside the temporary one and has to be removed by hand at the end.
  const std::string far = (other / ("wobbet-move-" + std::to_string(getpid()))).string();
  const auto src = testsupport::writeFile(dir.file("src.bin"), std::string(300000, 's'));
  bool moved = true;
  {
    testsupport::FileSizeLimit full(100000);
    moved = utils::moveFile(src, far + "/dst.bin");
  }
  // The source may be deleted only after the copy is complete. A failed copy leaves all 300,000
  // bytes in place and nothing at the far end, so the same move can be tried again below.
  EXPECT_FALSE(moved);
  EXPECT_EQ(slurp(src).size(), 300000u);
  EXPECT_FALSE(fs::exists(far + "/dst.bin"));
  EXPECT_EQ(tempFilesIn(far), 0);

  EXPECT_TRUE(utils::moveFile(src, far + "/dst.bin"));
  EXPECT_EQ(slurp(far + "/dst.bin").size(), 300000u);
  EXPECT_FALSE(fs::exists(src));
  fs::remove_all(far, ec);
}

TEST(UtilsFiles, CreateFileAndFolder) {
  TempDir dir;
  EXPECT_TRUE(utils::createFile(dir.file("f.json"), "{}"));
  EXPECT_EQ(slurp(dir.file("f.json")), "{}");
  EXPECT_TRUE(utils::createFile(dir.file("f.json"), "[1]"));
  EXPECT_EQ(slurp(dir.file("f.json")), "[1]");
  EXPECT_EQ(tempFilesIn(dir.path()), 0);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(utils::createFile(dir.file("no/such/folder/f.json"), "{}"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[utils.createFile] File error: "),
            std::string::npos);

  EXPECT_TRUE(utils::createFolder(dir.file("x/y/z")));
  // A folder that is already there counts as success, so callers need not check first. A file of
  // that name does not.
  EXPECT_TRUE(utils::createFolder(dir.file("x/y/z")));  // already there
  EXPECT_TRUE(fs::is_directory(dir.file("x/y/z")));
  EXPECT_FALSE(utils::createFolder(dir.file("f.json")));  // a file is in the way
}

// Display fitting and timers (need an engine) -------------------------------------

TEST(UtilsDisplay, FittingScalesByTheRules) {
  testsupport::HeadlessApp app;
  eng::Rect r(200, 100);
  utils::scaleDispObjByWidth(r, 100);
  EXPECT_FLOAT_EQ(r.xScale, 0.5f);
  EXPECT_FLOAT_EQ(r.yScale, 0.5f);
  // The last argument allows shrinking only. A width of 400 over 200 would mean a scale of 2, so
  // the earlier 0.5 stays.
  utils::scaleDispObjByWidth(r, 400, true);  // would grow: left as it was
  EXPECT_FLOAT_EQ(r.xScale, 0.5f);
  // The factor comes from the unscaled height, 300 / 100 = 3. Measuring the shrunken height of 50
  // would give 6.
  utils::scaleDispObjByHeight(r, 300);
  EXPECT_FLOAT_EQ(r.yScale, 3.f);
  utils::scaleDispObjByMinSide(r, 50, 300);  // height first: min(300/200, 50/100)
  EXPECT_FLOAT_EQ(r.xScale, 0.5f);
  // Height comes first here too, and each axis gets its own factor, 600 / 200 across and 50 / 100
  // down, so the shape is stretched.
  utils::scaleDispObjToSizes(r, 50, 600);
  EXPECT_FLOAT_EQ(r.xScale, 3.f);
  EXPECT_FLOAT_EQ(r.yScale, 0.5f);

  eng::Rect empty(0, 0);
  utils::scaleDispObjByWidth(empty, 100);  // no size: nothing to scale by
  EXPECT_FLOAT_EQ(empty.xScale, 1.f);

  utils::centerObj(r);
  EXPECT_FLOAT_EQ(r.x, eng::Engine::contentWidth / 2);
  EXPECT_FLOAT_EQ(r.y, eng::Engine::contentHeight / 2);
}

TEST(UtilsDisplay, CollidingBoundsIncludeTouchingEdges) {
  testsupport::HeadlessApp app;
  auto& stage = app.engine().stage();
  auto* a = stage.add<eng::Rect>(100, 100);
  auto* b = stage.add<eng::Rect>(100, 100);
  a->setPosition(100, 100);
  b->setPosition(200, 100);  // edges touch at x = 150
  EXPECT_TRUE(utils::areObjsColliding(*a, *b));
  // The first rectangle ends at x 150 and the second now starts at 151, one unit beyond contact.
  b->x = 201;
  EXPECT_FALSE(utils::areObjsColliding(*a, *b));
}

TEST(UtilsDisplay, FontSizeShrinksToTheLimits) {
  testsupport::HeadlessApp app;
  eng::TextStyle style;
  style.font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  style.fontSize = 40;
  eng::Text text("A fairly long line of text", style);
  const double w = text.width();
  // Stops the test if the text measured no width, since the limits below are derived from it.
  ASSERT_GT(w, 0);
  utils::adjustFontSizeOfText(text, w * 2, std::nullopt);  // fits: unchanged
  EXPECT_FLOAT_EQ(text.fontSize(), 40);
  // The size is multiplied by limit over measured width: 40 times one half gives 20. A missing
  // limit leaves that direction unchecked.
  utils::adjustFontSizeOfText(text, w / 2, std::nullopt);
  EXPECT_FLOAT_EQ(text.fontSize(), static_cast<float>(40 * 0.5));
  // Measured again, because the height changed along with the font size. A quarter of it as limit
  // brings the size from 20 to 5.
  const double h = text.height();
  const float before = text.fontSize();
  utils::adjustFontSizeOfText(text, std::nullopt, h / 4);
  EXPECT_FLOAT_EQ(text.fontSize(), static_cast<float>(before * (h / 4) / h));
}

TEST(UtilsTimers, IntervalRepeatsUntilCleared) {
  testsupport::HeadlessApp app;
  int n = 0;
  const auto id = utils::setInterval(100, [&] { ++n; });
  // Zero stands for no timer, which is why clearInterval accepts it below without effect.
  ASSERT_NE(id, 0u);
  app.advance(1000);
  // Ten intervals of 100 fit into 1000, and the one due exactly at the end has run as well.
  EXPECT_EQ(n, 10);
  utils::clearInterval(id);
  app.advance(1000);
  EXPECT_EQ(n, 10);
  utils::clearInterval(std::nullopt);  // no handle: nothing happens
  utils::clearInterval(eng::TimerId{0});
}

TEST(UtilsPlatform, StoresByTargetStore) {
  eng::DeviceInfo d;
  d.targetStore = "google";
  EXPECT_TRUE(utils::isAndroid(d));
  EXPECT_FALSE(utils::isApple(d));
  d.targetStore = "apple";
  EXPECT_TRUE(utils::isApple(d));
  // A device can belong to neither store, so code must not take a false isAndroid to mean Apple.
  d.targetStore = "none";
  EXPECT_FALSE(utils::isAndroid(d) || utils::isApple(d));
}
