/*
 * Shows the result of a race as two figures with their scores, where the winner drops in among
 * stars and the loser idles. create() reads the "outro" record that the race stored, decides who
 * won and builds the figures, scores and badges. show() then animates both figures, and 4 seconds
 * later fades the view and hands over to the activity service. Each Character carries what
 * createAnimChar() prepared over to runAnim(), and its emitter exists only for a winner.
 */
#include "scenes/racingGameOutro.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "base/PersistentData.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "components/AnimatedSprite.h"
#include "components/ParticleEffect.h"
#include "engine/Engine.h"

namespace {

constexpr const char* sceneName_ = "scenes.racingGameOutro";
constexpr int frameSize = 258, sheetFrames = 94;
constexpr float dropHeight = 250;
constexpr double dropMs = 600, handOverMs = 4000, fadeMs = 200;

std::vector<eng::SpriteSequence> lobbySequences() {
  using S = eng::SpriteSequence;
  // First frame, then frame count: idle covers 1 to 36, flip 37 to 64 and victory_jump 65 to 93,
  // so a change to one count shifts the start of the next run. Flip and jump play once, which lets
  // the chain in runAnim() move on to idle.
  return {S::run("idle", 1, 36, 1200), S::run("flip", 37, 28, 800, 1),
          S::run("victory_jump", 65, 29, 800, 1).bouncing()};
}

// The result can be null, and both callers then leave the badge out.
std::unique_ptr<eng::DisplayObject> gameImage(const std::string& file) {
  return eng::Image::load(app().resourcePath(constants().assetsDir.game + file));
}

class RacingGameOutro : public eng::Scene {
 public:
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;

 private:
  // Holds plain pointers: the sprite and the emitter belong to the groups they were inserted into,
  // so copying a Character does not copy them.
  struct Character {
    AnimatedSprite* sprite = nullptr;
    eng::Emitter* particleEmitter = nullptr;
    bool isWinner = false;
    // The resting place. runAnim() lifts the sprite above it and needs the original y to bring it
    // back.
    float x = 0, y = 0;
  };
  Character createAnimChar(const std::string& id, bool isPet, bool isWinner, float x, float y);
  void runAnim(Character& c);

  eng::Group* root_ = nullptr;
  eng::Group* emitters_ = nullptr;
  eng::Group* labels_ = nullptr;
  eng::Group* chars_ = nullptr;
  std::unique_ptr<ParticleEffect> stars_;
  Character avatar_, pet_;
};

void RacingGameOutro::create(eng::Group& view) {
  const Constants& c = constants();
  const auto& vp = c.viewDefs.viewPort;
  root_ = view.add<eng::Group>();
  root_->name = "raceResult";
  emitters_ = root_->add<eng::Group>();
  labels_ = root_->add<eng::Group>();
  chars_ = root_->add<eng::Group>();

  std::shared_ptr<PlainRecord> outro;
  if (auto race = app().persistentData->record(state::racingGame)) outro = race->record("outro");
  if (!outro) {
    std::fprintf(stderr, "[racingGameOutro] no race result: both runners show 0\n");
    // An empty record stands in, so the reads below need no checks of their own. Both scores
    // become 0, and the pet falls back to the first of the list.
    outro = PlainRecord::make();
  }
  const auto playerScore = static_cast<int64_t>(outro->number("playerScore"));
  const auto aiScore = static_cast<int64_t>(outro->number("ai1Score"));
  const bool personalBest = outro->isTrue("isPersonalBest");
  std::string petId = outro->text("selectedWobbet");
  if (petId.empty()) petId = c.wobbetList.front();
  // Each side is compared with the higher score, so a tie has two winners: 7 to 5 marks only the
  // child, 7 to 7 marks both, and so does a missing result with 0 to 0.
  const int64_t top = std::max(playerScore, aiScore);

  // Needed before the figures are made, since createAnimChar() takes the winners' emitters from
  // it.
  stars_ = std::make_unique<ParticleEffect>("star.json");
  const float y = static_cast<float>(vp.height / 2);
  avatar_ = createAnimChar(app().userDataService->currentUser().avatar, false, playerScore == top,
                           static_cast<float>(vp.width / 4), y);
  pet_ = createAnimChar(petId, true, aiScore == top, static_cast<float>(3 * vp.width / 4), y);

  eng::TextStyle score;
  score.font = app().resourcePath(c.fonts.VAGRoundedBold);
  score.fontSize = 40;
  score.align = eng::TextAlign::Center;
  // Half a frame is 129, the distance from a figure's centre to its edge. Scores hang from the
  // lower edge and badges stand on the upper one.
  const float half = frameSize / 2.f;
  for (auto [ch, value, tag] :
       {std::tuple{&avatar_, playerScore, "avatar"}, std::tuple{&pet_, aiScore, "pet"}}) {
    auto* t = labels_->add<eng::Text>(std::to_string(value), score);
    t->anchorY = 0;
    t->setPosition(ch->x, ch->y + half);
    t->name = std::string("raceResult.score.") + tag;
  }

  // The child's badges: first place, then the personal best to its right.
  auto* badges = labels_->add<eng::Group>();
  badges->name = "raceResult.badges";
  // Running width of the row. Badges 80 and 60 wide land at 0 and 80 and leave 140 here, so moving
  // the group left by 70 centres the row over the child.
  float bx = 0;
  auto badge = [&](eng::Group& into, const char* file, const std::string& nm) {
    std::unique_ptr<eng::DisplayObject> img = gameImage(file);
    // A missing picture adds no width, so the row closes up without a gap.
    if (!img) return;
    img->anchorX = 0;
    img->anchorY = 1;
    img->setPosition(bx, 0);
    img->name = nm;
    bx += img->width();
    into.insert(std::move(img));
  };
  if (avatar_.isWinner) badge(*badges, "fp_badge.png", "raceResult.avatarFirst");
  if (personalBest) badge(*badges, "pb_badge.png", "raceResult.personalBest");
  badges->setPosition(avatar_.x - bx / 2, avatar_.y - half);
  if (pet_.isWinner) {
    if (auto img = gameImage("fp_badge.png")) {
      img->anchorY = 1;
      img->setPosition(pet_.x, pet_.y - half);
      img->name = "raceResult.petFirst";
      labels_->insert(std::move(img));
    }
  }
  loaded = true;
}

RacingGameOutro::Character RacingGameOutro::createAnimChar(const std::string& id, bool isPet, bool isWinner,
                                                           float x, float y) {
  const auto& d = constants().docPath;
  const std::string path =
      fillTemplate(isPet ? d.wobbetSprites.lobbyScreen : d.avatarSprites.lobbyScreen, id);
  Character c;
  c.isWinner = isWinner;
  c.x = x;
  c.y = y;
  c.sprite = chars_->insert(AnimatedSprite::create(
      {path}, {eng::SheetLayout{frameSize, frameSize, sheetFrames}}, lobbySequences()));
  c.sprite->name = isPet ? "raceResult.pet" : "raceResult.avatar";
  c.sprite->setPosition(x, y);
  c.sprite->setSequence("idle");
  if (isWinner) {
    // Winners' stars keep coming until the scene is left.
    c.particleEmitter = emitters_->insert(stars_->createEmitter({{"duration", -1}}, false));
    c.particleEmitter->name = c.sprite->name + ".stars";
  }
  return c;
}

// A winner starts 250 above its place and falls for 600 ms, so it lands while the 800 ms flip is
// still running. Only then are the stars put at its resting place and started. The chain ends in
// idle, the pose a loser has from the beginning.
void RacingGameOutro::runAnim(Character& c) {
  if (!c.isWinner) {
    c.sprite->animPlay("idle");
    return;
  }
  c.sprite->y = c.y - dropHeight;
  c.sprite->animPlayChain({"flip", "victory_jump", "idle"});
  eng::Emitter* emitter = c.particleEmitter;
  const float x = c.x, y = c.y;
  // The callback works on the emitter, so it is tied to the emitter's token, and it holds copies
  // of x and y rather than the Character.
  eng::engine().transitions().to(c.sprite, eng::TransitionParams().y(c.y).ms(dropMs).then(
                                               eng::guarded(emitter->token(), [emitter, x, y] {
                                                 emitter->setPosition(x, y);
                                                 emitter->start();
                                               })));
}

void RacingGameOutro::show(eng::Phase phase) {
  if (phase != eng::Phase::Did) return;
  runAnim(avatar_);
  runAnim(pet_);
  // The fade adds 200 ms, so the challenge result is asked for about 4.2 seconds after the scene
  // is shown. The call waits for the end of the fade.
  after(handOverMs, [this] {
    eng::engine().transitions().to(
        root_, eng::TransitionParams().alpha(0).ms(fadeMs).then(
                   eng::guarded(token(), [] { app().activityService->showChallengeResult(sceneName_); })));
  });
}

}  // namespace

std::unique_ptr<eng::Scene> makeRacingGameOutroScene() { return std::make_unique<RacingGameOutro>(); }
