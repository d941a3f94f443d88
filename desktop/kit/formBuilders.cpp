/*
 * Builds form parts from the inside out: children go into a flex layout, and the finished layout
 * is handed to a new widget that the caller then owns. makeFormField relies on makeFieldLabel,
 * which relies on makeBadge, so a badge text passes through all three. The callbacks given to
 * makeActionBar end up inside its buttons' click handlers.
 */
#include "desktop/kit/formBuilders.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

/** A button with a fixed preferred size whose click calls `action` when it holds one. */
std::unique_ptr<PushButton> makeBarButton(std::string label, std::shared_ptr<PushButtonStyle> style, Size size,
    std::function<void()> action)
{
    auto button = std::make_unique<PushButton>(label, std::move(style));
    button->setPreferredSize(size);
    // The handler owns the action, so whatever the action refers to must live as long as the
    // button can be clicked. The test is needed because calling an empty std::function throws
    // std::bad_function_call.
    button->clicked.connect([action = std::move(action)](ButtonClickEvent&) {
        if (action)
            action();
    });
    return button;
}

} // namespace

std::unique_ptr<Badge> makeBadge(std::string text)
{
    const Palette& p = currentPalette();
    auto style = std::make_shared<BadgeStyle>(p[5], p[12], 0x00000000, 0.0f, 4.0f, monospaceFont(10), 6, 2, 0, 0);
    // Measured while this function still holds the style, as the next call gives it away. The
    // fixed items of a row take their room from this preferred size.
    const Size size = style->sizeFor(text, false);
    auto badge = std::make_unique<Badge>(text, 4, false, std::move(style));
    badge->setPreferredSize(size);
    return badge;
}

std::unique_ptr<Widget> makeFieldLabel(std::string label, std::string badge)
{
    auto row = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    layout->addWidget(makeStyledLabel(std::move(label), currentPalette()[12], uiFont(400, 12)), fixedItem());
    if (!badge.empty())
        layout->addWidget(makeBadge(std::move(badge)), fixedItem());
    row->setLayout(std::move(layout));
    return row;
}

// The fixed bases make the height predictable: 16 + 6 + 36 = 58 pixels, or 58 + 6 + 16 = 80 with a
// trailing widget. The input's own preferred height does not count, and a null trailing widget
// adds neither a row nor a gap.
std::unique_ptr<Widget> makeFormField(std::string label, std::string badge, std::unique_ptr<Widget> input,
    std::unique_ptr<Widget> trailing)
{
    auto field = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 6);
    layout->addWidget(makeFieldLabel(std::move(label), std::move(badge)), fixedBasisItem(16));
    layout->addWidget(std::move(input), fixedBasisItem(36));
    if (trailing)
        layout->addWidget(std::move(trailing), fixedBasisItem(16));
    field->setLayout(std::move(layout));
    return field;
}

std::unique_ptr<Widget> makeSummaryLine(std::string first, std::string second, std::string third)
{
    const Palette& p = currentPalette();
    auto line = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 6);
    // An empty label would still be an item of the row and bring a gap of 6 with it, so an empty
    // text gets no label. When only the third text is given, it starts at the left edge.
    if (!first.empty())
        layout->addWidget(makeStyledLabel(std::move(first), p[18], uiFont(400, 11)), fixedItem());
    if (!second.empty())
        layout->addWidget(makeStyledLabel(std::move(second), p[13], uiFont(400, 11)), fixedItem());
    if (!third.empty())
        layout->addWidget(makeStyledLabel(std::move(third), p[13], monospaceFont(11)), fixedItem());
    line->setLayout(std::move(layout));
    return line;
}

// Apart from the status text the bar needs 264 pixels: 80 and 160 for the buttons and three gaps
// of 8. The status is a fixed item and does not shrink, so a long one takes its room from the
// spacer until that is used up.
std::unique_ptr<Widget> makeActionBar(std::string status, std::string cancelLabel, std::string confirmLabel,
    std::function<void()> onCancel, std::function<void()> onConfirm)
{
    const Palette& p = currentPalette();
    auto bar = std::make_unique<Widget>();
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    layout->addWidget(makeStyledLabel(std::move(status), p[13], uiFont(400, 11.5f)), fixedItem());
    layout->addWidget(std::make_unique<Widget>(), spacerItem());

    // The button sizes are fixed rather than measured, so a new label has to fit 80 pixels here
    // and 160 for the confirming button, padding included.
    auto cancelStyle
        = std::make_shared<PushButtonStyle>(p[3], p[12], p[9], 1.0f, 6.0f, uiFont(700, 12), 12.0f, 20.0f, 8.0f);
    cancelStyle->hoverBackground = p[6];
    cancelStyle->pressedBackground = p[7];
    layout->addWidget(makeBarButton(std::move(cancelLabel), std::move(cancelStyle), { 80, 32 }, std::move(onCancel)),
        fixedItem());

    auto confirmStyle = std::make_shared<PushButtonStyle>(p[15], p[16], 0x00000000, 0.0f, 6.0f, uiFont(700, 12),
        14.0f, 20.0f, 8.0f);
    confirmStyle->hoverBackground = darkenedColor(p[15]);
    auto confirm
        = makeBarButton(std::move(confirmLabel), std::move(confirmStyle), { 160, 32 }, std::move(onConfirm));
    confirm->setPrimary(true);
    layout->addWidget(std::move(confirm), fixedItem());
    bar->setLayout(std::move(layout));
    return bar;
}

} // namespace vantor::desktop
