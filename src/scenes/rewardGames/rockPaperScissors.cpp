/*
 * Plays one round of rock, paper, scissors between the child and the app. create builds the two
 * hosts on their platforms, the three choice buttons and a star emitter. A press then starts a
 * fixed chain: pressed slides the platforms together, showdown plays the hosts' animation, and
 * showHands draws the app's throw, turns up both hands and stores the outcome. Each step starts
 * from the end of the one before, and state_ fills up along the way for readers outside.
 */
#include "scenes/rewardGames/rockPaperScissors.h"

#include <array>

#include "base/constants.h"
#include "scenes/app.h"
#include "components/AnimatedSprite.h"
#include "components/ParticleEffect.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "engine/Lifetime.h"
#include "scenes/puzzles/puzzleKit.h"

namespace {

constexpr std::array<const char*, 3> choices = {"rock", "paper", "scissors"};
constexpr float hostScale = 1.5f;
constexpr double slideMs = 1000, handTurnMs = 300;

}  // namespace

// True only if a beats b, so the order of the arguments matters. Equal throws and unknown words
// give false; a caller must test for a tie first, as showHands does.
bool rpsBeats(const std::string& a, const std::string& b) {
  return (a == "rock" && b == "scissors") || (a == "scissors" && b == "paper") ||
         (a == "paper" && b == "rock");
}

class RockPaperScissorsScene : public eng::Scene {
 public:
  void create(eng::Group& view) override;
  RockPaperScissorsState state() const { return state_; }

 private:
  eng::Group* platform(eng::Group& view, bool right);
  void pressed(const std::string& choice);
  void showdown();
  void showHands();

  std::string file(const std::string& name) const {
    return app().resourcePath(constants().assetsDir.rps + name);
  }

  eng::Group* buttons_ = nullptr;
  eng::Group* platforms_[2] = {nullptr, nullptr};
  AnimatedSprite* hosts_[2] = {nullptr, nullptr};
  eng::Emitter* stars_ = nullptr;
  // Set by the first press and never cleared, so a scene plays a single round.
  bool thrown_ = false;
  RockPaperScissorsState state_;
};

// Builds one side: a stand with its host, placed at the bottom corner of the screen. It also fills
// hosts_, with 0 for the left and 1 for the right side, which showdown relies on.
eng::Group* RockPaperScissorsScene::platform(eng::Group& view, bool right) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  auto* g = view.add<eng::Group>();
  g->name = right ? "rps.platform.right" : "rps.platform.left";
  // The group's origin is the platform's bottom-left corner.
  eng::DisplayObject* stand = g->insert(puzzles::image(c.assetsDir.rps, "platform.png", 300, 80));
  stand->anchorX = 0;
  stand->anchorY = 1;
  const eng::SheetLayout frame{258, 258, 0};
  const auto rps = eng::SpriteSequence::run("rps", 1, 141, 3000, 1);
  // The idle frames are on the second picture, so onSheet(2) counts sheets from 1, in the order of
  // the list passed to create.
  const auto idle = eng::SpriteSequence::run("idle", 1, 36, 1000).onSheet(2);
  eng::SheetLayout a = frame, b = frame;
  a.numFrames = 141;
  b.numFrames = 36;
  auto host = AnimatedSprite::create(
      {c.docPath.sprites + "rps/rps1.png", c.docPath.sprites + "rps/rps1_idle.png"}, {a, b}, {rps, idle});
  host->anchorY = 1;
  host->setScale(hostScale);
  if (right) host->xScale = -hostScale;  // faces the other host
  host->setPosition(stand->width() / 2, -stand->height() * 0.5f);
  host->name = right ? "rps.host.right" : "rps.host.left";
  hosts_[right ? 1 : 0] = g->insert(std::move(host));
  hosts_[right ? 1 : 0]->animPlay("idle");
  // Measured after the host is in the group, because at scale 1.5 its 258 unit frame is 387 wide
  // and can reach past a 300 unit stand. The right group is moved in by this much to keep it whole
  // on the screen.
  const float w = g->localBounds().xMax;
  g->setPosition(right ? static_cast<float>(sc.originX + sc.width) - w : static_cast<float>(sc.originX),
                 static_cast<float>(sc.originY + sc.height));
  return g;
}

void RockPaperScissorsScene::create(eng::Group& view) {
  const Constants& c = constants();
  const auto& sc = puzzles::screen();
  const auto& vp = puzzles::viewPort();
  const float cx = static_cast<float>(vp.originX + vp.width / 2),
              cy = static_cast<float>(vp.originY + vp.height / 2);

  auto bg =
      puzzles::image(c.assetsDir.rps, "bg.png", static_cast<float>(sc.width), static_cast<float>(sc.height));
  bg->anchorX = bg->anchorY = 0;
  bg->setPosition(static_cast<float>(sc.originX), static_cast<float>(sc.originY));
  bg->setWidth(static_cast<float>(sc.width));
  bg->setHeight(static_cast<float>(sc.height));
  bg->name = "rps.background";
  view.insert(std::move(bg));

  platforms_[0] = platform(view, false);
  platforms_[1] = platform(view, true);

  buttons_ = view.add<eng::Group>();
  buttons_->name = "rps.buttons";
  float y = 0;
  for (const char* choice : choices) {
    eng::ButtonOptions o;
    o.id = choice;
    o.defaultFile = file(std::string(choice) + ".png");
    if (!eng::files::exists(o.defaultFile)) {
      o.defaultFile.clear();
      o.width = 160;
      o.height = 120;
      o.label = choice;
      o.font = app().resourcePath(c.fonts.VAGRoundedBold);
    }
    o.anchorY = 0;
    const std::string picked = choice;
    o.onEvent = [this, picked](const eng::ButtonEvent& e) {
      if (e.phase == "began") pressed(picked);
    };
    auto* b = buttons_->add<eng::Button>(o);
    b->name = std::string("rps.button.") + choice;
    b->y = y;
    // Each button starts 10 units below the one before: with the plain 120 high buttons, at 0, 130
    // and 260.
    y += b->height() + 10;
  }
  buttons_->setScale(0.8f);
  const eng::Bounds bb = buttons_->localBounds();
  // The bounds are in the group's own units, so their middle is scaled by 0.8 before it is taken
  // off the centre. Bounds from 0 to 380 have their middle at 190, which puts the group 152 above
  // cy.
  buttons_->setPosition(cx - 0.8f * (bb.xMin + bb.xMax) / 2, cy - 0.8f * (bb.yMin + bb.yMax) / 2);

  ParticleEffect star("star.json");
  stars_ = view.insert(star.createEmitter());
  stars_->setPosition(cx, cy);
  stars_->name = "rps.stars";
  loaded = true;
}

// Takes the child's choice and starts the round. The choice must be stored here, because showHands
// reads it without checking that it is set.
void RockPaperScissorsScene::pressed(const std::string& choice) {
  if (thrown_) return;
  thrown_ = true;
  state_.childChoice = choice;
  buttons_->isVisible = false;
  const auto& vp = puzzles::viewPort();
  const float cx = static_cast<float>(vp.originX + vp.width / 2);
  eng::Transitions& tr = eng::engine().transitions();
  // The left group ends with its right edge at the centre and the right group with its origin
  // there, so they meet in the middle. Both slides take the same time, so only the second needs to
  // call showdown.
  tr.to(platforms_[0],
        eng::TransitionParams().x(cx - platforms_[0]->width()).ms(slideMs).ease(eng::easing::outQuad));
  tr.to(
      platforms_[1],
      eng::TransitionParams().x(cx).ms(slideMs).ease(eng::easing::outQuad).then(eng::guarded(token(), [this] {
        showdown();
      })));
}

void RockPaperScissorsScene::showdown() {
  hosts_[0]->animPlay("rps");
  // Both hosts play the same sequence of 3000 ms, so the end of one stands for both and showHands
  // runs once.
  hosts_[1]->animPlay("rps", eng::guarded(token(), [this] { showHands(); }));
}

void RockPaperScissorsScene::showHands() {
  const auto& sc = puzzles::screen();
  const Constants& c = constants();
  for (eng::Group* p : platforms_) p->isVisible = false;
  // The app's throw is drawn only now and doesn't depend on the child's choice. Both ends of the
  // range count, so 0 to 2 covers the three entries of choices.
  const std::string thrown = choices[static_cast<size_t>(app().rng().range(0, 2))];
  state_.appChoice = thrown;
  eng::Transitions& tr = eng::engine().transitions();
  // The scene keeps no pointer to its view, so it is reached through a platform. That is why the
  // platforms are hidden above and not removed.
  eng::Group& view = *platforms_[0]->parent();
  const float y = static_cast<float>(sc.originY + 0.85 * sc.height);
  for (int side = 0; side < 2; ++side) {
    const bool right = side == 1;
    // Gives names such as "boy-rock-left.png" for the child and "boy-paper-right.png" for the app.
    const std::string name =
        "boy-" + (right ? thrown : *state_.childChoice) + (right ? "-right" : "-left") + ".png";
    auto hand = puzzles::image(c.assetsDir.rps, "hands/" + name, 300, 140);
    // The arm comes in from its own edge and turns up to the throw.
    hand->anchorX = right ? 1.f : 0.f;
    hand->anchorY = 0.5f;
    hand->setPosition(right ? static_cast<float>(sc.originX + sc.width) : static_cast<float>(sc.originX), y);
    hand->rotation = right ? 90.f : -90.f;
    hand->name = right ? "rps.hand.right" : "rps.hand.left";
    eng::DisplayObject* h = view.insert(std::move(hand));
    tr.to(h,
          eng::TransitionParams().rotation(right ? 10.f : -10.f).ms(handTurnMs).ease(eng::easing::outQuad));
  }
  // The hands were inserted after the emitter and would cover the stars without this.
  stars_->toFront();
  const std::string& child = *state_.childChoice;
  // A tie has to be sorted out before rpsBeats, whose false would otherwise count as a win for the
  // app. It returns early, so no stars are shown.
  if (child == thrown) {
    state_.outcome = "tie";
    return;
  }
  const bool childWins = rpsBeats(child, thrown);
  state_.outcome = childWins ? "child" : "app";
  stars_->setPosition(childWins ? 0.f : static_cast<float>(sc.originX + sc.width), stars_->y);
  stars_->start();
}

std::unique_ptr<eng::Scene> makeRockPaperScissorsScene() {
  return std::make_unique<RockPaperScissorsScene>();
}

// A scene of another type, or null, gives an empty default state.
RockPaperScissorsState rockPaperScissorsState(const eng::Scene* scene) {
  const auto* s = dynamic_cast<const RockPaperScissorsScene*>(scene);
  return s ? s->state() : RockPaperScissorsState{};
}
