#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * The lines of a failure's words, kept small however many come: the first
 * ones (a hook's verdict, git's error line, which name the failure) and the
 * last ones (where git, or a hook it ran, says why it ended), ten lines at
 * most in all. The lines between are dropped as they come, so none from the
 * middle is ever quoted; fittedWords marks where they were.
 */
class FirstAndLastLines {
public:
    static constexpr std::size_t firstLines = 3;
    static constexpr std::size_t maxLines = 10;

    void add(std::string line);
    /** The newest line takes `line`'s place: a run of bytes that are not text, counted on. */
    void replaceNewest(std::string line);
    /** The newest line goes, as a terminal rewrites a line after a carriage return. */
    void dropNewest();
    bool empty() const { return m_first.empty(); }

    /** The lines kept, in fittedWords' words. */
    std::string text() const;

    const std::vector<std::string>& first() const { return m_first; }
    const std::deque<std::string>& last() const { return m_last; } // oldest first
    /** Lines came between the first and the last ones and were dropped. */
    bool leftOut() const { return m_leftOut; }

private:
    std::vector<std::string> m_first; // at most firstLines
    std::deque<std::string> m_last;   // at most maxLines - firstLines
    bool m_leftOut = false;
};

/**
 * The words of `parts`, in the order given, each with its lines as it kept
 * them and a line "…" where it left some out, joined by line feeds: all of
 * them when they fit in `maxLines` lines ("…" not counted) and
 * maxErrorMessageBytes.
 * Otherwise the first lines (a third of `maxLines` at most, one at least, in
 * about half the bytes), "…", and the last lines that fit what is left, the
 * older giving way. A first or a newest line too long alone keeps its head
 * (cutText). Empty parts add nothing.
 */
std::string fittedWords(std::initializer_list<const FirstAndLastLines*> parts,
                        std::size_t maxLines = FirstAndLastLines::maxLines);

/** Where fittedWords left lines out. */
inline constexpr std::string_view leftOutMarker = "\xE2\x80\xA6";

} // namespace vantor::desktop
