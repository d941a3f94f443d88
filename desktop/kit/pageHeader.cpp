/*
 * Stacks an eyebrow, a title and a wrapping subtitle, and works out the height they need at a
 * given width. fitWidth announces that height before the layout runs; relayout then wraps the
 * subtitle to the width received. Both wrap through subtitleLines with the same font, so the
 * announced height fits the lines shown if the widths agree.
 */
#include "desktop/kit/pageHeader.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/fontMetrics.h"
#include "glimra/ui/font.h"
#include "glimra/ui/label.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textWrap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int subtitleLineBox = 20; // the subtitle's first line; the texts above take the rest of 84

Font subtitleFont() { return uiFont(400, 12.5f); }

std::vector<std::string> subtitleLines(const std::string& subtitle, int width)
{
    // A header not yet laid out can have width 0, so the text is wrapped to at least one pixel.
    return wrapText(subtitle, float(std::max(width, 1)), TextMeasurer(subtitleFont()));
}

int subtitleHeight(std::size_t lines)
{
    const glimra::gfx::FontMetrics metrics = fontMetrics(subtitleFont());
    const float lineHeight = metrics.descent - metrics.ascent + metrics.leading;
    // The first line takes the fixed box and only further lines add the font's height, rounded up
    // as a sum. At a line height of 17.5, three lines give 20 + 35 = 55 and two give 20 + 18 = 38;
    // none counts as one.
    return subtitleLineBox + int(std::ceil(float(lines > 1 ? lines - 1 : 0) * lineHeight));
}

} // namespace

PageHeader::PageHeader(std::string eyebrow, std::string title, std::string subtitle)
    : m_subtitle(std::move(subtitle))
{
    const Palette& p = currentPalette();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    // The fixed rows add up to oneLineHeight: 14 + 8 + 34 + 8 + 20 = 84. A change to one of them
    // must change that constant too.
    layout->addWidget(makeStyledLabel(std::move(eyebrow), p[15], uiFont(500, 10)), fixedBasisItem(14));
    layout->addWidget(std::make_unique<Widget>(), fixedBasisItem(8));
    layout->addWidget(makeStyledLabel(std::move(title), p[11], uiFont(700, 26)), fixedBasisItem(34));
    layout->addWidget(std::make_unique<Widget>(), fixedBasisItem(8));
    auto subtitleLabel = makeStyledLabel(m_subtitle, p[12], subtitleFont());
    subtitleLabel->setPreferredSize({ 0, subtitleLineBox });
    m_subtitleLabel = layout->addWidget(std::move(subtitleLabel), fixedItem());
    setLayout(std::move(layout));
    setPreferredSize({ 0, oneLineHeight });
}

PageHeader::~PageHeader() = default;

int PageHeader::heightFor(int width) const
{
    return oneLineHeight - subtitleLineBox + subtitleHeight(subtitleLines(m_subtitle, width).size());
}

void PageHeader::fitWidth(int width) { setPreferredSize({ 0, heightFor(width) }); }

const std::string& PageHeader::shownSubtitle() const { return m_subtitleLabel->text(); }

void PageHeader::relayout()
{
    // Wraps the stored subtitle, not the label's text, which already holds line breaks from an
    // earlier width; a wider header can so join lines again.
    const std::vector<std::string> lines = subtitleLines(m_subtitle, width());
    std::string shown;
    for (const std::string& line : lines)
        shown += (shown.empty() ? "" : "\n") + line;
    m_subtitleLabel->setText(std::move(shown));
    m_subtitleLabel->setPreferredSize({ 0, subtitleHeight(lines.size()) });
    // Comes last, so that the children are placed with the label's new height.
    Widget::relayout();
}

} // namespace vantor::desktop
