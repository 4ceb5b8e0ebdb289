/*
 * Builds a character, a tap box and a podium with a name as children of one group, then shifts
 * them so that the group's origin is the middle of the whole. The avatar comes first because its
 * shown size sets the others: tap box, podium width and the widest name are all fractions of it.
 * The caller gets the owning group with plain pointers into it, which last only as long as their
 * objects do.
 */
#include "components/AvatarOnPodium.h"

#include "base/constants.h"
#include "classes/globals.h"
#include "classes/UserDataService.h"
#include "components/MenuAvatarSprite.h"
#include "engine/Engine.h"
#include "lib/utils.h"

namespace AvatarOnPodium {

namespace {
constexpr float stillSize = 250;
constexpr float framePlaceholder = 258;  // an avatar frame, when its sheet is not on the device
}  // namespace

Parts create(const Options& o) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  Parts parts;
  parts.group = std::make_unique<eng::Group>();
  eng::Group& g = *parts.group;
  g.name = "avatarOnPodium";
  // `value_or` evaluates its argument even when the option is set, so the current user is read
  // here in either case.
  const std::string avatar = o.avatar.value_or(userDataService().currentUser().avatar);

  // The avatar at the group's origin (moved to centre the whole at the end).
  float aw = 0, ah = 0;
  bool still = o.useStillImg;
  eng::DisplayObject* av = nullptr;
  if (o.character) {
    if (auto other = o.character()) av = g.insert(std::move(other));
  } else if (!still) {
    if (auto sprite = MenuAvatarSprite::create(avatar)) {
      av = g.insert(std::move(sprite));
    } else {
      std::fprintf(stderr, "[AvatarOnPodium] no sprite sheet for avatar \"%s\"; showing its still\n",
                   avatar.c_str());
    }
  }
  // Reached for a requested still, a missing sheet or a `character` that returned nothing. A
  // loaded still sets `still`, which also selects the podium height below.
  if (!av) {
    if (auto img = eng::Image::load(e.resourcePath(c.assetsDir.general + "avatar_stills/" + avatar + ".png"))) {
      img->setWidth(stillSize);
      img->setHeight(stillSize);
      av = g.insert(std::move(img));
      still = true;
    } else {
      // Keeps the layout (and the taps) of an avatar that cannot be shown.
      auto* r = g.add<eng::Rect>(still ? stillSize : framePlaceholder, still ? stillSize : framePlaceholder);
      r->fill = eng::Fill::none();
      if (!still) r->setScale(1.2f);
      av = r;
    }
  }
  av->name = "avatarOnPodium.avatar";
  // The absolute scale keeps the sizes positive for an avatar mirrored by a negative scale.
  aw = av->width() * std::fabs(av->xScale);
  ah = av->height() * std::fabs(av->yScale);

  auto* hit = g.add<eng::Rect>(0.6f * aw, 0.6f * ah);
  hit->isVisible = false;
  hit->isHitTestable = true;
  hit->x = av->x;
  hit->y = av->y + 0.12f * ah;  // from 0.18 above the centre to 0.42 below
  hit->name = "avatarOnPodium.hitArea";

  auto* podium = g.add<eng::Group>();
  podium->name = "avatarOnPodium.podium";
  const std::string number = o.platform.value_or(userDataService().getPlatformForUser());
  // Stands in for the picture's height when it cannot be loaded, so the name still gets a sensible
  // place.
  float ph = 0.3f * aw;
  if (auto img = eng::Image::load(e.resourcePath(c.assetsDir.menu + "platform" + number + ".png"))) {
    img->anchorY = 0;
    utils::scaleDispObjByWidth(*img, aw);
    ph = img->height() * img->yScale;
    img->name = "avatarOnPodium.platform" + number;
    podium->insert(std::move(img));
  }
  eng::TextStyle style;
  style.font = e.resourcePath(c.fonts.BPReplayBold);
  style.fontSize = 60;
  style.align = eng::TextAlign::Center;
  auto* text = podium->add<eng::Text>(o.name, style);
  utils::adjustFontSizeOfText(*text, 0.9 * aw);
  text->y = 0.55f * ph;
  text->name = "avatarOnPodium.name";
  // A still 250 high puts the podium's top 105 below the avatar's centre, overlapping its lowest
  // 20.
  podium->y = av->y + (still ? 0.42f : 0.36f) * ah;

  // Centre the whole on the group's origin.
  const eng::Bounds b = g.localBounds();
  const float dx = -(b.xMin + b.xMax) / 2, dy = -(b.yMin + b.yMax) / 2;
  for (const auto& child : g.children()) {
    child->x += dx;
    child->y += dy;
  }
  parts.avatar = av;
  parts.podium = podium;
  parts.hitArea = hit;
  parts.nameText = text;
  return parts;
}

}  // namespace AvatarOnPodium
