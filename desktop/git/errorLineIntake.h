#pragma once

#include "desktop/git/errorLine.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantor::desktop {

class FirstAndLastLines;

/**
 * Takes the lines a child writes on its standard error into the parts of a
 * failure's words as a terminal would show them: a line rewritten after a
 * carriage return only in its last state, and a run of lines that are no
 * text (isTextLine) as one line that counts every byte written of it, those
 * of the lines dropped between the first and the last ones too ("[2000000
 * bytes that are not text]"). Binary bytes make lines that read as text by
 * chance: in a run, a long line with bytes that are no text in more than one
 * place goes on with it, and a short line between two of its lines is counted
 * in it.
 */
class ErrorLineIntake {
public:
    /**
     * `line`'s text goes into `part`, or nowhere when `part` is null (a line
     * the words leave out), taking the place of the line before where that
     * one is rewritten, or adding its bytes to the run of junk before.
     */
    void take(ErrorLine line, FirstAndLastLines* part);

private:
    void takeNotText(const ErrorLine& line, FirstAndLastLines* part);
    /** Ends a run of junk: what it held back stays as text. */
    void endRun();

    FirstAndLastLines* m_newest = nullptr;  // took the line before, as its newest
    std::optional<std::uint64_t> m_notText; // the line summing up the run of junk, of so many bytes, is m_newest's
    std::size_t m_heldBack = 0;             // short lines of text m_newest took after that line
    std::uint64_t m_heldBackBytes = 0;      // written for them, the line ends before each included
};

} // namespace vantor::desktop
