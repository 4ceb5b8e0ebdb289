#pragma once
// The parent area on the real start-up: the menu fixture with the parent
// area's pictures and the avatar stills, and helpers that reach its panels.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/demo/componentArt.h"
#include "../../tools/demo/parentArt.h"
#include "../../tools/demo/profileArt.h"
#include "classes/SceneManager.h"
#include "components/parentMenu/AddChildPanel.h"
#include "components/parentMenu/LearningSettingsPanel.h"
#include "components/parentMenu/OfflinePanel.h"
#include "components/parentMenu/ReportsPanel.h"
#include "scenes/menuFixture.h"
#include "scenes/parentMenu.h"

namespace parenttest {

class ParentApp : public menutest::MenuApp {
 public:
  explicit ParentApp(menutest::MenuAppOptions o = quiet(), Settings s = testsupport::unreachableServerSettings())
      : MenuApp(std::move(o), std::move(s)) {
    EXPECT_TRUE(demo::writeComponentArt(resources()));
    EXPECT_TRUE(demo::parentArt::writeParentArt(resources()));
    EXPECT_TRUE(demo::profileArt::writeResourceFiles(resources()));
  }

  // Drawn only for the screenshots.
  static menutest::MenuAppOptions quiet() {
    menutest::MenuAppOptions o;
    o.drawEveryFrame = false;
    return o;
  }

  ParentMenuScene* scene() {
    return dynamic_cast<ParentMenuScene*>(engine().composer().getScene(ParentMenuScene::sceneName));
  }
  // Into the parent area straight through the scene changer (the gate has its own test).
  ParentMenuScene* enter() {
    if (!open(ParentMenuScene::sceneName)) return nullptr;
    return scene();
  }
  // A tap on a named object, then a frame or three.
  void tapOn(const std::string& name) {
    eng::DisplayObject* o = find(name);
    ASSERT_NE(o, nullptr) << name;
    tap(*o);
    advance(50);
  }
  void tapTab(const std::string& label) { tapOn("parentMenu.tab." + label + ".label"); }
};

}  // namespace parenttest
