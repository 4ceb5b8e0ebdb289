/*
 * Drives the main menu and the entry screen of a running app. One test adds two children and taps
 * the switch button to follow whose turn comes next. The other polls the entry screen until the
 * main menu is reached and notes whether a consent prompt showed.
 */
#include <gtest/gtest.h>

#include "app/AppServices.h"
#include "scenes/mainMenu.h"
#include "scenes/menuFixture.h"

using menutest::MenuApp;

TEST(MainMenuPaid, SwitchChildGoesThroughTheChildrenInTurn) {
  MenuApp app;  // Sam
  ASSERT_TRUE(app.open("scenes.mainMenu"));
  EXPECT_EQ(app.find("mainMenu.switchChild"), nullptr) << "one child: nobody to switch to";

  ASSERT_TRUE(appServices().ctx.userDataService->createUser("Ann", "cat").has_value());
  ASSERT_TRUE(appServices().ctx.userDataService->createUser("Bo", "cow").has_value());
  ASSERT_TRUE(app.open("scenes.mainMenu", "scenes.mainMenu"));
  std::vector<std::string> seen = {appServices().ctx.userDataService->currentUser().name};
  for (int i = 0; i < 3; ++i) {
    // Looked up again on each pass, because the button of the previous menu goes when the menu is
    // rebuilt.
    eng::DisplayObject* b = app.find("mainMenu.switchChild");
    ASSERT_NE(b, nullptr);
    app.tap(*b);
    app.advance(100);
    // The menu is rebuilt for the next child.
    ASSERT_TRUE(app.settle("scenes.mainMenu"));
    seen.push_back(appServices().ctx.userDataService->currentUser().name);
  }
  // Bo, created last, is current at the start; the first tap wraps round to Sam, and the third is
  // back at Bo.
  EXPECT_EQ(seen, (std::vector<std::string>{"Bo", "Sam", "Ann", "Bo"}));
}

TEST(MainMenuPaid, TheEntryScreenAsksNoAdConsent) {
  MenuApp app;
  ASSERT_NE(app.current(), "scenes.mainMenu");
  appServices().ctx.sceneManager->gotoScene("scenes.appIntro");
  // No prompt holds it: the entry screen hands over to the main menu by itself.
  bool asked = false;
  EXPECT_TRUE(app.runUntil(
      [&] {
        const eng::DisplayObject* p = app.find("appIntro.consent");
        // Stays true once set, so a prompt that shows and goes again before the main menu still
        // fails the test.
        asked = asked || (p && p->isVisible);
        return app.current() == "scenes.mainMenu" && !appServices().ctx.sceneManager->inTransition;
      },
      60000));
  EXPECT_FALSE(asked);
}
