#include "lib/tileBG.h"

#include "app/constants.h"
#include "engine/Engine.h"

eng::Group* tileBG() {
  eng::Engine& e = eng::engine();
  auto* group = e.stage().add<eng::Group>();
  group->name = "mainBG";
  auto* rect = group->add<eng::Rect>(0.f, 0.f);
  rect->name = "mainBG.tiles";
  rect->anchorX = 0;
  rect->anchorY = 0;
  fitTileBG(*group);
  // Repeat wrapping holds for this fill only; every other fill clamps to its edge.
  rect->fill = eng::Fill::image(e.resourcePath(constants().assetsDir.general + "bg-tile.png"), eng::Wrap::Repeat,
                                eng::Wrap::Repeat);
  rect->fill.scaleX = 0.05f;
  rect->fill.scaleY = 0.1f;
  group->toBack();
  return group;
}

void fitTileBG(eng::Group& bg) {
  if (bg.numChildren() == 0) return;
  eng::DisplayObject* rect = bg.child(0);
  const auto& screen = constants().viewDefs.screen;
  rect->setWidth(static_cast<float>(screen.width));
  rect->setHeight(static_cast<float>(screen.height));
  rect->x = static_cast<float>(screen.originX);
  rect->y = static_cast<float>(screen.originY);
}
