/*
 * Assembles the scrolling backdrop of the race from the pictures of the chosen world and moves it
 * one step per call. Layers are inserted from back to front: sky, scenery, track, start line. Each
 * layer scrolls by its own means, but all take their step from the same configured speed, so they
 * stay in proportion to one another.
 */
#include "components/LevelBG.h"

#include <cstdio>

#include "base/constants.h"
#include "base/PersistentData.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"

std::string LevelBG::worldFolder(const std::string& world) {
  return constants().assetsDir.game + "level/" + world + "/";
}

LevelBG::LevelBG(AppContext& app) {
  eng::Engine& e = eng::engine();
  const Constants& c = constants();
  const auto& screen = c.viewDefs.screen;
  const auto& race = c.gameDefs.racingGame;
  std::string world;
  if (auto rec = app.persistentData->record(state::racingGame)) world = rec->text("world");
  if (world.empty()) std::fprintf(stderr, "[LevelBG] no world is chosen: the track shows no pictures\n");
  const std::string folder = worldFolder(world);
  name = "levelBG";

  sky = insert(std::make_unique<RepeatingImage>(folder + "bg.jpg", screen, false, e.documentsDir()));
  sky->name = "levelBG.sky";
  sky->y = static_cast<float>(screen.originY);

  mid = insert(std::make_unique<RotatingImage>(folder + "mid.png", screen, false, e.documentsDir()));
  mid->name = "levelBG.mid";
  // Raised by its own scaled height so that the scenery ends where the track begins: a track at
  // 500 and a height of 200 give y = 300.
  mid->y = static_cast<float>(race.trackYPos) - mid->scaledSize.height;

  track = add<eng::Rect>(static_cast<float>(screen.width), static_cast<float>(1.5 * race.trackHeight));
  track->name = "levelBG.track";
  track->anchorX = track->anchorY = 0;
  track->setPosition(static_cast<float>(screen.originX), static_cast<float>(race.trackYPos));
  // Repeating sideways is what lets update() push the offset on without end.
  track->fill = eng::Fill::image(e.documentsPath(folder + "track_mini.jpg"), eng::Wrap::Repeat,
                                 eng::Wrap::MirroredRepeat);
  track->fill.scaleX = 0.09f;

  std::unique_ptr<eng::DisplayObject> line =
      eng::Image::load(e.resourcePath(c.assetsDir.game + "start_line.png"));
  // A plain bar replaces a missing picture, so startingLine is never null. Its height of 1 does
  // not matter, since the real one is set below.
  if (!line) line = std::make_unique<eng::Rect>(12.f, 1.f);
  line->anchorX = line->anchorY = 0;
  line->setHeight(static_cast<float>(race.trackHeight));
  line->setPosition(static_cast<float>(screen.width / 2), static_cast<float>(race.trackYPos));
  line->name = "levelBG.startLine";
  startingLine = insert(std::move(line));
}

void LevelBG::update() {
  // The step is per call and ignores elapsed time, so the pace follows the frame rate. At a speed
  // of 6 the sky is given 1, the scenery 6, and the line moves 6 units.
  const float speed = static_cast<float>(constants().gameDefs.racingGame.scrollingSpeed);
  sky->update(speed / 6);
  mid->update(speed);
  // The pattern moves left with the scenery, a 25th of a copy a frame.
  track->fill.offsetX -= speed / 100;
  // Unlike the other layers the line does not repeat: it leaves to the left and stays gone.
  startingLine->x -= speed;
}
