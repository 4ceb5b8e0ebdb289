#pragma once
// The two-choice answer area of the question games: two AnswerButtons (one
// right, one wrong), an optional question text, an optional counting board and
// the tick and cross shown after an answer. The panel shows and reports; the
// game decides the sides, sets the answers, judges and moves on.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Display.h"
#include "engine/Timers.h"

// The game's view of its questions, worked out from the first question.
struct TemplateSettings {
  bool questionText = false;
  bool questionGraphic = false;
  bool questionAudio = false;
  bool answerGraphic = false;
  bool isCountingGame = false;  // basic game
  bool answerText = false;      // racing game
  bool coloredAnswers = false;  // racing game
};

class AnswerButton;

// The game's answer objects, shared by both buttons. The objects themselves
// live in the display tree (a button moves an object into itself when it
// shows it); `marks` records the button that last took each object.
struct AnswerObjects {
  // graphic key → a question, answer or distractor image, or a dice picture
  std::map<std::string, eng::DisplayObject*> graphics;
  // counting markup → its counting objects
  std::map<std::string, std::vector<eng::DisplayObject*>> counting;
  // racing game: answer text → its pre-rendered rich-text group
  std::map<std::string, eng::DisplayObject*> renderedTexts;
  std::map<const eng::DisplayObject*, const AnswerButton*> marks;
};

struct AnswerButtonOptions {
  bool leftPanelBtn = false;  // an image tile
  float btnWidth = 0, btnHeight = 0;  // image tile only
  bool hasQuestionText = true;        // text button: 0.3 × 0.2 of the viewport, else 0.4 × 0.3
  bool useRenderedTexts = false;      // shows objects of `renderedTexts`
  std::shared_ptr<AnswerObjects> objects;
  std::function<void(bool isCorrect)> clickCB;
};

// One answer; its local origin is its centre, so a wobble turns it in place.
class AnswerButton : public eng::Group {
 public:
  enum class Kind { ImageTile, Text, RichText };
  explicit AnswerButton(AnswerButtonOptions options);

  bool isCorrect = false;
  bool isEnabled = true;

  Kind kind() const { return kind_; }
  float faceWidth() const { return w_; }
  float faceHeight() const { return h_; }
  eng::DisplayObject* face() const { return face_; }
  eng::Text* textObj() const { return text_; }
  // The answer object it shows now (image tile and rich-text kinds).
  eng::DisplayObject* answerObj() const { return answerObj_; }

  // Image tile: nothing. Text: the fitted font size. Rich text: the scale.
  // A key without an object shows nothing (and says so on the console).
  std::optional<float> setAnswer(const std::string& keyOrText);
  // Text kinds: the font size or the object's scale.
  void adjustSize(float value);
  void disable();
  // Moves the tick or cross into this button, at its centre.
  void setFeedbackImg(eng::DisplayObject* image);

  // The endless hint wobble: 5 degrees each way, three swings of 400 ms,
  // 3000 ms between wobbles, until cancelled.
  void infinityWobble();
  void cancelInfinityWobble();
  bool isWobbling() const;

 private:
  bool onTouch(eng::TouchEvent& e);
  void showObject(eng::DisplayObject* obj, float fitW, float fitH, bool onlyShrink);
  void hideOwnPrevious();

  Kind kind_;
  AnswerButtonOptions opts_;
  float w_ = 0, h_ = 0;
  eng::DisplayObject* face_ = nullptr;
  eng::Text* text_ = nullptr;
  eng::DisplayObject* answerObj_ = nullptr;
};

struct AnswerPanelOptions {
  TemplateSettings templateSettings;
  std::shared_ptr<AnswerObjects> objects;
  int templateType = 0;  // constants().templateTypes
  std::function<void(bool isCorrect)> handleAnswerCB;
};

class AnswerPanel {
 public:
  enum class Layout { Bottom, ImageTiles, Counting };
  // Builds the panel's display objects inside `parent` (the game's view).
  AnswerPanel(eng::Group& parent, AnswerPanelOptions options);

  Layout layout() const { return layout_; }
  eng::Group* panelGroup = nullptr;
  eng::Group* buttonGroup = nullptr;  // bottom layout only
  AnswerButton* leftBtn = nullptr;
  AnswerButton* rightBtn = nullptr;
  eng::DisplayObject* correctImg = nullptr;
  eng::DisplayObject* wrongImg = nullptr;
  eng::Text* questionText = nullptr;  // nothing when the layout has no text
  float questionTextOrgSize = 60;
  eng::DisplayObject* questionTextBg = nullptr;  // image-tile layout with text
  eng::Group* questionGraphic = nullptr;         // the counting board
  float boardWidth = 0, boardHeight = 0;
  // The laid-out size of the panel in its group (image tiles and counting board).
  float panelWidth = 0, panelHeight = 0;
  std::shared_ptr<AnswerObjects> objects;

  void disable();
  // Counting board: shows the counting objects of the key.
  void setQuestion(const std::string& key);
  // Sets the question text, back at 60 and shrunk to its box (image tiles) or width.
  void setQuestionText(const std::string& text);
  // Both buttons' answers, at the smaller of the fitted sizes where they have one.
  void setAnswers(const std::string& left, const std::string& right);

 private:
  void buildBottom(const AnswerPanelOptions& o);
  void buildImageTiles(const AnswerPanelOptions& o);
  void buildCounting(const AnswerPanelOptions& o);
  void placePanel(float w, float h);
  eng::DisplayObject* feedbackImage(const std::string& file);

  Layout layout_ = Layout::Bottom;
  eng::Group* board_ = nullptr;   // the counting objects on the board
  eng::Group* parked_ = nullptr;  // objects off the board, hidden
  std::vector<eng::DisplayObject*> onBoard_;
};
