#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace vantor::desktop {

/**
 * The lines of a failure's words, kept small however many come: the first
 * (git's error line, which names the failure) and the last ones (where git,
 * or a hook it ran, says why it ended), ten lines at most in all. The lines
 * between are dropped as they come, so none from the middle is ever quoted.
 */
class FirstAndLastLines {
public:
    static constexpr std::size_t maxLines = 10;

    void add(std::string line);
    bool empty() const { return !m_first; }

    /**
     * The lines kept, oldest first, joined by line feeds, at most about
     * maxErrorMessageBytes: the first keeps at most half of them when lines
     * follow it, and of those the newest come first; a line too long for
     * what is left keeps its head (cutText), or gives way when an older one
     * would be quoted without its end.
     */
    std::string text() const;

private:
    std::optional<std::string> m_first;
    std::deque<std::string> m_last; // at most maxLines - 1, oldest first
};

} // namespace vantor::desktop
