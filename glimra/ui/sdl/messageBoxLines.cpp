/*
 * Wraps text by splitting it at its own line feeds and breaking each piece separately, so those
 * feeds stay in place. Both functions append to one output string, and whoever ends a line writes
 * its feed.
 */
#include "glimra/ui/sdl/messageBoxLines.h"

#include "glimra/gfx/utf8.h"

#include <algorithm>

namespace glimra::ui::sdl {

namespace {

bool isPathSeparator(char byte) { return byte == '/' || byte == '\\'; }

/** Appends `line`, which holds no line feed, broken into lines of at most `maxCharacters` characters. */
void appendBroken(std::string_view line, std::size_t maxCharacters, std::string& lines)
{
    for (;;) {
        std::size_t characters = 0;
        std::size_t cut = std::string_view::npos;       // where the character after the last that fits starts
        std::size_t lastSpace = std::string_view::npos; // after the first character
        std::size_t afterSeparator = std::string_view::npos;
        for (std::size_t i = 0; i < line.size(); i += gfx::utf8CharacterLength(line, i)) {
            if (characters == maxCharacters) {
                cut = i;
                break;
            }
            // A space at the very start is no break point, as cutting there would give an empty
            // line.
            if (line[i] == ' ' && characters > 0)
                lastSpace = i;
            else if (isPathSeparator(line[i]))
                afterSeparator = i + 1;
            ++characters;
        }
        if (cut == std::string_view::npos) {
            lines += line;
            return;
        }
        std::size_t end = cut;  // the line's end
        std::size_t next = cut; // where the rest starts
        // With a limit of 5, "hello world" cuts right at the space and "ab cdef" goes back to it,
        // giving "ab" and "cdef"; with 6, "/usr/share" becomes "/usr/" and "share".
        if (line[cut] == ' ') {
            next = cut + 1;
        } else if (lastSpace != std::string_view::npos) {
            end = lastSpace;
            next = lastSpace + 1;
        } else if (afterSeparator != std::string_view::npos) {
            end = next = afterSeparator;
        }
        lines += line.substr(0, end);
        lines += '\n';
        line.remove_prefix(next);
    }
}

} // namespace

std::string messageBoxLines(std::string_view text, std::size_t maxCharacters)
{
    // A limit of 0 would divide by zero below and let appendBroken cut at 0 without ever
    // shortening the line.
    maxCharacters = std::max<std::size_t>(maxCharacters, 1);
    std::string lines;
    lines.reserve(text.size() + text.size() / maxCharacters + 1);
    for (;;) {
        const std::size_t feed = text.find('\n');
        appendBroken(text.substr(0, feed), maxCharacters, lines);
        if (feed == std::string_view::npos)
            return lines;
        lines += '\n';
        text.remove_prefix(feed + 1);
    }
}

} // namespace glimra::ui::sdl
