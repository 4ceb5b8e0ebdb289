/*
 * Supplies the steps a timed question game takes from choosing its question to leaving for the
 * result. The choosing functions only return values and ids; fetching is left to
 * downloadBeforePlay(), which has to finish before the pictures and the clip are used. The drawing
 * functions put their objects into the group they are given, which then owns them, and the text
 * pointers returned are for updating the numbers. Services come from the shared app object and
 * positions from the layout constants.
 */
#include "scenes/timedGameParts.h"

#include <cstdio>
#include <memory>

#include "base/constants.h"
#include "scenes/app.h"
#include "classes/ActivityService.h"
#include "classes/FancyAnimationHelper.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "components/TutorialMC.h"
#include "components/WobbetMC.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace timedGame {

// A missing list and an empty one are treated alike, so the caller has one failure to handle.
std::optional<Question> firstQuestion(const char* game, const std::string& category) {
  auto qs = app().questionService->getQuestions(category);
  if (!qs || qs->empty()) {
    std::fprintf(stderr, "[%s] the category \"%s\" has no questions\n", game, category.c_str());
    return std::nullopt;
  }
  return qs->front();
}

std::vector<std::string> splitValues(const std::optional<std::string>& list) {
  std::vector<std::string> out;
  if (!list) return out;
  std::string cur;
  // The added comma closes the last piece through the same branch as the others: "a,,b c" gives
  // "a" and "b c", and an empty list gives nothing.
  for (char ch : *list + ",") {
    if (ch != ',') {
      cur += ch;
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      // A moved-from string has no guaranteed content, so it is emptied before the next piece.
      cur.clear();
    }
  }
  return out;
}

std::string drawSpriteSet(int64_t manifestType, const std::string& fallback, const char* game) {
  const auto rows = app().manifestService->getAllOfType(manifestType);
  // The range includes both ends, hence the minus one: three rows give an index from 0 to 2.
  if (!rows.empty())
    return rows[static_cast<size_t>(app().rng().range(0, static_cast<int64_t>(rows.size()) - 1))]
        .id;
  std::fprintf(stderr, "[%s] no sprite set of kind %lld on the device: \"%s\" is downloaded\n", game,
               static_cast<long long>(manifestType), fallback.c_str());
  return fallback;
}

void downloadBeforePlay(const std::optional<std::string>& questionAudio, const std::string& spriteId,
                        Loader::AssetType spriteKind, eng::LifeToken owner,
                        std::function<void(bool ok)> done) {
  // Shared by both steps and the final call, which may run after this function has returned.
  auto ok = std::make_shared<bool>(true);
  std::vector<utils::async::Task> steps;
  const std::string clip = questionAudio.value_or("");
  steps.push_back([clip, ok](utils::async::Continuation next) {
    // No clip counts as success and goes straight on to the sprites.
    if (clip.empty()) return next();
    app().loader->downloadFiles(clip, Loader::AssetType::questionAudio, [ok, next](bool good, int64_t) {
      *ok = *ok && good;
      next();
    });
  });
  // Runs even when the clip failed; a failure is remembered in the flag and does not stop the
  // series.
  steps.push_back([spriteId, spriteKind, ok](utils::async::Continuation next) {
    app().loader->downloadFiles(spriteId, spriteKind, [ok, next](bool good, int64_t) {
      *ok = *ok && good;
      next();
    });
  });
  utils::async::series(std::move(steps), eng::guarded(owner, [ok, done] { done(*ok); }));
}

namespace {
eng::TextStyle style(float size, eng::Color color) {
  eng::TextStyle s;
  s.font = app().resourcePath(constants().fonts.BPReplayBold);
  s.fontSize = size;
  s.color = color;
  return s;
}
}  // namespace

eng::Text* addScoreBadge(eng::Group& layer, const std::string& prefix) {
  const auto& sc = constants().viewDefs.screen;
  constexpr float r = 50;
  // The margin of 10 plus the radius puts the centre 60 in from each edge.
  const float cx = static_cast<float>(sc.originX) + 10 + r, cy = static_cast<float>(sc.originY) + 10 + r;
  auto* badge = layer.add<eng::Circle>(r);
  badge->setFillColor(eng::Color::rgb(0.654f, 0.215f, 1));
  badge->setPosition(cx, cy);
  badge->name = prefix + ".badge";
  auto* score = layer.add<eng::Text>("0", style(55, {1, 1, 1, 1}));
  score->setPosition(cx, cy);
  score->name = prefix + ".score";
  return score;
}

eng::Text* addTimeLabel(eng::Group& layer, const std::string& prefix, float fontSize, eng::Color color) {
  const auto& sc = constants().viewDefs.screen;
  auto* t = layer.add<eng::Text>("60", style(fontSize, color));
  // Anchored at its right edge, so going from "10" to "9" leaves that edge in place.
  t->anchorX = 1;
  t->anchorY = 0;
  t->setPosition(static_cast<float>(sc.originX + sc.width) - 10, static_cast<float>(sc.originY) + 10);
  t->name = prefix + ".time";
  return t;
}

std::unique_ptr<eng::DisplayObject> builtInPicture(const std::string& folder, const std::string& file,
                                                   float w, float h) {
  if (auto img = eng::Image::load(app().resourcePath(folder + file))) return img;
  auto stand = std::make_unique<eng::RoundedRect>(w, h, 12);
  stand->setFillColor(eng::Color::rgb(0.95f, 0.85f, 0.6f));
  return stand;
}

void showEndNotice(eng::Group& layer, const std::optional<StatisticRecord>& stats, double leaveMs,
                   const std::string& sceneName, eng::Scene& scene) {
  const Constants& c = constants();
  // A mastery of exactly 40 still gets the great-try notice.
  const bool won = stats && stats->masteryLevel > 40;
  auto img = builtInPicture(c.assetsDir.game, won ? "notice_win.png" : "notice_gt.png", 400, 200);
  const auto& vp = c.viewDefs.viewPort;
  img->setPosition(static_cast<float>(vp.originX + vp.width / 2),
                   static_cast<float>(vp.originY + vp.height / 2));
  img->name = won ? "timedGame.noticeWin" : "timedGame.noticeGt";
  eng::DisplayObject* notice = layer.insert(std::move(img));
  auto& yoyo = FancyAnimationHelper::addYoyo(*notice);
  yoyo.yoyo->play();
  // The notice may be removed before the timer fires, so its pointer is used only while this token
  // lives. The result follows either way.
  const eng::LifeToken alive = notice->token();
  scene.after(leaveMs, [notice, alive, sceneName] {
    if (!alive.expired())
      if (auto* a = FancyAnimationHelper::of(*notice); a && a->yoyo) a->yoyo->stop(false);
    app().activityService->showChallengeResult(sceneName);
  });
}

std::unique_ptr<TutorialMC> questionHost(eng::Group& intro, std::optional<std::string> petId,
                                         const Question& q) {
  // An empty clip name counts as no clip.
  const bool questionClip = q.questionAudio && !q.questionAudio->empty();
  auto host = std::make_unique<TutorialMC>(app(), std::move(petId), q.questionAudio, questionClip);
  // Scale is included: a host 300 wide at scale 0.8 moves left by 120. The host may be absent, and
  // the shift is then skipped.
  if (WobbetMC* mc = host->insertHost(intro)) mc->x -= mc->width() * mc->xScale / 2;
  return host;
}

}  // namespace timedGame
