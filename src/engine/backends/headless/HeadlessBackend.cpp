// Headless backend without drawing (the offscreen renderer comes with the drawing path).
#include "engine/Backend.h"

namespace eng {
namespace {
class HeadlessBackend : public Backend {
 public:
  bool isHeadless() const override { return true; }
  bool pacedByRealTime() const override { return false; }
  void pollEvents(Engine&) override {}
  void present(Engine&) override {}
  bool screenshot(Engine&, const std::string&) override { return false; }
};
}  // namespace
std::unique_ptr<Backend> makeHeadlessBackend(const BackendOptions&) { return std::make_unique<HeadlessBackend>(); }
}  // namespace eng
