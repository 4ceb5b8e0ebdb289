#pragma once
// The two-answer question loop of the basic and the racing game: the next
// question on the answer panel with the right answer on a random side, its
// clip played and replayed 4000 ms after each end up to five plays (the
// right answer wobbling from the third), and an answer's tick or cross shown,
// faded and followed by the next question.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classes/records.h"
#include "components/AnswerPanel.h"
#include "engine/Audio.h"
#include "engine/Lifetime.h"
#include "engine/Timers.h"

class QuestionLoop {
 public:
  struct Options {
    eng::LifeToken owner;  // clip ends count only while it lives
    // The game's timers: `fn` after `ms` as far as the game allows, under
    // `key` (empty: none), and a key's timer cancelled.
    std::function<void(std::string_view key, double ms, std::function<void()> fn)> after;
    std::function<void(std::string_view key)> cancel;
    std::function<bool()> over;  // the game has ended
    // What a button shows for the right or the wrong answer.
    std::function<std::string(const Question&, bool right)> answerKey;
    std::function<void(const Question&)> onQuestion;  // a new question, before its answers
    std::function<void()> onNoClip;                   // a question without a clip to play
    std::function<void()> onPlaysUsed;                // the last play's gap is over
    bool replayStoppedClips = true;                   // a clip cut short is replayed too
  };

  explicit QuestionLoop(Options o) : opt_(std::move(o)) {}
  QuestionLoop(const QuestionLoop&) = delete;
  QuestionLoop& operator=(const QuestionLoop&) = delete;

  std::vector<Question> questions;
  std::map<std::string, eng::Sound> clips;  // by question audio code
  AnswerPanel* panel = nullptr;
  bool showsText = false, playsAudio = false;

  // Builds the answer panel in `parent` for the template and asks the
  // questions on it: their text shown and their clips played as the template
  // says. The game keeps the panel.
  std::unique_ptr<AnswerPanel> makePanel(eng::Group& parent, const TemplateSettings& ts,
                                         std::shared_ptr<AnswerObjects> objects, int templateType,
                                         std::function<void(bool isCorrect)> onAnswer);

  const Question& question() const { return questions[static_cast<size_t>(index_)]; }
  // With `advance`, the next question (the first at the start) on the panel;
  // either way its plays count from nothing again.
  void next(bool advance);
  void playClip();
  // Stops the clip; its end is no natural end and starts no replay.
  void stopClip();
  // The clip and the replay waiting after it.
  void stop();
  int plays() const { return plays_; }

  AnswerButton* rightButton() const { return panel->leftBtn->isCorrect ? panel->leftBtn : panel->rightBtn; }
  void hintRight();
  void endHint();
  void cancelHintWobble() {
    if (hinted_) hinted_->cancelInfinityWobble();
  }

  // The tick or the cross on the answered button.
  eng::DisplayObject* showFeedback(bool isCorrect);
  // Fades it after 100 ms (right) or 600 ms (wrong), and 500 ms later, unless
  // the game is over, calls `then` with the next question asked.
  void afterFeedback(eng::DisplayObject* feedback, bool isCorrect, std::function<void()> then);

 private:
  void clipEnded(bool completed);

  Options opt_;
  int index_ = -1;  // no question yet
  int plays_ = 0;
  int channel_ = 0;
  int gen_ = 0;  // a stopped clip's end is not a natural end
  AnswerButton* hinted_ = nullptr;
  static constexpr const char* replayKey = "questionLoop.replay";
};
