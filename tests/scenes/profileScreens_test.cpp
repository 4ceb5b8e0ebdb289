#include <gtest/gtest.h>

#include "classes/UserDataService.h"
#include "engine/TextField.h"
#include "scenes/menuFixture.h"
#include "scenes/setPlayerName.h"

using menutest::MenuApp;

namespace {

PersistentData& profile() { return persistentData().sub("playerProfile"); }

// Types into the name form's field as a child would: tap, clear, type, submit.
void typeName(MenuApp& m, const std::string& text) {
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

std::string visibleHint(MenuApp& m) {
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
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "tooLong"},
  };
  MenuApp m(false);
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  for (const Case& c : cases) {
    typeName(m, c.typed);
    EXPECT_EQ(visibleHint(m), c.hint) << "typed \"" << c.typed << "\"";
    EXPECT_EQ(m.current(), "scenes.setPlayerName");
    EXPECT_TRUE(profile().text("name").empty());
  }
  // What is accepted, and what is stored of it.
  EXPECT_EQ(checkName(trimName("Mary Ann")), NameCheck::Accepted);
  EXPECT_EQ(checkName(trimName("abcdefghijklmnopqrstuvwxy")), NameCheck::Accepted);
  typeName(m, "  Sam  ");
  EXPECT_EQ(visibleHint(m), "none");
  EXPECT_EQ(profile().text("name"), "Sam");
  EXPECT_EQ(sceneManager().loadingSceneName, "scenes.avatarSelect");
}

TEST(NameForm, FirstRunHasNoWayBackAndKeyboardBackOnlyClosesTheKeyboard) {
  MenuApp m;
  ASSERT_TRUE(m.reach("scenes.setPlayerName"));
  EXPECT_FALSE(m.find("setPlayerName.back")->isVisible);
  m.screenshot("setPlayerName");
  m.key("back");
  m.app->advance(500);
  EXPECT_EQ(m.current(), "scenes.setPlayerName");
  EXPECT_FALSE(sceneManager().inTransition);

  // The keyboard shifts the view up; back closes it and puts the view back.
  eng::Group* view = eng::engine().composer().current()->view;
  m.tap("setPlayerName.field");
  m.app->advance(300);
  EXPECT_TRUE(persistentData().isTrue("isScreenShiftedUp"));
  EXPECT_FLOAT_EQ(view->y, -165);
  m.key("back");
  EXPECT_FALSE(persistentData().isTrue("isScreenShiftedUp"));
  EXPECT_FLOAT_EQ(view->y, 0);
  EXPECT_EQ(m.current(), "scenes.setPlayerName");
}
