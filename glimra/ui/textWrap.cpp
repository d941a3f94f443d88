#include "glimra/ui/textWrap.h"

#include "glimra/ui/clusterPrefixes.h"
#include "glimra/ui/paragraphDirection.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

namespace {

/** Where a line ends (clusters) and where the next one starts: after the space the break drops. */
struct LineBreak {
    std::size_t end;
    std::size_t next;
};

class ParagraphWrapper {
public:
    ParagraphWrapper(std::string_view text, float maxWidth, const TextMeasurer& measure)
        : m_text(text)
        , m_maxWidth(maxWidth)
        , m_measure(measure)
        , m_line(measure.layout(text))
        , m_prefixes(m_line)
    {
    }

    void wrapInto(std::vector<std::string>& lines) const
    {
        const std::size_t count = m_prefixes.count();
        for (std::size_t first = 0; first < count;) {
            const LineBreak at = breakAfter(first);
            lines.push_back(lineOf(first, at.end));
            first = at.next;
        }
    }

private:
    std::string_view piece(std::size_t first, std::size_t end) const
    {
        return m_text.substr(m_prefixes.offset(first), m_prefixes.offset(end) - m_prefixes.offset(first));
    }

    /** The clusters from `first` to `end` as a line of their own, which keeps the paragraph's direction. */
    std::string lineOf(std::size_t first, std::size_t end) const
    {
        return inParagraphDirection(piece(first, end), m_line.rightToLeft);
    }

    bool isCluster(std::size_t index, std::string_view characters) const
    {
        const std::string_view cluster = piece(index, index + 1);
        return cluster.size() == 1 && characters.find(cluster[0]) != std::string_view::npos;
    }

    /** Whether the line is at most as wide as asked, measured as it is shown. */
    bool fits(std::size_t first, std::size_t end) const { return m_measure.advance(lineOf(first, end)) <= m_maxWidth; }

    /**
     * The rest fits whole; else the line breaks at the last space after its
     * first character that fits (the space is dropped), else after the last
     * path separator that fits, else after the clusters that fit, one at
     * least. The clusters' widths place the break; measuring the line checks
     * it, and a line that shaping made too wide breaks before.
     */
    LineBreak breakAfter(std::size_t first) const
    {
        const std::size_t count = m_prefixes.count();
        if (m_prefixes.width(first, count) <= m_maxWidth && fits(first, count))
            return { count, count };
        std::size_t reach = count;
        for (;;) {
            const std::size_t fitting = std::min(reach, m_prefixes.fittingEnd(first, m_maxWidth));
            LineBreak at { std::max(fitting, first + 1), std::max(fitting, first + 1) };
            if (const std::size_t space = lastBefore(first, fitting + 1, " "); space > first)
                at = { space, space + 1 };
            else if (const std::size_t separator = lastBefore(first, fitting, "/\\"); separator > first)
                at = { separator + 1, separator + 1 };
            if (at.end == first + 1 || fits(first, at.end))
                return at;
            reach = at.end - 1;
        }
    }

    /** The last cluster in (first, end) that is one of `characters`; `first` when there is none. */
    std::size_t lastBefore(std::size_t first, std::size_t end, std::string_view characters) const
    {
        for (std::size_t index = std::min(end, m_prefixes.count()); index-- > first + 1;) {
            if (isCluster(index, characters))
                return index;
        }
        return first;
    }

    std::string_view m_text;
    float m_maxWidth;
    const TextMeasurer& m_measure;
    LaidOutLine m_line;
    ClusterPrefixes m_prefixes;
};

} // namespace

std::vector<std::string> wrapText(std::string_view text, float maxWidth, const TextMeasurer& measure)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    for (const std::string& line : splitLines(text)) {
        const std::string shown = printableLine(line);
        if (shown.empty())
            lines.emplace_back();
        else
            ParagraphWrapper(shown, maxWidth, measure).wrapInto(lines);
    }
    return lines;
}

} // namespace glimra::ui
