/*
 * Makes the small parts the changes page is put together from, and answers two questions about it:
 * where the keyboard focus lies and how tall a diff row is. The functions share no state and can
 * be called in any order; the makers hand what they build to the caller. Cards read the current
 * palette when built, while status colours come from the palette passed in.
 */
#include "desktop/changes/changesPageSupport.h"

#include "diff/diffViewerWidget.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/gfx/color.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/window.h"

namespace vantor::desktop {

using namespace glimra::ui;
using glimra::gfx::withAlpha;

namespace {

Font smallMonoFont() { return monospaceFont(10.5f); }

} // namespace

std::uint32_t statusLetterColour(const Palette& p, char status)
{
    switch (status) {
    case 'A': return p[18];
    case 'C':
    case 'R': return p[15];
    case 'D': return p[17];
    case 'M': return p[19];
    default: return p[13];
    }
}

std::unique_ptr<Label> makeSmallMonoLabel(const std::string& text, std::uint32_t colour)
{
    return makeStyledLabel(text, colour, smallMonoFont());
}

// The size is measured first, because the text is moved away by the next call.
void setLabelText(Label& label, std::string text)
{
    label.setPreferredSize(measureTextSize(text, label.style()->font));
    label.setText(std::move(text));
}

std::unique_ptr<TextField> makeTextField(const char* text, std::shared_ptr<TextFieldStyle> style)
{
    // A null `text` starts the field empty, as std::string must not be built from a null pointer.
    return std::make_unique<TextField>(text ? text : "", std::move(style), 1024);
}

std::unique_ptr<RoundPanel> makeChangesCard()
{
    const Palette& p = currentPalette();
    return std::make_unique<RoundPanel>(p[28], p[9], 10.0f, 1.0f);
}

std::unique_ptr<FlexLayout> makeChangesCardLayout()
{
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 8);
    layout->setPadding(12, 16, 12, 16);
    return layout;
}

std::unique_ptr<FlexLayout> makeHeaderRowLayout()
{
    return makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
}

// Climbs from the focused widget through its parents until it meets `widget`. A null widget, one
// outside a window, or a window without focus gives false.
bool holdsFocus(const Widget* widget)
{
    const Window* window = widget ? widget->window() : nullptr;
    for (const Widget* at = window ? window->focusWidget() : nullptr; at; at = at->parent()) {
        if (at == widget)
            return true;
    }
    return false;
}

// Asks a temporary viewer, set up with the page's colours, so the height needn't be repeated as a
// constant here.
int diffRowHeight()
{
    vantor::diff::DiffViewerWidget metrics;
    metrics.setColors(makeDiffViewerColors(currentPalette()));
    return metrics.rowHeight();
}

} // namespace vantor::desktop
