#include "glimra/ui/textElision.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/textPainter.h"

#include <vector>

namespace glimra::ui {

namespace {

std::size_t characterLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

/**
 * The longest prefix of whole grapheme clusters that fits `limit`, each
 * prefix measured whole: shaped letters join, and so change width, as the
 * drawn prefix's do.
 */
std::size_t fittingClusters(std::string_view text, float limit, const TextMeasurer& measure)
{
    std::vector<std::size_t> ends;
    for (std::size_t pos = 0; pos < text.size();)
        ends.push_back(pos = nextGraphemeBoundary(text, pos));
    std::size_t low = 0, high = ends.size(); // ends[< low] fit, ends[>= high] do not
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (measure.advance(text.substr(0, ends[middle])) <= limit)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? 0 : ends[low - 1];
}

} // namespace

std::string elideText(const std::string& text, const Font& font, float maxWidth)
{
    TextMeasurer measure(font);
    if (maxWidth >= measure.advance(text))
        return text;
    const std::string ellipsis = "...";
    float limit = maxWidth - measure.advance(ellipsis);
    if (needsComplexLayout(text))
        return text.substr(0, fittingClusters(text, limit, measure)) + ellipsis;
    // Prefix widths grow by each character's own advance (no shaping across characters).
    std::size_t fitting = 0;
    float width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = characterLength(static_cast<unsigned char>(text[pos]));
        if (pos + length > text.size())
            break;
        width += measure.advance(std::string_view(text).substr(pos, length));
        if (width > limit)
            break;
        pos += length;
        fitting = pos;
    }
    return text.substr(0, fitting) + ellipsis;
}

void paintChevron(gfx::Canvas* canvas, float x, float y, bool pointsDown)
{
    if (!canvas)
        return;
    float d = pointsDown ? 1.0f : -1.0f;
    gfx::Path chevron;
    chevron.moveTo(x - 4, y - 2 * d).lineTo(x, y + 2 * d).lineTo(x + 4, y - 2 * d);
    gfx::Paint pen(0xff666666);
    pen.setStyle(gfx::PaintStyle::Stroke);
    pen.setStrokeWidth(2);
    pen.setStrokeCap(gfx::StrokeCap::Round);
    pen.setStrokeJoin(gfx::StrokeJoin::Round);
    pen.setAntiAlias(true);
    canvas->drawPath(chevron, pen);
}

} // namespace glimra::ui
