#include "lib/tileBG.h"

#include "app/constants.h"
#include "engine/Engine.h"

eng::Group* tileBG() {
  eng::Engine& e = eng::engine();
  auto* group = e.stage().add<eng::Group>();
  group->name = "mainBG";
  const auto& screen = constants().viewDefs.screen;
  auto* rect = group->add<eng::Rect>(screen.width, screen.height);
  rect->name = "mainBG.tiles";
  rect->anchorX = 0;
  rect->anchorY = 0;
  rect->x = screen.originX;
  rect->y = screen.originY;
  // Repeat wrapping holds for this fill only; every other fill clamps to its edge.
  rect->fill = eng::Fill::image(e.resourcePath(constants().assetsDir.general + "bg-tile.png"), eng::Wrap::Repeat,
                                eng::Wrap::Repeat);
  rect->fill.scaleX = 0.05f;
  rect->fill.scaleY = 0.1f;
  group->toBack();
  return group;
}
