/*
 * Builds the two-answer panel of a game and fills it for each question. The constructor picks one
 * of three layouts: picture tiles, a counting board with two buttons, or a bar at the bottom of
 * the screen. After that setQuestion or setQuestionText shows the question and setAnswers fills
 * both buttons, and a touch reports the button's isCorrect to the game's callback. Pictures and
 * rendered texts are not copied but moved between parents, so the panel and its buttons share one
 * AnswerObjects, whose marks record which button showed an object last.
 */
#include "components/AnswerPanel.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "classes/FancyAnimationHelper.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace {

std::string gameImage(const std::string& file) {
  return eng::engine().resourcePath(constants().assetsDir.game + file);
}

// The built-in picture at its size, or a plain box when it cannot be read.
std::unique_ptr<eng::DisplayObject> pictureOrBox(const std::string& file, float w, float h, eng::Color c) {
  if (auto img = eng::Image::load(gameImage(file))) {
    img->setWidth(w);
    img->setHeight(h);
    return img;
  }
  auto box = std::make_unique<eng::RoundedRect>(w, h, std::min(w, h) * 0.15f);
  box->setFillColor(c);
  return box;
}

eng::TextStyle answerStyle(float size) {
  eng::TextStyle s;
  s.font = eng::engine().resourcePath(constants().fonts.BPReplayBold);
  s.fontSize = size;
  s.color = eng::Color::rgb255(60, 60, 90);
  s.align = eng::TextAlign::Center;
  return s;
}

}  // namespace

// AnswerButton -------------------------------------------------------------

AnswerButton::AnswerButton(AnswerButtonOptions options) : opts_(std::move(options)) {
  const auto& vp = constants().viewDefs.viewPort;
  // The kind is fixed here for the button's life. A tile takes its size from the options, while
  // the others take theirs from the viewport: 1000 wide gives a 300 wide button beside a question
  // text and 400 without one.
  if (opts_.leftPanelBtn) {
    kind_ = Kind::ImageTile;
    w_ = opts_.btnWidth;
    h_ = opts_.btnHeight;
    auto tile = std::make_unique<eng::RoundedRect>(w_, h_, 24);
    tile->setFillColor(eng::Color::rgb255(255, 255, 255, 235));
    tile->strokeColor = eng::Color::rgb255(120, 170, 220);
    tile->strokeWidth = 6;
    face_ = insert(std::move(tile));
  } else {
    kind_ = opts_.useRenderedTexts ? Kind::RichText : Kind::Text;
    w_ = static_cast<float>(vp.width * (opts_.hasQuestionText ? 0.3 : 0.4));
    h_ = static_cast<float>(vp.height * (opts_.hasQuestionText ? 0.2 : 0.3));
    face_ = insert(pictureOrBox("button.png", w_, h_, eng::Color::rgb255(255, 210, 90)));
    // Only a Text button has text_; setAnswer and adjustSize check the kind before they use it.
    if (kind_ == Kind::Text) text_ = add<eng::Text>("", answerStyle(200));
  }
  face_->name = "answerButton.face";
  face_->addTouchListener([this](eng::TouchEvent& e) { return onTouch(e); });
  FancyAnimationHelper::addInfinityWobble(*this);
}

bool AnswerButton::onTouch(eng::TouchEvent& e) {
  // Every touch on the face is consumed, so nothing below sees it.
  if (!isEnabled) return true;
  eng::Engine& eng = eng::engine();
  switch (e.phase) {
    case eng::TouchPhase::Began:
      eng.input().setFocus(face_, e.id);
      alpha = 0.5f;
      break;
    case eng::TouchPhase::Ended:
    case eng::TouchPhase::Cancelled: {
      alpha = 1;
      // Stopping the transitions can leave a wobbling button tilted, so the kinds other than the
      // tile are set upright again.
      eng.transitions().cancel(this);
      if (kind_ != Kind::ImageTile) rotation = 0;
      // The callback may destroy this button, for example by leaving the scene. The token is a
      // local that outlives the button, and after the call no member is touched.
      const auto life = token();
      if (opts_.clickCB) opts_.clickCB(isCorrect);
      if (!life.expired()) eng.input().setFocus(nullptr, e.id);
      break;
    }
    case eng::TouchPhase::Moved:
      break;
  }
  return true;
}

// Example: the left button shows cat and the right one dog, and the next question swaps them. The
// left button hides cat and takes dog, which marks dog as its own. The right button then finds
// that mark and forgets dog without hiding it, before it takes cat.
void AnswerButton::hideOwnPrevious() {
  if (!answerObj_ || !opts_.objects) return;
  auto it = opts_.objects->marks.find(answerObj_);
  // Another button may have taken it meanwhile: then it stays as that button shows it.
  if (it != opts_.objects->marks.end() && it->second == this) answerObj_->isVisible = false;
  answerObj_ = nullptr;
}

// Moves the object into this button, which takes it away from any earlier parent. Visibility,
// alpha and scale are reset first because the last user may have left them changed. The caller
// must have checked that opts_.objects is set.
void AnswerButton::showObject(eng::DisplayObject* obj, float fitW, float fitH, bool onlyShrink) {
  insert(obj);
  obj->isVisible = true;
  obj->alpha = 1;
  obj->setScale(1);
  const float ow = obj->width(), oh = obj->height();
  if (ow > 0 && oh > 0) {
    float s;
    // A 300 by 240 tile passes a fit of 270 by 216, so a 300 by 300 picture is scaled by 216 / 300
    // = 0.72.
    if (kind_ == Kind::ImageTile) {
      // By the tile's longer side, as wide tiles fit by height.
      s = w_ > h_ ? fitH / oh : fitW / ow;
    } else {
      // Both sides must fit here. With a fit of 320 by 160, a 160 by 40 text could grow by 2, but
      // onlyShrink holds it at 1, so short answers are not blown up.
      s = std::min(fitW / ow, fitH / oh);
      if (onlyShrink) s = std::min(s, 1.f);
    }
    obj->setScale(s);
  }
  // Centred in the button, whatever the object's anchor.
  const eng::Bounds b = obj->localBounds();
  obj->x = -((b.xMin + b.xMax) / 2) * obj->xScale;
  obj->y = -((b.yMin + b.yMax) / 2) * obj->yScale;
  answerObj_ = obj;
  opts_.objects->marks[obj] = this;
}

// The result is the size that setAnswers evens out: a font size for Text, a scale for RichText. A
// tile returns nothing, and so does an answer that has no object.
std::optional<float> AnswerButton::setAnswer(const std::string& keyOrText) {
  if (kind_ == Kind::Text) {
    // Starts again from the full size, so the smaller size a long earlier answer needed does not
    // stick.
    text_->setFontSize(200);
    text_->setText(keyOrText);
    utils::adjustFontSizeOfText(*text_, w_ * 0.8, h_ * 0.8);
    text_->x = 0;
    text_->y = 0;
    return text_->fontSize();
  }
  // Done before the lookup, so an unknown key does not leave the previous answer on the button.
  hideOwnPrevious();
  if (!opts_.objects) return std::nullopt;
  const auto& map = kind_ == Kind::ImageTile ? opts_.objects->graphics : opts_.objects->renderedTexts;
  auto it = map.find(keyOrText);
  if (it == map.end() || !it->second || it->second->isRemoved()) {
    std::fprintf(stderr, "[AnswerButton] no object for the answer \"%s\": the button shows nothing\n",
                 keyOrText.c_str());
    return std::nullopt;
  }
  if (kind_ == Kind::ImageTile) {
    showObject(it->second, w_ * 0.9f, h_ * 0.9f, false);
    return std::nullopt;
  }
  showObject(it->second, w_ * 0.8f, h_ * 0.8f, true);
  return it->second->xScale;
}

// The value means what setAnswer returned for this kind: a font size or a scale. Tiles ignore it.
// A rendered text has to be centred again, because its offset grows with its scale.
void AnswerButton::adjustSize(float value) {
  if (kind_ == Kind::Text) {
    text_->setFontSize(value);
  } else if (kind_ == Kind::RichText && answerObj_) {
    answerObj_->setScale(value);
    const eng::Bounds b = answerObj_->localBounds();
    answerObj_->x = -((b.xMin + b.xMax) / 2) * value;
    answerObj_->y = -((b.yMin + b.yMax) / 2) * value;
  }
}

void AnswerButton::disable() {
  isEnabled = false;
  isVisible = false;
}

// Moves the image into this button, so one tick or cross can serve both buttons in turn. It does
// not make the image visible.
void AnswerButton::setFeedbackImg(eng::DisplayObject* image) {
  if (!image) return;
  insert(image);
  image->x = 0;
  image->y = 0;
}

void AnswerButton::infinityWobble() { FancyAnimationHelper::of(*this)->infinityWobble(); }

void AnswerButton::cancelInfinityWobble() { FancyAnimationHelper::of(*this)->cancelInfinityWobble(); }

// The const_cast is there because the helper is looked up by non-const reference; only its flag is
// read.
bool AnswerButton::isWobbling() const {
  auto* a = FancyAnimationHelper::of(const_cast<AnswerButton&>(*this));
  return a && !a->infinityCancelled;
}

// AnswerPanel --------------------------------------------------------------

AnswerPanel::AnswerPanel(eng::Group& parent, AnswerPanelOptions o) : objects(o.objects) {
  // Without objects from the caller the panel makes an empty set, so the later lookups need no
  // null check and both buttons still share one set of marks.
  if (!objects) objects = std::make_shared<AnswerObjects>();
  o.objects = objects;
  panelGroup = parent.add<eng::Group>();
  panelGroup->name = "answerPanel";
  // A hidden group that holds counting objects while they are off the board.
  parked_ = panelGroup->add<eng::Group>();
  parked_->isVisible = false;
  // Each builder must create leftBtn and rightBtn, since both are named below without a check.
  if (o.templateType == constants().templateTypes.basic) {
    if (o.templateSettings.isCountingGame)
      buildCounting(o);
    else
      buildImageTiles(o);
  } else {
    buildBottom(o);
  }
  leftBtn->name = "answerPanel.left";
  rightBtn->name = "answerPanel.right";
}

// Returns a plain pointer; panelGroup owns the image until it is moved elsewhere. If the file
// cannot be read, a circle stands in, green for the tick and red for the cross. Either way it
// starts hidden.
eng::DisplayObject* AnswerPanel::feedbackImage(const std::string& file) {
  std::unique_ptr<eng::DisplayObject> img = eng::Image::load(gameImage(file));
  if (!img) {
    auto c = std::make_unique<eng::Circle>(40);
    c->setFillColor(file == "answer_check.png" ? eng::Color::rgb255(60, 190, 90) : eng::Color::rgb255(220, 60, 60));
    img = std::move(c);
  }
  img->isVisible = false;
  img->name = file == "answer_check.png" ? "answerPanel.tick" : "answerPanel.cross";
  return panelGroup->insert(std::move(img));
}

void AnswerPanel::buildImageTiles(const AnswerPanelOptions& o) {
  layout_ = Layout::ImageTiles;
  const auto& screen = constants().viewDefs.screen;
  // A screen 1000 wide gives P = 600 and tiles of 270 by 216. Their centres lie at 135 and 465,
  // which leaves a gap of 60 between them.
  const float P = static_cast<float>(screen.width * 0.6);
  const float tileW = 0.45f * P, tileH = 0.8f * tileW;
  auto make = [&](bool) {
    AnswerButtonOptions bo;
    bo.leftPanelBtn = true;
    bo.btnWidth = tileW;
    bo.btnHeight = tileH;
    bo.objects = objects;
    bo.clickCB = o.handleAnswerCB;
    return std::make_unique<AnswerButton>(std::move(bo));
  };
  leftBtn = panelGroup->insert(make(true));
  rightBtn = panelGroup->insert(make(false));
  leftBtn->setPosition(tileW / 2, tileH / 2);
  rightBtn->setPosition(P - tileW / 2, tileH / 2);
  float panelH = tileH;
  if (o.templateSettings.questionText) {
    questionText = panelGroup->add<eng::Text>("", answerStyle(60));
    questionText->name = "answerPanel.questionText";
    questionText->setWrapWidth(0.8f * P);
    // One line of the text, measured at its starting size.
    questionText->setText("Ag");
    const float boxH = 1.5f * questionText->height();
    questionText->setText("");
    auto box = std::make_unique<eng::RoundedRect>(P, boxH, 30);
    box->setFillColor(eng::Color::rgb255(255, 255, 255, 225));
    box->setPosition(P / 2, tileH + 20 + boxH / 2);
    // The text had to exist first to be measured, so the box goes in at the text's index and is
    // drawn behind it.
    questionTextBg = panelGroup->insert(std::move(box), panelGroup->indexOf(questionText));
    questionText->setPosition(P / 2, tileH + 20 + boxH / 2);
    panelH = tileH + 20 + boxH;
  }
  placePanel(P, panelH);
  // The whole panel starts fully transparent, and the setters below leave its alpha alone.
  panelGroup->alpha = 0;
}

// The laid-out panel of size w × h: centred at 5/8 of the screen's width,
// a fifth of the room above it, with its tick and cross.
void AnswerPanel::placePanel(float w, float h) {
  const auto& screen = constants().viewDefs.screen;
  panelWidth = w;
  panelHeight = h;
  // The panel's content starts at its own 0, 0, hence the half width taken off. On a 1000 by 600
  // screen a 600 by 216 panel gets x = 625 - 300 = 325 and y = 0.2 * 384 = 76.8.
  panelGroup->x = static_cast<float>(screen.originX + screen.width * 5 / 8 - w / 2);
  panelGroup->y = static_cast<float>(screen.originY + 0.2 * (screen.height - h));
  correctImg = feedbackImage("answer_check.png");
  wrongImg = feedbackImage("answer_cross.png");
}

void AnswerPanel::buildCounting(const AnswerPanelOptions& o) {
  layout_ = Layout::Counting;
  const auto& screen = constants().viewDefs.screen;
  boardWidth = static_cast<float>(screen.width * 0.7);
  boardHeight = static_cast<float>(screen.height * 0.5);
  questionGraphic = panelGroup->add<eng::Group>();
  questionGraphic->name = "answerPanel.board";
  auto bg = std::make_unique<eng::RoundedRect>(boardWidth, boardHeight, 30);
  bg->setFillColor(eng::Color::rgb255(255, 255, 255, 200));
  bg->setPosition(boardWidth / 2, boardHeight / 2);
  questionGraphic->insert(std::move(bg));
  // A group of its own inside the board, so that setQuestion can scale the counted objects without
  // scaling the background.
  board_ = questionGraphic->add<eng::Group>();
  for (bool left : {true, false}) {
    AnswerButtonOptions bo;
    // Set only for the smaller button size; this layout has no question text.
    bo.hasQuestionText = true;
    bo.objects = objects;
    bo.clickCB = o.handleAnswerCB;
    auto* b = panelGroup->insert(std::make_unique<AnswerButton>(std::move(bo)));
    // The buttons' outer edges meet the board's ends.
    const float cx = left ? b->faceWidth() / 2 : boardWidth - b->faceWidth() / 2;
    // The button's top overlaps the board by 0.15 of its height and its bottom hangs 0.85 below
    // it, which is the extra height added to panelH.
    b->setPosition(cx, boardHeight + 0.35f * b->faceHeight());
    (left ? leftBtn : rightBtn) = b;
  }
  const float panelH = boardHeight + 0.85f * leftBtn->faceHeight();
  placePanel(boardWidth, panelH);
}

// placePanel is not used here. The bar and the row get screen positions directly, which relies on
// panelGroup staying at its parent's origin.
void AnswerPanel::buildBottom(const AnswerPanelOptions& o) {
  layout_ = Layout::Bottom;
  const auto& c = constants();
  const auto& screen = c.viewDefs.screen;
  const auto& vp = c.viewDefs.viewPort;
  const float barH = static_cast<float>(c.gameDefs.racingGame.bottomPanelMaxHeight);
  auto bar = pictureOrBox("bar-answer-buttons.jpg", static_cast<float>(screen.width), barH,
                          eng::Color::rgb255(90, 140, 200));
  bar->setPosition(static_cast<float>(screen.originX + screen.width / 2),
                   static_cast<float>(screen.originY + screen.height - barH / 2));
  bar->name = "answerPanel.bar";
  // Read now, because bar is empty once it has been moved into the group.
  const float barCentreY = bar->y;
  panelGroup->insert(std::move(bar), 0);
  buttonGroup = panelGroup->add<eng::Group>();
  buttonGroup->name = "answerPanel.row";
  const bool hasText = o.templateSettings.questionText;
  auto make = [&] {
    AnswerButtonOptions bo;
    bo.hasQuestionText = hasText;
    bo.useRenderedTexts = o.templateSettings.coloredAnswers;
    bo.objects = objects;
    bo.clickCB = o.handleAnswerCB;
    return buttonGroup->insert(std::make_unique<AnswerButton>(std::move(bo)));
  };
  // x is the left edge of the next piece. With a viewport 1000 wide at origin 0 and no question
  // text, the 400 wide buttons are centred at 200 and 630, x ends at 830, and the row starts at
  // 500 - 415 = 85.
  float x = 0;
  if (hasText) {
    const float boxW = static_cast<float>(c.gameDefs.racingGame.maxQuestionWidthBtmPanel);
    questionText = buttonGroup->add<eng::Text>("", answerStyle(60));
    questionText->name = "answerPanel.questionText";
    questionText->setPosition(boxW / 2, 0);
    x = boxW;
  }
  leftBtn = make();
  leftBtn->setPosition(x + leftBtn->faceWidth() / 2, 0);
  x += leftBtn->faceWidth() + (hasText ? 5.f : 30.f);
  rightBtn = make();
  rightBtn->setPosition(x + rightBtn->faceWidth() / 2, 0);
  x += rightBtn->faceWidth();
  // The row centred in the viewport and on the bar.
  buttonGroup->x = static_cast<float>(vp.originX + vp.width / 2 - x / 2);
  buttonGroup->y = barCentreY;
  // Only the row starts transparent; the bar is visible from the start.
  buttonGroup->alpha = 0;
  correctImg = feedbackImage("answer_check.png");
  wrongImg = feedbackImage("answer_cross.png");
  for (auto* img : {correctImg, wrongImg}) utils::scaleDispObjByHeight(*img, 0.4 * barH);
}

void AnswerPanel::disable() {
  // Which of these two exist depends on the layout, while the buttons are there in every one.
  if (questionText) questionText->isVisible = false;
  if (questionTextBg) questionTextBg->isVisible = false;
  leftBtn->disable();
  rightBtn->disable();
}

// Does nothing outside the counting layout, the only one with a board. The old objects are parked
// instead of destroyed, since the counting map still points to them and a later question may need
// them again.
void AnswerPanel::setQuestion(const std::string& key) {
  if (!board_) return;
  for (auto* obj : onBoard_) {
    if (obj->isRemoved()) continue;
    obj->isVisible = false;
    parked_->insert(obj);
  }
  onBoard_.clear();
  // Clears the fit of the previous question, so it cannot carry over when this one returns early.
  board_->setScale(1);
  board_->setPosition(0, 0);
  auto it = objects->counting.find(key);
  if (it == objects->counting.end()) {
    std::fprintf(stderr, "[AnswerPanel] no counting objects for \"%s\"\n", key.c_str());
    return;
  }
  int i = 0;
  for (auto* obj : it->second) {
    if (!obj || obj->isRemoved()) continue;
    board_->insert(obj);
    // width() leaves out the object's own scale, so it is multiplied in here.
    const float w = obj->width() * obj->xScale, h = obj->height() * obj->yScale;
    // Five to a row: with 100 by 100 objects anchored at 0.5, the seventh has i = 6, so column 1,
    // row 1, and lands at 150, 150. Skipped objects do not advance i and leave no hole. The rows
    // line up only when the objects share one size.
    const int col = i % 5, row = i / 5;
    // Cells the size of the object, from the top-left corner.
    obj->x = col * w + w * obj->anchorX;
    obj->y = row * h + h * obj->anchorY;
    obj->isVisible = true;
    onBoard_.push_back(obj);
    ++i;
  }
  if (onBoard_.empty()) return;
  const eng::Bounds b = board_->localBounds();
  const float gw = b.width(), gh = b.height();
  float s = 1;
  // Shrinks but never enlarges. A 500 by 400 group on a 700 by 300 board gets min(1, 1.4, 0.75) =
  // 0.75, and if its bounds start at 0 it moves to x = 350 - 187.5 = 162.5 and y = 0.
  if (gw > 0 && gh > 0) s = std::min({1.f, boardWidth / gw, boardHeight / gh});
  board_->setScale(s);
  board_->x = boardWidth / 2 - (b.xMin + b.xMax) / 2 * s;
  board_->y = boardHeight / 2 - (b.yMin + b.yMax) / 2 * s;
}

void AnswerPanel::setQuestionText(const std::string& text) {
  if (!questionText) return;
  // Back to the starting size first, so a long question does not leave the next one small.
  questionText->setFontSize(questionTextOrgSize);
  questionText->setText(text);
  if (questionTextBg) {
    // A wrapped text may take fewer lines once smaller, so shrink until it fits.
    for (int i = 0; i < 6 && questionText->height() > questionTextBg->height(); ++i)
      utils::adjustFontSizeOfText(*questionText, std::nullopt, questionTextBg->height());
  } else
    utils::adjustFontSizeOfText(*questionText, constants().gameDefs.racingGame.maxQuestionWidthBtmPanel);
}

void AnswerPanel::setAnswers(const std::string& left, const std::string& right) {
  const auto a = leftBtn->setAnswer(left);
  const auto b = rightBtn->setAnswer(right);
  if (leftBtn->kind() == AnswerButton::Kind::ImageTile) return;
  if (a && b) {
    // Both answers get the smaller size, so their look gives no hint: 200 and 120 both become 120.
    // When either button has no size to give, each keeps its own.
    const float size = std::min(*a, *b);
    leftBtn->adjustSize(size);
    rightBtn->adjustSize(size);
  }
}
