#include "glimra/ui/textElision.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/clusterPrefixes.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/paragraphDirection.h"
#include "glimra/ui/textPainter.h"

namespace glimra::ui {

namespace {

/** The first bytes of a text laid out, as many as reach past a width, or all of it. */
struct LeadingLayout {
    LaidOutLine line;
    bool wholeText = false;
};

/**
 * The text laid out from its start until its clusters reach past `width`
 * (with a cluster to spare, whose shape the cut may change), or to its end:
 * twice as far each time, so a long line costs a few times what shows of it.
 */
LeadingLayout layOutLeading(std::string_view text, float width, const TextMeasurer& measure)
{
    constexpr std::size_t firstReach = 256; // bytes: a popup's width of text in any script
    for (std::size_t reach = firstReach;; reach *= 2) {
        if (reach >= text.size())
            return { measure.layout(text), true };
        std::size_t end = graphemeBoundaryAtOrBefore(text, reach);
        if (end == 0)
            end = nextGraphemeBoundary(text, 0);
        if (end >= text.size())
            return { measure.layout(text), true };
        LeadingLayout leading { measure.layout(text.substr(0, end)), false };
        const ClusterPrefixes prefixes(leading.line);
        if (prefixes.count() > 0 && prefixes.width(0, prefixes.count() - 1) > width)
            return leading;
    }
}

} // namespace

std::optional<std::string> elideToWidth(std::string_view text, std::string_view ellipsis, float maxWidth,
    const TextMeasurer& measure)
{
    const LeadingLayout leading = layOutLeading(text, maxWidth, measure);
    if (leading.wholeText && leading.line.shaped.width <= maxWidth)
        return std::string(text);
    const ClusterPrefixes prefixes(leading.line);
    const bool rightToLeft = isRightToLeftParagraph(text);
    const auto shownWith = [&](std::size_t clusters) {
        return inParagraphDirection(std::string(text.substr(0, prefixes.offset(clusters))) += ellipsis, rightToLeft);
    };
    const auto fits = [&](std::size_t clusters) { return measure.advance(shownWith(clusters)) <= maxWidth; };
    // The clusters' widths place the cut; measuring what shows checks it, since
    // the ellipsis may be shaped with the letters before it.
    std::size_t clusters = prefixes.fittingEnd(0, maxWidth - measure.advance(ellipsis));
    for (int step = 0; clusters > 0 && step < 4; ++step, --clusters) {
        if (fits(clusters))
            return shownWith(clusters);
    }
    // Far off: the longest that fits, by measuring.
    std::size_t low = 0, high = clusters; // low clusters fit (none counts as fitting); above high none do
    while (low < high) {
        const std::size_t middle = high - (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    if (low == 0)
        return std::nullopt;
    return shownWith(low);
}

std::string elideText(const std::string& text, const Font& font, float maxWidth)
{
    return elideToWidth(text, "...", maxWidth, TextMeasurer(font)).value_or("...");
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
