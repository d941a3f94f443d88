#pragma once

// Reading a push button's label off a picture of its window: across the
// label's rows, a label shown whole paints the same runs of ink as its style
// paints in a button wide enough for it, and one cut short ends in a dot.

#include "glimra/gfx/bitmap.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/textPainter.h"
#include "tests/support/paintedInk.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace vantor::testing {

/** Where a button painted at `place` of a picture draws its label, and what it draws it on. */
struct LabelBand {
    glimra::ui::Rect band;
    glimra::gfx::Color background = 0;
};

namespace detail {

inline LabelBand labelBand(const glimra::gfx::Bitmap& picture, const glimra::ui::Rect& place,
    const glimra::ui::PushButtonStyle& style, const glimra::ui::ButtonLook& look)
{
    using namespace glimra::ui;
    const float baseline = centredBaseline(fontMetrics(style.font), 0, float(place.height()));
    const glimra::gfx::RectF ink = textInkBounds(look.text, style.font);
    // Inside the border, or the focus ring that stands in for it, and between
    // the rounded corners, whose edges lie at other fractions of a pixel in a
    // button of another width.
    const float edge = std::max(std::max(style.borderWidth, 0.0f), look.focused ? 2.0f : 0.0f);
    const int inset = int(std::ceil(edge));
    const int corner = style.cornerRadius > 0 ? int(std::ceil(style.cornerRadius + edge)) : 0;
    const Rect band { place.left + inset, place.top + std::max(int(std::floor(baseline + ink.top)), corner),
        place.right - inset, place.top + std::min(int(std::ceil(baseline + ink.bottom)), place.height() - corner) };
    // An icon may cover more of the band than the fill the button is painted with.
    const glimra::gfx::Color fill = style.stateColors(look.state).first;
    return { band, glimra::gfx::alphaOf(fill) == 0xff ? fill : commonestColour(picture, band) };
}

/** Left to right, the runs of ink across the label's rows, each placed from where the first one starts. */
inline std::vector<InkRun> labelInk(const glimra::gfx::Bitmap& picture, const glimra::ui::Rect& place,
    const glimra::ui::PushButtonStyle& style, const glimra::ui::ButtonLook& look)
{
    const LabelBand label = labelBand(picture, place, style, look);
    std::vector<InkRun> runs = inkRuns(picture, label.band, { label.background });
    const int start = runs.empty() ? 0 : runs.front().left;
    for (InkRun& run : runs) {
        run.left -= start;
        run.right -= start;
        run.top -= place.top;
        run.bottom -= place.top;
    }
    return runs;
}

inline std::string describe(const std::vector<InkRun>& runs)
{
    std::ostringstream out;
    out << runs.size() << " runs";
    for (const InkRun& run : runs)
        out << " [" << run.left << "," << run.right << ")x[" << run.top << "," << run.bottom << ")";
    return out.str();
}

inline glimra::ui::Rect placeOf(const glimra::ui::PushButton& button)
{
    return glimra::ui::Rect::fromPointSize(button.windowPosition(), button.size());
}

} // namespace detail

/**
 * Whether the ink of `button`'s label in `picture`, a picture of its window,
 * ends in a dot, as an ellipsis does: its last two columns hold ink in three
 * rows at most (one of them may be the gap before a dot one pixel wide). Dots
 * of an ellipsis at small sizes may touch each other, or the letter before
 * them, so their runs do not tell; and the faint edge of a round letter may
 * fill its last column alone.
 */
inline bool labelEndsInADot(const glimra::gfx::Bitmap& picture, const glimra::ui::PushButton& button)
{
    const LabelBand label = detail::labelBand(picture, detail::placeOf(button), *button.style(), button.look());
    const std::vector<InkRun> runs = inkRuns(picture, label.band, { label.background });
    if (runs.empty())
        return false;
    const auto dotHigh = [&](int x) {
        const std::vector<InkRun> column
            = inkRuns(picture, { x, label.band.top, x + 1, label.band.bottom }, { label.background });
        return column.size() <= 1 && (column.empty() || column.front().bottom - column.front().top <= 3);
    };
    const int last = runs.back().right - 1;
    return dotHigh(last) && dotHigh(last - 1);
}

/**
 * Where the content of `button` (its label, and its icon) reaches into the
 * padding its style keeps either side, or where `picture`, a picture of its
 * window, does not show what the style paints in a button of its look; empty
 * when the window shows it and it keeps within the padding. Ink past the
 * content's end is not the button's: a window's scroll bar laid over it.
 */
inline std::string contentInPadding(const glimra::gfx::Bitmap& picture, const glimra::ui::PushButton& button)
{
    using namespace glimra::ui;
    const PushButtonStyle& style = *button.style();
    const ButtonLook look = button.look();
    glimra::gfx::Bitmap alone = glimra::gfx::Bitmap::allocate(look.size.width, look.size.height);
    glimra::gfx::Canvas canvas(alone);
    style.paint(look, &canvas);
    const Rect own = Rect::fromPointSize({}, look.size);
    const LabelBand band = detail::labelBand(alone, own, style, look);
    const std::vector<InkRun> painted = inkRuns(alone, band.band, { band.background });
    const std::vector<InkRun> shown = detail::labelInk(picture, detail::placeOf(button), style, look);
    const std::string what = '"' + button.text() + "\" " + std::to_string(button.width()) + " wide";
    if (painted.empty())
        return {};
    const int padding = int(std::floor(style.paddingX));
    if (painted.front().left < padding || painted.back().right > look.size.width - padding) {
        return what + ", padding " + std::to_string(padding) + ", paints from " + std::to_string(painted.front().left)
            + " to " + std::to_string(painted.back().right);
    }
    const std::vector<InkRun> placed = detail::labelInk(alone, own, style, look);
    const auto sameRun = [](const InkRun& a, const InkRun& b) {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    };
    if (shown.size() < placed.size() || !std::ranges::equal(placed, std::span(shown).first(placed.size()), sameRun))
        return what + " shows " + detail::describe(shown) + " where its style paints " + detail::describe(placed);
    return {};
}

/**
 * How `button` falls short of showing its label whole in `picture`, a picture
 * of its window; empty when it shows it whole. Whole is what its style paints
 * in a button as high, and wide enough for label, icon and padding: the same
 * runs of ink across the label's rows, and maybe others after them, of what
 * lies over the button. That button's width differs from the real one by an
 * even number of pixels, so that centring puts the content at the same
 * fraction of a pixel and the two paint alike to the pixel.
 */
inline std::string labelShortfall(const glimra::gfx::Bitmap& picture, const glimra::ui::PushButton& button)
{
    using namespace glimra::ui;
    const PushButtonStyle& style = *button.style();
    const ButtonLook look = button.look();
    const std::vector<InkRun> painted = detail::labelInk(picture, detail::placeOf(button), style, look);

    ButtonLook roomy = look;
    const float needed = textAdvance(look.text, style.font) + 2 * (style.paddingX + std::max(style.borderWidth, 0.0f))
        + style.iconSize + style.iconSpacing;
    roomy.size.width = std::max(look.size.width, int(std::ceil(needed)) + 2);
    roomy.size.width += (roomy.size.width - look.size.width) % 2;
    glimra::gfx::Bitmap alone = glimra::gfx::Bitmap::allocate(roomy.size.width, roomy.size.height);
    glimra::gfx::Canvas canvas(alone);
    style.paint(roomy, &canvas);
    const std::vector<InkRun> whole = detail::labelInk(alone, Rect::fromPointSize({}, roomy.size), style, roomy);

    const auto sameRun = [](const InkRun& a, const InkRun& b) {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    };
    // Ink past the label's end is not the label's: a window's scroll bar laid over the button.
    if (painted.size() >= whole.size() && std::ranges::equal(whole, std::span(painted).first(whole.size()), sameRun))
        return {};
    return '"' + button.text() + "\" " + std::to_string(button.width()) + " wide paints " + detail::describe(painted)
        + "; whole: " + detail::describe(whole);
}

} // namespace vantor::testing
