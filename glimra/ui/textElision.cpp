#include "glimra/ui/textElision.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/clusterPrefixes.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/paragraphDirection.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"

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

std::optional<ElidedText> elideShowingKept(std::string_view text, std::string_view ellipsis, float maxWidth,
    const TextMeasurer& measure, std::size_t keptTail)
{
    if (keptTail > text.size() || !isGraphemeBoundary(text, text.size() - keptTail))
        keptTail = 0;
    const std::string_view head = text.substr(0, text.size() - keptTail);
    const std::string_view tail = text.substr(head.size());
    const LeadingLayout leading = layOutLeading(head, maxWidth, measure);
    if (leading.wholeText && (tail.empty() ? leading.line.shaped.width : measure.advance(text)) <= maxWidth)
        return ElidedText { std::string(text), 0, text.size() };
    const ClusterPrefixes prefixes(leading.line);
    const bool rightToLeft = isRightToLeftParagraph(text);
    const auto shownWith = [&](std::size_t clusters) {
        const std::string_view kept = head.substr(0, prefixes.offset(clusters));
        std::string piece(kept);
        // The ellipsis goes on where the last words stop, in their direction;
        // the tail reads after the name it follows, outside what the cut left open.
        const std::string closing = tail.empty() ? std::string() : closingMarks(kept);
        (((piece += ellipsis) += continuationMark(kept, rightToLeft)) += closing) += tail;
        std::string shown = inParagraphDirection(piece, rightToLeft);
        const std::size_t keptAt = shown.size() - piece.size();
        return ElidedText { std::move(shown), keptAt, kept.size() };
    };
    const auto fits = [&](const ElidedText& elided) { return measure.advance(elided.shown) <= maxWidth; };
    // The clusters' widths place the cut; measuring what shows checks it, since
    // the ellipsis may be shaped with the letters before it.
    const float reserved = measure.advance(ellipsis) + (tail.empty() ? 0 : measure.advance(tail));
    std::size_t clusters = prefixes.fittingEnd(0, maxWidth - reserved);
    for (int step = 0; clusters > 0 && step < 4; ++step, --clusters) {
        if (ElidedText elided = shownWith(clusters); fits(elided))
            return elided;
    }
    // Far off: the longest that fits, by measuring.
    std::size_t low = 0, high = clusters; // low clusters fit (none counts as fitting); above high none do
    while (low < high) {
        const std::size_t middle = high - (high - low) / 2;
        if (fits(shownWith(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0)
        return shownWith(low);
    // Beside its tail not even one cluster fits: the beginning of the whole shows.
    if (!tail.empty())
        return elideShowingKept(text, ellipsis, maxWidth, measure);
    return std::nullopt;
}

std::optional<std::string> elideToWidth(std::string_view text, std::string_view ellipsis, float maxWidth,
    const TextMeasurer& measure, std::size_t keptTail)
{
    std::optional<ElidedText> elided = elideShowingKept(text, ellipsis, maxWidth, measure, keptTail);
    if (!elided)
        return std::nullopt;
    return std::move(elided->shown);
}

std::string elideText(const std::string& text, const Font& font, float maxWidth)
{
    return elideToWidth(text, "...", maxWidth, TextMeasurer(font)).value_or("...");
}

std::string fitTextToWidth(std::string_view text, const Font& font, float maxWidth, WhenNothingFits rule,
    std::size_t keptTail)
{
    static constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    if (text.empty())
        return {};
    if (auto fitted = elideToWidth(text, ellipsis, maxWidth, TextMeasurer(font), keptTail))
        return std::move(*fitted);
    const bool ellipsisShows = rule == WhenNothingFits::drawEllipsis
        || (rule == WhenNothingFits::drawEllipsisWhereItFits && textAdvance(ellipsis, font) <= maxWidth);
    return ellipsisShows ? std::string(ellipsis) : std::string();
}

FittedLine fitLine(std::string_view text, const Font& font, float left, float right, std::size_t keptTail)
{
    const float room = right - left;
    FittedLine line { std::string(text), layoutForPainting(text, font) };
    if (line.shaped.width <= room)
        return line;
    const auto fit = [&] { return fitTextToWidth(text, font, room, WhenNothingFits::drawEllipsisWhereItFits, keptTail); };
    TextResources* resources = TextResources::current();
    line.text = resources ? resources->layoutCache().fittedText(text, font, room, keptTail, fit) : fit();
    line.shaped = layoutForPainting(line.text, font);
    return line;
}

void drawFittedLine(gfx::Canvas* canvas, std::string_view text, const Font& font, float left, float right,
    float baseline, gfx::Color colour, std::size_t keptTail)
{
    if (!canvas)
        return;
    const FittedLine line = fitLine(text, font, left, right, keptTail);
    if (line.shaped.blob)
        canvas->drawTextBlob(line.shaped.blob, left, baseline, gfx::Paint(colour));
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
