/*
 * Exercises a keyed store whose reads have a side effect: asking for an unset key puts an empty
 * sub-store there and returns it. The tests chain sub(), get() and the typed reads to show that
 * such a placeholder counts as empty and not true, and that a second read reaches the same object.
 * Plain records, lists, numbers and text are then read back as they were put in. Each test builds
 * its own store, so no state passes between them.
 */
#include "base/PersistentData.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/utils.h"

TEST(PersistentData, ReadingAnUnsetKeyCreatesAnEmptySubStoreThatIsNotTrue) {
  PersistentData pd;
  // sub() makes the outer level and get() the inner one, so this one line leaves two nested stores
  // behind, which the checks below rely on.
  auto error = pd.sub("criticalDownloadError").get("error");
  ASSERT_TRUE(error.isStore());
  EXPECT_TRUE(utils::isEmpty(error));
  EXPECT_FALSE(error.isTrue());
  EXPECT_FALSE(pd.sub("criticalDownloadError").isTrue("error"));
  // The read created the keys; they still count as empty.
  EXPECT_TRUE(pd.contains("criticalDownloadError"));
  // Emptiness looks at one level only: the outer store holds a key, so it is not empty although
  // that key's own value is.
  EXPECT_TRUE(utils::isEmpty(pd.get("criticalDownloadError")) == false);  // it now holds "error"
  EXPECT_TRUE(utils::isEmpty(pd.sub("criticalDownloadError").get("error")));
}

TEST(PersistentData, NestedKeysAreWrittenWithoutPreparingTheLevelsAbove) {
  PersistentData pd;
  pd.sub("challenges").set("isChallenge", true);
  EXPECT_TRUE(pd.sub("challenges").isTrue("isChallenge"));

  pd.clear("challenges");
  EXPECT_TRUE(utils::isEmpty(pd.get("challenges")));
  EXPECT_FALSE(pd.sub("challenges").isTrue("isChallenge"));
  // That read created "isChallenge" as an empty sub-store, which still is not true.
  EXPECT_FALSE(pd.sub("challenges").isTrue("isChallenge"));

  pd.sub("challenges").set("isChallenge", true);
  pd.set("challenges", nullptr);  // writing nothing removes the key, too
  // This check has to come before the next sub(), because that read would create the key again.
  EXPECT_FALSE(pd.contains("challenges"));
  EXPECT_FALSE(pd.sub("challenges").isTrue("isChallenge"));
}

TEST(PersistentData, ReadingTwiceGivesTheSameSubStore) {
  PersistentData pd;
  auto first = pd.get("playerProfile");
  auto second = pd.get("playerProfile");
  first.store()->set("name", "Ada");
  EXPECT_EQ(second.store()->text("name"), "Ada");
  EXPECT_EQ(pd.sub("playerProfile").text("name"), "Ada");
  // The addresses match because sub() hands out the very object that the shared handle owns, so a
  // reference and a handle never drift apart.
  EXPECT_EQ(&pd.sub("playerProfile"), first.store().get());
}

TEST(PersistentData, PresenceOfAPlainRecordWithCancel) {
  PersistentData pd;
  EXPECT_TRUE(utils::isEmpty(pd.get("challengeDownloader")));

  int cancels = 0;
  auto handle = PlainRecord::make();
  handle->on("cancel", [&] { ++cancels; });
  pd.set("challengeDownloader", handle);
  EXPECT_FALSE(utils::isEmpty(pd.get("challengeDownloader")));
  ASSERT_TRUE(pd.record("challengeDownloader"));
  // The result tells whether an entry of that name was found, so a caller may try an optional
  // entry without looking it up first.
  EXPECT_TRUE(pd.record("challengeDownloader")->call("cancel"));
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(pd.record("challengeDownloader")->call("missing"));

  pd.clear("challengeDownloader");
  EXPECT_TRUE(utils::isEmpty(pd.get("challengeDownloader")));
}

TEST(PersistentData, CallableEntryTakingABoolean) {
  bool interrupted = false;
  auto record = PlainRecord::make();
  record->on("pause", [&](bool i) { interrupted = i; });
  EXPECT_TRUE(record->call("pause", true));
  EXPECT_TRUE(interrupted);
  // The flag is still true from the call above, so finding it false proves that the handler ran
  // again.
  record->call("pause");  // no argument reads as false
  EXPECT_FALSE(interrupted);
}

TEST(PersistentData, MissingFieldInsideAPlainRecordIsNothing) {
  PersistentData pd;
  auto race = PlainRecord::make();
  race->set("world", "forest").set("selectedWobbet", "WOBBET29");
  pd.set("racingGame", race);

  auto stored = pd.record("racingGame");
  ASSERT_EQ(stored, race);  // stored unchanged, not copied into a store
  EXPECT_TRUE(stored->get("outro").isNothing());
  EXPECT_FALSE(stored->fields.count("outro"));  // and nothing was created there
  EXPECT_EQ(stored->text("world"), "forest");
  // A key that holds a record is refused here and not replaced by a sub-store, which would lose
  // the record.
  EXPECT_THROW(pd.sub("racingGame"), std::logic_error);
}

TEST(PersistentData, ListsAreStoredAsTheyAreAndChangeInPlace) {
  PersistentData pd;
  pd.sub("downloadLog").set("completed", StoreValue::List{"basic"});
  auto* completed = pd.sub("downloadLog").list("completed");
  ASSERT_TRUE(completed);
  completed->push_back("everything");
  ASSERT_EQ(pd.sub("downloadLog").get("completed").list()->size(), 2u);
  EXPECT_EQ(pd.sub("downloadLog").get("completed").list()->at(1).text(), "everything");
  EXPECT_EQ(pd.sub("downloadLog").list("totalTasks"), nullptr);
}

TEST(PersistentData, TypedReadsAndNumbers) {
  PersistentData pd;
  pd.set("activitiesPlayed", 0);
  pd.set("activitiesPlayed", pd.number("activitiesPlayed") + 1);
  EXPECT_EQ(pd.number("activitiesPlayed"), 1);
  pd.set("screenShiftYForKeyboard", 165);
  EXPECT_EQ(pd.number("screenShiftYForKeyboard"), 165);
  EXPECT_EQ(pd.number("unsetNumber", -1), -1);  // an empty sub-store is no number
  pd.set("isScreenShiftedUp", false);
  EXPECT_FALSE(pd.isTrue("isScreenShiftedUp"));
  // A stored false is not empty, but the stored 0 below is, so isEmpty() cannot tell a zero from
  // an unset key.
  EXPECT_FALSE(utils::isEmpty(pd.get("isScreenShiftedUp")));
  pd.set("internetFailChecksRemaining", 0);
  EXPECT_TRUE(utils::isEmpty(pd.get("internetFailChecksRemaining")));
  pd.set("wobbetOfTheDay", "WOBBET66");
  EXPECT_EQ(pd.text("wobbetOfTheDay"), "WOBBET66");
}
