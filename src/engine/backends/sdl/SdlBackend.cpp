// Window backend placeholder until the drawing path lands.
#include <cstdio>

#include "engine/Backend.h"

namespace eng {
std::unique_ptr<Backend> makeSdlBackend(const BackendOptions&) {
  std::fprintf(stderr, "[display] no window backend in this build; use --headless\n");
  return nullptr;
}
}  // namespace eng
