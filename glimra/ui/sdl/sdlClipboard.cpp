#include "glimra/ui/sdl/sdlClipboard.h"

#include <SDL.h>

namespace glimra::ui::sdl {

namespace {
// SDL's clipboard lives in its video subsystem, which starts with the first window.
bool videoRuns() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
} // namespace

bool SdlClipboard::setText(const std::string& text)
{
    if (!videoRuns())
        return false;
    // SDL takes a C string: text after an embedded NUL is not copied, as with the system's 8-bit text.
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string SdlClipboard::text()
{
    if (!videoRuns())
        return {};
    char* raw = SDL_GetClipboardText(); // an empty string when there is none or it cannot be read
    if (!raw)
        return {};
    std::string text(raw);
    SDL_free(raw);
    return text;
}

bool SdlClipboard::clear() { return videoRuns() && SDL_SetClipboardText("") == 0; }

} // namespace glimra::ui::sdl
