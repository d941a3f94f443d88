#include "glimra/ui/sdl/windowClass.h"

#include "glimra/common/processLauncher.h"

#include <cstdlib>

namespace glimra::ui::sdl {

void nameWindowClass(const char* name)
{
    // An X11 class the user named names the Wayland one too, unless that is named as well.
    if (std::getenv("SDL_VIDEO_X11_WMCLASS"))
        return;
    setEnvironmentForThisProcess("SDL_VIDEO_X11_WMCLASS", name);
    setEnvironmentForThisProcess("SDL_VIDEO_WAYLAND_WMCLASS", name);
}

} // namespace glimra::ui::sdl
