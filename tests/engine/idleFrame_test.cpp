// An idle frame allocates nothing: the frame loop keeps its working lists.
// Every allocation of the test binary passes through these operators; only
// those made on this thread while `counting` is set are counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/HeadlessApp.h"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* allocateAligned(std::size_t n, std::align_val_t a) {
  if (counting) ++allocations;
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

TEST(Frame, AnIdleFrameAllocatesNothing) {
  testsupport::HeadlessApp app;
  eng::Engine& e = app.engine();
  // What a scene waiting for a tap has: objects, listeners, a far timer, a frame listener.
  auto* box = e.stage().add<eng::Rect>(100.f, 100.f);
  box->addTapListener([](eng::TapEvent&) { return true; });
  e.timers().performWithDelay(600000, [] {});
  int frames = 0;
  e.addFrameListener([&] { ++frames; });
  e.addPhaseHook(eng::FramePhase::Sprites, [] {});
  app.advance(100);  // the working lists reach their size
  counting = true;
  allocations = 0;
  app.advance(1000);
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_GE(frames, 60);
}
