/*
 * Renders small stages into an offscreen software surface and compares single pixels with expected
 * colours. Most tests build a HeadlessApp, add display objects to its stage, wrap the engine in a
 * Target, call draw and read pixels back with at, while near allows for rounding in the blending.
 * A Target takes its size from the engine when it is constructed, so the screen size has to be set
 * through HeadlessOptions before that. Text measurement, the headless screenshot and the limit on
 * open fonts are checked without a Target.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/Fonts.h"
#include "engine/ImageCache.h"
#include "engine/Render.h"
#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;
using testsupport::HeadlessOptions;

namespace {

// Tests that measure or draw real glyphs skip themselves when this file is absent, because their
// results need an actual font.
const char* const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Rgb {
  int r, g, b;
};

// An offscreen target of the engine's screen size, drawn with the stage.
class Target {
 public:
  // The surface has to exist first, since the software renderer draws straight into its pixels.
  // The engine is held by reference, so the app must outlive the Target; the tests ensure this by
  // declaring the app earlier.
  explicit Target(eng::Engine& e) : engine_(e) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
  }
  ~Target() {
    // The order matters: the engine is told to let go of the renderer while the pointer is still
    // valid, then the renderer is destroyed, and the surface it draws into goes last.
    eng::releaseRenderer(renderer_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  void draw() {
    eng::drawStage(engine_, renderer_);
    // SDL may batch drawing commands, so without the flush at could still read the pixels of the
    // previous state.
    SDL_RenderFlush(renderer_);
  }
  Rgb at(int x, int y) const {
    // The pitch is in bytes and a pixel takes 4, so pitch / 4 is the row length in pixels,
    // including any padding. With a pitch of 3840, pixel (2, 1) is entry 960 + 2 = 962. The
    // coordinates must lie inside the surface.
    const Uint32 px = static_cast<const Uint32*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, surface_->format, &r, &g, &b, &a);
    return {r, g, b};
  }

 private:
  eng::Engine& engine_;
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
};

::testing::AssertionResult near(Rgb got, Rgb want, int tol = 3) {
  // Each channel is compared on its own: with the default tolerance a wanted 128 accepts 125 to
  // 131.
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                       << "," << want.g << "," << want.b << ")";
}

constexpr Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0}, white{255, 255, 255};

// An 8 x 8 picture: left half red, right half blue.
std::string writeHalves(const std::string& dir) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Rect left{0, 0, 4, 8}, right{4, 0, 4, 8};
  // Both halves are fully opaque, so a sampled pixel shows the picture's own colour and not a mix
  // with what lies below.
  SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  const std::string path = dir + "/halves.png";
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

eng::Rect* addRect(eng::Group& parent, float x, float y, float w, float h, eng::Color c) {
  auto* r = parent.add<eng::Rect>(w, h);
  // Anchor 0 makes x and y the top left corner, so callers can think in edges: position 10 with
  // width 60 covers 10 to 70.
  r->anchorX = r->anchorY = 0;
  r->setPosition(x, y);
  r->setFillColor(c);
  return r;
}

}  // namespace

TEST(Render, SolidRectLandsOnPixelsThroughTheLetterbox) {
  struct Case {
    int screenW, screenH;
    int insideX, insideY;    // a pixel the rect covers
    int outsideX, outsideY;  // a pixel just beside it
  };
  // A rect at content (0,0)-(100,50): with a 1200 x 640 screen the bands are
  // 120 px wide at the sides; at 1920 x 1280 every unit is 2 px; at 960 x 800
  // the bands are 80 px high at top and bottom.
  const Case cases[] = {{1200, 640, 125, 5, 115, 5},
                        {1200, 640, 215, 45, 225, 45},
                        {1920, 1280, 198, 98, 202, 98},
                        {960, 800, 5, 85, 5, 75}};
  // The sampled points sit a few pixels either side of an edge. At 1200 x 640 the rect spans x 120
  // to 220, so 125 and 215 are inside and 115 and 225 outside. At 1920 x 1280 its right edge is at
  // 200, between 198 and 202, and at 960 x 800 its top is at 80, between 75 and 85.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH);
    HeadlessOptions o;
    o.pixelWidth = c.screenW;
    o.pixelHeight = c.screenH;
    HeadlessApp app(o);
    addRect(app.engine().stage(), 0, 0, 100, 50, eng::Color::rgb(1, 0, 0));
    Target t(app.engine());
    t.draw();
    EXPECT_TRUE(near(t.at(c.insideX, c.insideY), red));
    EXPECT_TRUE(near(t.at(c.outsideX, c.outsideY), black));
  }
}

TEST(Render, TheBandsAreDrawnInto) {
  HeadlessOptions o;
  o.pixelWidth = 1200;
  HeadlessApp app(o);
  auto& e = app.engine();
  // The origin is the content x of the screen's left edge, here -120 because the bands are 120 px
  // wide at one pixel per unit. The rect therefore covers screen pixels 0 to 20, wholly inside the
  // band.
  addRect(e.stage(), e.screenOriginX(), 0, 20, 20, eng::Color::rgb(0, 0, 1));
  Target t(e);
  t.draw();
  EXPECT_TRUE(near(t.at(2, 2), blue));
}

TEST(Render, AlphaMultipliesDownTheTreeAndHiddenObjectsAreSkipped) {
  struct Case {
    float groupAlpha, childAlpha;
    bool groupVisible;
    int expected;  // grey level over black
  };
  // The grey level is the product of both alphas times 255: 0.5 * 0.5 gives 63.75, so 64. In the
  // last case the group's 2 must be clamped before it is multiplied; otherwise 2 * 0.5 would give
  // 1 and the pixel would be white instead of 128.
  const Case cases[] = {{0.5f, 0.5f, true, 64}, {1, 1, true, 255}, {1, 0.5f, false, 0},
                        {0, 1, true, 0},        {2, 0.5f, true, 128} /* clamped to 1 */};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.groupAlpha << " " << c.childAlpha << " " << c.groupVisible);
    HeadlessApp app;
    auto* g = app.engine().stage().add<eng::Group>();
    g->alpha = c.groupAlpha;
    g->isVisible = c.groupVisible;
    addRect(*g, 10, 10, 50, 50, eng::Color::rgb(1, 1, 1))->alpha = c.childAlpha;
    Target t(app.engine());
    t.draw();
    EXPECT_TRUE(near(t.at(30, 30), {c.expected, c.expected, c.expected}));
  }
}

TEST(Render, TranslucentShapesBlendWithWhatLiesBelow) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  addRect(stage, 10, 10, 60, 60, eng::Color::rgb(1, 0, 0));
  addRect(stage, 10, 10, 60, 60, eng::Color::rgb(0, 0, 1, 0.5f));
  // The disc spans 20 to 60 on both axes, so (15, 15) shows just the two rects, an even mix of red
  // and blue. At its centre that mix is halved again and half green is added: (128, 0, 128)
  // becomes (64, 128, 64).
  auto* disc = stage.add<eng::Circle>(20.f);
  disc->x = 40;
  disc->y = 40;
  disc->setFillColor(eng::Color::rgb(0, 1, 0, 0.5f));
  Target t(app.engine());
  t.draw();
  EXPECT_TRUE(near(t.at(15, 15), {128, 0, 128}, 4));  // red under half blue
  EXPECT_TRUE(near(t.at(40, 40), {64, 128, 64}, 4));  // and half green over that
}

TEST(Render, MirroredAndRotatedImagesFlip) {
  HeadlessApp app;
  const std::string path = writeHalves(app.resources());
  struct Case {
    float xScale, yScale, rotation;
    Rgb left, right;
  };
  // A negative xScale and a half turn each swap left and right, so together they cancel out and
  // red is on the left again. The samples at 75 and 125 lie well away from the middle, where the
  // two colours meet.
  const Case cases[] = {
      {8, 8, 0, red, blue}, {-8, 8, 0, blue, red}, {8, 8, 180, blue, red}, {-8, -8, 180, red, blue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xScale << " " << c.yScale << " " << c.rotation);
    auto img = eng::Image::load(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 8);
    // The stage takes over the image, so img must not be used after this; the returned pointer is
    // the one to change.
    auto* im = app.engine().stage().insert(std::move(img));
    im->setPosition(100, 100);  // centred: covers 68..132
    im->xScale = c.xScale;
    im->yScale = c.yScale;
    im->rotation = c.rotation;
    Target t(app.engine());
    t.draw();
    EXPECT_TRUE(near(t.at(75, 100), c.left, 8));
    EXPECT_TRUE(near(t.at(125, 100), c.right, 8));
    im->removeSelf();
    // A removed object is freed after the frame, so one frame is run to finish the removal before
    // the next case adds its own image.
    app.advance(1);
  }
  // A quarter turn is clockwise on screen: the left half ends on top.
  for (const float turn : {90.f, 30.f}) {
    SCOPED_TRACE(turn);
    auto* im = app.engine().stage().insert(eng::Image::load(path));
    ASSERT_TRUE(im);
    im->setPosition(100, 100);
    im->xScale = im->yScale = 8;
    im->rotation = turn;
    Target t(app.engine());
    t.draw();
    // Screen y grows downward, so a positive angle turns clockwise. At 90 degrees the red sample
    // is at (100, 84) and the blue one at (100, 116); at 30 degrees they are near (86, 92) and
    // (113, 108).
    const float s = std::sin(turn * 3.14159265f / 180), co = std::cos(turn * 3.14159265f / 180);
    // Points 16 units either side of the centre along the picture's turned x axis.
    EXPECT_TRUE(near(t.at(static_cast<int>(100 - 16 * co), static_cast<int>(100 - 16 * s)), red, 8));
    EXPECT_TRUE(near(t.at(static_cast<int>(100 + 16 * co), static_cast<int>(100 + 16 * s)), blue, 8));
    im->removeSelf();
    app.advance(1);
  }
}

TEST(Render, ImageFillTilesMirrorsAndClamps) {
  HeadlessApp app;
  const std::string path = writeHalves(app.resources());
  struct Case {
    eng::Wrap wrap;
    float offsetX;
    Rgb at10, at30, at50, at70;  // the rect is 80 wide; one copy covers 40
  };
  // A copy 40 wide is red for 20 units and blue for 20, so the four samples hit each half of two
  // copies. Mirroring turns the second copy round, and clamping continues the blue edge. An offset
  // of 0.5 moves the picture by 20 units: clamped, it covers 20 to 60, so red reaches from 0 to 40
  // and blue fills the rest.
  const Case cases[] = {
      {eng::Wrap::Repeat, 0, red, blue, red, blue},
      {eng::Wrap::MirroredRepeat, 0, red, blue, blue, red},
      {eng::Wrap::Clamp, 0, red, blue, blue, blue},
      {eng::Wrap::Repeat, 0.5f, blue, red, blue, red},  // shifted by half a copy
      {eng::Wrap::Clamp, 0.5f, red, red, blue, blue},   // the left edge stretches too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.wrap) << " offset " << c.offsetX);
    auto* r = addRect(app.engine().stage(), 0, 0, 80, 40, eng::Color::rgb(1, 1, 1));
    r->fill = eng::Fill::image(path, c.wrap, c.wrap);
    // The scale is the share of the rect that one copy covers, 0.5 * 80 = 40. It is set after the
    // fill is assigned, because the assignment replaces the whole fill.
    r->fill.scaleX = 0.5f;
    r->fill.offsetX = c.offsetX;
    Target t(app.engine());
    t.draw();
    EXPECT_TRUE(near(t.at(10, 20), c.at10, 8));
    EXPECT_TRUE(near(t.at(30, 20), c.at30, 8));
    EXPECT_TRUE(near(t.at(50, 20), c.at50, 8));
    EXPECT_TRUE(near(t.at(70, 20), c.at70, 8));
    r->removeSelf();
    app.advance(1);
  }
}

TEST(Render, TiledFillLeavesNoSeamBetweenCopies) {
  // The start-up background: a screen-wide fill repeated 20 times across and
  // 10 down; at 1920 x 1080 two copies once met a pixel apart.
  HeadlessOptions o;
  o.pixelWidth = 1920;
  o.pixelHeight = 1080;
  HeadlessApp app(o);
  eng::Engine& e = app.engine();
  const std::string path = writeHalves(app.resources());
  auto* r = addRect(e.stage(), e.screenOriginX(), e.screenOriginY(), e.actualContentWidth(), e.actualContentHeight(),
                    eng::Color::rgb(1, 1, 1));
  r->fill = eng::Fill::image(path, eng::Wrap::Repeat, eng::Wrap::Repeat);
  // A copy is 1920 * 0.05 = 96 pixels wide and 1080 * 0.1 = 108 high. One unit is 1080 / 640 =
  // 1.6875 pixels, so in content units the same copy is about 56.9 wide, and such fractional edges
  // are where rounding could open a gap.
  r->fill.scaleX = 0.05f;
  r->fill.scaleY = 0.1f;
  Target t(e);
  t.draw();
  // Row 540 is 5 * 108, exactly where two rows of copies meet, so gaps between rows are caught as
  // well as gaps between columns.
  for (int y : {5, 540, 1075})
    for (int x = 0; x < 1920; ++x) {
      const Rgb c = t.at(x, y);
      // Red and blue add up to 255 in either half and stay close to that where they blend, while
      // an undrawn pixel gives 0. The sum therefore finds gaps without knowing which half a pixel
      // belongs to.
      ASSERT_GT(c.r + c.b, 200) << "nothing drawn at " << x << ", " << y;
    }
}

TEST(Render, ImageFillOnACircleStaysInsideIt) {
  HeadlessApp app;
  auto* c = app.engine().stage().add<eng::Circle>(40.f);
  c->setPosition(100, 100);
  c->fill = eng::Fill::image(writeHalves(app.resources()), eng::Wrap::Repeat, eng::Wrap::Repeat);
  c->fill.scaleX = 0.5f;
  Target t(app.engine());
  t.draw();
  // The fill is laid out over the circle's box, 60 to 140, in two copies of 40. Red covers 60 to
  // 80 and again 100 to 120. The corner sample is about 52 units from the centre, beyond the
  // radius of 40.
  EXPECT_TRUE(near(t.at(70, 100), red, 8));   // first copy, left half
  EXPECT_TRUE(near(t.at(110, 100), red, 8));  // second copy, left half
  EXPECT_TRUE(near(t.at(63, 63), black));     // the box's corner is outside the circle
}

TEST(Render, GradientRunsFromTopToBottomColour) {
  HeadlessApp app;
  auto* r = addRect(app.engine().stage(), 0, 0, 100, 100, eng::Color::rgb(1, 1, 1));
  r->fill = eng::Fill::gradient(eng::Color::rgb(1, 0, 0), eng::Color::rgb(0, 0, 1));
  Target t(app.engine());
  t.draw();
  // The first and last rows already hold a little of the other colour, about 1 of 255, which the
  // tolerance allows for.
  EXPECT_TRUE(near(t.at(50, 0), red, 6));
  EXPECT_TRUE(near(t.at(50, 99), blue, 6));
  EXPECT_TRUE(near(t.at(50, 50), {128, 0, 128}, 6));
}

TEST(Render, RoundedCornersAndStrokes) {
  HeadlessApp app;
  auto* r = app.engine().stage().add<eng::RoundedRect>(100.f, 100.f, 30.f);
  r->anchorX = r->anchorY = 0;
  r->setPosition(10, 10);
  r->setFillColor(eng::Color::rgb(1, 1, 1));
  r->strokeWidth = 6;
  r->strokeColor = eng::Color::rgb(0, 0, 1);
  Target t(app.engine());
  t.draw();
  // The stroke is centred on the outline, so at the top edge, y = 10, it covers 7 to 13 and both 8
  // and 11 are blue. The corner arc is centred at (40, 40); (13, 13) is about 38 units from it,
  // beyond the radius of 30 plus half the stroke.
  EXPECT_TRUE(near(t.at(60, 60), white));
  EXPECT_TRUE(near(t.at(13, 13), black));  // cut off by the corner
  EXPECT_TRUE(near(t.at(60, 11), blue));   // the stroke sits on the edge
  EXPECT_TRUE(near(t.at(60, 8), blue));
}

TEST(Render, MissingPicturesAndFontsDrawNothing) {
  HeadlessApp app;
  auto& stage = app.engine().stage();
  EXPECT_FALSE(eng::Image::load(app.resources() + "/none.png"));
  // Unlike load, this constructor gives an object even when the file is missing. It stays on the
  // stage and leaves its area black.
  auto* im = stage.add<eng::Image>(app.resources() + "/none.png", 50.f, 50.f);
  im->setPosition(100, 100);
  auto* r = addRect(stage, 200, 0, 50, 50, eng::Color::rgb(1, 1, 1));
  // A missing fill picture must not fall back to the white the rect had before, which is why (225,
  // 25) is expected to be black.
  r->fill = eng::Fill::image(app.resources() + "/none.png");
  eng::TextStyle style;
  style.font = app.resources() + "/none.ttf";
  auto* text = stage.add<eng::Text>("Hello", style);
  text->setPosition(300, 300);
  EXPECT_EQ(text->width(), 0);
  // The height is still one line, 1.2 times the font size, so a layout keeps its spacing when the
  // font cannot be opened.
  EXPECT_FLOAT_EQ(text->height(), style.fontSize * 1.2f);
  Target t(app.engine());
  t.draw();
  // The second draw meets the same failed loads again and must behave like the first.
  t.draw();
  EXPECT_TRUE(near(t.at(100, 100), black));
  EXPECT_TRUE(near(t.at(225, 25), black));
}

TEST(Render, TextMeasurementFollowsSizeAndWrapping) {
  if (!std::filesystem::exists(fontPath)) GTEST_SKIP() << "no DejaVu font on this machine";
  eng::TextStyle s;
  s.font = fontPath;
  s.fontSize = 20;
  const eng::TextMetrics small = eng::measureText("Hello world again", s);
  s.fontSize = 40;
  const eng::TextMetrics big = eng::measureText("Hello world again", s);
  EXPECT_GT(small.width, 0);
  // Double the size should give about double the extent; 1.8 leaves room for the rounding of glyph
  // sizes.
  EXPECT_GT(big.width, small.width * 1.8f);
  EXPECT_GT(big.height, small.height * 1.8f);

  const eng::TextMetrics empty = eng::measureText("", s);
  EXPECT_EQ(empty.width, 0);
  EXPECT_FLOAT_EQ(empty.height, big.height);  // one line

  const eng::TextMetrics twoLines = eng::measureText("Hello\nworld", s);
  EXPECT_FLOAT_EQ(twoLines.height, 2 * big.height);

  s.wrapWidth = big.width / 2;
  const eng::TextMetrics wrapped = eng::measureText("Hello world again", s);
  // A wrapped text reports the wrap width itself, not the length of its longest line. Half the
  // width of the single line forces at least two lines.
  EXPECT_FLOAT_EQ(wrapped.width, s.wrapWidth);
  EXPECT_GE(wrapped.height, 2 * big.height);

  s.wrapWidth = 10;  // narrower than any word: each word stays whole on its own line
  const eng::TextMetrics narrow = eng::measureText("Hello world", s);
  EXPECT_FLOAT_EQ(narrow.height, 2 * big.height);
  // Width 0 turns wrapping off, which gives the natural width of the word. With a limit of 10 the
  // same word must report that natural width, because it is not broken.
  s.wrapWidth = 0;
  const float hello = eng::measureText("Hello", s).width;
  s.wrapWidth = 10;
  EXPECT_FLOAT_EQ(eng::measureText("Hello", s).width, hello);
}

TEST(Render, TextDrawsAndRedrawsWhenChanged) {
  if (!std::filesystem::exists(fontPath)) GTEST_SKIP() << "no DejaVu font on this machine";
  HeadlessOptions o;
  o.pixelWidth = 1920;
  o.pixelHeight = 1280;
  HeadlessApp app(o);
  eng::TextStyle s;
  s.font = fontPath;
  s.fontSize = 40;
  s.color = eng::Color::rgb(0, 1, 0);
  auto* text = app.engine().stage().add<eng::Text>("", s);
  text->anchorX = text->anchorY = 0;
  // One Target serves all three draws, so a picture of the old text kept for its renderer would
  // show up as an unchanged pixel count.
  Target t(app.engine());
  auto greenPixels = [&] {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 400; ++x) n += t.at(x, y).g > 128;
    return n;
  };
  t.draw();
  EXPECT_EQ(greenPixels(), 0);
  text->setText("IIII");
  t.draw();
  const int narrow = greenPixels();
  EXPECT_GT(narrow, 0);
  text->setText("WWWWWW");
  t.draw();
  EXPECT_GT(greenPixels(), narrow);
}

TEST(Render, HeadlessScreenshotWritesTheLastFrame) {
  HeadlessOptions o;
  o.draw = true;
  HeadlessApp app(o);
  addRect(app.engine().stage(), 0, 0, 960, 640, eng::Color::rgb(0, 0, 1));
  // The screenshot saves the last frame drawn, so drawing is switched on above and time has to
  // pass before there is a picture.
  app.advance(20);
  const std::string file = app.documents() + "/shot.png";
  ASSERT_TRUE(app.screenshot(file));
  SDL_Surface* s = IMG_Load(file.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 960);
  EXPECT_EQ(s->h, 640);
  SDL_FreeSurface(s);
}

TEST(Render, OpenFontsStayBoundedOverManyWindowSizes) {
  HeadlessApp app;
  eng::Engine& e = app.engine();
  eng::TextStyle style;
  style.fontSize = 30;
  // Open fonts are counted for the whole process, so those left by earlier tests are closed first.
  eng::releaseFonts();
  for (int i = 0; i < 300; ++i) {
    // The scale follows the tighter axis and grows from 640 / 960, about 0.67, to about 2.85
    // pixels per unit, so the font is asked for at a long run of different sizes.
    e.setScreenPixels(640 + 7 * i, 480 + 5 * i);  // every size a new pixel size of the font
    SDL_Surface* s = eng::rasterText("Wobbet", style, e.pixelsPerUnit());
    ASSERT_NE(s, nullptr);
    SDL_FreeSurface(s);
    // Checked after each size, because the limit must hold all the time and not just at the end.
    ASSERT_LE(eng::openFontCount(), eng::maxOpenFonts);
  }
  // Several fonts must still be open, which rules out keeping within the limit by closing
  // everything each time.
  EXPECT_GT(eng::openFontCount(), 2u);
  eng::releaseImageCaches();  // a scene change lets them all go
  EXPECT_EQ(eng::openFontCount(), 0u);
}
