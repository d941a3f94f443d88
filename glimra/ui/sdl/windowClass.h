#pragma once

// The class of the program's windows (X11 WM_CLASS, the Wayland app id): what
// desktop entries, window rules and task bars know them by.

namespace glimra::ui::sdl {

/**
 * Names the class of every window SDL makes. SDL 2 reads it from
 * SDL_VIDEO_X11_WMCLASS and SDL_VIDEO_WAYLAND_WMCLASS (which falls back on
 * the X11 one) as its video starts, and without them takes the executable's
 * file name, which is not the program's name where a launcher became it. A
 * class the user named is kept. The variables are this process's alone
 * (glimra::setEnvironmentForThisProcess): git, a terminal or a browser it
 * starts do not get them. Before any thread starts: first thing in main.
 * `name` must outlive the process (a literal).
 */
void nameWindowClass(const char* name);

} // namespace glimra::ui::sdl
