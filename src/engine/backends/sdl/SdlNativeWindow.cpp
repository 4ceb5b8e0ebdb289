// The X11 id of an SDL window, for the web view host's child window. Kept
// apart: the X11 headers define macros (None, Bool, Status) that clash with
// the engine's names.
#include <SDL.h>
#include <SDL_syswm.h>

namespace eng {

unsigned long x11WindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return static_cast<unsigned long>(info.info.x11.window);
#endif
  return 0;
}

}  // namespace eng
