/*
 * Builds a row of characters that start hidden and are uncovered one at a time. The base class
 * shuffles the ids in its constructor and both layouts walk that order, so the number given to
 * addAnswer is a place on the track. Each layout makes its backdrop first, then adds each
 * character, sizes its still, fits the star to it and places the group. The display tree owns all
 * these objects; chars_ holds plain pointers into it.
 */
#include "components/ScoreTrack.h"

#include <algorithm>

#include "base/constants.h"
#include "components/ParticleEffect.h"
#include "engine/Particles.h"
#include "engine/Engine.h"
#include "engine/Transitions.h"
#include "lib/utils.h"

namespace {

// A disc of diameter `fallback` stands in for an image that does not load, so callers have an
// object to size and place in either case.
std::unique_ptr<eng::DisplayObject> picture(const std::string& folder, const std::string& file, float fallback,
                                            eng::Color c) {
  if (auto img = eng::Image::load(eng::engine().resourcePath(folder + file))) return img;
  auto disc = std::make_unique<eng::Circle>(fallback / 2);
  disc->setFillColor(c);
  return disc;
}

// A full turn every 3000 ms, without end (it stops with the object).
void turnForever(eng::DisplayObject* obj) {
  // Back to 0 first: the turn ends at 360, and a next turn starting there would have no angle left
  // to cover.
  obj->rotation = 0;
  eng::engine().transitions().to(obj, eng::TransitionParams().rotation(360).ms(3000).then([obj] { turnForever(obj); }));
}

void startSparkles(eng::DisplayObject* emitter) {
  if (auto* e = dynamic_cast<eng::Emitter*>(emitter)) e->start();
}

}  // namespace

ScoreTrack::~ScoreTrack() = default;

ScoreTrack::ScoreTrack() : sparkles_(std::make_unique<ParticleEffect>("lava_flow.json")) {
  ids_ = constants().wobbetList;
  for (const char* host : {"Dovri", "Pimzy", "Zamble", "Bimbly"}) ids_.push_back(host);
  eng::engine().random().shuffle(ids_);
}

eng::DisplayObject* ScoreTrack::addCharacter(const std::string& id, eng::Group& into) {
  Character c;
  c.id = id;
  c.group = into.add<eng::Group>();
  c.group->name = "scoreTrack." + id;
  auto star = picture(constants().assetsDir.challenges, "Star-BG.png", 120, eng::Color::rgb255(255, 230, 120));
  // Inserted from back to front: star, then sparkles, then still.
  c.star = c.group->insert(std::move(star));
  turnForever(c.star);
  c.emitter = c.group->insert(sparkles_->createEmitter());  // made stopped
  auto still = picture(constants().assetsDir.wobbet_stills, id + ".png", 100, eng::Color::rgb255(200, 120, 220));
  c.still = c.group->insert(std::move(still));
  c.group->isVisible = false;
  chars_.push_back(c);
  return c.still;
}

void ScoreTrack::fitStar(Character& c) {
  // Needs the still at its final scale: one 200 high at scale 0.5 shows 100, so the star becomes
  // 130 high.
  utils::scaleDispObjByHeight(*c.star, c.still->height() * c.still->yScale * 1.3);
}

void ScoreTrack::addAnswer(int n) {
  if (n < 1 || n > static_cast<int>(chars_.size())) return;
  // revealed_ counts from 1, and 0 means none yet. Just the star goes; the still of the earlier
  // character stays in view.
  if (revealed_ >= 1) chars_[revealed_ - 1].star->isVisible = false;
  Character& c = chars_[n - 1];
  c.group->isVisible = true;
  c.group->setScale(0.0001f);
  eng::engine().transitions().to(c.group, eng::TransitionParams().scale(1).ms(200));
  startSparkles(c.emitter);
  revealed_ = n;
}

CharsScoreTrack::CharsScoreTrack() {
  const auto& screen = constants().viewDefs.screen;
  auto rainbow = picture(constants().assetsDir.challenges, "Rainbow.png", 100, eng::Color::rgb255(250, 170, 190));
  utils::scaleDispObjByWidth(*rainbow, screen.width * 1.1);
  const float rw = rainbow->width() * rainbow->xScale, rh = rainbow->height() * rainbow->yScale;
  // On a screen 1080 wide the step is 60 and the rainbow's left edge lies at -594, so the
  // characters stand from -534 to 126.
  const float step = static_cast<float>(screen.width / 18);
  rainbow->setPosition(0, 0);
  rainbow->name = "scoreTrack.rainbow";
  insert(std::move(rainbow));
  for (size_t i = 0; i < ids_.size(); ++i) {
    eng::DisplayObject* still = addCharacter(ids_[i], *this);
    utils::scaleDispObjByHeight(*still, rh);
    fitStar(chars_.back());
    chars_.back().group->setPosition(-rw / 2 + step * static_cast<float>(i + 1), 0);
  }
}

CoinScoreTrack::CoinScoreTrack() {
  float coinW = 80, coinH = 80;
  std::vector<eng::DisplayObject*> coins;
  // All coins go in before the first character: they overlap, and a later coin would otherwise
  // cover its neighbour's character.
  for (size_t i = 0; i < ids_.size(); ++i) {
    auto coin = picture(constants().assetsDir.game, "coin-bg.png", 80, eng::Color::rgb255(250, 200, 60));
    coinW = coin->width();
    coinH = coin->height();
    coin->name = "scoreTrack.coin";
    coins.push_back(insert(std::move(coin)));
  }
  const float step = 0.6f * coinW;
  // Centres the row: 12 coins 80 wide give a step of 48, so they run from -264 to 264.
  const float left = -step * (static_cast<float>(ids_.size()) - 1) / 2;
  for (size_t i = 0; i < ids_.size(); ++i) {
    const float x = left + step * static_cast<float>(i);
    const float y = i % 2 ? coinH / 2 : 0;  // every second one lower: a zigzag
    coins[i]->setPosition(x, y);
    eng::DisplayObject* still = addCharacter(ids_[i], *this);
    utils::scaleDispObjByMinSide(*still, coinH * 0.8, coinW * 0.8);
    fitStar(chars_.back());
    chars_.back().group->setPosition(x, y);
  }
}
