/*
 * Assembles the cards, headings, rows and pills of the settings sections from flex layouts.
 * Builders that return a SettingsItem pair the widget with a height added up from the same fixed
 * sizes they give their children, so a changed size must be changed in the sum too. The card
 * builders differ only in their header and share one frame routine; the pill builders likewise end
 * in makePill. Colours come from the palette passed in.
 */
#include "desktop/settings/settingsCards.h"

#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/loadFailure.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/card.h"
#include "glimra/ui/cardStyle.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Full width and exactly this height: with neither grow nor shrink, the layout keeps to the figure
// the card's sum counts.
FlexItem stretchedBasis(std::int32_t basis)
{
    return { .grow = 0, .shrink = 0, .basis = basis, .alignSelf = AlignSelf::Stretch };
}

// Takes over the header and the rows and returns the card with its height. The starting 62 is 16
// padding, 18 header, 12 gap and 16 padding again. Rows of 42 and 52 give 62 + 42 + 8 + 52 = 164;
// with no rows the card stays at 62, the gap under the header included.
SettingsItem cardAround(std::unique_ptr<Widget> header, std::vector<SettingsItem> rows, const Palette& palette)
{
    auto card = std::make_unique<Card>(makeSectionCardStyle(palette));
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    column->addWidget(std::move(header), stretchedBasis(18));
    column->addWidget(std::make_unique<Widget>(), fixedBasisItem(12));
    int height = 62;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            column->addWidget(std::make_unique<Widget>(), fixedBasisItem(8));
            height += 8;
        }
        height += rows[i].second;
        column->addWidget(std::move(rows[i].first), stretchedBasis(rows[i].second));
    }
    card->setContent(widgetWithLayout(std::move(column)));
    return { std::move(card), height };
}

} // namespace

std::shared_ptr<CardStyle> makeSectionCardStyle(const Palette& p)
{
    return std::make_shared<CardStyle>(p[32], p[9], 1.0f, 10.0f, p[11], p[12], uiFont(700, 12), uiFont(400, 11.5f),
        16.0f, 8.0f, 10.0f, 0x00000000, 0.0f, 0.0f);
}

SettingsItem buildCard(const std::string& title, const std::string& description, const std::string& command,
    std::vector<SettingsItem> rows, const Palette& palette)
{
    return cardAround(makeCardHeader(title, description, command), std::move(rows), palette);
}

SettingsItem buildNotReadRow(const std::string& what, const std::string& reason)
{
    return { makeLoadFailureLabel(settingsNotReadText(what, reason), 12), 18 };
}

// The header keeps the 18 px that cardAround gives every header, whatever height the badge would
// prefer.
SettingsItem buildBadgeCard(const std::string& title, const std::string& description, std::unique_ptr<Widget> badge,
    std::vector<SettingsItem> rows, const Palette& palette)
{
    return cardAround(makeSettingRow(title, description, std::move(badge)), std::move(rows), palette);
}

// The height of 42 is the title's 22, the gap of 4 and the description's 16. The trailing widget
// adds nothing to it, so one taller than 42 needs a new sum.
SettingsItem buildSectionHeading(const std::string& title, const std::string& description,
    std::unique_ptr<Widget> trailing, const Palette& p)
{
    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 4);
    texts->addWidget(makeStyledLabel(title, p[11], uiFont(700, 17)), fixedBasisItem(22));
    texts->addWidget(makeStyledLabel(description, p[13], uiFont(400, 12)), fixedBasisItem(16));
    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 12);
    row->addWidget(widgetWithLayout(std::move(texts)), fillStretchItem());
    if (trailing)
        row->addWidget(std::move(trailing), fixedItem());
    return { widgetWithLayout(std::move(row)), 42 };
}

// Keeps the accent's low 24 bits and replaces its top byte: accent 0xff3366cc with alpha 0x26
// gives 0x263366cc. The accent's own alpha is dropped.
std::uint32_t accentTint(const Palette& palette, std::uint32_t alpha)
{
    return (palette[15] & 0xffffffu) | (alpha << 24);
}

// Takes the spec by value because its badges and trailing widgets are moved into the row. No
// height is returned, so the caller has to choose one: with a subtitle the content needs 10 + 18 +
// 3 + 14 + 10 = 55, without one 10 + 18 + 10 = 38.
std::unique_ptr<Widget> makeItemRow(ItemRowSpec spec, const Palette& p)
{
    const std::uint32_t fill = spec.highlighted ? accentTint(p, 0x26) : p[0];
    const std::uint32_t border = spec.highlighted ? p[15] : p[9];
    auto row = std::make_unique<RoundPanel>(fill, border, 8.0f, 1.0f);
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 10);
    layout->setPadding(10, 14, 10, 14);
    layout->addWidget(makeDot(spec.dotColor), fixedItem());

    auto titleLine = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    // In a narrow row the title and its badges each give up a share, and end their texts in "…".
    titleLine->addWidget(makeStyledLabel(spec.title, p[11], uiFont(500, 12.5f)), shrinkingItem());
    for (auto& badge : spec.titleBadges)
        titleLine->addWidget(std::move(badge), shrinkingItem());
    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 3, JustifyContent::Center);
    texts->addWidget(widgetWithLayout(std::move(titleLine)), fixedBasisItem(18));
    // A colour of 0 stands for "not set" here, so a subtitle can't be given that value as its real
    // colour.
    if (!spec.subtitle.empty())
        texts->addWidget(makeStyledLabel(spec.subtitle, spec.subtitleColor ? spec.subtitleColor : p[13], uiFont(400, 10.5f)), fixedBasisItem(14));
    layout->addWidget(widgetWithLayout(std::move(texts)), { .grow = 1, .shrink = 0, .alignSelf = AlignSelf::Stretch });

    for (auto& widget : spec.trailing) {
        // Read before the move on the next line, which leaves the pointer empty. The fixed basis
        // then holds the widget at this width.
        const int width = widget->preferredSize().width;
        layout->addWidget(std::move(widget), fixedBasisItem(width));
    }
    row->setLayout(std::move(layout));
    return row;
}

// The preferred size is the label's plus the layout's padding, 6 at each side and 2 above and
// below: a 40 x 13 label makes a 52 x 17 pill. Padding and sums must change together, or the text
// is cut or sits loose.
std::unique_ptr<Widget> makePill(std::uint32_t background, std::uint32_t textColor, const std::string& text,
    float fontSize, int weight)
{
    auto pill = std::make_unique<RoundPanel>(background, 0, 4.0f, 0.0f);
    auto label = makeStyledLabel(text, textColor, uiFont(weight, fontSize));
    // Measured while the label is still held here; it moves into the layout below.
    const Size labelSize = label->preferredSize();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 0, JustifyContent::Center);
    layout->setPadding(2, 6, 2, 6);
    layout->addWidget(std::move(label), shrinkingItem());
    pill->setLayout(std::move(layout));
    pill->setPreferredSize({ labelSize.width + 12, labelSize.height + 4 });
    return pill;
}

std::unique_ptr<Widget> makeTagPill(std::uint32_t background, std::uint32_t textColor, const std::string& text)
{
    return makePill(background, textColor, text, 10, 500);
}

std::unique_ptr<Widget> makeSmallPill(std::uint32_t background, std::uint32_t textColor, const std::string& text)
{
    return makePill(background, textColor, text, 9.5f, 400);
}

std::unique_ptr<Widget> makeStatePill(const Palette& p, const std::string& text, bool accent)
{
    // The accent itself on its tint: text-on-accent (entry 16) is for full accent fills and fades on a tint.
    if (accent)
        return makePill(accentTint(p, 0x2e), p[15], text, 10, 700);
    return makePill(p[5], p[12], text, 10, 700);
}

} // namespace vantor::desktop
