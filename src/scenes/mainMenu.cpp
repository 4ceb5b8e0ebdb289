/*
 * Builds the home screen under one root group and turns its taps into moves to other scenes.
 * create lays out the bars and the three middle columns, leaves pointers to them in tutorialElems,
 * then asks the factory for a tour that works on those pointers. show resets the choices kept in
 * persistent data, opens a prompt for a critical download error and starts the hall of fame and
 * the tour; destroy stops them. Menu taps act only while acceptsTaps is true; opening a gate or
 * starting a challenge turns isInteractionEnabled off, and a prompt, the gate or show turns it
 * back on.
 */
#include "scenes/mainMenu.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/ApiService.h"
#include "classes/AutopilotService.h"
#include "classes/Loader.h"
#include "classes/OfflinePacks.h"
#include "base/PersistentData.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AvatarOnPodium.h"
#include "components/ChallengeProgressIndicator.h"
#include "components/HallOfFameViewer.h"
#include "components/ParentalGate.h"
#include "components/PromptWindow.h"
#include "engine/Engine.h"
#include "engine/ScrollView.h"
#include "lib/utils.h"
#include "components/menuHelpers.h"

namespace {

const char* const self = "scenes.mainMenu";

std::unique_ptr<eng::Image> picture(const std::string& folder, const std::string& file) {
  return eng::Image::load(app().resourcePath(folder + file));
}

// An invisible box that takes taps over the given bounds of `parent`'s own coordinates.
eng::Rect* tapBox(eng::Group& parent, const eng::Bounds& b, const std::string& name) {
  auto* r = parent.add<eng::Rect>(b.width(), b.height());
  r->anchorX = r->anchorY = 0;
  r->x = b.xMin;
  r->y = b.yMin;
  r->isVisible = false;
  r->isHitTestable = true;
  r->name = name;
  return r;
}

}  // namespace

MainMenuScene::TourFactory& MainMenuScene::tourFactory() {
  static TourFactory factory;
  return factory;
}

// The order matters: createBottomPanel places icons by index, and the tour pairs its steps 3 to 10
// with the first eight entries and step 12 with the last. The bar's scroll width is worked out for
// nine icons, so a tenth needs that sum changed too.
const std::vector<MainMenuScene::CourseEntry>& MainMenuScene::courseBar() {
  static const std::vector<CourseEntry> entries = {
      {"reading.png", "en_read", "Literacy", nullptr},
      {"numbers.png", "en_math", "Numeracy", nullptr},
      {"my-world.png", "en_book", "Our World", "Our World"},
      {"story.png", "en_book", "Story Time", "Story Time"},
      {"songs.png", "en_video", "Music", "Music"},
      {"lessons.png", "en_video", "Lessons", "Lessons"},
      {"quill-and-poppo.png", "en_video", "Quill & Poppo", "Quill & Poppo"},
      {"puzzles.png", "en_brn", "Puzzles", nullptr},
      {"eggmenu.png", nullptr, nullptr, nullptr},
  };
  return entries;
}

void MainMenuScene::create(eng::Group& view) {
  isInteractionEnabled = true;
  root_ = view.add<eng::Group>();
  root_->name = "mainMenu";
  createTopPanel();
  createBottomPanel();
  createHoF();
  createPlayBlock();
  createAvatarSprite();
  createPrompts();
  // Comes after the create calls because a tour may hide, move or decorate the objects that
  // tutorialElems points to.
  if (tourFactory()) tour_ = tourFactory()(*this);
  loaded = true;
}

// T, 15% of the viewport's height, is the bar's nominal height: 768 gives 115.2. createHoF,
// createPlayBlock and createAvatarSprite work out the same T to find the middle area, so a new
// ratio has to go into all of them.
void MainMenuScene::createTopPanel() {
  const auto& sc = constants().viewDefs.screen;
  const float sx = sc.originX, sy = sc.originY, sw = sc.width;
  const float T = 0.15f * constants().viewDefs.viewPort.height;
  const std::string& menu = constants().assetsDir.menu;
  const std::string& general = constants().assetsDir.general;
  topBar_ = root_->add<eng::Group>();
  topBar_->name = "mainMenu.topBar";

  if (auto strip = picture(menu, "bg-bar.png")) {
    strip->anchorX = strip->anchorY = 0;
    utils::scaleDispObjToSizes(*strip, 1.25 * T, sw);
    strip->setPosition(sx, sy);
    topBar_->insert(std::move(strip));
  }
  auto bannerBg = picture(menu, "banner-bg.png");
  auto banner = picture(menu, "banner.png");
  if (banner) {
    banner->anchorX = 0;
    banner->anchorY = 1;
    utils::scaleDispObjByMinSide(*banner, T, sw / 3);
    banner->setPosition(sx, sy + T - 2);
    banner->name = "mainMenu.banner";
    if (bannerBg) {
      bannerBg->anchorX = 0;
      bannerBg->anchorY = 1;
      utils::scaleDispObjByHeight(*bannerBg, T);
      bannerBg->setPosition(sx + 0.7f * banner->width() * banner->xScale, sy + T - 2);
      topBar_->insert(std::move(bannerBg));
    }
    eng::Image* b = topBar_->insert(std::move(banner));
    b->addTapListener([this](eng::TapEvent&) {
      if (acceptsTaps() && constants().DEV_MODE) app().sceneManager->gotoScene("scenes.demoSelect", self);
      return true;
    });
  }
  auto* title = topBar_->add<eng::Text>("Rorovododezi", menu::boldStyle(50));
  title->setPosition(sx + sw / 2, sy + T / 2);
  title->name = "mainMenu.title";

  // "Parents" and, with two children or more in the paid edition, "Switch Child".
  auto* buttons = topBar_->add<eng::Group>();
  buttons->name = "mainMenu.parentButtons";
  // The x where the next button begins. Each call adds its button's measured right edge plus 10,
  // so a first button 200 wide puts the second at 210.
  float right = 0;
  auto addButton = [&](const std::string& icon, const std::string& label, float size, float wrap, float gap,
                       const std::string& name, std::function<void()> onTap) {
    auto* btn = buttons->add<eng::Group>();
    btn->name = name;
    btn->x = right;
    float w = 0;
    if (auto img = picture(general, icon)) {
      img->anchorX = 0;
      img->anchorY = 0.5f;
      utils::scaleDispObjByHeight(*img, 0.8 * T);
      w = img->width() * img->xScale;
      btn->insert(std::move(img));
    }
    eng::TextStyle st = menu::boldStyle(size);
    st.wrapWidth = wrap;
    auto* text = btn->add<eng::Text>(label, st);
    text->anchorX = 0;
    text->x = w + gap;
    // Measured once the icon and the label are both in the group, so the tap box covers the two
    // and the gap between them.
    const eng::Bounds b = btn->localBounds();
    tapBox(*btn, b, name + ".tap")->addTapListener([this, onTap](eng::TapEvent&) {
      if (acceptsTaps()) onTap();
      return true;
    });
    right += b.xMax + 10;
  };
  addButton("parents.png", "Parents", 24, 90, 10, "mainMenu.parents", [this] {
    isInteractionEnabled = false;
    showParentGate();
  });
  if (app().userDataService->canSwitchChild()) {
    addButton("switch-child.png", "Switch Child", 32, 105, 5, "mainMenu.switchChild", [] {
      app().userDataService->switchChild();
      app().sceneManager->refreshScene();
    });
  }
  utils::scaleDispObjByMinSide(*buttons, 0.8 * T, 0.3 * sw, true);
  const eng::Bounds bb = buttons->contentBounds();
  // The bounds are taken after scaling. If the right edge then lies at 300 on a screen from 0 to
  // 1024, the group moves 724 to the right and ends flush with the screen.
  buttons->x += (sx + sw) - bb.xMax;
  buttons->y = sy + T / 2;
}

void MainMenuScene::createBottomPanel() {
  const auto& sc = constants().viewDefs.screen;
  const float sx = sc.originX, sy = sc.originY, sw = sc.width, sh = sc.height;
  const float B = 0.2f * sh, G = 20;
  bottomBar_ = root_->add<eng::Group>();
  bottomBar_->name = "mainMenu.bottomBar";
  auto* bg = bottomBar_->add<eng::Rect>(sw, B);
  bg->anchorX = bg->anchorY = 0;
  bg->setPosition(sx, sy + sh - B);
  bg->fill = eng::Fill::gradient(eng::Color::rgb(1, 0.901f, 0.49f), eng::Color::rgb(1, 0.976f, 0.756f));

  eng::ScrollViewOptions o;
  o.width = sw;
  o.height = B;
  o.verticalScrollDisabled = true;
  // Four margins and nine slots of icon plus gap, but at least the screen's width. With B at 150
  // that is 80 + 9 * 155 = 1475, so a screen 1024 wide scrolls by 451.
  o.scrollWidth = std::max(4 * G + 9 * (G + 0.9f * B), sw);
  auto* scroll = bottomBar_->add<eng::ScrollView>(o);
  scroll->setPosition(sx, sy + sh - B);
  scroll->name = "mainMenu.bottomPanel";
  tutorialElems.bottomPanel = scroll;
  const auto& bar = courseBar();
  for (size_t i = 0; i < bar.size(); ++i) {
    auto img = picture(constants().assetsDir.menu, bar[i].icon);
    if (!img) {
      // The null keeps the list in step with courseBar; without it the later icons would shift and
      // the tour would point at the wrong ones.
      tutorialElems.categoryBtns.push_back(nullptr);
      continue;
    }
    utils::scaleDispObjToSizes(*img, 0.9 * B, 0.9 * B);
    img->setPosition(2 * G + i * (G + 0.9f * B) + 0.45f * B, B / 2);
    img->name = std::string("mainMenu.course.") + bar[i].icon;
    eng::Image* icon = scroll->content().insert(std::move(img));
    const CourseEntry entry = bar[i];
    icon->addTapListener([this, entry](eng::TapEvent&) {
      if (acceptsTaps()) tapCourse(entry);
      return true;
    });
    tutorialElems.categoryBtns.push_back(icon);
  }
  eng::TextStyle vs;
  vs.font = app().resourcePath(constants().fonts.BPReplayBold);
  vs.fontSize = 20;
  vs.color = eng::Color::rgb(0.36f, 0.3f, 0.22f);  // reads on the pale background
  auto* version = root_->add<eng::Text>(app().appVersion, vs);
  version->anchorX = 1;
  version->anchorY = 1;
  version->setPosition(sx + sw - 5, sy + sh - B - 5);
  version->name = "mainMenu.version";
}

void MainMenuScene::tapCourse(const CourseEntry& entry) {
  if (!entry.course) {
    app().sceneManager->gotoScene("scenes.wobbetRoomSelect", self);
    return;
  }
  RunState& pd = *app().persistentData;
  // Cleared first because subject is written only when the entry has one: after Music, a tap on
  // Literacy would otherwise keep Music as its subject.
  pd.clear(state::selectedCategory);
  PersistentData& sel = pd.sub(state::selectedCategory);
  sel.set("course", entry.course);
  sel.set("courseTitle", entry.courseTitle);
  if (entry.subject) sel.set("subject", entry.subject);
  app().sceneManager->gotoScene("scenes.categorySelect", self);
}

// Fills the right-hand third between the bars. M is the height left over: with screen and viewport
// 768 high, 768 - 115.2 - 153.6 = 499.2.
void MainMenuScene::createHoF() {
  const auto& sc = constants().viewDefs.screen;
  const float T = 0.15f * constants().viewDefs.viewPort.height, B = 0.2f * sc.height;
  const float M = sc.height - T - B;
  auto* hof = root_->insert(HallOfFameViewer::create(app()));
  utils::scaleDispObjByMinSide(*hof, M, sc.width / 3, true);
  hof->setPosition(sc.originX + sc.width * 5 / 6, sc.originY + T + M / 2);
  tutorialElems.hof = hof;
}

void MainMenuScene::createPlayBlock() {
  const auto& sc = constants().viewDefs.screen;
  const float T = 0.15f * constants().viewDefs.viewPort.height, B = 0.2f * sc.height;
  const float M = sc.height - T - B, colW = sc.width / 3;
  auto* block = root_->add<eng::Group>();
  block->name = "mainMenu.playBlock";
  tutorialElems.playGroup = block;
  const bool first = app().autopilotService->getPendingChallengeIndex() == 1;
  auto play = picture(constants().assetsDir.challenges, first ? "Start.png" : "Next.png");
  auto board = ChallengeProgressIndicator::create(app());
  float h1 = 0, h2 = 0;
  if (play) {
    utils::scaleDispObjByWidth(*play, colW);
    h1 = play->height() * play->yScale;
  }
  utils::scaleDispObjByWidth(*board, colW);
  h2 = board->height() * board->yScale;
  // The two pieces are stacked around the block's own origin. With h1 at 100 and h2 at 300, the
  // picture starts at -200 and the board at -100; without the picture h1 is 0 and the board starts
  // at the top.
  const float total = h1 + h2;
  if (play) {
    play->anchorX = play->anchorY = 0;
    play->setPosition(-colW / 2, -total / 2);
    play->name = first ? "mainMenu.play.Start" : "mainMenu.play.Next";
    tutorialElems.playChallengeBtn = block->insert(std::move(play));
  }
  board->setPosition(-colW / 2, -total / 2 + h1);
  tutorialElems.challengeProgressIndicator = block->insert(std::move(board));
  // One box over the whole block, so a tap on the board starts the challenge as well. It's a child
  // of the block, so the scaling below carries it along.
  tapBox(*block, block->localBounds(), "mainMenu.play.tap")->addTapListener([this](eng::TapEvent&) {
    if (acceptsTaps()) tapPlay();
    return true;
  });
  utils::scaleDispObjByHeight(*block, M);
  const float scaledH = total * block->yScale;
  block->setPosition(sc.originX + sc.width / 2, sc.originY + T + M / 2 - 0.05f * scaledH);
  // The hall of fame and this block were added after the bars and would be drawn over them where
  // they overlap.
  topBar_->toFront();
  bottomBar_->toFront();
  // The version belongs to the bottom bar's layer: nothing of the middle covers it.
  if (auto* version = root_->findByName("mainMenu.version")) version->toFront();
}

// Taps go off first so that a second tap can't start the challenge twice. They stay off on the
// paths that leave the screen, until the next show; the prompt at the end gives them back through
// its OK.
void MainMenuScene::tapPlay() {
  isInteractionEnabled = false;
  AutopilotService& ap = *app().autopilotService;
  if (ap.isNextChallengeDaySong() || ap.isNextChallengeRewardGame()) {
    app().persistentData->sub(state::challengesSegway).set("noLastResult", true);
    app().sceneManager->gotoScene("scenes.challengeSegway", self);
    return;
  }
  // A transition already under way counts as success too, since it will take the child off this
  // screen.
  if (app().activityService->goToNextChallenge(self) || app().sceneManager->inTransition) return;
  // Nothing could be started and no screen is coming: the menu must not stay dead.
  if (!nothingPrompt_)
    addPrompt(
        nothingPrompt_, "mainMenu.prompt.nothingToStart", "Nothing To Play Yet",
        "No activity is ready to start just now. Please try again in a moment, or pick a course below.");
  nothingPrompt_->isVisible = true;
  nothingPrompt_->toFront();
}

void MainMenuScene::createAvatarSprite() {
  const auto& sc = constants().viewDefs.screen;
  const float T = 0.15f * constants().viewDefs.viewPort.height, B = 0.2f * sc.height;
  const float M = sc.height - T - B, colW = sc.width / 3;
  const float colX = sc.originX + colW / 2;
  if (auto logo = picture(constants().assetsDir.general, "logo.png")) {
    utils::scaleDispObjByMinSide(*logo, 0.1 * sc.height, 0.8 * colW);
    logo->anchorY = 0;
    logo->setPosition(colX, sc.originY + 1.25f * T);
    logo->name = "mainMenu.logo";
    tutorialElems.logo = root_->insert(std::move(logo));
  }
  AvatarOnPodium::Options o;
  o.name = app().userDataService->currentUser().name;
  AvatarOnPodium::Parts parts = AvatarOnPodium::create(app(), o);
  eng::Group* group = root_->insert(std::move(parts.group));
  utils::scaleDispObjByHeight(*group, 0.9 * M, true);
  group->setPosition(colX, sc.originY + sc.height / 2);
  tutorialElems.avatarGroup = group;
  tutorialElems.avatarSprite = parts.avatar;
  // Kept because the tour shrinks the group almost to nothing and needs the laid-out scale to grow
  // it back.
  tutorialElems.orgScaleX = group->xScale;
  tutorialElems.orgScaleY = group->yScale;
  parts.hitArea->addTapListener([this](eng::TapEvent&) {
    if (acceptsTaps()) goToAvatarSelect();
    return true;
  });
  // The podium's name and picture take the tap for the name form.
  tapBox(*parts.podium, parts.podium->localBounds(), "mainMenu.podium.tap")
      ->addTapListener([this](eng::TapEvent&) {
        if (acceptsTaps()) goToNameSelect();
        return true;
      });
  // createPlayBlock raised the bar before this group existed, so it has to be raised again to stay
  // above it.
  bottomBar_->toFront();
}

void MainMenuScene::createPrompts() {
  // Kept as members because show overwrites the prompt's texts with those of an error and falls
  // back on these when the error brings none.
  defaultDownloadHeading_ = "Download Error";
  defaultDownloadText_ =
      "This activity requires an internet connection to download necessary assets. Missing files are only "
      "downloaded once, so please make sure that you are connected to the internet and try again.";
  addPrompt(downloadPrompt_, "mainMenu.prompt.download", defaultDownloadHeading_, defaultDownloadText_);
  addPrompt(offlinePrompt_, "mainMenu.prompt.downloadOffline", "Offline Content Not Downloaded",
            "For offline access, please make sure that you have downloaded the content for offline play.\n"
            "Tap the Downloads button to view your download options.",
            "Downloads", [] {
              app().persistentData->sub(state::parentMenu).set("goToDownloadOptions", true);
              app().sceneManager->gotoScene("scenes.parentMenu", self);
            });
  // The free edition's prompt when an activity needs the internet and the
  // paid edition would have played it offline.
  addPrompt(
      onlinePrompt_, "mainMenu.prompt.onlineRequired", "Internet Connection Required",
      "This activity requires an internet connection, so please make sure that you are connected to the "
      "internet and try again.\nGet PRO to download the content for offline play.",
      "Get PRO", [] {
        eng::Platform& p = eng::engine().platform();
        p.openURL(constants().storeLink.proApp.forStore(p.device.targetStore));
      });
}

// The callbacks hold a reference to slot and read it when tapped, which lets them be made before
// the window exists. So slot has to be a member of the scene; a local pointer would dangle. root_
// owns the window.
void MainMenuScene::addPrompt(PromptWindow*& slot, const char* name, const std::string& heading,
                              const std::string& text, const std::string& secondLabel,
                              std::function<void()> second) {
  PromptWindow::Options o;
  o.headingText = heading;
  o.subText = text;
  o.yesBtnLabel = "OK";
  o.yesBtnCB = [this, &slot] { promptOk(slot); };
  o.closeBtnCB = o.yesBtnCB;
  if (second) {
    o.secondBtnLabel = secondLabel;
    o.secondBtnCB = [this, &slot, second = std::move(second)] {
      slot->isVisible = false;
      gateThen(second);
    };
  }
  slot = root_->insert(std::make_unique<PromptWindow>(o));
  slot->name = name;
}

bool MainMenuScene::isPromptOpen() const {
  // nothingPrompt_ is null until first needed. The gate isn't kept in a field, so it's looked up
  // by the name gateThen gives it, and counts as a prompt too.
  for (const PromptWindow* p : {downloadPrompt_, offlinePrompt_, onlinePrompt_, nothingPrompt_})
    if (p && p->isVisible) return true;
  return root_ && root_->findByName("mainMenu.gate") != nullptr;
}

void MainMenuScene::promptOk(PromptWindow* prompt) {
  prompt->isVisible = false;
  enableLater();
}

void MainMenuScene::enableLater() {
  // The pause keeps the touch that closed the prompt from also acting on the menu behind it.
  after(100, [this] { isInteractionEnabled = true; });
}

void MainMenuScene::gateThen(std::function<void()> onPassed, std::function<void()> onNotPassed) {
  isInteractionEnabled = false;
  // The gate may report after the scene is gone, so the token is checked before any member is
  // touched. Taps come back before the callbacks run, which leaves a callback free to turn them
  // off again.
  auto cb = [this, alive = token(), onPassed, onNotPassed](bool passed) {
    if (alive.expired()) return;
    isInteractionEnabled = true;
    if (passed) {
      if (onPassed) onPassed();
    } else if (onNotPassed) {
      onNotPassed();
    }
  };
  auto* gate = root_->insert(std::make_unique<ParentalGate>(app(), *root_, cb, true));
  gate->name = "mainMenu.gate";
}

void MainMenuScene::showParentGate(std::function<void()> onNotPassed) {
  gateThen([] { app().sceneManager->gotoScene("scenes.parentMenu", self); }, std::move(onNotPassed));
}

void MainMenuScene::goToNameSelect() {
  app().persistentData->sub(state::playerProfile).set("create", false);
  app().sceneManager->gotoScene("scenes.setPlayerName", self);
}

void MainMenuScene::goToAvatarSelect() {
  app().persistentData->sub(state::playerProfile).set("create", false);
  app().sceneManager->gotoScene("scenes.avatarSelect", self);
}

void MainMenuScene::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  app().offlinePacks->resumeAnyPendingAssetPackDownloads();
  app().apiService->syncAll();  // not awaited
  RunState& pd = *app().persistentData;
  pd.clear(state::challenges);
  pd.clear(state::selectedCategory);
  // Undoes what tapPlay left behind when it went to another scene; the error branch below turns
  // taps off again until its prompt is closed.
  isInteractionEnabled = true;
  const Loader::CriticalDownloadError err = app().loader->hasCriticalDownloadError(true);
  if (err.hasError) {
    isInteractionEnabled = false;
    const Constants::ErrorTypes& types = constants().errorTypes;
    PromptWindow* prompt = nullptr;
    if (err.errorType == types.downloadOffline) {
      prompt = offlinePrompt_;
    } else if (err.errorType == types.onlineRequired) {
      prompt = onlinePrompt_;
    } else {
      // The other two prompts have fixed texts. This one is reused for different errors, so
      // value_or also replaces the text of an earlier one.
      downloadPrompt_->setHeading(err.heading.value_or(defaultDownloadHeading_));
      downloadPrompt_->setSubheading(err.subheading.value_or(defaultDownloadText_));
      prompt = downloadPrompt_;
    }
    prompt->isVisible = true;
    prompt->toFront();
  }
  if (tutorialElems.hof) tutorialElems.hof->anim();
  // Comes last because the tour turns taps off itself and the reset above would undo that. It may
  // start with an error prompt open, which is why the tour asks isPromptOpen before it gives taps
  // back.
  if (tour_) tour_->run();
}

void MainMenuScene::destroy() {
  // The tour goes first, while the objects it animates still exist. Once it's gone it can't clear
  // isTourRunning any more, so that is done here.
  tour_.reset();
  isTourRunning = false;
  if (tutorialElems.challengeProgressIndicator) tutorialElems.challengeProgressIndicator->endAnimate();
  if (tutorialElems.hof) tutorialElems.hof->endAnim();
}

std::unique_ptr<eng::Scene> makeMainMenuScene() { return std::make_unique<MainMenuScene>(); }
