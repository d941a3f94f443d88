#include "glimra/ui/textWrap.h"

#include "glimra/ui/complexText.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace glimra::ui {

namespace {

std::size_t codePointLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC0 && lead <= 0xDF ? 2 : 1;
    return std::min(length, text.size() - pos);
}

// The end of the longest piece that fits when broken at one of `breaks`; `keepBreak` keeps the break character on the line.
std::size_t lastFittingBreak(std::string_view rest, float maxWidth, const TextMeasurer& measure, std::string_view breaks,
    bool keepBreak)
{
    std::size_t fitting = std::string_view::npos;
    for (std::size_t at = rest.find_first_of(breaks, 1); at != std::string_view::npos; at = rest.find_first_of(breaks, at + 1)) {
        const std::size_t end = keepBreak ? at + 1 : at;
        if (measure.advance(rest.substr(0, end)) > maxWidth)
            break;
        fitting = end;
    }
    return fitting;
}

std::size_t fittingCharacters(std::string_view rest, float maxWidth, const TextMeasurer& measure)
{
    if (needsComplexLayout(rest)) {
        // Whole clusters, each prefix measured whole as it is shaped; one cluster at least.
        std::size_t end = nextGraphemeBoundary(rest, 0);
        while (end < rest.size()) {
            const std::size_t next = nextGraphemeBoundary(rest, end);
            if (measure.advance(rest.substr(0, next)) > maxWidth)
                break;
            end = next;
        }
        return end;
    }
    std::size_t end = codePointLength(rest, 0);
    float width = measure.advance(rest.substr(0, end));
    while (end < rest.size()) {
        const std::size_t next = end + codePointLength(rest, end);
        width += measure.advance(rest.substr(end, next - end));
        if (width > maxWidth)
            break;
        end = next;
    }
    return end;
}

void wrapLine(std::string_view rest, float maxWidth, const TextMeasurer& measure, std::vector<std::string>& lines)
{
    do {
        if (measure.advance(rest) <= maxWidth) {
            lines.emplace_back(rest);
            return;
        }
        if (const std::size_t atSpace = lastFittingBreak(rest, maxWidth, measure, " ", false); atSpace != std::string_view::npos) {
            lines.emplace_back(rest.substr(0, atSpace));
            rest.remove_prefix(atSpace + 1);
            continue;
        }
        std::size_t end = lastFittingBreak(rest, maxWidth, measure, "/\\", true);
        if (end == std::string_view::npos)
            end = fittingCharacters(rest, maxWidth, measure);
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    } while (!rest.empty());
}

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
            wrapLine(shown, maxWidth, measure, lines);
    }
    return lines;
}

} // namespace glimra::ui
