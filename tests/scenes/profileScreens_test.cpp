#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "engine/Files.h"
#include "engine/TextField.h"
#include "scenes/profileFixture.h"
#include "scenes/setPlayerName.h"

using profiletest::ProfileApp;

namespace {

PersistentData& profile() { return appServices().ctx.persistentData->sub(state::playerProfile); }

// Types into the name form's field as a child would: tap, clear, type, submit.
void typeName(ProfileApp& m, const std::string& text) {
  auto* field = dynamic_cast<eng::TextField*>(m.find("setPlayerName.field"));
  ASSERT_NE(field, nullptr);
  m.app->tap(*field);
  m.app->advance(50);
  for (size_t i = 0; i < 40; ++i) m.app->key("backspace");
  m.app->typeText(text);
  m.app->advance(50);
  eng::engine().input().setKeyboardFocus(nullptr);
  m.app->advance(50);
  m.tap("setPlayerName.submit.face");
}

std::string visibleHint(ProfileApp& m) {
  std::string shown;
  for (const char* k : {"base", "tooShort", "badChars", "tooLong"}) {
    eng::DisplayObject* o = m.find(std::string("setPlayerName.hint.") + k);
    if (o && o->isVisible) shown += k;
  }
  return shown.empty() ? "none" : shown;
}

}  // namespace

TEST(NameForm, RuleTable) {
  struct Case {
    const char* typed;
    const char* hint;  // the variant the form shows; "none" when accepted
  } cases[] = {
      {"", "tooShort"},
      {"    ", "tooShort"},
      {"Sam1", "badChars"},
      {"O'Neil", "badChars"},
      {"Zo\xc3\xab", "badChars"},
      {"abcdefghijklmnopqrstuvwxyz", "tooLong"},
      // 13 accented letters are 26 bytes: the length comes first.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
       "\xa9",
       "tooLong"},
  };
  ProfileApp m(false);
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  for (const Case& c : cases) {
    typeName(m, c.typed);
    EXPECT_EQ(visibleHint(m), c.hint) << "typed \"" << c.typed << "\"";
    EXPECT_EQ(m.current(), "scenes.setPlayerName");
    EXPECT_TRUE(profile().text("name").empty());
  }
  // What is accepted, and what is stored of it.
  EXPECT_EQ(checkName(trimName("Mary Ann")), NameCheck::Accepted);
  EXPECT_EQ(checkName(trimName("Mary\tAnn")), NameCheck::Accepted) << "a tab is white space too";
  EXPECT_EQ(checkName(trimName("abcdefghijklmnopqrstuvwxy")), NameCheck::Accepted);
  typeName(m, "  Sam  ");
  EXPECT_EQ(visibleHint(m), "none");
  EXPECT_EQ(profile().text("name"), "Sam");
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.avatarSelect");
}

TEST(NameForm, FirstRunHasNoWayBackAndKeyboardBackOnlyClosesTheKeyboard) {
  ProfileApp m;
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  EXPECT_FALSE(m.find("setPlayerName.back")->isVisible);
  m.screenshot("setPlayerName");
  m.key("back");
  m.app->advance(500);
  EXPECT_EQ(m.current(), "scenes.setPlayerName");
  EXPECT_FALSE(appServices().ctx.sceneManager->inTransition);

  // The keyboard shifts the view up; back closes it and puts the view back.
  eng::Group* view = eng::engine().composer().current()->view;
  m.tap("setPlayerName.field");
  m.app->advance(300);
  EXPECT_TRUE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  EXPECT_FLOAT_EQ(view->y, -165);
  m.key("back");
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
  EXPECT_FLOAT_EQ(view->y, 0);
  EXPECT_EQ(m.current(), "scenes.setPlayerName");
}

// With an on-screen keyboard the form moves up out of its way and Submit is
// tapped where it moved to; with a physical keyboard nothing moves, one tap on
// Submit while the field has the focus sends the name, and so does Return.
static void submitWithKeyboard(bool onScreenKeyboard, bool viaReturn) {
  SCOPED_TRACE(std::string(onScreenKeyboard ? "on-screen" : "physical") + (viaReturn ? ", Return" : ", tap"));
  ProfileApp m(false, true, onScreenKeyboard);
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  eng::Group* view = eng::engine().composer().current()->view;
  m.tap("setPlayerName.field");
  m.app->advance(300);
  EXPECT_FLOAT_EQ(view->y, onScreenKeyboard ? -165 : 0);
  EXPECT_EQ(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp), onScreenKeyboard);
  m.app->typeText("Sam");
  if (viaReturn)
    m.key("enter");
  else
    m.tap("setPlayerName.submit.face");
  EXPECT_EQ(profile().text("name"), "Sam");
  EXPECT_EQ(appServices().ctx.sceneManager->loadingSceneName, "scenes.avatarSelect");
  EXPECT_FALSE(appServices().ctx.persistentData->isTrue(state::isScreenShiftedUp));
}

TEST(NameForm, SubmitWithAnOnScreenKeyboard) {
  submitWithKeyboard(true, false);
  submitWithKeyboard(true, true);
}

TEST(NameForm, SubmitWithAPhysicalKeyboard) {
  submitWithKeyboard(false, false);
  submitWithKeyboard(false, true);
}

namespace {

// From the name form (first run) to the avatar chooser.
void toChooser(ProfileApp& m, const std::string& name = "Sam") {
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  typeName(m, name);
  ASSERT_TRUE(m.reach("scenes.avatarSelect"));
}

void tapAvatar(ProfileApp& m, const std::string& id) {
  eng::DisplayObject* cell = m.find("avatarSelect.avatar." + id);
  ASSERT_NE(cell, nullptr);
  m.app->tap(*cell);
  m.app->advance(50);
}

}  // namespace

TEST(FirstRun, NameAvatarConsentThenTheMainMenu) {
  ProfileApp m;
  toChooser(m, "Mary Ann");
  m.screenshot("avatarSelect");
  tapAvatar(m, "pig");
  ASSERT_TRUE(m.reach("scenes.appIntro", 60000));
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().name, "Mary Ann");
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().avatar, "pig");
  EXPECT_FALSE(profile().isTrue("firstCreate"));
  EXPECT_FALSE(profile().isTrue("create"));
  EXPECT_TRUE(
      eng::files::isFile(m.engine().documentsPath("assets/sprites/avatarSprites/pig/lobbyScreen.png")));

  // Free edition: the consent prompt; a wrong gate answer brings it back.
  ASSERT_NE(m.find("appIntro.consent"), nullptr);
  EXPECT_TRUE(m.find("appIntro.consent")->isVisible);
  m.screenshot("appIntro");
  m.app->tap(*dynamic_cast<PromptWindow*>(m.find("appIntro.consent"))->yesButton()->face());
  m.app->advance(50);
  auto* gate = dynamic_cast<ParentalGate*>(m.find("appIntro.gate"));
  ASSERT_NE(gate, nullptr);
  m.app->tap(*gate->field());
  m.app->advance(300);
  m.app->typeText("1000");
  m.app->tap(*gate->submitButton()->face());
  m.app->advance(100);
  EXPECT_TRUE(m.find("appIntro.consent")->isVisible);
  EXPECT_FALSE(appServices().ctx.userDataService->hasUserAgreedToAds());
  // The right answer stores the consent and goes on.
  m.app->tap(*dynamic_cast<PromptWindow*>(m.find("appIntro.consent"))->yesButton()->face());
  m.app->advance(50);
  gate = dynamic_cast<ParentalGate*>(m.find("appIntro.gate"));
  ASSERT_NE(gate, nullptr);
  m.app->tap(*gate->field());
  m.app->advance(300);
  m.app->typeText(ParentalGate::questions()[gate->questionIndex()].answer);
  m.app->tap(*gate->submitButton()->face());
  EXPECT_TRUE(m.reach("scenes.mainMenu"));
  EXPECT_TRUE(appServices().ctx.userDataService->hasUserAgreedToAds());
}

TEST(AvatarChooser, FailedDownloadSaysSoAndLetsTheChildGoOn) {
  ProfileApp m(false);
  toChooser(m);
  m.server.setFault("*", testsupport::Fault{404});
  tapAvatar(m, "cat");
  ASSERT_TRUE(m.app->runUntil([&] { return m.find("avatarSelect.prompt")->isVisible; }, 30000));
  auto* prompt = dynamic_cast<PromptWindow*>(m.find("avatarSelect.prompt"));
  EXPECT_EQ(prompt->heading()->text(), "Download Failed");
  EXPECT_FALSE(m.find("avatarSelect.loadingWindow")->isVisible);
  // Back does nothing while the prompt stands.
  m.key("back");
  EXPECT_EQ(m.current(), "scenes.avatarSelect");
  m.app->tap(*prompt->yesButton()->face());
  m.app->advance(150);
  EXPECT_FALSE(prompt->isVisible);
  EXPECT_EQ(appServices().ctx.userDataService->currentUser().userId, 0);
  // After "OK": the back key leads back to the name form, empty again.
  m.key("back");
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  EXPECT_EQ(dynamic_cast<eng::TextField*>(m.find("setPlayerName.field"))->text(), "");
}

// A creation started in the parent area leaves the name form's way back to
// it; a later avatar change from the main menu must not take that way.
TEST(AvatarChooser, ChangeAfterAParentAreaCreationDoesNotReachTheParentArea) {
  ProfileApp m(false);
  toChooser(m);
  tapAvatar(m, "pig");
  ASSERT_TRUE(m.reach("scenes.appIntro", 60000));
  appServices().ctx.userDataService->setUserPref(UserDataService::prefs.agreedToAds, 1, true);
  // The parent area (behind its gate) adds a child.
  appServices().ctx.sceneManager->gotoScene("scenes.parentMenu");
  ASSERT_TRUE(m.reach("scenes.parentMenu"));
  profile().set("create", true);
  appServices().ctx.sceneManager->gotoScene("scenes.setPlayerName", "scenes.parentMenu", "scenes.parentMenu");
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  typeName(m, "Ben");
  ASSERT_TRUE(m.reach("scenes.avatarSelect"));
  tapAvatar(m, "cow");
  ASSERT_TRUE(m.reach("scenes.parentMenu", 60000));
  EXPECT_TRUE(appServices().ctx.persistentData->sub(state::parentMenu).isTrue("goToLearningSettings"));

  // Later the child changes its avatar from the main menu and goes back.
  appServices().ctx.sceneManager->gotoScene("scenes.mainMenu", "scenes.parentMenu");
  ASSERT_TRUE(m.reach("scenes.mainMenu"));
  profile().set("create", false);
  appServices().ctx.sceneManager->gotoScene("scenes.avatarSelect", "scenes.mainMenu");
  ASSERT_TRUE(m.reach("scenes.avatarSelect"));
  m.key("back");
  ASSERT_TRUE(m.reach("scenes.mainMenu"));
  m.app->advance(500);
  EXPECT_EQ(m.current(), "scenes.mainMenu");
}
