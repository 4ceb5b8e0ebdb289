/*
 * Exercises child profiles, preferences, content access, statistics and the opening of the user
 * database through UserDataService. Most tests start from a fresh DataFixture, so no child or
 * preference carries over between them; the last two link an AppContext themselves, because they
 * close one service and open the same data with a second. Creating a child also makes it the
 * current one, and the reads that follow rest on that, so the order of calls inside a test
 * matters.
 */
#include "classes/UserDataService.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dataFixture.h"
#include "support/unprivileged.h"

using datatest::DataFixture;

TEST(UserData, NamesWithQuotesAndSqlComeBackUnchanged) {
  DataFixture f;
  // Both kinds of quote, a statement end, a comment mark and the printf and bind marks: a query
  // that pasted the name into its text would break or change the table.
  const std::string name = "Robert'); DROP TABLE \"User\";-- \"Bobby\" O'Neil %s ?";
  auto id = f.users.createUser(name, "pig");
  ASSERT_TRUE(id);
  EXPECT_EQ(f.users.currentUser().name, name);
  auto users = f.users.getAllUsers();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, name);
  // updateUser takes no id and acts on the current child, so the list and currentUser must both
  // show the change.
  f.users.updateUser(name + "2", "cow");
  EXPECT_EQ(f.users.getAllUsers()[0].name, name + "2");
  EXPECT_EQ(f.users.currentUser().avatar, "cow");
}

TEST(UserData, AtMostFourChildren) {
  DataFixture f;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.users.createUser("c" + std::to_string(i), "pig"));
  EXPECT_FALSE(f.users.createUser("fifth", "pig"));
  EXPECT_EQ(f.users.getAllUsers().size(), 4u);
  EXPECT_EQ(f.users.currentUser().name, "c3");  // the refused one did not become current
}

TEST(UserData, FurtherChildGetsTheFirstChildsSettingsAndItsOwnEasyMode) {
  DataFixture f;
  auto a = *f.users.createUser("A", "pig");
  EXPECT_TRUE(f.settings.areSettingsEmpty());
  f.settings.set("Literacy", "Activity", 2);
  // Turned on for A before B exists, so a plain copy of A's preferences would show up as "1" under
  // B's key. The setting is inherited, but easy mode has to start at "0".
  f.users.setUserPref(UserDataService::childKey(UserDataService::prefs.easyMode, a), "1");
  auto b = *f.users.createUser("B", "cow");
  EXPECT_EQ(f.users.currentUser().userId, b);
  EXPECT_EQ(f.settings.getSetting("Literacy", "Activity"), 2);
  EXPECT_FALSE(f.users.isEasyModeEnabled());
  EXPECT_EQ(f.users.getUserPref(UserDataService::childKey(UserDataService::prefs.easyMode, b))->value, "0");
  f.users.setUser(a);
  EXPECT_TRUE(f.users.isEasyModeEnabled());  // the first child's own choice stays
}

TEST(UserData, SwitchChildCyclesInCreationOrder) {
  DataFixture f;
  auto a = *f.users.createUser("A", "pig");
  auto b = *f.users.createUser("B", "pig");
  auto c = *f.users.createUser("C", "pig");
  // The child created last is current, so the first switch has to wrap round: from C to A, then
  // from A to B.
  EXPECT_EQ(f.users.currentUser().userId, c);
  const CurrentUser before = f.users.currentUser();
  f.users.switchChild();
  EXPECT_EQ(f.users.currentUser().userId, a);
  EXPECT_EQ(before.name, "C");  // a copy taken before keeps the former child
  f.users.switchChild();
  EXPECT_EQ(f.users.currentUser().userId, b);
  EXPECT_EQ(f.users.getDefaultUserId(), std::to_string(b));
  // No child has the id 999: setUser answers false and the current child stays B.
  EXPECT_FALSE(f.users.setUser(999));
  EXPECT_EQ(f.users.currentUser().userId, b);
}

TEST(UserData, PreferencesAndTheirDefaults) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  // Nothing has been written yet, so these are the defaults: music on, easy mode off, advertising
  // not agreed to.
  EXPECT_TRUE(f.users.isMusicAllowed());
  EXPECT_FALSE(f.users.isEasyModeEnabled());
  EXPECT_FALSE(f.users.hasUserAgreedToAds());
  // Music and easy mode are kept under a key for each child, while agreedToAds is one plain key.
  // Numbers are stored as text, so 12 is read back as "12".
  f.users.setUserPref(UserDataService::childKey(UserDataService::prefs.music, id), 0);
  f.users.setUserPref(UserDataService::childKey(UserDataService::prefs.easyMode, id), 1);
  // The third argument stores the value as synced already. Without it a preference starts
  // unsynced, as "n" shows below, until markUserPrefAsSynced is called.
  f.users.setUserPref(UserDataService::prefs.agreedToAds, 1, true);
  EXPECT_FALSE(f.users.isMusicAllowed());
  EXPECT_TRUE(f.users.isEasyModeEnabled());
  EXPECT_TRUE(f.users.hasUserAgreedToAds());
  EXPECT_TRUE(f.users.getUserPref("agreedToAds")->isSynced);
  f.users.setUserPref("n", 12);
  EXPECT_EQ(f.users.getUserPref("n")->value, "12");
  EXPECT_FALSE(f.users.getUserPref("n")->isSynced);
  f.users.markUserPrefAsSynced("n");
  EXPECT_TRUE(f.users.getUserPref("n")->isSynced);
}

TEST(UserData, CanAccessContent) {
  // Online always gives access; offline takes both the pro version and the pack. So {false, true,
  // false} is refused and {false, true, true} is let in.
  struct Case {
    bool online, pro, pack, access;
  };
  for (const Case& c : {Case{true, false, false, true}, Case{true, true, false, true}, Case{false, false, true, false},
                        Case{false, true, false, false}, Case{false, true, true, true}})
    EXPECT_EQ(UserDataService::canAccessContent(c.online, c.pro, c.pack), c.access)
        << c.online << c.pro << c.pack;
  DataFixture f;
  f.online = false;
  f.links.isProVersion = true;
  EXPECT_FALSE(f.users.canAccessContent());
  // A paused download does not count as the pack; only the completed status opens the content
  // offline. Taking the pro version away closes it again although the pack is still there.
  f.manifest.add("basic", ManifestService::Types::everythingDL, 10, ManifestService::Status::paused);
  EXPECT_FALSE(f.users.canAccessContent());
  f.manifest.add("basic", ManifestService::Types::everythingDL, std::nullopt, ManifestService::Status::completed);
  EXPECT_TRUE(f.users.canAccessContent());
  f.links.isProVersion = false;
  EXPECT_FALSE(f.users.canAccessContent());
}

TEST(UserData, StarsBooksAndRewardGames) {
  DataFixture f;
  auto id = *f.users.createUser("A", "pig");
  // Writes a statistics row straight into the table, so each total can be checked against chosen
  // numbers without playing a game.
  auto stat = [&](const char* course, const char* cat, int mastery, int games, int correct) {
    f.users.exec(
        "INSERT INTO StatisticCategory (UserId, Course, Category, MasteryLevel, TotalGames, CorrectAnswers) VALUES "
        "(?, ?, ?, ?, ?, ?)",
        {id, course, cat, mastery, games, correct});
  };
  EXPECT_EQ(f.users.getStarsUnlocked(), 0);
  EXPECT_EQ(f.users.getTotalCorrectAnswers(), 0);
  stat("en_read", "10984", 40, 1, 5);
  stat("en_read", "CC101", 70, 1, 6);
  stat("en_math", "M101", 100, 1, 7);
  stat("en_rew", "REWARD01", 100, 3, 9);
  stat("en_rew", "WOBBETREWARD", 100, 4, 0);
  stat("en_book", "book1810", 100, 1, 0);
  EXPECT_EQ(f.users.getStarsUnlocked(), 6);
  // 5 + 6 + 7 = 18: the 9 correct answers of the reward game are left out.
  EXPECT_EQ(f.users.getTotalCorrectAnswers(), 18);
  // Only the 3 games of REWARD01 count, not the 4 of WOBBETREWARD.
  EXPECT_EQ(f.users.getRewardGamesPlayed(), 3);
  EXPECT_EQ(f.users.getBooksRead(), 1);
}

TEST(UserData, InitMakesTheDatabaseOnlyWhenMissing) {
  testsupport::DataPlatform platform;  // the shipped database is unpacked on a thread of its own
  ASSERT_TRUE(demo::writeResourceDatabases(platform.res.path(), 3));
  AppContext links;
  platform.link(links);
  {
    UserDataService uds(links);
    bool done = false;
    uds.init([&] { done = true; });
    // The callback comes only after the other thread has unpacked the file, so the test has to
    // wait before it reads any children.
    ASSERT_TRUE(platform.waitUntil([&] { return done; }));
    EXPECT_TRUE(uds.getAllUsers().empty());
    ASSERT_TRUE(uds.createUser("Kept", "pig"));
  }
  // The first service has gone out of scope by now, so this one finds a file left on disk, as at a
  // second start of the app.
  UserDataService again(links);
  bool done = false;
  again.init([&] { done = true; });
  EXPECT_TRUE(done);  // an existing file is opened at once, untouched
  ASSERT_EQ(again.getAllUsers().size(), 1u);
  EXPECT_EQ(again.getAllUsers()[0].name, "Kept");
  auto mode = again.db().queryOne("PRAGMA journal_mode");
  EXPECT_EQ(mode->textOr("journal_mode"), "wal");
}

// A documents folder that takes no writes holds no damaged data: the children
// are still read, nothing can be saved, and the console and the notice say so.
TEST(UserData, AReadOnlyDocumentsFolderIsReadAndSaidToTakeNoWrites) {
  namespace fs = std::filesystem;
  testsupport::TempDir docs;
  eng::FakeWallClock clock;
  eng::Random random;
  AppContext links;
  links.clock = &clock;
  links.random = &random;
  links.documentsDir = docs.path();
  {
    UserDataService uds(links);
    ASSERT_TRUE(uds.connectDB());
    ASSERT_TRUE(uds.createUser("Kept", "pig"));
  }  // closed: the log is folded into the file and removed
  // Done only after the service has closed its files. 0644 lets any account read them; 0555 on the
  // folder lets it be entered and listed but takes no new file, such as the log SQLite keeps
  // beside the database.
  for (const auto& e : fs::directory_iterator(docs.path())) ::chmod(e.path().c_str(), 0644);
  ::chmod(docs.path().c_str(), 0555);
  // Root passes over permission bits, so the checks must run without privileges. They gather what
  // they saw into one string, which is compared outside.
  const std::string report = testsupport::runUnprivileged([&] {
    testing::internal::CaptureStderr();
    UserDataService uds(links);
    const bool writable = uds.connectDB();
    const bool created = uds.createUser("New", "cow").has_value();
    const std::string console = testing::internal::GetCapturedStderr();
    std::string r = writable ? "writable" : "not writable";
    r += uds.storageProblem() == UserDataService::StorageProblem::NotWritable ? ", notice" : ", no notice";
    r += ", children " + std::to_string(uds.getAllUsers().size());
    r += created ? ", created" : ", not created";
    if (console.find("damaged") != std::string::npos) r += ", called damaged";
    if (console.find("cannot be written") != std::string::npos) r += ", said";
    return r;
  });
  ::chmod(docs.path().c_str(), 0755);
  // The single child is "Kept", so reading still works and the refused "New" left no trace.
  // "called damaged" must be missing: a folder that takes no writes may not be reported as broken
  // data.
  EXPECT_EQ(report, "not writable, notice, children 1, not created, said");
}
