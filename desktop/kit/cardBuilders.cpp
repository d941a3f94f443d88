/*
 * Assembles the small widgets of the settings cards from flex rows and columns of styled labels,
 * and paints by hand the shapes that labels cannot give: the initials disc, the status dot, the
 * pill background and the segmented control. The builders hand ownership to the caller and read
 * their colours by palette index while building, so a widget keeps the colours it was built with
 * unless its own paint reads the palette. Nested layouts are wrapped in plain widgets, and sizes
 * that a layout would not report are measured from the text and set explicitly.
 */
#include "desktop/kit/cardBuilders.h"

#include "common/textHelpers.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/canvas.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/card.h"
#include "glimra/ui/cardStyle.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/selectStyle.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/toggleSwitchStyle.h"

namespace vantor::desktop {

using namespace glimra;
using namespace glimra::ui;

namespace {

// Serves outlines too: callers switch the returned paint to stroke style and set its width.
gfx::Paint fillPaint(std::uint32_t color)
{
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    return paint;
}

/** The initials disc of the identity card. */
class AvatarWidget : public Widget {
public:
    AvatarWidget(std::string text, int size, std::uint32_t fill, std::uint32_t textColor)
        : m_text(std::move(text))
        , m_size(size)
        , m_fill(fill)
        , m_textColor(textColor)
    {
    }
    // Preferred, minimum and maximum are equal, so a layout can neither stretch nor squeeze the
    // disc; paint relies on this and draws from m_size, not from the widget's actual size.
    Size preferredSize() const override { return { m_size, m_size }; }
    Size minimumSize() const override { return { m_size, m_size }; }
    Size maximumSize() const override { return { m_size, m_size }; }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        const float r = m_size / 2.0f;
        canvas->drawCircle(r, r, r, fillPaint(m_fill));
        if (m_text.empty())
            return;
        // The text scales with the disc: a 40 px avatar has r = 20 and a font size of 16.4.
        const Font font = uiFont(700, 0.82f * r);
        const gfx::FontMetrics metrics = fontMetrics(font);
        const float width = textAdvance(m_text, font);
        // The y value is the baseline, with ascent counted negative above it. For r = 20, ascent
        // -15 and descent 5 the baseline is 25, so the line spans 10 to 30 and is centred in the
        // disc.
        drawText(canvas, m_text, font, r - width / 2, r - (metrics.ascent + metrics.descent) / 2, m_textColor);
    }

private:
    std::string m_text;
    int m_size;
    std::uint32_t m_fill;
    std::uint32_t m_textColor;
};

class DotWidget : public Widget {
public:
    explicit DotWidget(std::uint32_t color)
        : m_color(color)
    {
    }
    Size preferredSize() const override { return { 18, 18 }; }
    Size minimumSize() const override { return { 18, 18 }; }
    Size maximumSize() const override { return { 18, 18 }; }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        const float cx = width() / 2.0f;
        const float cy = height() / 2.0f;
        // The halo goes first, as the solid disc is drawn over its middle. Alpha 0x2E is 46 of
        // 255, about 18 percent of full opacity.
        canvas->drawCircle(cx, cy, 8, fillPaint(gfx::withAlpha(m_color, 0x2E)));
        canvas->drawCircle(cx, cy, 4, fillPaint(m_color));
    }

private:
    std::uint32_t m_color;
};

// Paints only the background of a pill; the contents are child widgets placed by the layout that
// the builder sets on it. A border colour of 0 means no outline.
class PillBgWidget : public Widget {
public:
    PillBgWidget(std::uint32_t fill, std::uint32_t border)
        : m_fill(fill)
        , m_border(border)
    {
    }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        if (width() <= 0 || height() <= 0)
            return;
        const float w = float(width());
        const float h = float(height());
        canvas->drawRoundRect({ 0, 0, w, h }, h / 2, h / 2, fillPaint(m_fill));
        if (m_border == 0)
            return;
        gfx::Paint stroke = fillPaint(m_border);
        stroke.setStyle(gfx::PaintStyle::Stroke);
        stroke.setStrokeWidth(1);
        // A 1 px stroke is centred on its path, so the path runs half a pixel inside the edge. The
        // line then covers exactly the outermost pixel row instead of being half cut off.
        canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, h / 2, h / 2, stroke);
    }

private:
    std::uint32_t m_fill;
    std::uint32_t m_border;
};

Font segmentFont() { return uiFont(500, 12); }

// Segment widths are measured once, in the constructor, with the font that paint uses. Both paint
// and segmentAt walk these widths from x = 2 in steps of width + 2; a change to the margin or the
// gap must be made in the constructor, in paint and in segmentAt, or clicks will miss the drawn
// segments. A selected index beyond the options highlights none of them.
class Segmented : public Widget {
public:
    Segmented(std::vector<std::string> options, std::size_t selected, std::function<void(std::size_t)> onChange)
        : m_options(std::move(options))
        , m_selected(selected)
        , m_onChange(std::move(onChange))
    {
        const Font font = segmentFont();
        for (const auto& option : m_options) {
            // The fraction of the text width is dropped and 20 px are added, about 10 on each
            // side: a text of 30.6 px gives a segment of 50.
            const int segment = int(textAdvance(option, font)) + 20;
            m_segmentWidths.push_back(segment);
            m_totalWidth += segment + 2;
        }
    }
    // The width is fixed because segments are placed from the left at their measured widths and do
    // not spread over extra space.
    Size preferredSize() const override { return { m_totalWidth, 26 }; }
    Size minimumSize() const override { return { m_totalWidth, 26 }; }
    Size maximumSize() const override { return { m_totalWidth, 26 }; }
    std::size_t selected() const { return m_selected; }

protected:
    void paint(gfx::Canvas* canvas, const Rect&) override
    {
        const Palette& p = currentPalette();
        const float w = float(width());
        const float h = float(height());
        canvas->drawRoundRect({ 0, 0, w, h }, h / 2, h / 2, fillPaint(p[0]));
        gfx::Paint border = fillPaint(p[9]);
        border.setStyle(gfx::PaintStyle::Stroke);
        border.setStrokeWidth(1);
        canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, h / 2, h / 2, border);

        const Font font = segmentFont();
        const gfx::FontMetrics metrics = fontMetrics(font);
        float x = 2;
        for (std::size_t i = 0; i < m_options.size(); ++i) {
            const float segment = float(m_segmentWidths[i]);
            const bool isSelected = i == m_selected;
            // The highlight keeps 2 px away from the frame at top and bottom, so its corner radius
            // is half of h - 4: 11 for a height of 26.
            if (isSelected)
                canvas->drawRoundRect({ x, 2, x + segment, h - 2 }, (h - 4) / 2, (h - 4) / 2,
                    fillPaint(gfx::withAlpha(p[15], 0x2E)));
            const float textWidth = textAdvance(m_options[i], font);
            drawText(canvas, m_options[i], font, x + (segment - textWidth) / 2,
                h / 2 - (metrics.ascent + metrics.descent) / 2, isSelected ? p[15] : p[12]);
            x += segment + 2;
        }
    }

    // Only the x position counts. A release in a gap or on the option already selected changes
    // nothing and does not reach the callback.
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override
    {
        const std::optional<std::size_t> hit = segmentAt(event.position().x);
        if (!hit || *hit == m_selected)
            return;
        // The new selection is stored and the repaint requested before the callback runs, so a
        // callback that reads selected() gets the new index.
        m_selected = *hit;
        update();
        if (m_onChange)
            m_onChange(m_selected);
    }

private:
    std::optional<std::size_t> segmentAt(int x) const
    {
        int left = 2;
        for (std::size_t i = 0; i < m_segmentWidths.size(); ++i) {
            // The range excludes its right end. With two segments of 50 px, x from 2 to 51 hits
            // the first, 52 and 53 fall in the gap, and 54 to 103 hit the second.
            if (left <= x && x < left + m_segmentWidths[i])
                return i;
            left += m_segmentWidths[i] + 2;
        }
        return std::nullopt;
    }

    std::vector<std::string> m_options;
    std::vector<int> m_segmentWidths;
    std::size_t m_selected;
    // Starts at the left margin of 2; each segment then adds its width and the gap after it, and
    // the last gap serves as the right margin. Three segments of 50 px give 2 + 3 * 52 = 158.
    int m_totalWidth = 2;
    std::function<void(std::size_t)> m_onChange;
};

/** Title (700/10.5, primary), optional description (400/11.5, muted), then a spacer. */
std::unique_ptr<FlexLayout> titledRow(std::string title, std::string description)
{
    const Palette& p = currentPalette();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 10);
    layout->addWidget(makeStyledLabel(std::move(title), p[11], uiFont(700, 10.5f)), fixedItem());
    if (!description.empty())
        layout->addWidget(makeStyledLabel(std::move(description), p[13], uiFont(400, 11.5f)), shrinkingItem());
    // The empty widget takes the free width, so whatever a caller appends to this row ends up at
    // the right edge.
    layout->addWidget(std::make_unique<Widget>(), spacerItem());
    return layout;
}

// Turns a layout into a widget, so that it can be returned by a builder or added as an item of
// another layout.
std::unique_ptr<Widget> withLayout(std::unique_ptr<Layout> layout)
{
    auto widget = std::make_unique<Widget>();
    widget->setLayout(std::move(layout));
    return widget;
}

} // namespace

// The command is added behind the spacer of titledRow, which puts it at the right edge. It may
// shrink in a narrow card, while the title keeps its width.
std::unique_ptr<Widget> makeCardHeader(std::string title, std::string description, std::string command)
{
    auto layout = titledRow(std::move(title), std::move(description));
    if (!command.empty())
        layout->addWidget(makeStyledLabel(std::move(command), currentPalette()[13], monospaceFont(10.5f)), shrinkingItem());
    return withLayout(std::move(layout));
}

std::unique_ptr<Widget> makeSettingRow(std::string title, std::string description, std::unique_ptr<Widget> control)
{
    auto layout = titledRow(std::move(title), std::move(description));
    // The control keeps its own size; in a tight row the description is what gives way.
    if (control)
        layout->addWidget(std::move(control), fixedItem());
    return withLayout(std::move(layout));
}

std::unique_ptr<Widget> makeLabeledControl(std::string label, std::string hint, std::unique_ptr<Widget> control)
{
    const Palette& p = currentPalette();
    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 2, JustifyContent::Center);
    // Each line has a fixed height, so the text block is 18 + 2 + 16 = 36 px with a hint and 18 px
    // without, centred vertically in the row.
    texts->addWidget(makeStyledLabel(std::move(label), p[11], uiFont(500, 12.5f)), fixedBasisItem(18));
    if (!hint.empty())
        texts->addWidget(makeStyledLabel(std::move(hint), p[13], uiFont(400, 11.5f)), fixedBasisItem(16));

    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 16);
    // No spacer is needed here: the text column itself grows over the free width and pushes the
    // control to the right.
    layout->addWidget(withLayout(std::move(texts)), fillStretchItem());
    if (control)
        layout->addWidget(std::move(control), fixedItem());
    return withLayout(std::move(layout));
}

std::unique_ptr<Widget> makeDot(std::uint32_t color) { return std::make_unique<DotWidget>(color); }

std::unique_ptr<Widget> makeStatusPill(int ok, int warnings, int missing)
{
    const Palette& p = currentPalette();
    const Font countFont = uiFont(500, 10.5f);
    const Font separatorFont = uiFont(400, 10.5f);
    // Counts stand at even indexes and separators at odd ones. The loop picks the font by that
    // parity, and colors runs parallel to this array, so a new piece needs an entry in both.
    const std::string texts[] = {
        std::to_string(ok) + " ok",
        "\u00B7",
        std::to_string(warnings) + " warning",
        "\u00B7",
        std::to_string(missing) + " missing",
    };
    const std::uint32_t colors[] = { p[18], p[13], p[19], p[13], p[13] };

    auto pill = std::make_unique<PillBgWidget>(p[5], 0);
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    layout->setPadding(2, 10, 2, 10);
    // The space that is not text: 10 px of padding at each side and four gaps of 6 between the
    // five pieces, 20 + 24 = 44. It must follow any change to the padding, the gap or the number
    // of pieces.
    std::int32_t width = 44;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const Font& font = i % 2 == 0 ? countFont : separatorFont;
        // Adding 1 before the fraction is dropped leaves room for the whole text: 31.4 px counts
        // as 32.
        width += std::int32_t(textAdvance(texts[i], countFont) + 1);
        layout->addWidget(makeStyledLabel(texts[i], colors[i], font), fixedItem());
    }
    pill->setLayout(std::move(layout));
    // The size is set by hand because the pill's row does not report one.
    pill->setPreferredSize({ width, 22 });
    return pill;
}

std::unique_ptr<Widget> makeTogglePill(bool checked, std::string label, std::function<void(bool)> onToggle)
{
    const Palette& p = currentPalette();
    const Font font = uiFont(400, 12);
    auto style = std::make_shared<ToggleSwitchStyle>(0xFF99A8B4, p[15], 0xFFFFFFFF, p[12], 30.0f, 16.0f, 2.0f, 8.0f,
        font);
    // The label width is rounded up in the same way, and 38 px are kept for the rest of the box: a
    // label of 40.3 px gives 41 + 38 = 79.
    const int width = int(textAdvance(label, font) + 1) + 38;
    auto box = std::make_unique<CheckBox>(label, std::move(style));
    box->setChecked(checked);
    if (onToggle) {
        // The handler lives in the box's own signal, so the plain pointer is valid whenever the
        // handler runs. Capturing the owning pointer is not possible, since it is returned to the
        // caller.
        CheckBox* plain = box.get();
        box->clicked.connect([plain, onToggle = std::move(onToggle)](ButtonClickEvent&) {
            onToggle(plain->isChecked());
        });
    }
    box->setPreferredSize({ width, 16 });
    return box;
}

std::unique_ptr<Widget> makeSegmented(std::vector<std::string> options, std::size_t selected,
    std::function<void(std::size_t)> onChange)
{
    return std::make_unique<Segmented>(std::move(options), selected, std::move(onChange));
}

std::unique_ptr<Badge> makeBadgeLabel(std::string text) { return makeBadge(std::move(text)); }

// Secondary and ghost styles leave the switch and share the hover and pressed colours set at the
// end. The primary style and the default return early: the primary one has its own hover colour, a
// darker shade of its background, and neither gets the shared colours.
std::shared_ptr<PushButtonStyle> makeButtonStyle(int kind)
{
    const Palette& p = currentPalette();
    const Font font = uiFont(kind == PrimaryButton ? 700 : 500, 11);
    std::shared_ptr<PushButtonStyle> style;
    switch (kind) {
    case SecondaryButton:
        style = std::make_shared<PushButtonStyle>(p[0], p[12], p[9], 1.0f, 6.0f, font, 10.0f, 20.0f, 8.0f);
        break;
    case GhostButton:
        style = std::make_shared<PushButtonStyle>(0x00000000, p[12], 0, 0.0f, 6.0f, font, 8.0f, 20.0f, 8.0f);
        break;
    case PrimaryButton:
        style = std::make_shared<PushButtonStyle>(p[15], p[16], 0, 0.0f, 6.0f, font, 10.0f, 20.0f, 8.0f);
        style->hoverBackground = darkenedColor(p[15]);
        return style;
    default:
        return std::make_shared<PushButtonStyle>(0xFFCCCCCC, 0xFF000000, 0xFF888888, 1.0f, 4.0f);
    }
    style->hoverBackground = p[6];
    style->pressedBackground = p[7];
    return style;
}

std::unique_ptr<PushButton> makeButton(std::string label, int kind, int width)
{
    auto button = std::make_unique<PushButton>(label, makeButtonStyle(kind));
    button->setPreferredSize({ width > 0 ? width : button->widthForLabel(), 26 });
    return button;
}

std::shared_ptr<SelectStyle> makeCompactSelectStyle(const Palette& p)
{
    return std::make_shared<SelectStyle>(p[0], p[12], p[13], p[9], p[6], p[7], p[15], p[0], p[20], 1.0f, 6.0f, 26.0f,
        26.0f, 10.0f, uiFont(500, 11), 20.0f, 8.0f, 8);
}

// A column holds one row: the avatar, then a text column with the name, the email and the badge
// row. Colours are taken from the palette passed in, not from the current one.
std::unique_ptr<Card> makeGitIdentityCard(std::string name, std::string email, std::string overrideCount,
    const Palette& p)
{
    auto cardStyle = std::make_shared<CardStyle>(p[0], p[9], 1.0f, 6.0f, p[11], p[12], uiFont(700, 12),
        uiFont(400, 11.5f), 8.0f, 4.0f, 8.0f, 0x00000000, 0.0f, 0.0f);
    auto card = std::make_unique<Card>(std::move(cardStyle));

    auto badgeRow = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    auto badgeStyle = std::make_shared<BadgeStyle>(p[5], p[12], 0x00000000, 0.0f, 3.0f, monospaceFont(11), 5, 2, 0, 0);
    const std::string configText = "~/.gitconfig";
    // Measured while badgeStyle is still held here, as the next line moves it into the badge. The
    // height is used again below for the badge row.
    const Size badgeSize = badgeStyle->sizeFor(configText, false);
    auto badge = std::make_unique<Badge>(configText, 4, false, std::move(badgeStyle));
    badge->setPreferredSize(badgeSize);
    badgeRow->addWidget(std::move(badge), fixedItem());
    if (!overrideCount.empty() && overrideCount != "0")
        badgeRow->addWidget(
            makeStyledLabel("\u00B7 " + overrideCount + " repos override locally", p[13], uiFont(400, 11)),
            fixedItem());

    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 2, JustifyContent::Center);
    texts->addWidget(makeStyledLabel(name.empty() ? "Not configured" : name, p[11], uiFont(700, 14)), fixedItem());
    texts->addWidget(makeStyledLabel(email.empty() ? "No email set" : std::move(email), p[12], uiFont(400, 12)),
        fixedItem());
    // An empty strip of 2 px; with the column's gap of 2 on both sides of it, the badges stand 6
    // px below the email.
    texts->addWidget(std::make_unique<Widget>(), fixedBasisItem(2));
    // A row reports no size of its own: it takes the badge's height, or the column would fold it away.
    auto badges = withLayout(std::move(badgeRow));
    // The width of 0 does no harm, because the column stretches its items to its own width.
    badges->setPreferredSize({ 0, badgeSize.height });
    texts->addWidget(std::move(badges), fixedItem());

    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 12);
    // The initials come from the name as given, not from the "Not configured" text; if they are
    // empty, the avatar shows a bare disc.
    row->addWidget(std::make_unique<AvatarWidget>(authorInitials(name), 40, p[31], 0xFFFFFFFF), fixedItem());
    row->addWidget(withLayout(std::move(texts)), { .grow = 1, .shrink = 0, .alignSelf = AlignSelf::Stretch });

    auto outer = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    // The zero grow and shrink keep the identity row at 62 px whatever the height of the card.
    outer->addWidget(withLayout(std::move(row)),
        { .grow = 0, .shrink = 0, .basis = 62, .alignSelf = AlignSelf::Stretch });
    card->setContent(withLayout(std::move(outer)));
    return card;
}

} // namespace vantor::desktop
