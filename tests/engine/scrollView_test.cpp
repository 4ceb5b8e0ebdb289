/*
 * Feeds drags, taps and wheel notches to scroll views and reads back the content position. Most
 * tests use a Strip, a view that shows 300 of 1000 units, so its position runs from 0 down to 300
 * - 1000 = -700, with ten tiles that record their taps. Input goes through HeadlessApp or the
 * engine's Input, and the drawing test renders into its own SDL surface to check the clipping.
 */
#include "engine/ScrollView.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/Render.h"
#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

namespace {

// A 300 x 100 view at (100, 100) over a row of ten 100-unit tiles.
struct Strip {
  // The view and the tiles belong to the stage; these pointers just give the tests access to them.
  eng::ScrollView* view = nullptr;
  std::vector<eng::Rect*> tiles;
  std::vector<int> taps;

  explicit Strip(HeadlessApp& app, bool vertical = false) {
    eng::ScrollViewOptions o;
    o.width = vertical ? 100 : 300;
    o.height = vertical ? 300 : 100;
    o.scrollWidth = vertical ? 0 : 1000;
    o.scrollHeight = vertical ? 1000 : 0;
    o.verticalScrollDisabled = !vertical;
    o.horizontalScrollDisabled = vertical;
    view = app.engine().stage().add<eng::ScrollView>(o);
    view->x = 100;
    view->y = 100;
    for (int i = 0; i < 10; ++i) {
      // Tiles are placed in content coordinates. Tile i starts on screen at 100 + content position
      // + 100 * i, so at position 0 tile 1 covers 200 to 300.
      auto* r = view->addContent<eng::Rect>(100, 100);
      r->anchorX = r->anchorY = 0;
      (vertical ? r->y : r->x) = i * 100.f;
      // The listener keeps a pointer to this Strip, so the Strip must stay where it is while taps
      // can still arrive.
      r->addTapListener([this, i](eng::TapEvent&) {
        taps.push_back(i);
        return true;
      });
      tiles.push_back(r);
    }
  }
};

}  // namespace

TEST(ScrollView, DragMovesOnlyTheAllowedAxisWithinTheContent) {
  HeadlessApp app;
  Strip s(app);
  app.drag({{350, 150}, {300, 170}, {250, 190}});
  EXPECT_FLOAT_EQ(s.view->getContentPosition().y, 0);
  // The finger goes from 350 to 250 and the content follows by the full -100. The 40 units of
  // vertical travel are ignored because that axis is disabled.
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, -100);
  EXPECT_TRUE(s.taps.empty()) << "a drag is no tap";
  // Past the end the content stops at its last position, and before the start at 0.
  app.drag({{390, 150}, {300, 150}, {-2000, 150}});
  // The drag alone would move the content by -2390, but it stops at -700, where the last tile
  // meets the right edge of the view.
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, -700);
  app.drag({{110, 150}, {200, 150}, {3000, 150}});
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, 0);
}

TEST(ScrollView, VerticalViewAndLockedAxis) {
  HeadlessApp app;
  Strip s(app, true);
  // With its only free axis locked the view must not move at all; after unlocking, the same drag
  // gives the full -200.
  s.view->setIsLocked(true, eng::ScrollView::Axis::Vertical);
  app.drag({{150, 350}, {150, 250}, {150, 150}});
  EXPECT_FLOAT_EQ(s.view->getContentPosition().y, 0);
  s.view->setIsLocked(false, eng::ScrollView::Axis::Vertical);
  app.drag({{150, 350}, {150, 250}, {150, 150}});
  EXPECT_FLOAT_EQ(s.view->getContentPosition().y, -200);
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, 0);
}

TEST(ScrollView, ATapReachesTheTileUnderItAndClippedTilesTakeNone) {
  HeadlessApp app;
  Strip s(app);
  app.tapAt(250, 150);  // tile 1 (content 150)
  EXPECT_EQ(s.taps, std::vector<int>{1});
  // Tile 4 lies at 500..600 on screen, outside the 100..400 frame.
  app.tapAt(550, 150);
  EXPECT_EQ(s.taps, std::vector<int>{1});
  EXPECT_EQ(app.engine().input().hitTest(550, 150), nullptr);
  // An empty value leaves the other axis alone, and a time of 0 takes effect at once, so the tap
  // needs no frame in between. On screen 250 then means content 250 - 100 + 300 = 450.
  s.view->scrollToPosition(-300.f, std::nullopt, 0);
  app.tapAt(250, 150);  // content 450: tile 4
  EXPECT_EQ(s.taps, (std::vector<int>{1, 4}));
}

TEST(ScrollView, ScrollToPositionTakesItsTimeClampsAndCompletes) {
  HeadlessApp app;
  Strip s(app);
  int done = 0;
  s.view->scrollToPosition(-5000.f, std::nullopt, 400, [&] { ++done; });
  app.advance(200);
  EXPECT_EQ(done, 0);
  // Halfway through, the content must be under way but not yet at its goal. The goal of -5000 has
  // been limited to -700.
  EXPECT_LT(s.view->getContentPosition().x, 0);
  EXPECT_GT(s.view->getContentPosition().x, -700);
  // The 450 ms in total leave room for the last frame to pass the 400 ms mark.
  app.advance(250);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, -700);
  // A newer scroll replaces the running one, whose completion is dropped.
  int first = 0, second = 0;
  s.view->scrollToPosition(0.f, std::nullopt, 400, [&] { ++first; });
  app.advance(100);
  s.view->scrollToPosition(-100.f, std::nullopt, 100, [&] { ++second; });
  // Long enough for the first scroll's 400 ms to have run out too, so a late call of its
  // completion would be noticed.
  app.advance(500);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, -100);
  // Going nowhere still completes, in its time.
  int still = 0;
  s.view->scrollToPosition(-100.f, std::nullopt, 300, [&] { ++still; });
  app.advance(320);
  EXPECT_EQ(still, 1);
}

TEST(ScrollView, FrameIsTheViewSizeAndAShorterContentDoesNotScroll) {
  HeadlessApp app;
  Strip s(app);
  EXPECT_FLOAT_EQ(s.view->width(), 300);
  // Content of 200 in a view of 300 would put the far limit at 300 - 200 = +100, so the position
  // has to be held at 0 instead.
  s.view->setScrollWidth(200);
  app.drag({{350, 150}, {300, 150}, {100, 150}});
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, 0);
}

TEST(ScrollView, AButtonHandsItsTouchToTheView) {
  HeadlessApp app;
  Strip s(app);
  // A child that takes touches itself passes the touch on once it moves.
  auto* button = s.tiles[1];
  bool pressed = false;
  button->addTouchListener([&](eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began) pressed = true;
    // The first move, 10 units, stays with the button; the next one, 50 units from the start,
    // exceeds 12 and hands the touch over.
    if (e.phase == eng::TouchPhase::Moved && std::abs(e.x - e.xStart) > 12) s.view->takeFocus(e);
    return true;
  });
  app.drag({{250, 150}, {240, 150}, {200, 150}, {150, 150}});
  EXPECT_TRUE(pressed);
  // The content has moved by the whole way from 250 to 150, including the part before the view
  // took the touch.
  EXPECT_FLOAT_EQ(s.view->getContentPosition().x, -100);
}

TEST(ScrollView, DrawingStaysInsideTheFrame) {
  HeadlessApp app;
  eng::Engine& e = app.engine();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, e.pixelWidth(), e.pixelHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  Strip s(app);
  for (auto* t : s.tiles) t->setFillColor(eng::Color::rgb(1, 0, 0));
  auto red = [&](int x, int y) {
    const Uint32 px = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, surface->format, &r, &g, &b, &a);
    return r > 200 && g < 50;
  };
  eng::drawStage(e, renderer);
  SDL_RenderFlush(renderer);
  EXPECT_TRUE(red(150, 150));
  EXPECT_TRUE(red(395, 150));
  // Tile 3 covers 400 to 500 on screen, so without the clipping this pixel would be red.
  EXPECT_FALSE(red(405, 150)) << "content past the frame is clipped";
  EXPECT_FALSE(red(50, 150));
  // Whatever is drawn after the view is not clipped.
  auto* after = e.stage().add<eng::Rect>(50, 50);
  after->setPosition(600, 400);
  after->setFillColor(eng::Color::rgb(1, 0, 0));
  // The new rect was added last and is drawn after the view, so it would be missing if the view's
  // clipping were still in force.
  eng::drawStage(e, renderer);
  SDL_RenderFlush(renderer);
  EXPECT_TRUE(red(600, 400));
  eng::releaseRenderer(renderer);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// The mouse wheel scrolls the view under the mouse, as the backend hands it over.
TEST(ScrollView, TheWheelScrollsTheViewUnderTheMouseAndNothingCoveringIt) {
  HeadlessApp app;
  eng::Input& in = app.engine().input();
  Strip down(app, true);  // at 100..200 x 100..400
  const float step = eng::ScrollView::wheelStep;
  EXPECT_TRUE(in.wheel(150, 200, 0, -2)) << "two notches toward the user";
  // A negative vertical amount moves the content up by one wheelStep for each notch.
  EXPECT_FLOAT_EQ(down.view->getContentPosition().y, -2 * step);
  EXPECT_TRUE(in.wheel(150, 200, 0, 1));
  EXPECT_FLOAT_EQ(down.view->getContentPosition().y, -step);
  in.wheel(150, 200, 0, -100);
  EXPECT_FLOAT_EQ(down.view->getContentPosition().y, -700) << "kept within the content";
  // The point lies to the right of the view, so the wheel is reported as unused.
  EXPECT_FALSE(in.wheel(600, 200, 0, 5)) << "nothing scrolls away from the view";
  EXPECT_FLOAT_EQ(down.view->getContentPosition().y, -700);

  // A row that scrolls only across takes the vertical wheel across.
  Strip across(app);  // at 100..400 x 100..200, above the other
  // Moved clear of the tall view, it now covers 300 to 600, so the wheel at x = 400 meets this
  // view alone.
  across.view->x = 300;
  in.wheel(400, 150, 0, -1);
  EXPECT_FLOAT_EQ(across.view->getContentPosition().x, -step);
  // The horizontal wheel counts the other way: -1 takes the content back toward its start, where
  // -1 on the vertical wheel took it onward.
  in.wheel(400, 150, -1, 0);
  EXPECT_FLOAT_EQ(across.view->getContentPosition().x, 0);
  EXPECT_TRUE(down.taps.empty() && across.taps.empty()) << "the wheel taps nothing";

  // A locked view and one whose content fits pass the wheel on; a backdrop keeps it from the view below.
  down.view->setIsLocked(true);
  // The content stands at -700 and has room to move back, so the refusal comes from the lock and
  // not from a limit.
  EXPECT_FALSE(in.wheel(150, 300, 0, 1));
  down.view->setIsLocked(false);
  // Covers the whole 960 x 640 content area and, being added last, lies above both views.
  auto* backdrop = app.engine().stage().add<eng::Rect>(960, 640);
  backdrop->anchorX = backdrop->anchorY = 0;
  backdrop->addTouchListener([](eng::TouchEvent&) { return true; });
  EXPECT_FALSE(in.wheel(150, 300, 0, 1));
  EXPECT_FLOAT_EQ(down.view->getContentPosition().y, -700);
  backdrop->removeSelf();
  // Works without a frame in between: a removed object stops taking input at once.
  EXPECT_TRUE(in.wheel(150, 300, 0, 1));
  EXPECT_FLOAT_EQ(down.view->getContentPosition().y, -700 + step);
}
