#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vantor::desktop {

/**
 * One line of what a child wrote on its standard error, with what the words
 * of a failure need beside its text: how many bytes it stands for, and
 * whether a terminal shows it in the place of the line before, as it does a
 * progress line rewritten after a carriage return ("Cleaning up: 491/500"
 * … "500/500" is one line, read in its last state).
 */
struct ErrorLine {
    ErrorLine() = default;
    /** A line as a line feed ends it: its bytes, one line end before it. */
    ErrorLine(std::string line)
        : text(std::move(line))
        , bytes(text.size())
    {
    }

    std::string text;           // without its end; a longer line's head (drainPipeToErrorLines cuts it)
    std::uint64_t bytes = 0;    // of the line as it was written, the bytes cut from its text included
    std::uint64_t endsBefore = 1; // the carriage returns and line feeds between the line before and this one
    bool rewritesLast = false;  // only carriage returns came between them: this line takes the place of the last
};

using ErrorLineHandler = std::function<void(ErrorLine)>;

} // namespace vantor::desktop
