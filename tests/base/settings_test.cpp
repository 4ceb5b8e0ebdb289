/*
 * Checks how a settings file, the command line and a script of timed input events are turned into
 * values. All three parsers follow one pattern: bad input does not stop them, but adds a message
 * naming the culprit and leaves the default or skips the line. The tests therefore look at both
 * halves of a result, the messages and the values. Some tests also read or write temporary files,
 * capture the console or change environment variables.
 */
#include "base/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/appSettings.h"
#include "support/TempDir.h"

namespace {
// Matches any part of a message, so callers that need a whole member name put quotation marks
// around the word they search for.
bool anyMentions(const std::vector<std::string>& messages, const std::string& word) {
  for (const auto& m : messages)
    if (m.find(word) != std::string::npos) return true;
  return false;
}
}  // namespace

TEST(SettingsFile, ReadsEveryBlock) {
  const auto p = parseSettings(R"({
    "apiURL": "https://api.test/api/v2",
    "assetServer": "https://assets.test/",
    "spriteServer": "https://sprites.test",
    "videoServer": "https://video.test/",
    "bookStorageServer": "https://books.test/",
    "bookService": "https://service.test/reader",
    "storeLinks": {"google": "https://play.test/pro", "apple": "https://apple.test/pro"},
    "analytics": {"free": {"displayName": "Wobbet", "trackingId": "UA-1"},
                  "pro": {"displayName": "Wobbet Pro", "trackingId": "UA-2"}},
    "ads": {"interstitial": {"android": "ca-app-1"}, "key": "k"},
    "device": {"platform": "android", "targetStore": "google", "appVersion": "1.0.1",
               "architecture": "arm64", "pixelWidth": 1600, "pixelHeight": 1200, "displayInches": 10,
               "apiLevel": 30, "timeZone": "Europe/Paris", "onScreenKeyboard": false, "keyboardHeight": 200, "connection": "mobile",
               "deniedPermissions": ["android.permission.WRITE_EXTERNAL_STORAGE"]},
    "downloadLimits": {"pictureMB": 4, "soundMB": 6, "answerMB": 1, "contentDatabaseMB": 64,
                       "assetPackMB": 512, "videoMB": 900, "keepFreeMB": 0}
  })",
                               "s.json");
  // front() on an empty vector is undefined, hence the check for messages before one is streamed.
  EXPECT_TRUE(p.ok()) << (p.messages.empty() ? "" : p.messages.front());
  const Settings& s = p.settings;
  EXPECT_EQ(s.apiURL, "https://api.test/api/v2/");  // the trailing "/" is added
  EXPECT_EQ(s.spriteServer, "https://sprites.test/");
  EXPECT_EQ(s.bookService, "https://service.test/reader/");
  EXPECT_EQ(s.storeLinks.none, "https://play.test/pro");  // the simulator takes the Google Play page
  EXPECT_EQ(s.analytics.pro.trackingId, "UA-2");
  EXPECT_EQ(appSettings::analytics(s).displayName, "Wobbet");  // the free edition's tests
  EXPECT_EQ(s.ads["interstitial"]["android"], "ca-app-1");
  EXPECT_EQ(s.device.platform, "android");
  // Limits are written in megabytes and kept in bytes: 4 << 20 is 4 × 1,048,576 = 4,194,304.
  EXPECT_EQ(s.downloadLimits.picture, 4u << 20);
  EXPECT_EQ(s.downloadLimits.sound, 6u << 20);
  EXPECT_EQ(s.downloadLimits.answer, 1u << 20);
  EXPECT_EQ(s.downloadLimits.contentDatabase, 64u << 20);
  EXPECT_EQ(s.downloadLimits.assetPack, 512u << 20);
  EXPECT_EQ(s.downloadLimits.video, 900ull << 20);
  // Zero is accepted for this member, while a pictureMB of 0 is refused in a later test.
  EXPECT_EQ(s.downloadLimits.keepFree, 0u);
  EXPECT_EQ(s.device.appVersion, "1.0.1");
  EXPECT_EQ(s.device.pixelWidth, 1600);
  EXPECT_EQ(s.device.apiLevel, 30);
  // 1600 × 1200 pixels is 4:3, whose diagonal is 5 parts. Ten inches over 5 parts makes 2 inches a
  // part, so the width is 4 × 2 = 8 and the height 3 × 2 = 6.
  EXPECT_DOUBLE_EQ(s.device.displayWidthInches, 8);  // a 10-inch diagonal at 4:3
  EXPECT_DOUBLE_EQ(s.device.displayHeightInches, 6);
  EXPECT_EQ(s.device.deniedPermissions.size(), 1u);
  EXPECT_FALSE(s.device.onScreenKeyboard);
  EXPECT_EQ(s.device.keyboardHeight, 200);
  EXPECT_EQ(s.device.connection, "mobile");
}

TEST(SettingsFile, BadJsonGivesDefaultsAndNamesTheFileWithoutQuotingIt) {
  // The key stands before the syntax error, so a message that quoted the text around the error
  // would print it.
  const auto p = parseSettings(R"({"ads": {"key": "SECRET-KEY-123"}, oops})", "/x/settings.json");
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_NE(p.messages[0].find("/x/settings.json"), std::string::npos);
  EXPECT_NE(p.messages[0].find("JSON"), std::string::npos);
  EXPECT_EQ(p.messages[0].find("SECRET"), std::string::npos);
  EXPECT_EQ(p.settings.apiURL, Settings{}.apiURL);
  // The "ads" block was complete when the error came, yet it is dropped: a file that fails to
  // parse contributes nothing at all.
  EXPECT_TRUE(p.settings.ads.empty());

  // These fail as a whole file: a top level that is not an object, a number beyond the range of a
  // double, and empty text.
  EXPECT_FALSE(parseSettings("[1, 2]", "s").ok());
  EXPECT_FALSE(parseSettings(R"({"device": {"displayInches": 1e999}})", "s").ok());
  EXPECT_FALSE(parseSettings("", "s").ok());
}

TEST(SettingsFile, RefusedMembersKeepTheirDefaultAndAreNamed) {
  const Settings d;
  // Each row breaks one member, and the second field is the dotted path from the root by which a
  // message must name it.
  struct Case {
    const char* json;
    const char* member;
  } cases[] = {
      {R"({"apiURL": 5})", "apiURL"},
      {R"({"apiURL": "ftp://secret-host/"})", "apiURL"},
      {R"({"device": {"pixelWidth": -1}})", "device.pixelWidth"},
      {R"({"device": {"pixelWidth": 0}})", "device.pixelWidth"},
      {R"({"device": {"pixelHeight": 10.5}})", "device.pixelHeight"},
      {R"({"device": {"displayInches": -7}})", "device.displayInches"},
      {R"({"device": {"displayInches": 1e300}})", "device.displayInches"},
      {R"({"device": {"apiLevel": "30"}})", "device.apiLevel"},
      {R"({"device": {"targetStore": "amazon"}})", "device.targetStore"},
      {R"({"device": {"connection": "5g"}})", "device.connection"},
      {R"({"device": {"deniedPermissions": [1]}})", "device.deniedPermissions"},
      {R"({"device": []})", "device"},
      {R"({"device": {"onScreenKeyboard": "no"}})", "device.onScreenKeyboard"},
      {R"({"device": {"keyboardHeight": -1}})", "device.keyboardHeight"},
      {R"({"analytics": {"pro": {"trackingId": 12345}}})", "analytics.pro.trackingId"},
      {R"({"ads": "key"})", "ads"},
      {R"({"downloadLimits": {"pictureMB": 0}})", "downloadLimits.pictureMB"},
      {R"({"downloadLimits": {"answerMB": "2"}})", "downloadLimits.answerMB"},
      {R"({"downloadLimits": {"videoMb": 10}})", "downloadLimits.videoMb"},
      {R"({"apiUrl": "https://x/"})", "apiUrl"},  // misspelt: noted as unknown
  };
  for (const auto& c : cases) {
    const auto p = parseSettings(c.json, "s.json");
    // The quotation marks make the match exact: "device" in quotes is not found in a message about
    // "device.pixelWidth".
    EXPECT_TRUE(anyMentions(p.messages, std::string("\"") + c.member + "\"")) << c.json;
    // A refused value must not be repeated in the message. This check bites for the row with
    // secret-host and the next one for the row with 12345; for the other rows they hold trivially.
    EXPECT_FALSE(anyMentions(p.messages, "secret")) << c.json;
    EXPECT_FALSE(anyMentions(p.messages, "12345")) << c.json;
    // Every row checks all of these members and not just its own, so a refusal that disturbed a
    // neighbouring member would show up too.
    EXPECT_EQ(p.settings.apiURL, d.apiURL) << c.json;
    EXPECT_EQ(p.settings.device.pixelWidth, d.device.pixelWidth) << c.json;
    EXPECT_EQ(p.settings.device.pixelHeight, d.device.pixelHeight) << c.json;
    // Width is derived from the diagonal, so a refused displayInches must leave it at 0 and not at
    // a negative or huge number.
    EXPECT_EQ(p.settings.device.displayWidthInches, 0) << c.json;
    EXPECT_EQ(p.settings.device.apiLevel, d.device.apiLevel) << c.json;
    EXPECT_EQ(p.settings.device.targetStore, d.device.targetStore) << c.json;
    EXPECT_EQ(p.settings.device.onScreenKeyboard, d.device.onScreenKeyboard) << c.json;
    EXPECT_EQ(p.settings.device.keyboardHeight, d.device.keyboardHeight) << c.json;
  }
  // The rest of a file with one refused member is still read.
  const auto p = parseSettings(R"({"apiURL": 5, "assetServer": "https://a.test"})", "s.json");
  EXPECT_EQ(p.settings.assetServer, "https://a.test/");
}

TEST(SettingsFile, MissingFileGivesDefaultsAndCorruptFileIsLeftAlone) {
  testsupport::TempDir dir;
  // A missing file is reported on standard output and a corrupt one on standard error. Capturing
  // has to start before the load and ends when the text is fetched.
  testing::internal::CaptureStdout();
  const Settings s = loadSettingsFile(dir.file("none.json"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("none.json"), std::string::npos);
  EXPECT_EQ(s.apiURL, Settings{}.apiURL);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.json")));

  // The text breaks off after a comma, as a half-written file would, so the whole parse fails even
  // though "apiURL" itself is well formed.
  const std::string corrupt = "{\"apiURL\": \"https://a.test/\",";
  const auto path = testsupport::writeFile(dir.file("bad.json"), corrupt);
  testing::internal::CaptureStderr();
  const Settings b = loadSettingsFile(path);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_EQ(b.apiURL, Settings{}.apiURL);
  // Compared in full, because a loader that wrote defaults back would destroy what the user could
  // still repair by hand.
  EXPECT_EQ(testsupport::readFile(path), corrupt);

  testsupport::writeFile(dir.file("good.json"), R"({"videoServer": "https://v.test"})");
  EXPECT_EQ(loadSettingsFile(dir.file("good.json")).videoServer, "https://v.test/");
}

TEST(SettingsFile, TheTracingMakersKeyDefaultsToALetter) {
  EXPECT_EQ(parseSettings("{}").settings.tracingMakerKey, "a");
  EXPECT_EQ(parseSettings(R"({"tracingMakerKey": "Zu"})").settings.tracingMakerKey, "Zu");
  // A number and an empty string are both refused, so code that uses the key can count on at least
  // one character.
  for (const char* bad : {R"({"tracingMakerKey": 7})", R"({"tracingMakerKey": ""})"}) {
    const auto p = parseSettings(bad);
    EXPECT_TRUE(anyMentions(p.messages, "tracingMakerKey")) << bad;
    EXPECT_EQ(p.settings.tracingMakerKey, "a") << bad;
  }
}

TEST(CommandLineArgs, EveryOption) {
  // Values may follow as the next argument or after an equals sign; "--resources=/res" covers the
  // second form.
  const auto p = parseCommandLine({"--documents", "/tmp/docs/", "--resources=/res", "--settings", "s.json",
                                   "--headless", "--run-for", "2500", "--screenshot", "out.png", "--seed",
                                   "7", "--window", "1280x720", "--input", "in.txt"});
  ASSERT_TRUE(p.ok()) << p.messages.front();
  const auto& c = p.commandLine;
  // The trailing slash is cut from the folder, the reverse of the server addresses above, which
  // gain one.
  EXPECT_EQ(c.documentsDir, "/tmp/docs");
  EXPECT_EQ(c.resourceDir, "/res");
  EXPECT_EQ(c.settingsFile, "s.json");
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.runForMs, 2500);
  EXPECT_EQ(c.screenshotFile, "out.png");
  EXPECT_EQ(c.seed, 7u);
  EXPECT_EQ(c.window, std::make_pair(1280, 720));
  EXPECT_EQ(c.inputFile, "in.txt");
}

TEST(CommandLineArgs, AnInputFileGivesItsOwnRunLineAsDefaults) {
  testsupport::TempDir dir;
  // The run line sits inside a comment and names another input on purpose: following it would
  // replace the file that is being read.
  const std::string walk = testsupport::writeFile(dir.file("walk.input"),
                                                  "# A walk.\n# run: --seed 7 --run-for 119000 --input other.input\n"
                                                  "# edition: pro\n#\n700 tap 480 309\n");
  auto p = parseCommandLine({"--headless", "--input", walk});
  ASSERT_TRUE(p.ok()) << p.messages.front();
  EXPECT_EQ(p.commandLine.seed, 7u);
  EXPECT_EQ(p.commandLine.runForMs, 119000);
  EXPECT_EQ(p.commandLine.inputFile, walk) << "the run line names no other input";
  EXPECT_EQ(p.commandLine.inputEdition, "pro");

  // The command line wins over the file.
  p = parseCommandLine({"--input=" + walk, "--run-for", "500"});
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.commandLine.runForMs, 500);
  EXPECT_EQ(p.commandLine.seed, 7u);

  // A bad run line is named and applies nothing.
  testsupport::writeFile(walk, "# run: --run-for soon\n");
  p = parseCommandLine({"--input", walk});
  ASSERT_FALSE(p.ok());
  EXPECT_TRUE(anyMentions(p.messages, "# run:")) << p.messages.front();
  EXPECT_FALSE(p.commandLine.runForMs);
  EXPECT_EQ(p.commandLine.inputEdition, "free");
}

TEST(CommandLineArgs, RefusedValuesAreNamedAndLeaveTheDefault) {
  // "nan" and "inf" are here because the C library's number parsing accepts them as floating-point
  // values. "--documents" lacks its value, and "--headless=yes" gives one to a flag that takes
  // none.
  const std::vector<std::vector<std::string>> bad = {
      {"--run-for", "nan"}, {"--run-for", "-5"},  {"--run-for", "inf"}, {"--seed", "-1"},
      {"--seed", "x"},      {"--window", "0x10"}, {"--window", "1280"}, {"--window", "axb"},
      {"--documents"},      {"--bogus"},          {"--headless=yes"},   {"--settings", ""},
  };
  for (const auto& args : bad) {
    const auto p = parseCommandLine(args);
    ASSERT_FALSE(p.ok()) << args[0];
    // Cuts an argument at its equals sign, so "--headless=yes" is looked up as "--headless".
    // Without one, find() returns npos and substr() keeps the whole string.
    EXPECT_NE(p.messages[0].find(args[0].substr(0, args[0].find('='))), std::string::npos) << p.messages[0];
    EXPECT_FALSE(p.commandLine.runForMs);
    EXPECT_FALSE(p.commandLine.seed);
    EXPECT_FALSE(p.commandLine.window);
    EXPECT_FALSE(p.commandLine.headless);
  }
}

TEST(CommandLineArgs, DocumentsFolderDefault) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv(), since the pointer from getenv() may no longer be valid once the
  // variable changes.
  const std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(parseCommandLine(std::vector<std::string>{}).commandLine.documentsDir, "/data/home/wobbet");
  unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // The fallback is only compared when HOME is an absolute path; otherwise there is no fixed
  // expectation to test against.
  if (home && home[0] == '/') {
    // Normalising both folds a doubled slash, which appears when HOME itself ends in one.
    EXPECT_EQ(defaultDocumentsDir(),
              std::filesystem::path(std::string(home) + "/.local/share/wobbet").lexically_normal().string());
  }
  // Puts the caller's value back for later tests in the same process. If there was none, the
  // unsetenv() above has already restored that state.
  if (oldXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(InputScript, ParsesEventsAndSkipsBadLinesByNumber) {
  using Kind = eng::ScriptedInput::Kind;
  std::vector<std::string> messages;
  // Comments and blank lines count towards the line numbers, so the first bad line, "500 tap 1",
  // is number 7. The second line ends in a carriage return, which must not spoil its last number.
  const auto events = parseInputScript(
      "# a comment\n"
      "100 tap 480 320\r\n"
      "\n"
      "250 drag 10 20 300 20 400\n"
      "300 key back\n"
      "400 text Ada Lovelace\n"
      "500 tap 1\n"
      "x tap 1 2\n"
      "600 jump 1 2\n"
      "700 drag 1 2 3 4 -1\n"
      "800 text\n"
      "50 key\n",
      messages, "in.txt");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::Tap);
  EXPECT_EQ(events[0].atMs, 100);
  EXPECT_EQ(events[0].x1, 480);
  EXPECT_EQ(events[0].y1, 320);
  EXPECT_EQ(events[1].kind, Kind::Drag);
  EXPECT_EQ(events[1].x2, 300);
  EXPECT_EQ(events[1].durationMs, 400);
  EXPECT_EQ(events[2].kind, Kind::Key);
  EXPECT_EQ(events[2].text, "back");
  EXPECT_EQ(events[3].kind, Kind::Text);
  // A text event takes the rest of the line, inner space included, while the other kinds split at
  // spaces.
  EXPECT_EQ(events[3].text, "Ada Lovelace");

  ASSERT_EQ(messages.size(), 6u);
  // The colon closes the number, so the search cannot be satisfied by a longer number that merely
  // begins with the same digits.
  const char* lines[] = {"line 7:", "line 8:", "line 9:", "line 10:", "line 11:", "line 12:"};
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_NE(messages[i].find(lines[i]), std::string::npos) << messages[i];
    EXPECT_NE(messages[i].find("in.txt"), std::string::npos) << messages[i];
  }
}

TEST(SettingsFile, ConnectToTakesWholeHostAndPortPairsOnly) {
  const auto good =
      parseSettings(R"({"connectTo": ["127.0.0.1:8443:127.0.0.1:8444", "a.test:443:localhost:9000"]})");
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(good.settings.connectTo,
            (std::vector<std::string>{"127.0.0.1:8443:127.0.0.1:8444", "a.test:443:localhost:9000"}));
  // An entry is host:port:host:port. Refused in turn are a bare string, a missing last port, port
  // 0, a port above 65535, a space in a host, a list with a non-string, a letter after the port
  // and a fifth part.
  for (const char* bad : {R"("127.0.0.1:8443:127.0.0.1:8444")", R"(["127.0.0.1:8443:127.0.0.1"])",
                          R"(["127.0.0.1:8443:127.0.0.1:0"])", R"(["127.0.0.1:8443:127.0.0.1:70000"])",
                          R"(["a b:1:c:2"])", R"(["a:1:c:2", 5])", R"(["a:1:c:2x"])", R"(["a:1:c:2:3"])"}) {
    const auto p = parseSettings(std::string(R"({"connectTo": )") + bad + "}");
    EXPECT_TRUE(anyMentions(p.messages, "\"connectTo\"")) << bad;
    // One bad entry drops the whole list: in ["a:1:c:2", 5] the first entry is well formed, yet it
    // is not kept.
    EXPECT_TRUE(p.settings.connectTo.empty()) << bad;
  }
}
