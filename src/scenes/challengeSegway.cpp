/*
 * Runs the stop between two challenges: it shows how the last play went, offers the way home, a
 * replay or the next challenge, and hands out rewards when one is due. create() reads the
 * challenge list and the last result, then builds the parts in an order where later ones are
 * placed by measuring earlier ones. A reward opens a panel over the screen, and the scene then
 * counts as loaded only after the guide's files have been dealt with. show() starts the movement
 * and the guide's speech. Two flags run through the callbacks: leaving_ admits one way out at a
 * time, and done_ ends animation and speech chains.
 */
#include "scenes/challengeSegway.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/ApiService.h"
#include "classes/AudioHandler.h"
#include "classes/AutopilotService.h"
#include "classes/GameResultService.h"
#include "classes/InventoryService.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/ChallengeProgressIndicator.h"
#include "components/GuideSpeech.h"
#include "components/ParticleEffect.h"
#include "components/PetRewardPanel.h"
#include "components/WobbetMC.h"
#include "components/menuHelpers.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Particles.h"
#include "lib/stringAdditions.h"
#include "lib/utils.h"
#include "lib/uuid.h"

namespace {

const char* const sceneName_ = "scenes.challengeSegway";

std::string challengesImage(const std::string& file) { return menu::image(constants().assetsDir.challenges, file); }

// An image that takes taps, or an empty group when the picture is missing.
eng::DisplayObject* addPicture(eng::Group& parent, const std::string& path, const std::string& name) {
  eng::DisplayObject* o = menu::addImage(parent, path);
  o->name = name;
  return o;
}

// The display tree owns the pictures; the pointers kept here are for moving, measuring and
// cancelling them. Much of the layout hangs on the banner's centre, which is measured even while
// the banner is hidden.
class ChallengeSegwayScene : public eng::Scene {
 public:
  void create(eng::Group& v) override {
    const auto& screen = constants().viewDefs.screen;
    sx_ = static_cast<float>(screen.originX);
    sy_ = static_cast<float>(screen.originY);
    sw_ = static_cast<float>(screen.width);
    sh_ = static_cast<float>(screen.height);

    list_ = app().autopilotService->nextChallenges();
    // Nothing is built for an empty list, so the members set up below stay null; show() goes on to
    // the main menu in that case.
    if (list_.empty()) {
      loaded = true;
      return;
    }
    next_ = list_.front();
    last_ = list_.back();
    // How many challenges come ahead of the last one: a list of 4 gives 3, a single one gives 0.
    before_ = static_cast<int>(list_.size()) - 1;
    readLastResult();

    // The stars' bursts lie behind the banner, so its words always read.
    glows_ = v.add<eng::Group>();
    glows_->name = "challengeSegway.starBursts";
    addBanner(v);
    addStars(v);
    addButtons(v);
    if (app().gameResultService->lastStoreFailed())
      addNotSavedNote(v);  // the play is kept and saved with the next one
    // The next button reads pendingIndex_ and the board reads both values, so they are fetched
    // before either is built.
    pendingIndex_ = app().autopilotService->getPendingChallengeIndex();
    petItem_ = app().autopilotService->nextWobbetItem();
    addNextButton(v);
    addBoard(v);

    const std::string nextType = next_->category.type.value_or("");
    if (nextType == "Reward")
      createGameRewardNotif(v);
    else if (nextType == "Wobbet Reward")
      createWobbetRewardNotif(v, next_->item);

    // With a panel up, loaded waits for the guide and the speech, and a pet reward is stored on
    // the way. Without one the screen is ready now, and show() loads the guide later.
    if (panel_ != Panel::None) {
      loadWobbetMC([this] {
        if (panel_ == Panel::Pet) storePetReward();
        loaded = true;
      });
    } else {
      loaded = true;
    }
    // Cleared at the end because readLastResult() has to find the noLastResult mark in it first.
    app().persistentData->clear(state::challengesSegway);
  }

  void show(eng::Phase p) override {
    if (p != eng::Phase::Did) return;
    if (app().apiService) app().apiService->syncAll();
    backKey_.leaveOnRelease(app(), [this] { exit(); });
    if (list_.empty()) {
      // The back key was taken over just above, so it is given up again before moving on.
      backKey_.stop();
      app().sceneManager->gotoScene("scenes.mainMenu", sceneName_);
      return;
    }
    wobble();
    // With a panel the files were asked for in create(), so the guide can appear straight away;
    // otherwise they are loaded here and the guide follows when they are done.
    if (panel_ != Panel::None)
      wobbetMCHandler();
    else
      loadWobbetMC([this] { wobbetMCHandler(); });
    // The chain also runs when the star row is hidden, where it simply goes unseen.
    if (!stars_.empty()) popStar(0);
  }

  void hide(eng::Phase p) override {
    if (p == eng::Phase::Did) backKey_.stop();
  }

  void destroy() override {
    // Raised before anything is cancelled, so a callback that still arrives finds it set and
    // starts no further step.
    done_ = true;
    backKey_.stop();
    if (board_) board_->endAnimate();
    eng::Engine& e = eng::engine();
    if (nextBtn_) e.transitions().cancel(nextBtn_);
    stopSpeech();
    for (const Star& s : stars_) endAnim(s);
  }

 private:
  // Closing the pet panel hides it but leaves panel_ at Pet, so the spoken reminder stays off for
  // the rest of that visit.
  enum class Panel { None, Games, Pet };
  // The star sits in row_, while its glow and emitter sit in glows_ behind the banner. The struct
  // holds plain pointers and can be copied into callbacks.
  struct Star {
    eng::DisplayObject* star = nullptr;
    eng::DisplayObject* glow = nullptr;
    eng::Emitter* emitter = nullptr;
  };

  // ---- the result ---------------------------------------------------------

  void readLastResult() {
    // When the mark is set both results stay empty: banner and star row are hidden and there is no
    // replay button.
    if (!app().persistentData->sub(state::challengesSegway).isTrue("noLastResult")) {
      lastResult_ = app().userDataService->getLatestStatisticCategory();
      if (lastResult_) lastCategory_ = app().questionService->getCategory(lastResult_->category);
    }
    const std::string type = lastCategory_ ? lastCategory_->type.value_or("") : "";
    // Rewards, videos and books have no stars to show. After a book, for example, the row is
    // hidden and the count is set to 3, so the banner reads Fantastic.
    showResult_ = lastResult_ && lastResult_->course != "en_rew" && type != "Video" && type != "Book";
    stars_count_ = showResult_ ? utils::getStarsForMasteryLevel(static_cast<double>(lastResult_->masteryLevel)) : 3;
    // addStars() indexes the three empty stars with this count, so it must not go above 3.
    stars_count_ = std::clamp(stars_count_, 0, 3);
  }

  // Call after addBanner() and addButtons(), whose measures it uses.
  void addNotSavedNote(eng::Group& v) {
    auto* note = v.add<eng::Text>("This game could not be saved.",
                                  eng::TextStyle{menu::boldFont(), 26, {0.6f, 0.1f, 0.1f, 1}});
    note->name = "challengeSegway.notSaved";
    // Above the home button, in the left column.
    note->setPosition(bannerCx_, home_->contentBounds().yMin - 24);
  }

  void addBanner(eng::Group& v) {
    banner_ = v.add<eng::Group>();
    banner_->name = "challengeSegway.banner";
    eng::DisplayObject* rainbow = addPicture(*banner_, challengesImage("Rainbow.png"), "challengeSegway.rainbow");
    const char* file = stars_count_ == 1 ? "Nice-Try.png" : stars_count_ == 2 ? "Well-Done.png" : "Fantastic.png";
    if (lastResult_ && lastResult_->course == "en_rew") file = "Fantastic.png";
    bannerFile_ = file;
    eng::DisplayObject* label = addPicture(*banner_, challengesImage(file), "challengeSegway.bannerText");
    label->setPosition(0, 0);
    rainbow->setPosition(0, 0);
    // Both pictures are centred on the group's origin, so the bounds start below 0. With xMin -200
    // and yMin -100 on a screen at 0, 0 the group goes to 200, 110, which puts its corner at 0,
    // 10.
    const eng::Bounds b = banner_->localBounds();
    // Top-left of the screen, 10 units down.
    banner_->setPosition(sx_ - b.xMin, sy_ + 10 - b.yMin);
    // Hidden without a last result, yet still measured below, as the stars, the buttons and the
    // guide take their places from it.
    banner_->isVisible = lastResult_.has_value();
    const eng::Bounds cb = banner_->contentBounds();
    bannerCx_ = (cb.xMin + cb.xMax) / 2;
    bannerCy_ = (cb.yMin + cb.yMax) / 2;
    bannerH_ = cb.height();
  }

  void addStars(eng::Group& v) {
    row_ = v.add<eng::Group>();
    row_->name = "challengeSegway.stars";
    float x = 0;
    std::vector<eng::DisplayObject*> empties;
    for (int k = 0; k < 3; ++k) {
      eng::DisplayObject* e = addPicture(*row_, challengesImage("Star-Empty.png"), "challengeSegway.starEmpty");
      // Anchored top left so that x can simply advance by each star's width; the full stars and
      // glows are then set on the centres worked out from the bounds.
      e->anchorX = 0;
      e->anchorY = 0;
      e->setPosition(x, 0);
      x += e->width();
      empties.push_back(e);
    }
    for (int k = 0; k < stars_count_; ++k) {
      const eng::Bounds b = empties[k]->localBounds();
      const float cx = empties[k]->x + (b.xMin + b.xMax) / 2, cy = empties[k]->y + (b.yMin + b.yMax) / 2;
      Star s;
      ParticleEffect lava("lava_flow.json");
      // The emitter is only placed here; popStar() starts it once its star has grown.
      s.emitter = glows_->insert(lava.createEmitter());
      s.emitter->setPosition(cx, cy);
      s.glow = addPicture(*glows_, challengesImage("Star-BG.png"),
                          "challengeSegway.starGlow" + std::to_string(k + 1));
      s.star = addPicture(*row_, challengesImage("Star.png"), "challengeSegway.star" + std::to_string(k + 1));
      for (eng::DisplayObject* o : {s.glow, s.star}) {
        o->setPosition(cx, cy);
        o->isVisible = false;
        // Close to nothing, from where popStar() grows both pictures to full size.
        o->setScale(0.001f);
      }
      stars_.push_back(s);
    }
    // x now holds the row's full width. Three stars 60 wide with the banner's centre at 200 start
    // at 200 - 90 = 110.
    row_->setPosition(bannerCx_ - x / 2, bannerCy_ + 0.3f * bannerH_);
    row_->isVisible = showResult_;
    // The glows are in a different group from the stars, so it has to stand at the same position
    // for the shared centres to match.
    glows_->setPosition(row_->x, row_->y);
    glows_->isVisible = showResult_;
    float h = 0;
    for (eng::DisplayObject* e : empties) h = std::max(h, e->height());
    // The row's lower edge; screenBand() keeps the guide below it.
    starsBottom_ = row_->y + h;
  }

  // Grows star k in 200 ms, then sets off its burst and calls itself for the next one. An index
  // past the last star ends the chain.
  void popStar(size_t k) {
    if (k >= stars_.size()) return;
    eng::Engine& e = eng::engine();
    Star s = stars_[k];
    s.star->isVisible = true;
    e.transitions().to(s.star, eng::TransitionParams().scale(1).ms(200).then([this, s, k] {
      if (s.emitter) s.emitter->start();
      if (!done_) popStar(k + 1);
    }));
    s.glow->isVisible = true;
    e.transitions().to(s.glow, eng::TransitionParams().scale(1).ms(200).then([this, s] { turnGlow(s.glow); }));
  }

  // A full turn ends where it began, so setting the angle back to 0 shows no jump. The turning has
  // no end of its own and does not look at done_: destroy() must cancel it through endAnim().
  void turnGlow(eng::DisplayObject* glow) {
    glow->rotation = 0;
    eng::engine().transitions().to(glow, eng::TransitionParams().rotation(360).ms(3000).then([this, glow] {
      turnGlow(glow);
    }));
  }

  void endAnim(const Star& s) {
    eng::Engine& e = eng::engine();
    if (s.star) e.transitions().cancel(s.star);
    if (s.glow) e.transitions().cancel(s.glow);
  }

  // ---- the buttons ----------------------------------------------------------

  void addButtons(eng::Group& v) {
    home_ = addPicture(v, challengesImage("Home.png"), "challengeSegway.home");
    home_->setScale(0.8f);
    // height() does not include the scale, hence the 0.8. A picture 100 high on a screen of 640 is
    // centred at 580, its lower edge 20 above the screen's.
    home_->setPosition(bannerCx_, sy_ + sh_ - 20 - home_->height() * 0.8f / 2);
    home_->addTapListener([this](eng::TapEvent&) {
      if (interactionEnabled_) exit();
      return true;
    });
    // With a result to replay, home moves right by half its scaled width, so its left edge lies on
    // the banner's centre line and the replay button ends 20 units left of that line.
    if (lastResult_ && lastResult_->course != "en_rew") {
      home_->x += home_->width() * 0.8f / 2;
      replay_ = addPicture(v, challengesImage("Replay.png"), "challengeSegway.replay");
      replay_->setScale(1.3f);
      const float homeLeft = home_->x - home_->width() * 0.8f / 2;
      replay_->setPosition(homeLeft - 20 - replay_->width() * 1.3f / 2, home_->y);
      replay_->addTapListener([this](eng::TapEvent&) {
        if (interactionEnabled_) replayTapped();
        return true;
      });
    }
  }

  void replayTapped() {
    // Without the category there is nothing to start again, so the tap is ignored.
    if (leaving_ || !lastCategory_) return;
    leaving_ = true;
    // exit() reads this mark to choose between the main menu and the category grid.
    app().persistentData->sub(state::challenges).set("isChallenge", true);
    auto activity = std::make_shared<Activity>();
    activity->category = *lastCategory_;
    activity->gameOverride = constants().gameOverride.Replay;
    backKey_.stop();
    // A refused start clears leaving_ again, so that the buttons answer.
    if (!app().activityService->goToActivity(activity, sceneName_)) leaving_ = false;
  }

  // A pending index of 1 stands at the start of the challenges and gets the Start picture; any
  // other gets Next.
  void addNextButton(eng::Group& v) {
    nextBtn_ = addPicture(v, challengesImage(pendingIndex_ == 1 ? "Start.png" : "Next.png"),
                          pendingIndex_ == 1 ? "challengeSegway.start" : "challengeSegway.next");
    nextBtn_->setPosition(sx_ + sw_ * 0.75f, sy_ + sh_ * 0.25f);
    nextBtn_->addTapListener([this](eng::TapEvent&) {
      if (interactionEnabled_ && !leaving_) {
        leaving_ = true;
        backKey_.stop();
        if (!app().activityService->goToNextChallenge(sceneName_)) leaving_ = false;
      }
      return true;
    });
  }

  // Three wobbles (+5, -5, 0 degrees), a pause of 3000 ms, and again: one endless transition.
  void wobble() {
    if (done_ || !nextBtn_) return;
    eng::Transitions& t = eng::engine().transitions();
    // show() can run more than once, so an earlier wobble is stopped before a new one is set.
    t.cancelTag(wobbleTag);
    std::vector<eng::TransitionParams> steps;
    for (int i = 0; i < 3; ++i) {
      steps.push_back(eng::TransitionParams().rotation(5).ms(100));
      steps.push_back(eng::TransitionParams().rotation(-5).ms(200));
      steps.push_back(eng::TransitionParams().rotation(0).ms(100));
    }
    // A step without a target merely waits. One round takes 3 times 400 ms plus this pause, 4200
    // ms in all.
    steps.push_back(eng::TransitionParams().ms(3000));
    steps.front().tag = wobbleTag;
    t.repeatForever(nextBtn_, std::move(steps));
  }

  void addBoard(eng::Group& v) {
    auto board = ChallengeProgressIndicator::create(pendingIndex_, petItem_.has_value());
    board_ = v.insert(std::move(board));
    board_->name = "challengeSegway.board";
    const eng::Bounds b = board_->localBounds();
    // The smaller ratio wins so that both sides fit. On 960 by 640 a board of 800 by 600 gives
    // 0.48 and 0.64, so it is scaled by 0.48. The floor of 1 avoids a division by zero for a board
    // without size.
    const float s = std::min(sw_ * 0.4f / std::max(1.f, b.width()), sh_ * 0.6f / std::max(1.f, b.height()));
    board_->setScale(s);
    // The bounds need not be centred on the board's origin, so their scaled middle is taken off to
    // centre what is seen.
    board_->setPosition(sx_ + sw_ * 0.75f - s * (b.xMin + b.xMax) / 2, sy_ + sh_ * 0.75f - s * (b.yMin + b.yMax) / 2);
  }

  // ---- the panels -----------------------------------------------------------

  void createGameRewardNotif(eng::Group& v) {
    // Home, replay and next stay closed while the chooser stands; picking a reward is what leads
    // on from here.
    interactionEnabled_ = false;
    panel_ = Panel::Games;
    panelGroup_ = v.add<eng::Group>();
    panelGroup_->name = "challengeSegway.rewardChooser";
    eng::DisplayObject* bg = addPicture(*panelGroup_, challengesImage("rewards/Reward-Select-BG.jpg"),
                                        "challengeSegway.rewardChooser.bg");
    bg->anchorX = bg->anchorY = 0;
    bg->setPosition(sx_, sy_);
    bg->setWidth(sw_);
    bg->setHeight(sh_);
    // The chooser swallows touches meant for the screen below.
    bg->addTapListener([](eng::TapEvent&) { return true; });
    bg->addTouchListener([](eng::TouchEvent&) { return true; });
    eng::DisplayObject* rainbow = addPicture(*panelGroup_, challengesImage("Rainbow.png"), "");
    const float rw = std::max(1.f, rainbow->width());
    rainbow->setScale(1.1f * sw_ / rw);
    rainbow->anchorY = 0;
    rainbow->setPosition(sx_ + sw_ / 2, sy_);
    // height() is the unscaled size, so the lower edge needs yScale.
    const float rainbowBottom = sy_ + rainbow->height() * rainbow->yScale;
    eng::DisplayObject* title = addPicture(*panelGroup_, challengesImage("rewards/Reward-Select.png"),
                                           "challengeSegway.rewardChooser.title");
    title->anchorY = 0;
    title->setPosition(sx_ + sw_ * 0.75f, rainbowBottom);

    // Listed as they appear on the screen, upper line first.
    const char* codes[2][2] = {{"REWARD03", "REWARD04"}, {"REWARD02", "REWARD01"}};
    std::vector<eng::DisplayObject*> cells;
    float cellW = 0, cellH = 0;
    for (auto& row : codes)
      for (const char* code : row) {
        eng::DisplayObject* o = addPicture(*panelGroup_, challengesImage(std::string("rewards/") + code + ".png"),
                                           std::string("challengeSegway.reward.") + code);
        // The largest picture sets the cell for all four, so the columns and lines stay even
        // whatever the single sizes are.
        cellW = std::max(cellW, o->width());
        cellH = std::max(cellH, o->height());
        const std::string c = code;
        o->addTapListener([this, c](eng::TapEvent&) {
          // rewardGameHandler() raises done_, so a second pick is ignored.
          if (!done_) rewardGameHandler(c);
          return true;
        });
        rewardPictures_.push_back({c, o});
        cells.push_back(o);
      }
    const float cx = sx_ + sw_ * 0.25f, cy = (rainbowBottom + sy_ + sh_) / 2;
    for (int i = 0; i < 4; ++i) {
      // Index 0 is upper left, 1 upper right, 2 lower left, 3 lower right. Cells of 200 by 150 are
      // centred 110 and 85 away from the middle, which leaves 20 units between them.
      const float dx = (i % 2 == 0 ? -1 : 1) * (cellW + 20) / 2, dy = (i < 2 ? -1 : 1) * (cellH + 20) / 2;
      cells[i]->setPosition(cx + dx, cy + dy);
    }
    chooserW_ = sw_;
    chooserH_ = sh_;
  }

  // Handles the pick of a reward game. Raising done_ while the scene is still up ends the guide's
  // running speech and blocks another pick; the game then starts at once or after a closing
  // speech.
  void rewardGameHandler(const std::string& code) {
    done_ = true;
    stopSpeech();
    if (guide_) guide_->idle();
    auto stat = app().userDataService->getStatisticCategory(code);
    auto cat = app().questionService->getCategory(code);
    // The speech plays while the game has been played fewer than twice, and only if the category
    // names a recording.
    const bool speaks = (!stat || stat->totalGames < 2) && cat && cat->postAudio && !cat->postAudio->empty();
    if (!speaks) {
      startRewardGame(code);
      return;
    }
    for (auto& [c, pic] : rewardPictures_)
      if (c != code)
        if (auto* img = dynamic_cast<eng::Image*>(pic)) img->grayscale = true;
    const std::string speech = *cat->postAudio;
    eng::LifeToken alive = token();
    app().loader->downloadFiles(speech, Loader::AssetType::speechAudio, [this, alive, code, speech](bool ok, int64_t) {
      if (alive.expired()) return;
      // Without the recording the game starts directly, so a failed download does not hold up the
      // child.
      if (!ok) {
        startRewardGame(code);
        return;
      }
      eng::Sound sound = app().audioHandler->loadSound(fillTemplate(constants().docPath.speechAudio, speech),
                                                  app().documentsDir);
      if (guide_) guide_->talk();
      speech_.say(sound, [this, code] {
        if (guide_) guide_->idle();
        startRewardGame(code);
      });
    });
  }

  // Reached from several paths of rewardGameHandler(); leaving_ lets the first one through. The
  // picked code goes along as the CategoryCode of the next challenge.
  void startRewardGame(const std::string& code) {
    if (leaving_) return;
    leaving_ = true;
    backKey_.stop();
    auto extra = PlainRecord::make();
    extra->set("CategoryCode", code);
    if (!app().activityService->goToNextChallenge(sceneName_, extra)) leaving_ = false;
  }

  void createWobbetRewardNotif(eng::Group& v, const std::optional<Inventory>& item) {
    // Nothing left to give: the panel still stands (the reward is stored with
    // score 1), without a pet, and its Play opens the pet chooser.
    const std::string pet = item && item->inventorySlot ? *item->inventorySlot : "";
    // An empty id stands for no item, or an item without a slot, in the rest of this method and in
    // onPlay.
    if (pet.empty()) std::fprintf(stderr, "[challengeSegway] the pet reward has no item to give\n");
    // The buttons beneath stay closed until onClose opens them again.
    interactionEnabled_ = false;
    panel_ = Panel::Pet;
    auto onPlay = [this, pet] {
      if (leaving_) return;
      leaving_ = true;
      backKey_.stop();
      if (pet.empty()) {
        app().sceneManager->gotoScene("scenes.wobbetRoomSelect", sceneName_);
        return;
      }
      app().persistentData->sub(state::wobbetRoom).set("selectedWobbet", pet);
      app().sceneManager->gotoScene("scenes.wobbetRoom", sceneName_);
    };
    auto onClose = [this] {
      panelGroup_->isVisible = false;
      interactionEnabled_ = true;
      // The guide goes where it stands on a screen without a panel.
      if (guide_) placeGuide(screenBand(), guide_->xScale);
    };
    auto* panel = v.insert(std::make_unique<PetRewardPanel>(pet, std::move(onPlay), std::move(onClose)));
    // The same object as panel, kept for onClose and for makeGuide(), which measures it.
    panelGroup_ = panel;
    const float pw = panel->cardWidth(), ph = panel->cardHeight();
    panelGroup_->setPosition(sx_ + sw_ / 2 - pw / 2, sy_ + sh_ / 2 - ph / 2);
    chooserW_ = pw;
    chooserH_ = ph;
  }

  // Stored once, before the screen shows.
  void storePetReward() {
    // The reward counts as a result, so storing it twice would record two plays.
    if (petStored_) return;
    petStored_ = true;
    ResultRecord r;
    r.userId = app().userDataService->currentUser().userId;
    r.gameId = utils::uuid4(app().rng());
    r.course = next_->category.course.value_or("");
    r.category = next_->category.categoryCode;
    const auto& item = next_->item;
    // The score tells the kind of reward: 3 for a pet, 2 for another item, 1 when there was none.
    r.playerScore = !item ? 1 : item->inventoryCategory.value_or("") == "wobbet" ? 3 : 2;
    r.correctAnswers = r.incorrectAnswers = r.totalAnswers = 0;
    r.playingTime = 1;
    r.gameOverride = constants().gameOverride.Quest;
    r.position = 0;
    if (!app().gameResultService->storeResult(r)) std::fprintf(stderr, "[challengeSegway] the pet reward was not stored\n");
  }

  // Shared by the home button and the back key. It returns to the category grid if the play was no
  // challenge and a course is still selected, since that grid is built from the course; otherwise
  // it goes to the main menu.
  void exit() {
    if (leaving_) return;
    leaving_ = true;
    backKey_.stop();
    RunState& pd = *app().persistentData;
    const bool toMenu = pd.sub(state::challenges).isTrue("isChallenge") || pd.sub(state::selectedCategory).text("course").empty();
    app().sceneManager->gotoScene(toMenu ? "scenes.mainMenu" : "scenes.categorySelect", sceneName_);
  }

  // ---- the guide and its speech -------------------------------------------

  void loadWobbetMC(std::function<void()> onDone) {
    GuidePlaylistInput in;
    in.hasLastResult = lastResult_.has_value();
    in.showResult = showResult_;
    in.stars = stars_count_;
    in.nextPreAudio = next_->category.preAudio;
    in.lastType = last_->category.type.value_or("");
    in.lastItemIsPet = last_->item && last_->item->inventoryCategory.value_or("") == "wobbet";
    in.before = before_;
    if (next_->item) in.nextItemAudio = next_->item->audio;
    // With nothing to say no guide is loaded either; guide_ stays null and wobbetMCHandler() does
    // nothing.
    if (!speech_.setPlaylist(buildGuidePlaylist(in, app().rng()))) {
      onDone();
      return;
    }
    const std::optional<std::string> pet = chooseGuide();
    eng::LifeToken alive = token();
    std::vector<utils::async::Task> tasks;
    if (pet) {
      tasks.push_back([this, alive, pet](utils::async::Continuation next) {
        app().loader->downloadFiles(*pet, Loader::AssetType::wobbetSprite, [this, alive, pet, next](bool ok, int64_t) {
          // The token comes first, as the other tests read members. next() is called in any case,
          // since the parallel run waits for it.
          if (!alive.expired() && ok && !done_) makeGuide(*pet);
          next();
        });
      });
    }
    for (auto& task : speech_.fetchTasks([this] { return !done_; })) tasks.push_back(std::move(task));
    utils::async::parallel(std::move(tasks), [alive, onDone] {
      if (!alive.expired()) onDone();
    });
  }

  // The run's pet (drawn once, on the first visit, whatever comes next), or
  // for this visit the pet whose reward is next.
  std::optional<std::string> chooseGuide() {
    const std::vector<std::string> downloaded = app().manifestService->getWobbetIDList();
    auto has = [&](const std::string& id) { return std::find(downloaded.begin(), downloaded.end(), id) != downloaded.end(); };
    // Asked for before the reward check below, so the draw takes place even when its result is not
    // used on this visit.
    const std::string ofTheDay = guideOfTheDay(downloaded);
    if (next_->category.type.value_or("") == "Wobbet Reward" && petItem_ && petItem_->inventorySlot &&
        has(*petItem_->inventorySlot))
      return *petItem_->inventorySlot;
    return ofTheDay;
  }

  // Returns the pet kept in the run's state, or draws one and keeps it there, so later visits of
  // the same run get the same guide.
  std::string guideOfTheDay(const std::vector<std::string>& downloaded) {
    auto has = [&](const std::string& id) { return std::find(downloaded.begin(), downloaded.end(), id) != downloaded.end(); };
    RunState& pd = *app().persistentData;
    std::string stored = pd.text(state::wobbetOfTheDay);
    if (stored.empty()) {
      std::vector<std::string> pool;
      for (const std::string& id : app().inventoryService->getUnlockedWobbetIDList())
        if (has(id)) pool.push_back(id);
      // None on the device yet: draw among the child's pets (the download
      // below fetches the sheets), or take the first pet.
      if (pool.empty()) pool = app().inventoryService->getUnlockedWobbetIDList();
      if (pool.empty()) pool.push_back(constants().wobbetList.front());
      // The range includes both ends: a pool of 3 draws 0, 1 or 2. The pool cannot be empty here,
      // as the lines above fall back to the first listed pet.
      stored = pool[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(pool.size()) - 1))];
      pd.set(state::wobbetOfTheDay, stored);
    }
    return stored;
  }

  // Where the guide may stand: a box in content units.
  struct Band {
    float x, top, bottom;
  };

  // Without a panel: under the banner's middle, between the stars (or the
  // banner) and the buttons below them.
  Band screenBand() const {
    // With the stars ending at 300 and the highest button starting at 520, the band runs from 310
    // to 510. Buttons that were not built are not found by name and do not count.
    float top = banner_ && banner_->isVisible ? banner_->contentBounds().yMax : sy_;
    if (row_ && row_->isVisible) top = std::max(top, starsBottom_);
    float bottom = sy_ + sh_;
    for (const char* name : {"challengeSegway.home", "challengeSegway.replay", "challengeSegway.notSaved"})
      if (eng::DisplayObject* o = view->findByName(name)) bottom = std::min(bottom, o->contentBounds().yMin);
    return {bannerCx_, top + 10, bottom - 10};
  }

  // The largest scale up to `most` at which the guide fits the band's height.
  float fitScale(const Band& b, float most) const {
    // A band 200 high and a guide 250 high give 0.8; a guide 100 high would give 2 and is held to
    // the limit. The floor of 0.1 keeps the scale positive even if the band has no height left.
    return std::max(0.1f, std::min(most, (b.bottom - b.top) / std::max(1.f, guide_->height())));
  }

  // At the band's middle, anchored 60% down the pet.
  void placeGuide(const Band& b, float scale) {
    guide_->x = b.x;
    // With the anchor at 60% the pet's middle lies a tenth of its height above the anchor. For a
    // height of 100 at scale 1 in a band from 100 to 300, y is 210 and the pet covers 150 to 250.
    guide_->y = (b.top + b.bottom) / 2 + 0.1f * guide_->height() * scale;
    if (guide_->isVisible) return;  // a pop-up under way grows to the scale it had
    guide_->setScale(scale);
  }

  // Each place keeps the scale of 1.5 where that fits; where it does not, the
  // guide shrinks so that titles, the banner, the stars and the buttons stay clear.
  void makeGuide(const std::string& pet) {
    // When no guide can be made from the id, guide_ stays null and the scene goes on without one.
    auto mc = WobbetMC::create(pet);
    if (!mc) return;
    guide_ = view->insert(std::move(mc));
    guide_->name = "challengeSegway.guide";
    guide_->anchorY = 0.6f;
    // Being hidden also lets placeGuide() set the scale, which it leaves alone on a visible guide.
    guide_->isVisible = false;  // until it pops up
    const float h = guide_->height();
    if (panel_ == Panel::Games) {
      // Under the chooser's title, its foot where a pet of scale 1.5 would have it.
      const eng::DisplayObject* title = view->findByName("challengeSegway.rewardChooser.title");
      const float top = title ? title->contentBounds().yMax + 10 : sy_;
      const Band b{sx_ + chooserW_ * 0.75f, top, sy_ + chooserH_ * 0.95f - 0.15f * h};
      placeGuide(b, fitScale(b, 1.5f));
    } else if (panel_ == Panel::Pet) {
      // Below the panel's title, above its Play; small enough to stand at the
      // screen's own place too once the panel is closed.
      const eng::Bounds p = panelGroup_->contentBounds();
      float bottom = p.yMax;
      if (const eng::DisplayObject* play = view->findByName("challengeSegway.petReward.play"))
        bottom = play->contentBounds().yMin;
      const Band b{(p.xMin + p.xMax) / 2, p.yMin + 0.3f * p.height() + 10, bottom - 10};
      // The smaller of the two scales is taken because closing the panel moves the guide but keeps
      // its size.
      placeGuide(b, std::min(fitScale(b, 1.5f), fitScale(screenBand(), 1.5f)));
    } else {
      const Band b = screenBand();
      placeGuide(b, fitScale(b, 1.5f));
    }
  }

  // Lets the guide pop up, talk through the playlist and fall idle. Without a guide, or with no
  // recording loaded, the guide is not shown. done_ is looked at between the steps, so a picked
  // reward or a destroyed scene ends the sequence.
  void wobbetMCHandler() {
    if (!guide_ || !speech_.anyLoaded()) return;
    guide_->toFront();
    guide_->popUp([this] {
      if (done_) return;
      guide_->talk();
      speech_.speakAll([this] { return !done_; },
                       [this] {
                         if (done_) return;
                         guide_->idle();
                         // A panel waits for its own choice, so the reminder is armed on the plain
                         // screen alone.
                         if (panel_ == Panel::None) armReminder();
                       });
    });
  }

  // Speaks once, 20 seconds after the guide has finished; it does not arm itself again.
  void armReminder() {
    after("reminder", 20000, [this] {
      const std::string code = constants().challenges.audios.reminder;
      const std::string rel = fillTemplate(constants().docPath.speechAudio, code);
      // Expected with the installed content; a missing file means no reminder.
      if (!eng::files::isFile(app().documentsPath(rel))) return;
      eng::Sound s = app().audioHandler->loadSound(rel, app().documentsDir);
      // The guide may be gone or a way out taken by the time the timer fires, so both are tested
      // before it talks.
      if (done_ || !guide_) return;
      guide_->talk();
      speech_.say(s, [this] {
        if (!done_ && guide_) guide_->idle();
      });
    });
  }

  void stopSpeech() { speech_.stop(); }

  float sx_ = 0, sy_ = 0, sw_ = 960, sh_ = 640;
  ActivityList list_;
  ActivityPtr next_, last_;
  int before_ = 0;
  std::optional<StatisticRecord> lastResult_;
  std::optional<Category> lastCategory_;
  bool showResult_ = false;
  int stars_count_ = 3;
  std::string bannerFile_;
  int pendingIndex_ = 1;
  std::optional<Inventory> petItem_;

  eng::Group* banner_ = nullptr;
  eng::Group* row_ = nullptr;
  eng::Group* glows_ = nullptr;
  // In content units, set by addBanner() and addStars(); zero until then.
  float bannerCx_ = 0, bannerCy_ = 0, bannerH_ = 0, starsBottom_ = 0;
  std::vector<Star> stars_;
  eng::DisplayObject* home_ = nullptr;
  eng::DisplayObject* replay_ = nullptr;
  eng::DisplayObject* nextBtn_ = nullptr;
  ChallengeProgressIndicator* board_ = nullptr;
  Panel panel_ = Panel::None;
  eng::Group* panelGroup_ = nullptr;
  // The size of the open panel: the whole screen for the reward chooser, the card for a pet
  // reward.
  float chooserW_ = 0, chooserH_ = 0;
  std::vector<std::pair<std::string, eng::DisplayObject*>> rewardPictures_;

  WobbetMC* guide_ = nullptr;
  GuideSpeech speech_{app(), token()};
  static constexpr const char* wobbleTag = "challengeSegway.wobble";

  menu::BackKey backKey_;
  // Closed by an open panel, and opened again when the pet panel is closed.
  bool interactionEnabled_ = true;
  // Set by whichever way out is taken first and cleared if starting an activity is refused.
  bool leaving_ = false;
  // Set by destroy() and also by the pick of a reward game, so it does not by itself mean that the
  // scene is gone.
  bool done_ = false;
  bool petStored_ = false;
};

}  // namespace

std::unique_ptr<eng::Scene> makeChallengeSegwayScene() { return std::make_unique<ChallengeSegwayScene>(); }
