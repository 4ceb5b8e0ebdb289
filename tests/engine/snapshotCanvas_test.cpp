// The snapshot canvas keeps what is drawn into it; the eraser blend clears it
// by the source's alpha, and the window shows the layer once invalidated.
#include "engine/SnapshotCanvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;
using testsupport::HeadlessOptions;
using Blend = eng::SnapshotCanvas::Blend;

namespace {

std::unique_ptr<eng::Rect> box(float x, float y, float w, float h, eng::Color c) {
  auto r = std::make_unique<eng::Rect>(w, h);
  r->setPosition(x, y);
  r->setFillColor(c);
  return r;
}

// The pixel of the screenshot at (x, y) as 0xRRGGBB.
unsigned pixelAt(HeadlessApp& app, int x, int y) {
  const std::string path = app.documents() + "/shot.png";
  if (!app.screenshot(path)) return 0xdeadbeef;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return 0xdeadbeef;
  Uint8 r, g, b;
  SDL_LockSurface(s);
  const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  std::memcpy(&v, p, s->format->BytesPerPixel);
  SDL_GetRGB(v, s->format, &r, &g, &b);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return (unsigned{r} << 16) | (unsigned{g} << 8) | b;
}

}  // namespace

TEST(SnapshotCanvas, AccumulatesAndErasesByTheSourceAlpha) {
  HeadlessApp app;
  eng::SnapshotCanvas canvas(200, 100);  // own coordinates -100..100, -50..50
  EXPECT_EQ(canvas.alphaAt(0, 0), 0);
  ASSERT_TRUE(canvas.drawInto(*box(0, 0, 200, 100, eng::Color::rgb(1, 1, 1))));
  // Drawn objects are not kept: the pixels are.
  ASSERT_TRUE(canvas.drawInto(*box(-80, 0, 20, 20, eng::Color::rgb(1, 0, 0))));
  struct Case {
    float alpha;  // of the eraser
    float x;
    float left;  // alpha left where it erased
  };
  for (const Case& c : {Case{1, 0, 0}, Case{0.5f, 40, 0.5f}, Case{0, 70, 1}}) {
    ASSERT_TRUE(canvas.drawInto(*box(c.x, 0, 20, 20, eng::Color::rgb(0, 0, 0, c.alpha)), Blend::Erase));
    EXPECT_NEAR(canvas.alphaAt(c.x, 0), c.left, 0.01f) << c.alpha;
  }
  EXPECT_NEAR(canvas.alphaAt(-80, 0), 1, 0.01f);
  EXPECT_NEAR(canvas.alphaAt(20, 30), 1, 0.01f);  // beside every eraser
  EXPECT_EQ(canvas.alphaAt(150, 0), 0);           // outside the canvas
  // Outside the canvas nothing is drawn, and a NaN position draws nothing.
  EXPECT_FALSE(canvas.drawInto(*box(500, 0, 20, 20, eng::Color::rgb(1, 1, 1))));
  EXPECT_FALSE(canvas.drawInto(*box(std::nanf(""), 0, 20, 20, eng::Color::rgb(1, 1, 1))));
  canvas.clear();
  EXPECT_EQ(canvas.alphaAt(-80, 0), 0);
}

TEST(SnapshotCanvas, ShowsWhatWasDrawnOnceInvalidatedAndHidesWithIsVisible) {
  HeadlessOptions o;
  o.draw = true;
  HeadlessApp app(o);
  auto* canvas = app.engine().stage().add<eng::SnapshotCanvas>(960, 640);
  canvas->setPosition(480, 320);
  canvas->drawInto(*box(0, 0, 400, 400, eng::Color::rgb(0, 0, 1)));
  canvas->invalidate();
  EXPECT_EQ(pixelAt(app, 480, 320), 0x0000ffu);
  // Erased in the middle: the black stage shows through; the rest stays blue.
  canvas->drawInto(*box(0, 0, 100, 100, eng::Color::rgb(1, 1, 1)), Blend::Erase);
  EXPECT_EQ(pixelAt(app, 480, 320), 0x0000ffu);  // not shown before invalidate
  canvas->invalidate();
  EXPECT_EQ(pixelAt(app, 480, 320), 0x000000u);
  EXPECT_EQ(pixelAt(app, 480 + 150, 320), 0x0000ffu);
  canvas->isVisible = false;
  EXPECT_EQ(pixelAt(app, 480 + 150, 320), 0x000000u);
}
