/*
 * Plays a spoken tour over the main menu in numbered steps. The constructor decides whether it
 * plays and, if so, hides parts of the menu and adds the demo board, the picture cards and the
 * host; run then blocks taps and hands the steps to a series. Each step animates its objects
 * beside the host's speech and calls next a pause after the clip ends, so the speech sets the
 * pace. restoreMenu puts the menu back and returns the taps. The menu's tutorialElems has to be
 * filled before construction, and callbacks given to the engine are tied to the life_ token that
 * the destructor ends.
 */
#include "scenes/mainMenuTour.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/FancyAnimationHelper.h"
#include "classes/LearningSettingService.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "components/AnimatedSprite.h"
#include "components/ChallengeProgressIndicator.h"
#include "components/HallOfFameCard.h"
#include "components/HallOfFameViewer.h"
#include "components/WobbetMC.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "engine/ScrollView.h"

namespace {

const char* const hostPet = "WOBBET29";
constexpr float hostScale = 1.5f;

FancyAnimationHelper::Animations* anims(eng::DisplayObject* o) { return o ? FancyAnimationHelper::of(*o) : nullptr; }

void wobble(eng::DisplayObject* o) {
  if (auto* a = anims(o); a && a->wobble) a->wobble({});
}

}  // namespace

// Step i plays entry i - 1, so this is the order of the steps: step 14 plays SAP51.
const std::vector<std::string>& MainTutorializer::clipIds() {
  static const std::vector<std::string> ids = {"SAP46",   "SAP47",   "SAP48_1", "SAP48_2", "SAP48_3",
                                               "SAP48_4", "SAP48_5", "SAP48_6", "SAP48_7", "SAP48_8",
                                               "SAP49_1", "SAP49_2", "SAP50",   "SAP51",   "SAP52"};
  return ids;
}

// Gives short clips time to sink in: 800 ms are followed by 1200, 2000 in all. From 1500 ms on the
// minimum of 500 applies, and a missing clip, reported as 0, gets 2000.
double MainTutorializer::holdAfterClip(double clipMs) {
  return clipMs < 3000 ? std::max(500.0, 2000 - clipMs) : 500.0;
}

MainTutorializer::MainTutorializer(MainMenuScene& menu) : menu_(menu) {
  RunState& pd = *app().persistentData;
  active_ = pd.isTrue(state::shouldPlayTutorial) || app().learningSettingService->areSettingsEmpty();
  // Cleared as soon as it's read, whether or not the tour gets to run, so one request is used up
  // once; empty learning settings start the tour without it.
  pd.set(state::shouldPlayTutorial, false);
  if (active_) prepare();
}

MainTutorializer::~MainTutorializer() {
  cancelTimers();
  // The token ends before the sound is stopped, so a completion call set off by the stop finds it
  // expired and leaves this object alone.
  life_.end();
  if (sequence_) sequence_->cancel();
  if (channel_) eng::engine().audio().stop(channel_);
}

// Wraps a callback for the engine, which may fire it after the tour is gone; it then does nothing.
std::function<void()> MainTutorializer::guard(std::function<void()> fn) {
  return [alive = life_.token(), fn = std::move(fn)] {
    if (!alive.expired() && fn) fn();
  };
}

eng::DisplayObject* MainTutorializer::picture(int step) const {
  return step >= 3 && step <= 12 ? pictures_[static_cast<size_t>(step - 3)] : nullptr;
}

// Runs from the constructor, so the menu's parts are already hidden when show reaches its last
// phase. The menu leaves out objects whose image didn't load, hence the null checks.
void MainTutorializer::prepare() {
  MainMenuScene::TutorialElems& t = menu_.tutorialElems;
  const Constants& c = constants();
  const auto& sc = c.viewDefs.screen;
  eng::Group& root = *menu_.view;

  if (t.avatarGroup) t.avatarGroup->isVisible = false;
  if (t.challengeProgressIndicator) t.challengeProgressIndicator->isVisible = false;
  if (t.hof) t.hof->isVisible = false;

  // The demo board, left of and above the real one by its own frame's offset.
  if (t.playGroup && t.challengeProgressIndicator) {
    ChallengeProgressIndicator* real = t.challengeProgressIndicator;
    auto demo = ChallengeProgressIndicator::tutorialView();
    demo->anchorX = real->anchorX;
    demo->anchorY = real->anchorY;
    demo->xScale = real->xScale;
    demo->yScale = real->yScale;
    // The frame's offset of 17 by 16 is in unscaled units: at a scale of 0.5 the demo lies 8.5 to
    // the left and 8 above.
    demo->setPosition(real->x - 17 * real->xScale, real->y - 16 * real->yScale);
    demo->name = "mainMenu.tutorialCPI";
    t.tutorialCPI = t.playGroup->insert(std::move(demo));
  }
  if (t.hof) {
    auto card = HallOfFameCard::create(app(), HallOfFameCard::types().rewardGames, 22);
    card->xScale = t.hof->xScale;
    card->yScale = t.hof->yScale;
    card->setPosition(t.hof->x, t.hof->y);
    card->isVisible = false;
    card->name = "mainMenu.hofTutorial";
    t.hofTutorial = root.insert(std::move(card));
  }

  if (t.avatarSprite) FancyAnimationHelper::addWobble(*t.avatarSprite);
  if (t.playChallengeBtn) FancyAnimationHelper::addWobble(*t.playChallengeBtn);
  if (t.avatarGroup) FancyAnimationHelper::addPopUp(*t.avatarGroup);
  for (eng::Image* icon : t.categoryBtns)
    if (icon) FancyAnimationHelper::addWobble(*icon, {10, 100, 8});

  // Hides the demo board too, as it sits in this group. The real board was hidden on its own above
  // and stays so when step 13 brings the group back.
  if (t.playGroup) t.playGroup->isVisible = false;
  if (t.logo) t.logo->isVisible = false;

  // The pictures of the course steps, each on a card of its own size.
  for (int k = 3; k <= 12; ++k) {
    auto* card = root.add<eng::Group>();
    card->name = "mainMenu.tour.picture" + std::to_string(k);
    auto img = eng::Image::load(menu::image(c.assetsDir.tutorial, std::to_string(k) + ".png"));
    // A missing picture still gets a card, 200 by 150, since picture() finds the card of step k at
    // index k - 3 and a gap would shift the rest.
    const float w = img ? img->width() : 200, h = img ? img->height() : 150;
    auto* back = card->add<eng::RoundedRect>(w, h, 30.f);
    back->fill = eng::Fill::gradient(eng::Color::rgb(1, 0.976f, 0.894f), eng::Color::rgb(1, 0.964f, 0.713f));
    if (img) card->insert(std::move(img));
    card->isVisible = false;
    FancyAnimationHelper::addPopUp(*card);
    pictures_.push_back(card);
  }

  auto mc = WobbetMC::create(hostPet);
  mc->xScale = mc->yScale = hostScale;
  mc->setPosition(static_cast<float>(sc.originX + sc.width / 2), static_cast<float>(sc.originY + sc.height / 2));
  mc->name = "mainMenu.tour.host";
  host_ = root.insert(std::move(mc));

  AudioHandler& ah = *app().audioHandler;
  const std::string docs = app().documentsDir;
  for (const std::string& id : clipIds())
    clips_.push_back(ah.loadSound(fillTemplate(c.docPath.speechAudio, id), docs));
}

void MainTutorializer::run() {
  // The menu calls this whenever its show reaches the last phase; the step check lets the tour
  // start only once.
  if (!active_ || step_ != 0) return;
  menu_.isTourRunning = true;
  menu_.isInteractionEnabled = false;
  if (eng::ScrollView* bar = menu_.tutorialElems.bottomPanel) bar->setIsLocked(true);
  step_ = 1;
  host_->toFront();
  host_->popUp(guard([this] {
    std::vector<utils::async::Task> steps;
    for (int i = 1; i <= stepCount; ++i)
      steps.push_back([this, i, alive = life_.token()](Next next) {
        if (!alive.expired()) runStep(i, std::move(next));
      });
    sequence_ = utils::async::series(std::move(steps), guard([this] { restoreMenu(); }));
  }));
}

void MainTutorializer::runStep(int i, Next next) {
  step_ = i;
  if (i == 1 || i == 15) return stepGreeting(i, std::move(next));
  if (i == 2) return stepAvatar(std::move(next));
  if (i == 13) return stepPlayBlock(std::move(next));
  if (i == 14) return stepHallOfFame(std::move(next));
  stepCourse(i, std::move(next));
}

void MainTutorializer::talk(int i, std::function<void(double)> onEnd) {
  const eng::Sound& clip = clips_[static_cast<size_t>(i - 1)];
  eng::Audio& audio = eng::engine().audio();
  host_->talk();
  auto ended = [this, onEnd = std::move(onEnd)](double ms) {
    channel_ = 0;
    host_->idle();
    onEnd(ms);
  };
  if (!audio.isValid(clip)) {
    // A missing clip must not leave the menu without taps: the step goes on silently.
    std::fprintf(stderr, "[mainMenuTour] the clip %s is missing\n", clipIds()[static_cast<size_t>(i - 1)].c_str());
    // Deferred by a zero timer so that onEnd comes after the caller has finished its own set-up,
    // as it does with a real clip.
    after(0, [ended] { ended(0); });
    return;
  }
  const double ms = audio.durationMs(clip);
  eng::PlayOptions o;
  o.onComplete = [alive = life_.token(), ended, ms](bool) {
    if (!alive.expired()) ended(ms);
  };
  channel_ = audio.play(clip, std::move(o));
}

void MainTutorializer::stepGreeting(int i, Next next) {
  talk(i, [this, next](double) { after(500, next); });
}

void MainTutorializer::stepAvatar(Next next) {
  MainMenuScene::TutorialElems& t = menu_.tutorialElems;
  talk(2, [this, next](double) { after(500, next); });
  // Runs beside the speech, which alone decides when the step ends. The wobble comes 2000 + 7000 =
  // 9000 ms after the start and falls into a later step if the clip is short.
  after(2000, [this, &t] {
    if (t.avatarGroup) {
      t.avatarGroup->toFront();
      host_->toFront();
      if (auto* a = anims(t.avatarGroup); a && a->popUp) a->popUp({});
    }
    if (auto* sprite = dynamic_cast<AnimatedSprite*>(t.avatarSprite))
      sprite->animPlayChain({"victory_jump", "idle"});
    after(7000, [&t] { wobble(t.avatarSprite); });
  });
}

eng::Vec2 MainTutorializer::picturePlace() const {
  const auto& sc = constants().viewDefs.screen;
  const float frameW = host_->width() * hostScale;
  return {static_cast<float>(sc.originX + (sc.width - 0.7f * frameW) / 2),
          static_cast<float>(sc.originY + 0.4f * sc.height)};
}

void MainTutorializer::scrollBar(float x, std::function<void()> then) {
  eng::ScrollView* bar = menu_.tutorialElems.bottomPanel;
  if (!bar) {
    // With no bar the follow-up runs at once; otherwise restoreMenu would stop short of giving the
    // taps back.
    if (then) then();
    return;
  }
  bar->scrollToPosition(x, std::nullopt, 400, then ? guard(std::move(then)) : std::function<void()>{});
}

void MainTutorializer::stepCourse(int k, Next next) {
  MainMenuScene::TutorialElems& t = menu_.tutorialElems;
  const auto& sc = constants().viewDefs.screen;
  // The later icons lie at the far end of the bar. The content moves left, so the target is
  // negative: 1475 wide in a view of 1024 gives -451.
  if (k > 7)
    if (eng::ScrollView* bar = t.bottomPanel) scrollBar(-(bar->scrollWidth() - bar->viewWidth()));
  // Steps 3 to 10 show icons 1 to 8; step 12 the last, the pet chooser's; step 11 none.
  eng::Image* icon = nullptr;
  if (k <= 10) icon = t.categoryBtns.size() > static_cast<size_t>(k - 3) ? t.categoryBtns[k - 3] : nullptr;
  if (k == 12 && !t.categoryBtns.empty()) icon = t.categoryBtns.back();

  auto show = [this, k, icon, next] {
    eng::DisplayObject* pic = picture(k);
    talk(k, [this, k, icon, pic, next](double ms) {
      const double hold = k == 11 ? 500 : holdAfterClip(ms);
      after(hold, [icon, pic, next] {
        if (pic) pic->isVisible = false;
        if (icon) {
          icon->xScale = icon->yScale = 1;
          // Cancelled before the rotation is reset, or a wobble still running would tilt the icon
          // again.
          eng::engine().transitions().cancel(icon);
          icon->rotation = 0;
        }
        next();
      });
    });
    if (pic) {
      const eng::Vec2 at = picturePlace();
      pic->setPosition(at.x, at.y);
      pic->toFront();
      host_->toFront();
      if (auto* a = anims(pic); a && a->popUp) a->popUp({});
    }
    if (icon) {
      icon->xScale = icon->yScale = 1.1f;
      wobble(icon);
    }
  };
  if (k != 3) return show();
  // The host moves to the right edge for the course steps.
  host_->popOut(guard([this, show, sc] {
    const float halfW = host_->width() * hostScale / 2;
    host_->setPosition(static_cast<float>(sc.originX + sc.width) - halfW, static_cast<float>(sc.originY + sc.height / 2));
    host_->xScale = host_->yScale = hostScale;
    host_->popUp(guard(show));
  }));
}

// sx and sy are copies, so callers can pass the object's current scale although it's overwritten
// here before the growth starts. A null object goes straight to then, so the chain doesn't break.
void MainTutorializer::growFromNothing(eng::DisplayObject* o, float sx, float sy, std::function<void()> then) {
  if (!o) {
    if (then) then();
    return;
  }
  o->isVisible = true;
  o->xScale = o->yScale = 0.001f;
  eng::engine().transitions().to(o, eng::TransitionParams().xScale(sx).yScale(sy).ms(200).then(
                                        then ? guard(std::move(then)) : std::function<void()>{}));
}

void MainTutorializer::shrinkToNothing(eng::DisplayObject* o, std::function<void()> then) {
  if (!o) {
    if (then) then();
    return;
  }
  eng::engine().transitions().to(o, eng::TransitionParams().scale(0.001f).ms(200).then(
                                        then ? guard(std::move(then)) : std::function<void()>{}));
}

// Two chains run side by side: the host moves, talks and calls next, while the play block grows,
// starts the demo board and wobbles its button 4500 ms later. next belongs to the speech, so the
// step goes on even without a play block.
void MainTutorializer::stepPlayBlock(Next next) {
  MainMenuScene::TutorialElems& t = menu_.tutorialElems;
  const auto& sc = constants().viewDefs.screen;
  shrinkToNothing(t.avatarGroup);
  host_->popOut(guard([this, sc, next] {
    host_->setPosition(static_cast<float>(sc.originX + sc.width / 5), host_->y);
    host_->xScale = host_->yScale = hostScale;
    host_->toFront();
    host_->popUp(guard([this, next] { talk(13, [this, next](double) { after(500, next); }); }));
  }));
  if (t.playGroup) {
    const float sx = t.playGroup->xScale, sy = t.playGroup->yScale;
    growFromNothing(t.playGroup, sx, sy, [this, &t] {
      if (t.tutorialCPI) t.tutorialCPI->animate();
      after(4500, [&t] { wobble(t.playChallengeBtn); });
    });
  }
}

void MainTutorializer::stepHallOfFame(Next next) {
  MainMenuScene::TutorialElems& t = menu_.tutorialElems;
  eng::Group* card = t.hofTutorial;
  talk(14, [this, card, next](double) {
    shrinkToNothing(card, [card] { card->isVisible = false; });
    after(500, next);
  });
  if (card) {
    card->toFront();
    host_->toFront();
    growFromNothing(card, card->xScale, card->yScale);
  }
}

// Brings the menu back in a chain: host out, demo board gone, real board grown, bar scrolled to
// the start. Taps return at the end of it, so none can land on a half-restored screen.
void MainTutorializer::restoreMenu() {
  MainMenuScene::TutorialElems& t = menu_.tutorialElems;
  host_->popOut(guard([this, &t] {
    if (t.hof) growFromNothing(t.hof, t.hof->xScale, t.hof->yScale);
    if (t.avatarGroup) {
      t.avatarGroup->isVisible = true;
      // Step 13 left this group at a scale near zero, so the target is the scale saved by
      // createAvatarSprite; its current one would keep it tiny.
      eng::engine().transitions().to(
          t.avatarGroup, eng::TransitionParams().xScale(t.orgScaleX).yScale(t.orgScaleY).ms(200));
    }
    auto finish = [this, &t] {
      if (t.tutorialCPI) {
        t.tutorialCPI->endAnimate();
        t.tutorialCPI->isVisible = false;
      }
      auto scrolledBack = [this, &t] {
        finished_ = true;
        menu_.isTourRunning = false;
        // An open prompt turns taps on itself when it is closed.
        if (!menu_.isPromptOpen()) menu_.isInteractionEnabled = true;
        // Only the horizontal lock is lifted; the bar was made without vertical scrolling.
        if (t.bottomPanel) t.bottomPanel->setIsLocked(false, eng::ScrollView::Axis::Horizontal);
        if (t.logo) t.logo->isVisible = true;
      };
      ChallengeProgressIndicator* real = t.challengeProgressIndicator;
      if (!real) return scrollBar(0, scrolledBack);
      growFromNothing(real, real->xScale, real->yScale, [this, scrolledBack] { scrollBar(0, scrolledBack); });
    };
    if (t.tutorialCPI)
      shrinkToNothing(t.tutorialCPI, finish);
    else
      finish();
  }));
}
