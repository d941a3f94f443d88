#include "glimra/ui/sdl/sdlClipboard.h"

#include <SDL_clipboard.h>
#include <SDL_stdinc.h>

namespace glimra::ui::sdl {

bool SdlClipboard::setText(const std::string& text)
{
    // SDL takes a C string: text after an embedded NUL is not copied, as with the system's 8-bit text.
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string SdlClipboard::text()
{
    char* raw = SDL_GetClipboardText(); // an empty string when there is none or it cannot be read
    if (!raw)
        return {};
    std::string text(raw);
    SDL_free(raw);
    return text;
}

bool SdlClipboard::clear() { return SDL_SetClipboardText("") == 0; }

} // namespace glimra::ui::sdl
