/*
 * Shows the avatars in a scrolling grid and fetches the files of the one tapped before using it. A
 * finished download creates or updates the child's profile and picks the next scene; a failed one
 * shows a prompt and gives the grid back. The profile flags "create" and "firstCreate", together
 * with the scene manager's return ways, decide where both the finished choice and the back key
 * lead. Taps and the back key are refused while a download runs or once the scene is leaving.
 */
#include "scenes/avatarSelect.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/LoadingWindow.h"
#include "components/MenuButton.h"
#include "components/PromptWindow.h"
#include "components/StorageNotice.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "engine/ScrollView.h"

namespace {

const char* const sceneName_ = "scenes.avatarSelect";
const char* const nameForm = "scenes.setPlayerName";

// Returns a copy, so the caller may erase the entry afterwards. It searches with find, as indexing
// the map would add an empty way; an empty result means that none is set.
std::string returnOf(const std::string& scene) {
  const auto& way = app().sceneManager->sceneToReturn;
  auto it = way.find(scene);
  return it == way.end() ? std::string() : it->second;
}

class AvatarSelectScene : public eng::Scene {
 public:
  void create(eng::Group& v) override {
    const float panelBottom = addTopPanel(v);
    const auto& vp = constants().viewDefs.viewPort;

    // The grid: four columns, 0.1 of the width shared out as three gaps.
    const float w = static_cast<float>(vp.width) * 0.8f;
    const float top = panelBottom + 25;
    // At least 1, so that a tall top panel on a low screen cannot give the scroll view a zero or
    // negative height.
    const float h = std::max(1.f, static_cast<float>(vp.originY + vp.height) - 20 - top);
    // With a viewport 1000 wide, w is 800, each gap about 26.7 and each cell 180: four cells and
    // three gaps fill the 800 again.
    const float gap = w * 0.1f / 3, cell = w * 0.9f / 4;
    const auto& avatars = constants().avatars;
    // Rounds up to whole rows: 9 avatars give (9 + 3) / 4 = 3 rows, 8 give 2.
    const int rows = (static_cast<int>(avatars.size()) + 3) / 4;
    eng::ScrollViewOptions so;
    so.width = w;
    so.height = h;
    so.scrollWidth = w;
    so.scrollHeight = rows * cell + (rows - 1) * gap;
    so.horizontalScrollDisabled = true;
    grid_ = v.add<eng::ScrollView>(so);
    grid_->name = "avatarSelect.grid";
    grid_->setPosition(static_cast<float>(vp.originX + vp.width / 2) - w / 2, top);
    for (size_t k = 0; k < avatars.size(); ++k) {
      const int row = static_cast<int>(k / 4), col = static_cast<int>(k % 4);
      const std::string id = avatars[k];
      auto* cellGroup = grid_->addContent<eng::Group>();
      cellGroup->setPosition((gap + cell) * col, (gap + cell) * row);
      // The cell itself takes the tap, so a missing picture still leaves a choice.
      auto* hit = cellGroup->add<eng::Rect>(cell, cell);
      hit->anchorX = hit->anchorY = 0;
      // The rectangle is not drawn; the hit-test flag on the next line is what lets it take taps
      // all the same.
      hit->isVisible = false;
      hit->isHitTestable = true;
      hit->name = "avatarSelect.avatar." + id;
      if (auto img =
              eng::Image::load(menu::image(constants().assetsDir.general, "avatar_stills/" + id + ".png"))) {
        // The smaller ratio fits the whole picture into the square cell: 360 by 180 in a cell of
        // 180 gives 0.5. The lower bound of 1 avoids a division by zero.
        const float s = std::min(cell / std::max(1.f, img->width()), cell / std::max(1.f, img->height()));
        img->setScale(s);
        img->setPosition(cell / 2, cell / 2);
        img->name = "avatarSelect.still." + id;
        cellGroup->insert(std::move(img));
      }
      hit->addTapListener([this, id](eng::TapEvent&) {
        avatarTapped(id);
        return true;
      });
    }

    loadingWindow_ = v.add<LoadingWindow>(app());
    loadingWindow_->name = "avatarSelect.loadingWindow";
    PromptWindow::Options po;
    // The wording is settled here at create; a storage problem that arises later in the visit does
    // not change it.
    if (app().userDataService->storageProblem() == UserDataService::StorageProblem::NotWritable) {
      // The download came, but it has nowhere to go: no network message.
      const auto t = storageNotice::textFor(UserDataService::StorageProblem::NotWritable, "");
      po.headingText = t.heading;
      po.subText = t.body;
    } else {
      po.headingText = "Download Failed";
      po.subText = "Please check your internet settings and try again.";
    }
    po.yesBtnLabel = "OK";
    po.yesBtnCB = [this] { failureClosed(); };
    prompt_ = v.insert(std::make_unique<PromptWindow>(std::move(po)));
    prompt_->name = "avatarSelect.prompt";
    loaded = true;
  }

  // Resets what an earlier visit may have left behind, such as a locked grid, a visible loading
  // window or leaving_, before the back key is armed again.
  void show(eng::Phase p) override {
    if (p != eng::Phase::Did) return;
    leaving_ = false;
    prompt_->isVisible = false;
    loadingWindow_->isVisible = false;
    interactionEnabled_ = true;
    grid_->setIsLocked(false, eng::ScrollView::Axis::Vertical);
    backKey_.leaveOnRelease(app(), [this] { exit(); });
  }

  void hide(eng::Phase p) override {
    if (p == eng::Phase::Did) backKey_.stop();
  }
  void destroy() override { backKey_.stop(); }

  // For tests: the avatar being fetched.
  const std::string& chosen() const { return chosen_; }

 private:
  // Returns the lower edge of the taller of back button and title; the grid starts 25 below it.
  float addTopPanel(eng::Group& v) {
    const auto& screen = constants().viewDefs.screen;
    const auto& vp = constants().viewDefs.viewPort;
    MenuButton::Options back;
    back.btnOptions.id = "avatarSelect.back";
    back.btnOptions.defaultFile = menu::image(constants().assetsDir.general, "back.png");
    back.clickCB = [this] { exit(); };
    auto* b = v.insert(MenuButton::create(std::move(back)));
    b->name = "avatarSelect.back";
    b->setPosition(static_cast<float>(screen.originX) + 10, static_cast<float>(screen.originY) + 10);

    eng::TextStyle ts;
    ts.font = menu::boldFont();
    ts.fontSize = 60;
    auto* title = v.add<eng::Text>("Select your Avatar", ts);
    title->name = "avatarSelect.title";
    title->anchorY = 0;
    title->setPosition(static_cast<float>(vp.originX + vp.width / 2),
                       static_cast<float>(screen.originY) + 10);
    return std::max(b->contentBounds().yMax, title->contentBounds().yMax);
  }

  // Locks scrolling and further taps before the download starts, so chosen_ cannot change until
  // downloaded() uses it. On failure the lock stays until the prompt is closed.
  void avatarTapped(const std::string& id) {
    if (!interactionEnabled_ || leaving_) return;
    grid_->setIsLocked(true, eng::ScrollView::Axis::Vertical);
    chosen_ = id;
    interactionEnabled_ = false;
    loadingWindow_->toFront();
    loadingWindow_->isVisible = true;
    eng::LifeToken alive = token();
    loadingWindow_->downloadFiles(id, AssetType::avatarSprite, [this, alive](bool ok) {
      if (alive.expired()) return;
      if (ok)
        downloaded();
      else
        failed();
    });
  }

  // Applies the choice: "create" set means a new child under the name held in the profile,
  // otherwise the current child keeps its name and gets the new avatar. The first child goes on to
  // the intro, as does a visit without a way back; any other visit returns where it came from.
  void downloaded() {
    PersistentData& profile = app().persistentData->sub(state::playerProfile);
    UserDataService& users = *app().userDataService;
    if (profile.isTrue("create")) {
      if (!users.createUser(profile.text("name"), chosen_))
        std::fprintf(stderr, "[avatarSelect] the child \"%s\" could not be created\n",
                     profile.text("name").c_str());
      profile.set("create", false);
    } else {
      users.updateUser(users.currentUser().name, chosen_);
    }
    backKey_.stop();
    leaving_ = true;
    SceneManager& sm = *app().sceneManager;
    // Read before the erase below, which would otherwise lose the target of this very change.
    const std::string way = returnOf(sceneName_);
    // The profile is made: the ways back of this creation must not be taken
    // by a later visit (one of them may lead into the parent area).
    sm.sceneToReturn.erase(nameForm);
    sm.sceneToReturn.erase(sceneName_);
    if (profile.isTrue("firstCreate")) {
      profile.set("firstCreate", false);
      sm.gotoScene("scenes.appIntro", sceneName_);
      return;
    }
    if (way.empty()) {
      sm.gotoScene("scenes.appIntro", sceneName_);
      return;
    }
    // Set before the scene change so that the flag is already there when the parent menu comes up.
    if (way == "scenes.parentMenu") app().persistentData->sub(state::parentMenu).set("goToLearningSettings", true);
    sm.gotoScene(way, sceneName_);
  }

  void failed() {
    loadingWindow_->isVisible = false;
    prompt_->toFront();
    prompt_->isVisible = true;
  }

  // Ignores a second close. Input comes back 100 ms after the prompt has gone, so a tap within
  // that time picks no avatar.
  void failureClosed() {
    if (!prompt_->isVisible) return;
    prompt_->isVisible = false;
    after(100, [this] {
      interactionEnabled_ = true;
      grid_->setIsLocked(false, eng::ScrollView::Axis::Vertical);
    });
  }

  // Tries the targets in a fixed order: the name form for a first child, this scene's own way
  // back, the name form of a creation in progress, then the main menu. Unlike downloaded() it
  // leaves the return ways in place, since the creation may still go on from the form.
  void exit() {
    if (!interactionEnabled_ || leaving_) return;
    leaving_ = true;
    backKey_.stop();
    SceneManager& sm = *app().sceneManager;
    PersistentData& profile = app().persistentData->sub(state::playerProfile);
    if (profile.isTrue("firstCreate")) {
      sm.gotoScene(nameForm, sceneName_);
      return;
    }
    const std::string way = returnOf(sceneName_);
    if (!way.empty()) {
      sm.gotoScene(way, sceneName_);
      return;
    }
    // The name form's way back belongs to a creation in progress only; an
    // avatar change must not inherit one left behind by an earlier creation.
    const std::string formWay = returnOf(nameForm);
    if (profile.isTrue("create") && !formWay.empty()) {
      sm.gotoScene(nameForm, sceneName_, formWay);
      return;
    }
    sm.gotoScene("scenes.mainMenu", sceneName_);
  }

  eng::ScrollView* grid_ = nullptr;
  LoadingWindow* loadingWindow_ = nullptr;
  PromptWindow* prompt_ = nullptr;
  menu::BackKey backKey_;
  std::string chosen_;
  // Off from a tap until the failure prompt has been closed; leaving_ instead stays set until the
  // scene is shown again.
  bool interactionEnabled_ = true;
  bool leaving_ = false;
};

}  // namespace

std::unique_ptr<eng::Scene> makeAvatarSelectScene() { return std::make_unique<AvatarSelectScene>(); }
