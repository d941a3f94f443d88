#pragma once

// What the SDL backend needs of X11 itself. SDL_syswm.h and the X11 headers
// stay in this file's translation unit.

#include <optional>

struct SDL_Window;

namespace glimra::ui::sdl {

/** The file descriptor of the X connection behind an SDL window; none on other window systems. */
std::optional<int> x11ConnectionFd(SDL_Window* window);

/**
 * Ignores BadWindow errors of events sent to windows that no longer exist
 * (a late wake-up of a window just closed) and hands every other X error to
 * the handler installed before. Without it Xlib's default handler ends the
 * process over a harmless race.
 */
void tolerateEventsToDestroyedWindows();

} // namespace glimra::ui::sdl
