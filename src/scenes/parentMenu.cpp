/*
 * Builds a row of header tabs and the panels they switch between, then keeps one tab and one panel
 * on show. A tap or show() calls enableTab(), which first runs the old tab's off action and then
 * the new tab's on action; these hide and show the panels. The order in create() matters: the
 * header's height gives band_, and the background and panels are laid out below that.
 * isInteractionEnabled holds back header taps while a window is open, and leaving_ lets the scene
 * be left only once.
 */
#include "scenes/parentMenu.h"

#include <algorithm>

#include "base/constants.h"
#include "scenes/app.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "base/stateKeys.h"
#include "components/PromptWindow.h"
#include "components/parentMenu/AddChildPanel.h"
#include "components/parentMenu/LearningSettingsPanel.h"
#include "components/parentMenu/OfflinePanel.h"
#include "components/parentMenu/ReportsPanel.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {
const char* const entryScreen = "scenes.appIntro";
}

void ParentMenuScene::create(eng::Group& v) {
  isInteractionEnabled = true;
  leaving_ = false;
  root_ = v.add<eng::Group>();
  root_->name = "parentMenu";
  // A tap on nothing else closes the e-mail field's keyboard.
  const auto& sc = constants().viewDefs.screen;
  auto* catcher = root_->add<eng::Rect>(static_cast<float>(sc.width), static_cast<float>(sc.height));
  catcher->anchorX = catcher->anchorY = 0;
  catcher->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY));
  // The catcher draws nothing but can still be hit. It is the first child of root_, so what is
  // added later lies above it and gets a tap first.
  catcher->isVisible = false;
  catcher->isHitTestable = true;
  catcher->name = "parentMenu.tapCatcher";
  catcher->addTapListener([](eng::TapEvent&) {
    eng::engine().input().setKeyboardFocus(nullptr);
    return true;
  });
  createHeaderPanel();
  createBackground();
  createReportsPanel();
  createLearningSettingsPanel();
  createAddChildPanel();
  createOfflinePanel();
  createInfoWindows();
  // The background, panels and windows were added after the header and would otherwise lie over
  // it.
  header_->toFront();
  loaded = true;
}

ParentMenuScene::Tab& ParentMenuScene::getHeaderButton(const std::string& label, std::function<void()> on,
                                                       std::function<void()> off) {
  auto tab = std::make_unique<Tab>();
  tab->label = label;
  tab->on = std::move(on);
  tab->off = std::move(off);
  const std::string& folder = constants().assetsDir.parent;
  tab->button = header_->add<eng::Group>();
  tab->button->name = "parentMenu.tab." + label;
  tab->inactiveBg = menu::addImage(*tab->button, menu::image(folder, "Inactive-Tab.png"));
  tab->activeBg = menu::addImage(*tab->button, menu::image(folder, "Active-Tab.png"));
  tab->activeBg->isVisible = false;
  eng::DisplayObject* text = menu::addImage(*tab->button, menu::image(folder, label + ".png"));
  text->name = tab->button->name + ".label";
  // Each Tab has its own heap block, so this pointer stays good when tabs_ grows and moves its
  // unique_ptrs.
  Tab* raw = tab.get();
  const eng::LifeToken alive = token();
  auto tapped = [this, alive, raw](eng::TapEvent&) {
    if (!alive.expired() && isInteractionEnabled && !leaving_) enableTab(raw->label);
    return true;
  };
  tab->inactiveBg->addTapListener(tapped);
  tab->activeBg->addTapListener(tapped);
  // All three images listen, because the background on show changes with the tab's state and the
  // label lies on top of it.
  text->addTapListener(tapped);
  tabs_.push_back(std::move(tab));
  return *raw;
}

void ParentMenuScene::createHeaderPanel() {
  const auto& sc = constants().viewDefs.screen;
  header_ = root_->add<eng::Group>();
  header_->name = "parentMenu.header";
  home_ = menu::addImage(*header_, menu::image(constants().assetsDir.parent, "Home.png"));
  home_->name = "parentMenu.home";
  const eng::LifeToken alive = token();
  home_->addTapListener([this, alive](eng::TapEvent&) {
    if (!alive.expired() && isInteractionEnabled) exit();
    return true;
  });
  auto reportsOn = [this] {
    // The panel is made visible before its own show() and hidden after its own hide(); reportsOff
    // mirrors this order.
    enablePanel(reports_);
    reports_->show();
  };
  auto reportsOff = [this] {
    reports_->hide();
    disablePanel(reports_);
  };
  // The panels are made after the header: the actions read them when they run.
  if (constants().isProVersion) {
    // The order of these calls is the order on the screen, since the layout below walks tabs_ from
    // front to back.
    getHeaderButton("Reports", reportsOn, reportsOff);
    getHeaderButton(
        "Settings", [this] { enablePanel(settings_); }, [this] { disablePanel(settings_); });
    getHeaderButton(
        "Add-Child", [this] { enablePanel(addChild_); }, [this] { disablePanel(addChild_); });
    getHeaderButton(
        "Offline", [this] { enablePanel(offline_); }, [this] { disablePanel(offline_); });
  } else {
    getHeaderButton(
        "Settings", [this] { enablePanel(settings_); }, [this] { disablePanel(settings_); });
    getHeaderButton("Reports", reportsOn, reportsOff);
  }
  // Left to right from the screen's top-left corner, each laid out by its own size.
  float x = 0, h = home_->height();
  // Puts an item's centre half its width to the right of x, then moves x past it. A Home of 100
  // and a tab of 150 get their centres at 50 and 175, and the next item starts at 250.
  auto placeItem = [&](eng::DisplayObject& item, float w) {
    item.setPosition(x + w / 2, 0);
    x += w;
  };
  placeItem(*home_, home_->width());
  for (auto& tab : tabs_) {
    // The wider of the two backgrounds counts, so that a tab switching between them does not run
    // into its neighbour.
    const float w = std::max(tab->inactiveBg->width(), tab->activeBg->width());
    h = std::max({h, tab->inactiveBg->height(), tab->activeBg->height()});
    placeItem(*tab->button, w);
  }
  // The items are centred on the header's own y of 0, so half the tallest height brings that
  // item's top to the screen's edge.
  header_->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY) + h / 2);
  // The content starts 2 units above the header's lower edge, which leaves no gap between them:
  // with h at 90 the background begins 88 below the top.
  band_ = h - 2;
}

void ParentMenuScene::createBackground() {
  const auto& sc = constants().viewDefs.screen;
  eng::DisplayObject* bg = menu::addImage(*root_, menu::image(constants().assetsDir.parent, "Parent-BG.jpg"));
  bg->name = "parentMenu.bg";
  bg->anchorX = bg->anchorY = 0;
  bg->setWidth(static_cast<float>(sc.width));
  // At least 1, so a screen no higher than the band does not give a zero or negative height.
  bg->setHeight(std::max(1.f, static_cast<float>(sc.height) - band_));
  bg->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY) + band_);
}

// Centred in the space under the header band, shrunk when it does not fit.
void ParentMenuScene::placeCentred(eng::Group& panel) {
  const auto& sc = constants().viewDefs.screen;
  const float top = static_cast<float>(sc.originY) + band_;
  const float h = static_cast<float>(sc.height) - band_ - 10;
  utils::scaleDispObjByMinSide(panel, h, sc.width, true);
  // Measured after the scaling, then moved by the distance between the two centres, so it does not
  // matter where the panel has its origin. With originY 0, a height of 640 and a band_ of 88, the
  // centre to reach is 88 + 552 / 2 = 364; a panel covering y 0 to 400 moves down by 164. This
  // needs root_ and its parents to be unscaled.
  const eng::Bounds b = panel.contentBounds();
  panel.x += static_cast<float>(sc.originX + sc.width / 2) - (b.xMin + b.xMax) / 2;
  panel.y += top + static_cast<float>(sc.height - band_) / 2 - (b.yMin + b.yMax) / 2;
}

void ParentMenuScene::createReportsPanel() {
  reports_ = root_->add<ReportsPanel>(app(), *view);
  placeCentred(*reports_);
  // Each panel has to start hidden: enablePanel() returns early for a visible one and would not
  // record it in visiblePanel_.
  reports_->isVisible = false;
}

void ParentMenuScene::createLearningSettingsPanel() {
  const eng::LifeToken alive = token();
  // Takes the member's address instead of its value, because the info windows are made after this
  // panel. The pointer is read when the callback runs.
  auto info = [this, alive](PromptWindow* ParentMenuScene::*window) {
    return [this, alive, window] {
      if (alive.expired()) return;
      PromptWindow* w = this->*window;
      isInteractionEnabled = false;
      // create() moved the header to the front, so the window has to be raised above it each time
      // it opens.
      w->toFront();
      w->isVisible = true;
    };
  };
  settings_ = root_->add<LearningSettingsPanel>(app(), info(&ParentMenuScene::musicInfo_),
                                                info(&ParentMenuScene::timerInfo_));
  placeCentred(*settings_);
  settings_->isVisible = false;
}

void ParentMenuScene::createAddChildPanel() {
  addChild_ = root_->add<AddChildPanel>(app());
  placeCentred(*addChild_);
  addChild_->isVisible = false;
}

// Made in both editions, though only the paid one has a tab for it and runs it in show(). It is
// neither scaled nor centred in height, but placed 20 units under the band.
void ParentMenuScene::createOfflinePanel() {
  const auto& sc = constants().viewDefs.screen;
  OfflinePanel::Host host;
  host.view = view;
  host.interactive = [this] { return isInteractionEnabled; };
  host.blockInteraction = [this] { isInteractionEnabled = false; };
  host.enableInteractionLater = [this] { enableInteractionLater(); };
  offline_ = root_->add<OfflinePanel>(app(), std::move(host));
  offline_->setPosition(static_cast<float>(sc.originX + sc.width / 2),
                        static_cast<float>(sc.originY) + band_ + 20);
  offline_->isVisible = false;
}

void ParentMenuScene::createInfoWindows() {
  auto make = [this](const char* heading, const char* text, const char* name) {
    PromptWindow::Options o;
    o.headingText = heading;
    o.subText = text;
    o.yesBtnLabel = "OK";
    // The callback below is needed before the window exists, so it keeps the address of the member
    // and finds the window there later. A name other than "music" means the timer window.
    PromptWindow** slot = std::string(name) == "music" ? &musicInfo_ : &timerInfo_;
    const eng::LifeToken alive = token();
    o.yesBtnCB = [this, alive, slot] {
      if (!alive.expired()) infoClosed(*slot);
    };
    o.closeBtnCB = o.yesBtnCB;
    PromptWindow* w = root_->insert(std::make_unique<PromptWindow>(o));
    w->name = std::string("parentMenu.info.") + name;
    *slot = w;
  };
  make("Music During Lesson Activities",
       "We find that music makes the learning experience more game-like and increases engagement and "
       "motivation. "
       "Music also increases concentration levels as children work harder to focus on the question audio. "
       "These two "
       "aspects combined lead to positive learning outcomes for most children. If the music is distracting "
       "for your "
       "child then you may prefer to switch it off.",
       "music");
  make("Timer During Learning Games",
       "We find that most children respond exceptionally well to short, sharp learning games. The timer "
       "brings about "
       "added focus and motivation, which result in greater learning. If the timer is stressful for your "
       "child then "
       "you may prefer to switch it off.",
       "timer");
}

void ParentMenuScene::infoClosed(PromptWindow* window) {
  if (!window || !window->isVisible) return;
  window->isVisible = false;
  after(100, [this] {
    isInteractionEnabled = true;
    // The settings panel has a flag of its own, which enableInteractionLater() does not set.
    if (settings_) settings_->isInteractionEnabled = true;
  });
}

void ParentMenuScene::enableInteractionLater() {
  after(100, [this] { isInteractionEnabled = true; });
}

void ParentMenuScene::enablePanel(eng::Group* panel) {
  if (!panel || panel->isVisible) return;
  // Keeps the rule of one visible panel. Through the tabs the old panel is already hidden by now;
  // another caller should know that this line does not run the reports panel's own hide().
  if (visiblePanel_ && visiblePanel_ != panel) disablePanel(visiblePanel_);
  panel->isVisible = true;
  visiblePanel_ = panel;
}

void ParentMenuScene::disablePanel(eng::Group* panel) {
  if (!panel || !panel->isVisible) return;
  panel->isVisible = false;
  if (visiblePanel_ == panel) visiblePanel_ = nullptr;
}

void ParentMenuScene::enableTab(const std::string& label) {
  Tab* tab = nullptr;
  for (auto& t : tabs_)
    if (t->label == label) tab = t.get();
  if (!tab || tab->isEnabled) return;
  tab->isEnabled = true;
  tab->activeBg->isVisible = true;
  tab->inactiveBg->isVisible = false;
  // The old tab goes first: from Reports to Settings, reports_->hide() and disablePanel() run
  // before settings_ is shown. disableTab() leaves activeTab_ alone, so it is set right after.
  if (activeTab_ && activeTab_ != tab) disableTab(*activeTab_);
  activeTab_ = tab;
  if (tab->on) tab->on();
}

void ParentMenuScene::disableTab(Tab& tab) {
  if (!tab.isEnabled) return;
  tab.isEnabled = false;
  tab.activeBg->isVisible = false;
  tab.inactiveBg->isVisible = true;
  if (tab.off) tab.off();
}

std::string ParentMenuScene::activeTab() const { return activeTab_ ? activeTab_->label : std::string(); }

std::vector<std::string> ParentMenuScene::tabLabels() const {
  std::vector<std::string> out;
  for (const auto& t : tabs_) out.push_back(t->label);
  return out;
}

// Null for a label the edition lacks, such as "Offline" in the free one.
eng::DisplayObject* ParentMenuScene::tabButton(const std::string& label) const {
  for (const auto& t : tabs_)
    if (t->label == label) return t->button;
  return nullptr;
}

void ParentMenuScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  backKey_.leaveOnRelease(app(), [this] { exit(); });
  if (constants().isProVersion) {
    offline_->run();
    PersistentData& keys = app().persistentData->sub(state::parentMenu);
    // When both keys are set, the learning settings win.
    if (keys.isTrue("goToLearningSettings"))
      enableTab("Settings");
    else if (keys.isTrue("goToDownloadOptions"))
      enableTab("Offline");
    else
      enableTab("Settings");
    // The request counts for one visit. Clearing comes after the reads, since keys refers into
    // this same section.
    app().persistentData->clear(state::parentMenu);
  } else {
    enableTab("Settings");
  }
}

void ParentMenuScene::hide(eng::Phase phase) {
  if (phase == eng::Phase::Did) backKey_.stop();
}

void ParentMenuScene::exit() {
  if (leaving_) return;
  // Also stops the tabs, whose tap handler checks this flag.
  leaving_ = true;
  backKey_.stop();
  SceneManager& sm = *app().sceneManager;
  // Only the gate leads back in: no child's screen may return here later.
  for (auto it = sm.sceneToReturn.begin(); it != sm.sceneToReturn.end();)
    it = it->second == sceneName ? sm.sceneToReturn.erase(it) : std::next(it);
  sm.gotoScene(entryScreen, sceneName);
}

void ParentMenuScene::destroy() {
  // Also when a panel leaves through its own scene change.
  backKey_.stop();
  // In the free edition run() was never called, so stop() has to cope with a panel that never ran.
  if (offline_) offline_->stop();
}

std::unique_ptr<eng::Scene> makeParentMenuScene() { return std::make_unique<ParentMenuScene>(); }
