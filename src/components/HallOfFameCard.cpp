/*
 * Builds one achievement card as a display group: a background, an icon, a caption and a figure,
 * each placed by a fraction of the background's height. The icon's file name is the key to the
 * whole card: it selects the picture, the caption, the number and the names of the group and its
 * parts. A caller takes a key from the list of kinds and passes it to create(), which gets the
 * caption and the figure text from the helpers above it. The texts are set once, so a card shows
 * the numbers of the moment it was made.
 */
#include "components/HallOfFameCard.h"

#include "base/constants.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace HallOfFameCard {

const Types& types() {
  static const Types t;
  return t;
}

std::vector<std::string> allTypes() {
  const Types& t = types();
  return {t.stars, t.wobbetRewards, t.problems, t.rewardGames, t.books};
}

// value_or() has its argument worked out before the call, so the services are asked even when a
// figure is passed in and must exist in both cases. A figure of 3 with 40 stars in total gives "3
// of 40".
std::string figureText(AppContext& app, const std::string& icon, std::optional<int64_t> figure) {
  const Types& t = types();
  auto of = [](int64_t n, int64_t total) { return std::to_string(n) + " of " + std::to_string(total); };
  if (icon == t.stars)
    return of(figure.value_or(app.userDataService->getStarsUnlocked()), app.questionService->getTotalStars());
  if (icon == t.wobbetRewards)
    return of(figure.value_or(app.userDataService->currentUser().rewardsUnlocked),
              constants().rewards.maxRewards);
  if (icon == t.books)
    return of(figure.value_or(app.userDataService->getBooksRead()), app.questionService->getTotalBooks());
  if (icon == t.problems)
    return std::to_string(figure.value_or(app.userDataService->getTotalCorrectAnswers()));
  if (icon == t.rewardGames)
    return std::to_string(figure.value_or(app.userDataService->getRewardGamesPlayed()));
  // An icon outside the known kinds shows the bare figure, or an empty text when none was passed.
  return figure ? std::to_string(*figure) : std::string();
}

namespace {
struct Label {
  std::string text;
  float size, at;
};

// The last return also catches an unknown icon, which is then captioned as reward games.
Label labelFor(const std::string& icon) {
  const Types& t = types();
  if (icon == t.stars) return {"Stars Earned", 45, 0.8f};
  if (icon == t.wobbetRewards) return {"Super Wobbet\nRewards Earned", 30, 0.85f};
  if (icon == t.books) return {"Books Read", 45, 0.8f};
  if (icon == t.problems) return {"Problems Solved", 35, 0.8f};
  return {"Reward Games", 35, 0.8f};
}
}  // namespace

std::unique_ptr<eng::Group> create(AppContext& app, const std::string& icon, std::optional<int64_t> figure) {
  eng::Engine& e = eng::engine();
  const std::string dir = constants().assetsDir.hof;
  auto card = std::make_unique<eng::Group>();
  card->name = "hofCard." + icon;
  // Stands in when the background cannot be loaded, so that the other parts are still spread out
  // properly.
  float h = 400;
  if (auto bg = eng::Image::load(e.resourcePath(dir + "HoF-BG.png"))) {
    h = bg->height();
    card->insert(std::move(bg));
  }
  // The group's origin is its centre, so the top edge lies half a height above it. With h = 400
  // the top is -200, the icon lands at -40 and the figure at 80.
  const float top = -h / 2;
  if (auto img = eng::Image::load(e.resourcePath(dir + icon))) {
    img->y = top + 0.4f * h;
    img->name = card->name + ".icon";
    card->insert(std::move(img));
  }
  const auto rgb = utils::convertHexToRGB("#9143fc").value_or(utils::Rgb{0.57, 0.26, 0.99});
  eng::TextStyle style;
  style.font = e.resourcePath(constants().fonts.BPReplayBold);
  style.color = eng::Color::rgb(static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b));
  style.align = eng::TextAlign::Center;
  const Label l = labelFor(icon);
  style.fontSize = l.size;
  auto* label = card->add<eng::Text>(l.text, style);
  label->y = top + l.at * h;
  label->name = card->name + ".label";
  style.fontSize = 45;
  auto* fig = card->add<eng::Text>(figureText(app, icon, figure), style);
  fig->y = top + 0.7f * h;
  fig->name = card->name + ".figure";
  return card;
}

}  // namespace HallOfFameCard
