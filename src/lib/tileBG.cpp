#include "lib/tileBG.h"

#include "engine/Engine.h"

eng::Group* tileBG(const std::string& tilePath) {
  eng::Engine& e = eng::engine();
  auto* group = e.stage().add<eng::Group>();
  group->name = "mainBG";
  auto* rect = group->add<eng::Rect>(0.f, 0.f);
  rect->name = "mainBG.tiles";
  rect->anchorX = 0;
  rect->anchorY = 0;
  fitTileBG(*group);
  // Repeat wrapping holds for this fill only; every other fill clamps to its edge.
  rect->fill = eng::Fill::image(tilePath, eng::Wrap::Repeat, eng::Wrap::Repeat);
  rect->fill.scaleX = 0.05f;
  rect->fill.scaleY = 0.1f;
  group->toBack();
  return group;
}

void fitTileBG(eng::Group& bg) {
  if (bg.numChildren() == 0) return;
  // The window's screen, not the laid-out one: the bands of a scene shown
  // smaller than the window are covered too.
  const eng::Engine& e = eng::engine();
  eng::DisplayObject* rect = bg.child(0);
  rect->setWidth(e.actualContentWidth());
  rect->setHeight(e.actualContentHeight());
  rect->x = e.screenOriginX();
  rect->y = e.screenOriginY();
}
