/*
 * Leads a parent through nine scenarios: a welcome, six questions about learning areas, an e-mail
 * form behind a parental gate, and a closing picture. The constructor builds all the controls at
 * once; run() then chains the scenarios as an asynchronous series in which each one starts when
 * its predecessor calls its continuation. current_ holds the running scenario, and its generation
 * number lets late animation and sound callbacks see that they are out of date. Answers are stored
 * as they are tapped, and judgeEnd() reads them back to choose between finishing and offering a
 * replay.
 */
#include "scenes/learningSettingsTour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/AudioHandler.h"
#include "classes/LearningSettingService.h"
#include "classes/UserDataService.h"
#include "components/ParentalGate.h"
#include "components/SlickProgressBar.h"
#include "components/WobbetMC.h"
#include "components/menuHelpers.h"
#include "components/parentMenu/LearningSettingsPanel.h"
#include "engine/Engine.h"

namespace {

const char* const hostPet = "WOBBET66";
const eng::Color white = eng::Color::rgb(1, 1, 1);
const eng::Color lightRed = eng::Color::rgb(0.905f, 0.596f, 0.596f);
const char* const askEmail = "Enter your email address";

// Each scenario's picture: folder of assetsDir and file; no file for none.
struct Scene {
  // A reference into the shared constants, not a copy, so an entry is valid only as long as those
  // strings are.
  const std::string& folder;
  const char* file;
};

// Entry k - 1 belongs to scenario k, so the order matters and there must be at least scenarioCount
// entries. The eighth has no file because that scenario shows the e-mail form instead.
std::vector<Scene> scenarioPictures() {
  const Constants::AssetsDir& d = constants().assetsDir;
  return {{d.general, "logo.png"},
          {d.learningSettings, "Reading-Games.png"},
          {d.learningSettings, "Numeracy-Games.png"},
          {d.learningSettings, "Step-By-Step-Videos.png"},
          {d.tutorial, "10.png"},
          {d.learningSettings, "Adventure-Stories.png"},
          {d.tutorial, "7.png"},
          {d.learningSettings, nullptr},
          {d.learningSettings, "Rorovododezi App-140.png"}};
}

eng::TextStyle labelStyle(float size) {
  eng::TextStyle s = menu::boldStyle(size);
  s.color = white;
  return s;
}

}  // namespace

// The parent's token is kept beside the pointer, because the parental gate and the text field's
// events use the parent long after construction. Clips are loaded in scenario order, which makes
// clips_[k - 1] the speech of scenario k.
LearningSettingsTutorializer::LearningSettingsTutorializer(eng::Group& parentView)
    : parentView_(&parentView), parentAlive_(parentView.token()) {
  buildElements();
  AudioHandler& ah = *app().audioHandler;
  const std::string docs = app().documentsDir;
  for (int k = 1; k <= scenarioCount; ++k)
    clips_.push_back(
        ah.loadSound(fillTemplate(constants().docPath.speechAudio, "SAPIntro" + std::to_string(k)), docs));
  tapSound_ = ah.loadSound("assets/audio/tap-fx.mp3");
}

// Timers and the life token end before the sound is stopped, so a callback set off by the stop
// finds the token expired and leaves this object alone. The listeners on the controls test the
// same token.
LearningSettingsTutorializer::~LearningSettingsTutorializer() {
  cancelTimers();
  life_.end();
  if (!current_.ended && current_.channel) eng::engine().audio().stop(current_.channel);
}

void LearningSettingsTutorializer::buildElements() {
  const Constants& c = constants();
  const auto& sc = c.viewDefs.screen;
  const auto& vp = c.viewDefs.viewPort;
  group_ = parentView_->add<eng::Group>();
  group_->name = "lsTour";
  // Sizes come from the whole screen but the centre from the view port; the layout below places
  // things as fractions of the screen size around that centre.
  bw_ = static_cast<float>(sc.width);
  bh_ = static_cast<float>(sc.height);
  cx_ = static_cast<float>(vp.originX + vp.width / 2);
  cy_ = static_cast<float>(vp.originY + vp.height / 2);

  addBackground();
  addPictures();
  addHost();
  addProgress();
  addAnswers();
  addEmailForm();
  addEndMessage();
}

// The background covers the screen and takes the taps that fall beside the controls.
void LearningSettingsTutorializer::addBackground() {
  const Constants& c = constants();
  if (auto bg = eng::Image::load(menu::image(c.assetsDir.learningSettings, "BG.jpg"))) {
    bg->setWidth(bw_);
    bg->setHeight(bh_);
    bg_ = group_->insert(std::move(bg));
  } else {
    auto* r = group_->add<eng::Rect>(bw_, bh_);
    r->fill = eng::Fill::solid(eng::Color::rgb(0.35f, 0.62f, 0.85f));
    bg_ = r;
  }
  bg_->setPosition(cx_, cy_);
  bg_->name = "lsTour.bg";
  bg_->addTapListener([](eng::TapEvent&) { return true; });
}

// The pictures, hidden until their scenario; the last one's tap ends the tour.
void LearningSettingsTutorializer::addPictures() {
  const std::vector<Scene> pics = scenarioPictures();
  for (int k = 1; k <= scenarioCount; ++k) {
    eng::DisplayObject* p = nullptr;
    if (pics[k - 1].file) {
      p = menu::addImage(*group_, menu::image(pics[k - 1].folder, pics[k - 1].file));
      if (k >= 2 && k <= 7) {
        // Shrinks to fit 770 by 440 and never enlarges: a 1540 by 660 picture gives 0.5 and 0.67,
        // so it is drawn at 0.5. The lower bound of 1 keeps an empty picture from dividing by
        // zero.
        const float s = std::min({1.f, 770.f / std::max(p->width(), 1.f), 440.f / std::max(p->height(), 1.f)});
        p->xScale = p->yScale = s;
        p->setPosition(cx_ - 0.11f * bw_, cy_ - 0.05f * bh_);
      }
      p->isVisible = false;
      p->name = "lsTour.picture" + std::to_string(k);
    }
    // A null is stored for a scenario without a picture, so that the index stays k - 1 for the
    // others.
    pictures_.push_back(p);
  }
  if (eng::DisplayObject* closing = pictures_[8]) {
    closing->addTapListener([this, alive = life_.token()](eng::TapEvent&) {
      if (!alive.expired() && picture9Tappable_ && accepts() && current_.k == 9) {
        playTap();
        endAnswered();
      }
      return true;
    });
  }
}

// The host, anchored at 0.6 of its height.
void LearningSettingsTutorializer::addHost() {
  auto mc = WobbetMC::create(hostPet);
  mc->anchorY = 0.6f;
  mc->xScale = mc->yScale = orgScale_;
  // Measured once at the resting scale; the form's width, the host's place on the right and the
  // picture under the host are all worked out from these two numbers.
  orgWidth_ = mc->width() * orgScale_;
  orgHeight_ = mc->height() * orgScale_;
  mc->setPosition(cx_, cy_);
  mc->name = "lsTour.host";
  host_ = group_->insert(std::move(mc));
}

// Progress: the bar of six and the back button to its left.
void LearningSettingsTutorializer::addProgress() {
  const Constants& c = constants();
  progress_ = group_->add<eng::Group>();
  progress_->name = "lsTour.progress";
  bar_ = progress_->insert(std::make_unique<SlickProgressBar>(6));
  const float barH = std::max(bar_->height(), 1.f), barW = bar_->width();
  back_ = menu::addImage(*progress_, menu::image(c.assetsDir.general, "back.png"));
  back_->name = "lsTour.back";
  // Makes the button 1.2 times as tall as the bar: with a bar of 50 and a picture of 100 the scale
  // is 0.6. A picture without height keeps its scale, which avoids a division by zero.
  if (back_->height() > 0) back_->xScale = back_->yScale = 1.2f * barH / back_->height();
  back_->anchorX = 1;
  back_->x = -barW / 2 - 20;
  back_->addTapListener([this, alive = life_.token()](eng::TapEvent&) {
    // Going back works in scenarios 3 to 7 only, so the earliest target is 2, the first question,
    // and the welcome is not repeated.
    if (alive.expired() || !accepts() || current_.k < 3 || current_.k > 7 || !back_->isVisible) return true;
    playTap();
    // The old series is cancelled before the scenario ends, since a new one is built from the
    // earlier scenario. The function given to endAnswered() takes the place of the old
    // continuation, so just one series goes on.
    if (sequence_) sequence_->cancel();
    const int to = current_.k - 1;
    endAnswered([this, to] { startFromScenario(to); });
    return true;
  });
  progress_->setPosition(cx_, cy_ - 0.45f * bh_ + progress_->height() / 2);
  progress_->isVisible = false;
}

// The answers: No, Little, Yes.
void LearningSettingsTutorializer::addAnswers() {
  const Constants& c = constants();
  const char* files[3] = {"No.png", "Little.png", "Yes.png"};
  const char* names[3] = {"lsTour.no", "lsTour.little", "lsTour.yes"};
  for (int v = 0; v < 3; ++v) {
    eng::DisplayObject* a = menu::addImage(*group_, menu::image(c.assetsDir.learningSettings, files[v]));
    // v - 1 is -1, 0 or 1, which puts the answers left, centre and right. The same v is the value
    // stored for the answer: 0 for No, 1 for Little, 2 for Yes.
    a->setPosition(cx_ + (v - 1) * 0.3f * bw_, cy_ + 0.36f * bh_);
    a->isVisible = false;
    a->name = names[v];
    a->addTapListener([this, v, alive = life_.token()](eng::TapEvent&) {
      if (!alive.expired()) answerTapped(v);
      return true;
    });
    answers_[v] = a;
  }
}

// The e-mail form: centred, or moved left (and narrowed if need be) so
// that it leaves the host at the bottom right uncovered.
void LearningSettingsTutorializer::addEmailForm() {
  const Constants& c = constants();
  const float fh = 0.1f * bh_;
  // The free strip runs from 20 inside the left edge to 20 short of the host. With a width of
  // 1000, the centre at 500 and a host 300 wide, rightX() is 840 and the strip is 20 to 670; the
  // form becomes 650 wide, centred at 345.
  const float freeLeft = cx_ - bw_ / 2 + 20, freeRight = rightX() - orgWidth_ / 2 - 20;
  const float fw = std::min(0.8f * bw_, freeRight - freeLeft);
  form_ = group_->add<eng::Group>();
  form_->name = "lsTour.email";
  form_->setPosition(std::min(cx_, freeRight - fw / 2), cy_);
  // A dark band under the label, so that its white and its light red read
  // on any background.
  label_ = form_->add<eng::Text>(askEmail, labelStyle(30));
  // The label is made first because the plate takes its height from it, and is brought back in
  // front afterwards. The label ends at 0 and the plate at 8, with 16 more height, which leaves 8
  // above and below the text.
  auto* plate = form_->add<eng::RoundedRect>(fw, label_->height() + 16, 12);
  plate->setFillColor(eng::Color::rgb(0.1f, 0.14f, 0.3f, 0.85f));
  plate->anchorY = 1;
  plate->y = 8;
  plate->name = "lsTour.email.labelPlate";
  label_->toFront();
  label_->name = "lsTour.email.label";
  label_->anchorY = 1;
  field_ = form_->add<eng::TextField>(fw, fh, "email");
  field_->name = "lsTour.email.field";
  field_->setFont(menu::font(c.fonts.VAGRounded), fh * 0.5f);
  field_->y = 20 + fh / 2;  // a native field stands on its centre
  field_->isVisible = false;
  field_->setUserInputListener([this, alive = life_.token()](const eng::TextFieldEvent& e) {
    if (!alive.expired()) onFieldEvent(e);
  });
  submit_ = menu::addImage(*form_, menu::image(c.assetsDir.learningSettings, "Submit.png"));
  noThanks_ = menu::addImage(*form_, menu::image(c.assetsDir.learningSettings, "No-Thanks.png"));
  for (eng::DisplayObject* b : {submit_, noThanks_}) {
    b->anchorY = 0;
    // The field covers 20 to 20 + fh, so the buttons begin 50 below it.
    b->y = 20 + fh + 50;
  }
  submit_->x = -0.1f * bw_;
  noThanks_->x = 0.1f * bw_;
  submit_->name = "lsTour.email.submit";
  noThanks_->name = "lsTour.email.noThanks";
  submit_->addTapListener([this, alive = life_.token()](eng::TapEvent&) {
    if (!alive.expired() && accepts() && current_.k == 8) {
      playTap();
      submitEmail();
    }
    return true;
  });
  noThanks_->addTapListener([this, alive = life_.token()](eng::TapEvent&) {
    if (!alive.expired() && accepts() && current_.k == 8) {
      playTap();
      if (field_->isFocused()) eng::engine().input().setKeyboardFocus(nullptr);
      endAnswered();
    }
    return true;
  });
  form_->isVisible = false;
}

// The end message with Replay.
void LearningSettingsTutorializer::addEndMessage() {
  const Constants& c = constants();
  endMessage_ = group_->add<eng::Group>();
  endMessage_->name = "lsTour.endMessage";
  endMessage_->setPosition(cx_, cy_);
  auto* msg = endMessage_->add<eng::Text>("Please enable at least one learning area.", labelStyle(30));
  msg->anchorY = 1;
  replay_ = menu::addImage(*endMessage_, menu::image(c.assetsDir.challenges, "Replay.png"));
  replay_->anchorY = 0;
  replay_->y = 30;
  replay_->name = "lsTour.replay";
  replay_->addTapListener([this, alive = life_.token()](eng::TapEvent&) {
    // The last scenario has already ended when this button shows, so the test is on the tap lock
    // and the message itself, not on the running scenario.
    if (alive.expired() || !tapsEnabled_ || !endMessage_->isVisible) return true;
    playTap();
    endMessage_->isVisible = false;
    resetQuestions();
    return true;
  });
  endMessage_->isVisible = false;
}

// onDone is kept for the whole tour, replays included; judgeEnd() calls it once at least one
// learning area is enabled.
void LearningSettingsTutorializer::run(std::function<void()> onDone) {
  onDone_ = std::move(onDone);
  tapsEnabled_ = true;
  runScenarios(1);
}

// Returning to the first question forgets that an area was chosen; going back to a later one, say
// from 5 to 4, keeps it.
void LearningSettingsTutorializer::startFromScenario(int k) {
  if (k <= 2) areaFlag_ = false;
  runScenarios(k);
}

void LearningSettingsTutorializer::resetQuestions() { runScenarios(2); }

// Queues the scenarios from the given one to the last, so 7 gives 7, 8 and 9, with judgeEnd()
// after them. The handle is kept so that the back button can cancel what is left. Each task tests
// the token first, as the series may outlive this object.
void LearningSettingsTutorializer::runScenarios(int from) {
  std::vector<Task> tasks;
  const eng::LifeToken alive = life_.token();
  for (int k = std::max(from, 1); k <= scenarioCount; ++k)
    tasks.push_back([this, k, alive](utils::async::Continuation next) {
      if (!alive.expired()) handleScenario(k, std::move(next));
    });
  sequence_ = utils::async::series(std::move(tasks), [this, alive] {
    if (!alive.expired()) judgeEnd();
  });
}

// Scenario 8 becomes the current one only after the gate is passed; until then current_ still
// describes the scenario before it, which has ended.
void LearningSettingsTutorializer::handleScenario(int k, utils::async::Continuation done) {
  if (k != 8) {
    handleScenarioPost(k, std::move(done));
    return;
  }
  // The e-mail step is for a parent: the gate first, which cannot be closed.
  for (eng::DisplayObject* a : answers_) a->isVisible = false;
  progress_->isVisible = false;
  // The gate is inserted into the parent view, not the tour's own group, so the parent must still
  // exist.
  if (parentAlive_.expired()) return;
  auto gate = std::make_unique<ParentalGate>(
      app(), *parentView_,
      [this, alive = life_.token(), done](bool passed) {
        if (alive.expired()) return;
        // The gate is taken down and its pointer cleared before the form is set up, so the form is
        // not built underneath it.
        if (gate_) gate_->removeSelf();
        gate_ = nullptr;
        if (passed) handleScenarioPost(8, done);
      },
      false);
  gate_ = parentView_->insert(std::move(gate));
  gate_->name = "lsTour.gate";
}

float LearningSettingsTutorializer::rightX() const {
  // 0.4 of its width in from the right edge, or further in when the pet
  // fills its picture to the edge, so that its ear is not cut off.
  return std::min(cx_ + bw_ / 2 - 0.4f * orgWidth_, cx_ + bw_ / 2 - 0.5f * orgWidth_ - 10);
}

// Resets the scale along with the position, so that a size left by an animation does not carry
// over to the new place.
void LearningSettingsTutorializer::placeHost(float x, float y) {
  host_->setPosition(x, y);
  host_->xScale = host_->yScale = orgScale_;
}

// Replacing current_ with a higher generation makes callbacks of the former scenario stale, for
// example a pop-up that finishes after a step back. The controls are set at once, without waiting
// for the host, so a question can be answered while the host is still moving.
void LearningSettingsTutorializer::handleScenarioPost(int k, utils::async::Continuation done) {
  current_ = Running{k, ++generation_, false, std::move(done), 0};
  const int gen = current_.generation;
  const eng::LifeToken alive = life_.token();
  auto talkWhenStill = [this, gen, alive, k] {
    if (!alive.expired() && gen == current_.generation && !current_.ended) talkAndPlay(k);
  };
  const float rightX = this->rightX();
  if (k == 1 || k == 9) {
    placeHost(cx_, cy_);
    host_->popUp(talkWhenStill);
  } else if (k == 2 || k == 8) {
    const float ty = k == 2 ? cy_ : cy_ + 0.2f * bh_;
    // After a step back from 3 the host already stands here, so it speaks at once instead of
    // leaving and returning. The tolerance of 1 absorbs small differences in position.
    if (k == 2 && host_->isVisible && std::fabs(host_->x - rightX) <= 1 && std::fabs(host_->y - ty) <= 1) {
      talkAndPlay(k);
    } else {
      host_->popOut([this, alive, gen, rightX, ty, talkWhenStill] {
        // The scenario may have been answered while the host was leaving. finishScenario() has
        // then put the host in place itself, and a second pop-up would disturb the next scenario.
        if (alive.expired() || gen != current_.generation || current_.ended) return;
        placeHost(rightX, ty);
        host_->popUp(talkWhenStill);
      });
    }
  } else {
    // Scenarios 3 to 7 leave the host where scenario 2 put it.
    talkAndPlay(k);
  }

  // The picture.
  if (eng::DisplayObject* p = pictures_[k - 1]) {
    if (k == 1 || k == 9) {
      // The host's anchor leaves 0.4 of its height below the centre, and the picture begins at
      // 0.35, so the two overlap slightly: for a height of 400, by 20. The host is brought to the
      // front below and covers that edge.
      p->setPosition(cx_, cy_ + 0.35f * orgHeight_ + p->height() * p->yScale / 2);
      if (k == 9) picture9Tappable_ = true;
    }
    p->isVisible = true;
    p->toFront();
  }
  host_->toFront();

  // Progress and back button.
  if (k == 2) progress_->isVisible = true;
  if (k == 8) progress_->isVisible = false;
  // The welcome shows 0 and the six questions 1 to 6; the cap keeps scenarios 8 and 9 at 6.
  bar_->setProgress(std::min(k - 1, 6));
  back_->isVisible = k >= 3;

  // Answers, e-mail form.
  for (eng::DisplayObject* a : answers_) {
    a->isVisible = k >= 2 && k <= 7;
    a->toFront();
  }
  form_->isVisible = k == 8;
  // The field has its own flag, set to hidden when it was built, so showing the form alone would
  // not show it.
  field_->isVisible = k == 8;
  progress_->toFront();
  form_->toFront();
}

// Returns the channel, or 0 when the clip is missing. In that case onEnd is still scheduled,
// through the timer, so that the welcome, which has no answer to wait for, cannot hold up the
// tour.
int LearningSettingsTutorializer::playAudio(const eng::Sound& sound, std::function<void()> onEnd) {
  eng::Audio& audio = eng::engine().audio();
  if (!audio.isValid(sound)) {
    std::fprintf(stderr, "[learningSettingsTour] a clip is missing: the scenario goes on without it\n");
    after(0, std::move(onEnd));
    return 0;
  }
  eng::PlayOptions o;
  o.onComplete = [alive = life_.token(), onEnd = std::move(onEnd)](bool completed) {
    // A clip that was stopped reports false and does not call onEnd, so ending a scenario early
    // does not also count as its clip running out.
    if (completed && !alive.expired()) onEnd();
  };
  return audio.play(sound, std::move(o));
}

void LearningSettingsTutorializer::talkAndPlay(int k) {
  host_->talk();
  const int gen = current_.generation;
  // The generation is captured by value, so that the end of this clip is matched to the scenario
  // that started it.
  current_.channel = playAudio(clips_[k - 1], [this, gen] { clipEnded(gen); });
}

void LearningSettingsTutorializer::clipEnded(int gen) {
  if (gen != current_.generation || current_.ended) return;
  // Cleared before finishScenario() runs, which would otherwise stop a channel that has already
  // finished.
  current_.channel = 0;
  host_->idle();
  // Only the welcome goes on by itself; the others wait for their answer.
  if (current_.k == 1) finishScenario(false, {});
}

// The first answer wins: a second one for the same scenario would otherwise start the continuation
// twice.
void LearningSettingsTutorializer::endAnswered(utils::async::Continuation next) {
  if (current_.ended) return;
  finishScenario(true, std::move(next));
}

// Brings the scenario to rest whatever stage it had reached, then goes on after a short pause.
// `next`, given by the back button, replaces the series' own continuation; without it the series
// moves to its next task.
void LearningSettingsTutorializer::finishScenario(bool answered, utils::async::Continuation next) {
  const int k = current_.k;
  // Set before the sound and the animation are stopped, so that callbacks they set off see an
  // ended scenario and return.
  current_.ended = true;
  host_->idle();
  if (current_.channel) eng::engine().audio().stop(current_.channel);
  current_.channel = 0;
  // An answer can come while the host is popping out or in. The animation is cut here, and for 2
  // and 8 the host is made visible at its final place, because the scenarios that follow 2 rely on
  // finding it there.
  eng::engine().transitions().cancel(host_);
  if (answered && (k == 2 || k == 8)) {
    host_->isVisible = true;
    host_->setPosition(rightX(), k == 2 ? cy_ : cy_ + 0.2f * bh_);
  }
  if (answered && k == 8) {
    if (field_->isFocused()) eng::engine().input().setKeyboardFocus(nullptr);
    shift_.down();
    form_->isVisible = false;
    field_->isVisible = false;
    // Replay can lead to this form again, so an error message and its colour are put back to the
    // first prompt.
    label_->setText(askEmail);
    label_->setFillColor(white);
  }
  host_->xScale = host_->yScale = orgScale_;
  if (eng::DisplayObject* p = pictures_[k - 1]) p->isVisible = false;
  tapsEnabled_ = false;
  // Held in a local and captured by value, because running it replaces current_ and the
  // continuation stored there.
  utils::async::Continuation go = next ? std::move(next) : current_.done;
  after(tapPause, [this, go] {
    // Unlocked before going on: the next step may be the end message, whose Replay button needs
    // taps enabled.
    tapsEnabled_ = true;
    if (go) go();
  });
}

void LearningSettingsTutorializer::judgeEnd() {
  // The stored answers decide: an area answered Yes and then No after a
  // back step leaves the flag set with nothing enabled.
  if (!app().learningSettingService->areSettingsEmpty()) {
    group_->isVisible = false;
    for (eng::DisplayObject* a : answers_) a->isVisible = false;
    field_->isVisible = false;
    // The last act on this path: nothing of the tour is used after the caller's function has run.
    if (onDone_) onDone_();
    return;
  }
  host_->isVisible = false;
  for (eng::DisplayObject* a : answers_) a->isVisible = false;
  progress_->isVisible = false;
  endMessage_->isVisible = true;
  endMessage_->toFront();
}

// Scenarios 2 to 7 map to learning areas 0 to 5, so answering Little in scenario 4 stores 1 for
// area 2. The value is stored before the scenario ends, which lets judgeEnd() read a complete set
// of answers.
void LearningSettingsTutorializer::answerTapped(int value) {
  const int k = current_.k;
  if (!accepts() || k < 2 || k > 7) return;
  playTap();
  setLearningSettings(learningAreas().at(static_cast<size_t>(k - 2)).pairs, value);
  if (value > 0) areaFlag_ = true;
  endAnswered();
}

// One area may cover several subject and type pairs, and all get the same value. A pair that fails
// to store is logged and the rest are still tried, so the tour goes on.
void LearningSettingsTutorializer::setLearningSettings(
    const std::vector<std::pair<std::string, std::string>>& pairs, int64_t value) {
  for (const auto& [subject, type] : pairs)
    if (!app().learningSettingService->set(subject, type, value))
      std::fprintf(stderr, "[learningSettingsTour] a learning setting could not be stored\n");
}

// The scenario ends only when the address passes the check and is stored. Either failure shows the
// same red label and leaves the form open for another try; a storage failure is logged as well.
void LearningSettingsTutorializer::submitEmail() {
  if (field_->isFocused()) eng::engine().input().setKeyboardFocus(nullptr);
  const std::optional<std::string> address = utils::checkedEmail(field_->text());
  if (address && app().userDataService->setUserPref(UserDataService::prefs.parentEmail, *address)) {
    endAnswered();
    return;
  }
  if (address) std::fprintf(stderr, "[learningSettingsTour] the e-mail address could not be stored\n");
  label_->setText("Enter a valid email address");
  label_->setFillColor(lightRed);
}

void LearningSettingsTutorializer::onFieldEvent(const eng::TextFieldEvent& e) {
  // A parent that has gone is passed as null instead of a dangling pointer. Submitting from the
  // field is held to the same conditions as the Submit button, so a late event cannot end another
  // scenario.
  shift_.follow(e, parentAlive_.expired() ? nullptr : parentView_, [this] {
    if (accepts() && current_.k == 8) submitEmail();
  });
}

// The channel is not kept, so finishScenario(), which stops only the speech clip, lets the tap
// sound play out.
void LearningSettingsTutorializer::playTap() {
  eng::PlayOptions o;
  eng::engine().audio().play(tapSound_, o);
}
