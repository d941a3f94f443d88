/*
 * Makes text widgets whose preferred size is measured from their text, so that rows can add them
 * as fixed items. makeTextLabel goes through makeStyledLabel to makeLabel, where the measuring
 * happens; link buttons call measureTextSize themselves. The size is set once when the widget is
 * built, so a caller who changes the text later has to measure again.
 */
#include "desktop/kit/labels.h"

#include "desktop/kit/styleMakers.h"
#include "desktop/kit/flexItems.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/textLines.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

// The width always exceeds the advance by more than half a pixel, which keeps the text from being
// cut: 40.2 gives 41 and 40.6 gives 42. The height is rounded to the nearest pixel; the ascent is
// negative, so -10.7 and 2.9 make 13.6 and then 14.
Size measureTextSize(std::string_view text, const Font& font)
{
    const gfx::FontMetrics metrics = fontMetrics(font);
    return { std::int32_t(textAdvance(text, font) + 1.5f), std::int32_t(metrics.descent - metrics.ascent + 0.5f) };
}

// The style draws but `font` measures, so with two different fonts the label would get too much or
// too little room.
std::unique_ptr<Label> makeLabel(std::string text, std::shared_ptr<LabelStyle> style, const Font& font)
{
    const Size size = measureTextSize(printableLine(text), font); // as the label draws it
    auto label = std::make_unique<Label>(text, std::move(style));
    label->setPreferredSize(size);
    return label;
}

std::unique_ptr<Label> makeStyledLabel(std::string text, std::uint32_t color, const Font& font)
{
    return makeLabel(std::move(text), makeLabelStyle(color, font), font);
}

std::unique_ptr<Label> makeTextLabel(std::string text, std::uint32_t colour, float size, bool bold)
{
    return makeStyledLabel(std::move(text), colour, uiFont(bold ? 700 : 400, size));
}

std::unique_ptr<PushButton> makeLinkButton(const std::string& text, const Font& font, std::uint32_t textColor,
    std::uint32_t hoverBackground, std::uint32_t hoverText)
{
    // Padding and border are zero because the preferred size below is that of the bare text and
    // leaves no room for either.
    auto style = std::make_shared<PushButtonStyle>(0x00000000, textColor, 0x00000000, 0.0f, 0.0f, font, 0.0f, 20.0f,
        8.0f);
    style->hoverBackground = hoverBackground;
    style->hoverText = hoverText;
    auto button = std::make_unique<PushButton>(text, std::move(style));
    button->setPreferredSize(measureTextSize(text, font));
    return button;
}

std::unique_ptr<Widget> makeSectionHeader(std::string title, std::string description, std::string tag)
{
    auto header = std::make_unique<Widget>();
    auto layout = std::make_unique<FlexLayout>();
    layout->setDirection(FlexDirection::Row);
    layout->setAlignItems(AlignItems::Center);
    layout->setGap(8);
    layout->addWidget(makeLabel(std::move(title), makeStrongCaptionStyle(), uiFont(700, 11)), fixedItem());
    if (!description.empty())
        layout->addWidget(makeLabel(std::move(description), makeCaptionStyle(), uiFont(400, 11)), fixedItem());
    // The empty spacer takes the free width and so pushes the tag to the right edge. Without a tag
    // it merely fills the rest of the row.
    layout->addWidget(std::make_unique<Widget>(), spacerItem());
    if (!tag.empty())
        layout->addWidget(makeLabel(std::move(tag), makeMonoCaptionStyle(), monospaceFont(11)), fixedItem());
    header->setLayout(std::move(layout));
    return header;
}

} // namespace vantor::desktop
