/*
 * Reaches through SDL to Xlib for a window's connection descriptor, and sets a process-wide X
 * error handler that chains to the one it replaced.
 */
#include "glimra/ui/sdl/x11Support.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace glimra::ui::sdl {

namespace {

XErrorHandler s_previous = nullptr;

int ignoreEventsToDestroyedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return s_previous ? s_previous(display, error) : 0;
}

} // namespace

std::optional<int> x11ConnectionFd(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads the caller's version from this struct, so it is filled in before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return std::nullopt;
    return ConnectionNumber(info.info.x11.display);
}

void tolerateEventsToDestroyedWindows()
{
    XErrorHandler previous = XSetErrorHandler(ignoreEventsToDestroyedWindows);
    // On a repeated call Xlib returns our own handler; storing that would make it call itself
    // endlessly.
    if (previous != ignoreEventsToDestroyedWindows)
        s_previous = previous;
}

} // namespace glimra::ui::sdl
