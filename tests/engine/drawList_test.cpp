// Drawing only what changed: a target that keeps its pixels and gets only
// the changed areas drawn again shows what drawing the whole stage shows,
// after every kind of change; what an opaque object covers, and what lies
// outside the changed areas, is not drawn at all.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Render.h"
#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

namespace {

// A software target of the engine's screen size.
struct Target {
  // The renderer draws straight into this surface, which lets the tests read pixels back without a
  // window.
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  explicit Target(eng::Engine& e) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Target() {
    // The order matters: the engine lets go of what it holds for the renderer while that still
    // exists, and the surface goes last because the renderer draws into it.
    eng::releaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // The pitch is in bytes and a pixel takes four, so dividing gives the row length in pixels,
  // including any padding.
  Uint32 at(int x, int y) const { return static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x]; }
};

// Pixels that differ by more than a little in some channel.
int differing(const Target& a, const Target& b) {
  int n = 0;
  for (int y = 0; y < a.surface->h; ++y)
    for (int x = 0; x < a.surface->w; ++x) {
      const Uint32 p = a.at(x, y), q = b.at(x, y);
      // Compares the four 8-bit channels one by one and leaves at the first that is off by more
      // than 8, so a pixel counts once.
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)) > 8) {
          ++n;
          break;
        }
    }
  return n;
}

// Saves a 40 by 30 colour gradient as a PNG. With withHole set, a disc of radius about 7.7 around
// the middle is fully transparent, so the picture must not be taken to cover what lies behind it.
std::string writePicture(const std::string& dir, const char* name, bool withHole) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool hole = withHole && (x - 20) * (x - 20) + (y - 15) * (y - 15) < 60;
      // The largest values are 6 x 39 = 234 and 8 x 29 = 232, so the gradient fits a byte without
      // wrapping.
      static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
          SDL_MapRGBA(s->format, static_cast<Uint8>(6 * x), static_cast<Uint8>(8 * y), 90, hole ? 0 : 255);
    }
  const std::string path = dir + "/" + name;
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

// Counts its draws.
struct CountedRect : eng::Rect {
  // Mutable because draw is const.
  mutable int draws = 0;
  CountedRect() : eng::Rect(30, 30) {}
  void draw(eng::DrawContext& ctx, const eng::Affine& m, float a) const override {
    ++draws;
    eng::Rect::draw(ctx, m, a);
  }
};

}  // namespace

TEST(DrawList, RepaintingTheChangedAreasShowsWhatAWholeRepaintShows) {
  testsupport::HeadlessOptions o;
  o.pixelWidth = 1280;  // scaled by 1.25, with bands at the sides
  o.pixelHeight = 800;
  HeadlessApp app(o);
  eng::Engine& e = app.engine();
  const std::string solid = writePicture(app.resources(), "solid.png", false);
  const std::string holed = writePicture(app.resources(), "holed.png", true);

  auto bg = eng::Image::load(solid);
  ASSERT_TRUE(bg);
  bg->setPosition(480, 320);
  // The actual content size includes the side bands: 1280 / 1.25 = 1024 units, 32 more than the
  // content's 960 on each side. The background therefore reaches the screen's edges.
  bg->setWidth(e.actualContentWidth());
  bg->setHeight(e.actualContentHeight());
  e.stage().insert(std::move(bg));
  auto* layer = e.stage().add<eng::Group>();
  auto* box = layer->add<eng::Rect>(60.f, 40.f);
  box->setPosition(200, 200);
  box->setFillColor(eng::Color::rgb(1, 0, 0));
  auto* card = layer->add<eng::RoundedRect>(120.f, 80.f, 16.f);
  card->setPosition(600, 300);
  // Slightly transparent, so whatever lies behind the card has to be drawn again along with it.
  card->setFillColor(eng::Color::rgb(0.2f, 0.8f, 0.3f, 0.8f));
  card->strokeWidth = 3;
  card->strokeColor = eng::Color::rgb(0, 0, 0);
  auto* dot = layer->add<eng::Circle>(25.f);
  dot->setPosition(400, 500);
  dot->setFillColor(eng::Color::rgb(0.1f, 0.2f, 0.9f));
  auto pic = eng::Image::load(holed);
  ASSERT_TRUE(pic);
  pic->setPosition(300, 400);
  pic->setScale(2.5f);
  auto* picture = layer->insert(std::move(pic));
  auto* clipped = e.stage().add<eng::Group>();
  clipped->clipsChildren = true;
  clipped->clipBox = {700, 450, 850, 600};
  auto* inside = clipped->add<eng::Rect>(100.f, 100.f);
  inside->setPosition(760, 520);
  inside->setFillColor(eng::Color::rgb(1, 1, 0));

  // The first target keeps its pixels from frame to frame and gets only the damage; the second is
  // painted in full each time and serves as the reference.
  Target kept(e), whole(e);
  eng::FrameTracker frames;
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes build on each other and the order counts: showing the layer needs the hiding
  // before it, and nothing after the removal may touch dot, which is freed with the next frame.
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"move", [&] { box->x += 37; }},
      {"move again", [&] { box->y -= 11.5f; }},
      {"turn", [&] { picture->rotation = 30; }},
      {"fade", [&] { card->alpha = 0.5f; }},
      {"recolour", [&] { dot->setFillColor(eng::Color::rgb(0.9f, 0.9f, 0.1f)); }},
      {"grow", [&] { card->setWidth(200); }},
      {"reorder", [&] { box->toBack(); }},
      {"scroll the clipped", [&] { inside->x -= 40; }},
      {"hide", [&] { layer->isVisible = false; }},
      {"show", [&] { layer->isVisible = true; }},
      {"add", [&] {
         auto* r = layer->add<eng::Rect>(50.f, 50.f);
         r->setPosition(100, 100);
       }},
      {"remove", [&] { dot->removeSelf(); }},
      {"move the picture", [&] { picture->x += 3.3f; }},
      {"into the band", [&] { box->x = e.screenOriginX() + 10; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    app.advance(17);
    // When nothing changed, the kept target is left alone, and its old pixels must still match the
    // reference.
    if (frames.update(e)) {
      eng::beginFrame(kept.renderer);
      // A null damage means the whole stage, used when the tracker asks for a full redraw;
      // otherwise drawing is limited to the changed areas.
      frames.drawn().draw(kept.renderer, frames.fullRedraw() ? nullptr : &frames.damage());
      // SDL may queue drawing commands, so they have to be carried out before the surface's pixels
      // are read.
      SDL_RenderFlush(kept.renderer);
    }
    eng::drawStage(e, whole.renderer);
    SDL_RenderFlush(whole.renderer);
    // Allows 40 stray pixels out of about a million, since edges may blend slightly differently
    // when only a part is repainted.
    EXPECT_LE(differing(kept, whole), 40);
  }
}

TEST(DrawList, WhatIsCoveredOrUnchangedIsNotDrawn) {
  HeadlessApp app;
  eng::Engine& e = app.engine();
  // Added before the cover and smaller than it, so it lies wholly behind the 200 by 200 box.
  auto* under = e.stage().insert(std::make_unique<CountedRect>());
  under->setPosition(100, 100);
  auto* cover = e.stage().add<eng::Rect>(200.f, 200.f);
  cover->setPosition(100, 100);
  cover->setFillColor(eng::Color::rgb(0, 0, 1));
  auto* aside = e.stage().insert(std::make_unique<CountedRect>());
  aside->setPosition(700, 500);
  auto* mover = e.stage().add<eng::Rect>(20.f, 20.f);
  mover->setPosition(400, 300);

  Target t(e);
  eng::FrameTracker frames;
  // One frame as a window would show it. Only draw calls are counted and no pixels are read, so
  // there is no flush.
  auto frame = [&] {
    app.advance(17);
    if (!frames.update(e)) return;
    frames.drawn().draw(t.renderer, frames.fullRedraw() ? nullptr : &frames.damage());
  };
  frame();
  EXPECT_EQ(under->draws, 0);  // under an opaque box
  EXPECT_EQ(aside->draws, 1);
  // Each move damages only the area around the small rect, so the object far away must keep its
  // count of 1.
  for (int i = 0; i < 5; ++i) {
    mover->x += 5;
    frame();
  }
  EXPECT_EQ(aside->draws, 1);  // far from what moved
  cover->alpha = 0.5f;          // no longer hides it
  frame();
  // Fading the cover damages its area and ends its hiding, so the object behind it is drawn for
  // the first time.
  EXPECT_EQ(under->draws, 1);
  EXPECT_EQ(aside->draws, 1);
}
