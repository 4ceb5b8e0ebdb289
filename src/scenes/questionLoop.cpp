/*
 * Runs a series of questions with two answer buttons and an optional audio clip. next picks the
 * question and fills the panel, playClip plays its audio and repeats it after a pause until the
 * plays are used up, and showFeedback and afterFeedback close an answer. gen_ ties the end of a
 * clip to the play that started it. The panel must be set, as makePanel does, before next
 * advances.
 */
#include "scenes/questionLoop.h"

#include "engine/Engine.h"
#include "scenes/app.h"

namespace {
constexpr double replayGapMs = 4000;
constexpr int maxPlays = 5, hintPlay = 3;
constexpr double rightFeedbackMs = 100, wrongFeedbackMs = 600, fadeMs = 400, nextAfterFadeMs = 500;
}  // namespace

std::unique_ptr<AnswerPanel> QuestionLoop::makePanel(eng::Group& parent, const TemplateSettings& ts,
                                                     std::shared_ptr<AnswerObjects> objects, int templateType,
                                                     std::function<void(bool isCorrect)> onAnswer) {
  AnswerPanelOptions po;
  po.templateSettings = ts;
  po.objects = std::move(objects);
  po.templateType = templateType;
  po.handleAnswerCB = std::move(onAnswer);
  auto made = std::make_unique<AnswerPanel>(parent, std::move(po));
  // Only a borrowed pointer: the caller owns the panel and must keep it alive while the loop uses
  // it.
  panel = made.get();
  showsText = ts.questionText;
  playsAudio = ts.questionAudio;
  return made;
}

void QuestionLoop::next(bool advance) {
  plays_ = 0;
  // Without advance only the play count restarts; the question and its answers stay.
  if (!advance) return;
  // Wraps from the last question to the first; advancing needs a list that is not empty.
  index_ = (index_ + 1) % static_cast<int>(questions.size());
  const Question& q = question();
  if (showsText) panel->setQuestionText(q.questionText.value_or(""));
  if (opt_.onQuestion) opt_.onQuestion(q);
  const bool rightOnLeft = app().rng().uniform() < 0.5;
  panel->leftBtn->isCorrect = rightOnLeft;
  panel->rightBtn->isCorrect = !rightOnLeft;
  const std::string right = opt_.answerKey(q, true), wrong = opt_.answerKey(q, false);
  panel->setAnswers(rightOnLeft ? right : wrong, rightOnLeft ? wrong : right);
}

void QuestionLoop::playClip() {
  if (opt_.over() || questions.empty()) return;
  const auto& code = question().questionAudio;
  auto clip = playsAudio && code ? clips.find(*code) : clips.end();
  if (clip == clips.end()) {
    if (opt_.onNoClip) opt_.onNoClip();
    return;
  }
  ++plays_;
  if (plays_ == hintPlay) hintRight();
  const int gen = ++gen_;
  eng::PlayOptions o;
  o.onComplete = eng::guarded(opt_.owner, [this, gen](bool completed) {
    // Ends that we caused by stopping it belong to an older generation.
    if (gen != gen_) return;
    channel_ = 0;
    clipEnded(completed);
  });
  channel_ = eng::engine().audio().play(clip->second, o);
}

void QuestionLoop::clipEnded(bool completed) {
  if ((!completed && !opt_.replayStoppedClips) || opt_.over()) return;
  opt_.after(replayKey, replayGapMs, [this] {
    // The pause follows the fifth play too, and then onPlaysUsed runs instead of a sixth play.
    if (plays_ < maxPlays)
      playClip();
    else if (opt_.onPlaysUsed)
      opt_.onPlaysUsed();
  });
}

void QuestionLoop::stopClip() {
  // Raised before the stop, so an end reported because of it counts as out of date and starts no
  // replay.
  ++gen_;
  if (channel_) eng::engine().audio().stop(channel_);
  channel_ = 0;
}

void QuestionLoop::stop() {
  stopClip();
  opt_.cancel(replayKey);
}

void QuestionLoop::hintRight() {
  hinted_ = rightButton();
  hinted_->infinityWobble();
}

void QuestionLoop::endHint() {
  cancelHintWobble();
  hinted_ = nullptr;
}

eng::DisplayObject* QuestionLoop::showFeedback(bool isCorrect) {
  eng::DisplayObject* feedback = isCorrect ? panel->correctImg : panel->wrongImg;
  // Works out the pressed button from the verdict: if the left one is correct and the answer was
  // wrong, it was the right one.
  AnswerButton* answered = panel->leftBtn->isCorrect == isCorrect ? panel->leftBtn : panel->rightBtn;
  answered->setFeedbackImg(feedback);
  eng::engine().transitions().cancel(feedback);
  feedback->isVisible = true;
  feedback->alpha = 1;
  return feedback;
}

void QuestionLoop::afterFeedback(eng::DisplayObject* feedback, bool isCorrect, std::function<void()> then) {
  opt_.after({}, isCorrect ? rightFeedbackMs : wrongFeedbackMs, [this, feedback, then = std::move(then)] {
    eng::engine().transitions().to(feedback, eng::TransitionParams().alpha(0).ms(fadeMs));
    // This wait starts together with the 400 ms fade and outlasts it, so then runs about 600 ms
    // after a right answer and 1100 ms after a wrong one.
    opt_.after({}, nextAfterFadeMs, [this, then] {
      if (!opt_.over()) then();
    });
  });
}
