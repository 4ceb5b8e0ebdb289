// The ad-serve settings (which files are taken, which refused), their
// download, and the ad requests against the simulated networks.
#include "classes/AdService.h"

#include <gtest/gtest.h>

#include "engine/Display.h"
#include "net/netFixture.h"

using nettest::NetFixture;

namespace {

const char* const configPath = "/assets/app/rarovavozadoz1/adConfig.json";

// Builds the text of a settings file. The arguments are pasted in as raw JSON, so a string value
// has to bring its own quotes, and a test can put a number or a boolean where text belongs.
// `extra` lands just before the closing brace and has to begin with a comma.
std::string config(const std::string& videoType = "\"panel\"", const std::string& frequency = "2",
                   const std::string& extra = "") {
  return R"({"video": {"show": false, "type": )" + videoType + R"(}, "book": {"show": true},
             "showInterstitial": true, "interstitialFrequency": )" +
         frequency + extra + "}";
}

TEST(AdServeConfigTable, ValidAndInvalidFiles) {
  struct Case {
    std::string text;
    bool valid;
    // Validity and usability are separate: "0.5" makes a valid file, yet usableFrequency() has to
    // give nullopt for it.
    std::optional<double> frequency;  // of a valid file: what the rule may use
  };
  const std::vector<Case> cases = {
      {config(), true, 2},
      {config("\"banner\"", "1", R"(, "note": "carried along")"), true, 1},
      {config("\"panel\"", "0"), true, std::nullopt},    // 0: no interstitials, not every start
      {config("\"panel\"", "-3"), true, std::nullopt},
      {config("\"panel\"", "2.5"), true, 2.5},  // a fraction counts as it stands
      {config("\"panel\"", "0.5"), true, std::nullopt},
      {config("\"panel\"", "1e300"), true, std::nullopt},
      {config("\"panel\"", "5.0"), true, 5},
      {config("\"video\""), false, {}},                  // type neither banner nor panel
      {config("\"Banner\""), false, {}},
      {config("3"), false, {}},
      {config("\"panel\"", "\"2\""), false, {}},         // frequency as text
      {config("\"panel\"", "true"), false, {}},
      {R"({"video": {}, "book": {"show": true}, "showInterstitial": true, "interstitialFrequency": 2})", false, {}},
      {R"({"video": {"show": 1, "type": "panel"}, "book": {"show": true}, "showInterstitial": true,
           "interstitialFrequency": 2})", false, {}},
      {R"({"video": {"show": true, "type": "panel"}, "book": [true], "showInterstitial": true,
           "interstitialFrequency": 2})", false, {}},
      {R"({"video": {"show": true, "type": "panel"}, "book": {"show": true}, "interstitialFrequency": 2})", false, {}},
      {R"({"video": {"show": true, "type": "panel"}, "book": {"show": true}, "showInterstitial": "yes",
           "interstitialFrequency": 2})", false, {}},
      {R"({"video": {"show": true, "type": "panel"}, "book": {"show": true}, "showInterstitial": true})", false, {}},
      {"[1, 2]", false, {}},
      {"null", false, {}},
      {"{\"video\": ", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto got = AdService::parse(c.text, &why);
    // An assert, because the checks below pick the reason or the settings by this verdict; a wrong
    // one ends the test and prints the text.
    ASSERT_EQ(got.has_value(), c.valid) << c.text;
    if (!got) {
      EXPECT_FALSE(why.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(got->usableFrequency(), c.frequency) << c.text;
  }
  const auto carried = AdService::parse(config("\"banner\"", "1", R"(, "note": "carried along")"));
  // A key the typed fields have no place for stays readable in `raw`.
  EXPECT_EQ(carried->raw["note"], "carried along");
  EXPECT_EQ(carried->videoType, "banner");
  EXPECT_FALSE(carried->videoShow);
}

TEST(AdServeConfigTable, TheInterstitialRule) {
  AdServeConfig c = *AdService::parse(config("\"panel\"", "2"));
  std::vector<int64_t> due;
  // An interstitial is due when the count of plays is a multiple of frequency + 1. With 2 the
  // divisor is 3, so 3, 6 and 9 leave no remainder.
  for (int64_t played = 1; played <= 9; ++played)
    if (c.interstitialDue(played)) due.push_back(played);
  EXPECT_EQ(due, (std::vector<int64_t>{3, 6, 9}));  // every third start
  c = *AdService::parse(config("\"panel\"", "1.5"));
  due.clear();
  // The divisor is 1.5 + 1 = 2.5, whose multiples up to 12 are 2.5, 5, 7.5 and 10; whole counts
  // hit just 5 and 10. A frequency cut down to 1 would give 2, 4, 6 instead.
  for (int64_t played = 1; played <= 12; ++played)
    if (c.interstitialDue(played)) due.push_back(played);
  EXPECT_EQ(due, (std::vector<int64_t>{5, 10}));  // played mod 2.5
  c = *AdService::parse(config("\"panel\"", "0"));
  // Put through the same rule, 0 would give the divisor 1, and every count is a multiple of that.
  // The unusable frequency therefore has to answer false by itself.
  for (int64_t played = 0; played <= 9; ++played) EXPECT_FALSE(c.interstitialDue(played));
  EXPECT_FALSE(AdServeConfig{}.interstitialDue(5));
  EXPECT_TRUE(AdServeConfig{}.interstitialDue(6));  // the default frequency 5
}

// Holds one service at a time, built by make() on the fixture's engine and loader. A test sets up
// routes, saved files and `adSettings` first, since the service gets them at construction.
struct AdServiceTest : ::testing::Test, NetFixture {
  // The simulated times set the waits in the tests: an ad needs 100 to load and an interstitial
  // stays up for 300, so advance(500) is well past a load.
  nlohmann::json adSettings = {{"kidozPublisherId", "pub-5"},
                               {"kidozSecurityToken", "abcdefghijklmnopqrstuvwxyz012345"},
                               {"admobAppId", {{"android", "app-android"}}},
                               {"admobIds", {{"android", {{"banner", "unit-b"}, {"interstitial", "unit-i"}}}}},
                               {"simulation", {{"initMs", 100}, {"loadMs", 100}, {"interstitialMs", 300}}}};
  std::unique_ptr<AdService> ads;
  bool downloaded = false;

  // A second call stands for the next run of the app: the new service starts from what is on disk.
  // The old one is destroyed only after the new one has been built.
  void make() {
    ads = std::make_unique<AdService>(app.engine(), *loader, adSettings);
  }
  // A missing file reads as empty text, so a comparison with config() fails instead of throwing.
  std::string saved() { return eng::files::readFile(doc("adConfig.json")).value_or(""); }
  // The cast to a reference throws if the service was given another kind of network, so a wrong
  // setup cannot pass unnoticed.
  eng::SimulatedAdNetwork& admobSim() { return dynamic_cast<eng::SimulatedAdNetwork&>(ads->admob()); }
  eng::SimulatedAdNetwork& kidozSim() { return dynamic_cast<eng::SimulatedAdNetwork&>(ads->kidoz()); }
  void waitForInit() {
    // A failed assert in a helper leaves the helper only; the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(waitFor([&] { return ads->isAdmobLoaded() && ads->isKidozLoaded(); }));
  }
};

TEST_F(AdServiceTest, ADownloadedFileAppliesAtOnceAndIsSavedForTheNextRun) {
  // The route has to exist before make(), which sets off the download by itself.
  server.addRoute(configPath, config());
  make();
  EXPECT_EQ(ads->adServeConfig().videoType, "banner");  // the defaults until it arrives
  ASSERT_TRUE(waitFor([&] { return ads->adServeConfig().videoType == "panel"; }));
  EXPECT_EQ(ads->adServeConfig().usableFrequency(), 2);
  // Compared as text, line break and spacing included: the file is stored as it came, not written
  // out again from the parsed values.
  EXPECT_EQ(saved(), config());
  // The next run starts with the saved copy even when the server is away.
  server.removeRoute(configPath);
  make();
  // Checked before any frame has run. The default type is "banner", so "panel" can only have come
  // from the saved copy.
  EXPECT_EQ(ads->adServeConfig().videoType, "panel");
}

TEST_F(AdServiceTest, AnInvalidOrFailedDownloadLeavesTheSavedCopy) {
  testsupport::writeFile(doc("adConfig.json"), config());
  // A deep file would crash every later start of the free edition once saved.
  const std::string deep =
      config("\"panel\"", "2", ", \"x\": " + std::string(200000, '[') + std::string(200000, ']'));
  for (const std::string& answer :
       {config("\"video\""), std::string("<html>busy</html>"), std::string(""), deep}) {
    server.addRoute(configPath, answer);
    make();
    // `applied` starts as true so that the check below passes only when the callback really
    // reported false.
    bool applied = true, done = false;
    ads->downloadAdServeConfig([&](bool a) {
      applied = a;
      done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(applied) << answer.substr(0, 60);
    EXPECT_EQ(saved(), config()) << answer.substr(0, 60);
    // For the deep file this would hold either way, as its type is "panel" too; there the two
    // checks above decide.
    EXPECT_EQ(ads->adServeConfig().videoType, "panel") << answer.substr(0, 60);
  }
  testsupport::Fault f;
  f.status = 500;
  server.setFault(configPath, f);
  make();
  // The download started by make() has no callback to wait for, so the test gives it a fixed
  // stretch of time.
  app.advance(500);
  EXPECT_EQ(saved(), config());
}

TEST_F(AdServiceTest, TheInterstitialCallbackRunsOnce) {
  make();
  int calls = 0;
  ads->showAdmobInterstitial([&] { ++calls; });  // before "init": at once, no ad
  EXPECT_EQ(calls, 1);
  // A skipped ad must not leave itself behind as the current one.
  EXPECT_FALSE(ads->curAdmobAdType());
  waitForInit();

  ads->showAdmobInterstitial([&] { ++calls; });
  EXPECT_EQ(ads->admobConfig().adUnitId, "unit-i");
  ASSERT_TRUE(waitFor([&] { return admobSim().placeholder() != nullptr; }));
  EXPECT_EQ(admobSim().placeholder()->name, "ad:admob:interstitial");
  // The ad is on screen but not closed yet, so the callback has to be still waiting.
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(waitFor([&] { return calls == 2; }));  // the simulated user closed it
  EXPECT_EQ(admobSim().placeholder(), nullptr);
  // Removing an ad that has already closed, and letting time pass, must not fire the callback
  // again.
  ads->removeCurAd();
  app.advance(1000);
  EXPECT_EQ(calls, 2);
}

TEST_F(AdServiceTest, AFailedInterstitialStillCallsBack) {
  // Has to be set before make(), which hands the settings over.
  adSettings["simulation"]["failLoads"] = true;
  make();
  waitForInit();
  int calls = 0;
  ads->showAdmobInterstitial([&] { ++calls; });
  // With nothing shown there is no closing to wait for, so the failed load itself has to bring the
  // callback.
  ASSERT_TRUE(waitFor([&] { return calls == 1; }));
  EXPECT_EQ(admobSim().placeholder(), nullptr);
}

TEST_F(AdServiceTest, APanelThatLoadsAfterItsScreenWentIsNotShown) {
  make();
  waitForInit();
  ads->showKidozPanel("top", "right");
  // No frame runs between request and removal, so the load is still open here and finishes during
  // the advance below.
  ads->removeCurAd();
  app.advance(500);
  EXPECT_EQ(kidozSim().placeholder(), nullptr);

  // The dropped request must not block a later one for the same place.
  ads->showKidozPanel("top", "right");
  ASSERT_TRUE(waitFor([&] { return kidozSim().placeholder() != nullptr; }));
  EXPECT_EQ(kidozSim().placeholder()->name, "ad:kidoz:panelView");
  ads->removeCurAd();
  // No frame has run since the removal: a panel on show goes at once.
  EXPECT_EQ(kidozSim().placeholder(), nullptr);
}

TEST_F(AdServiceTest, TheBannerGoesWhereItIsAskedAndIdsAreNeverPrinted) {
  make();
  waitForInit();
  testing::internal::CaptureStdout();
  ads->showAdmobBanner(40);
  ASSERT_TRUE(waitFor([&] { return admobSim().placeholder() != nullptr; }));
  EXPECT_EQ(admobSim().placeholder()->y, 40);
  ads->removeCurAd();
  // Starting again under the capture puts the output of construction and network start into the
  // searched text, not just that of the banner.
  make();
  waitForInit();
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char* secret : {"unit-b", "app-android", "pub-5", "abcdefghijklmnopqrstuvwxyz012345"})
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

}  // namespace
