#include "desktop/kit/dialogFrame.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/textPainter.h"

namespace vantor::desktop {

using namespace glimra::ui;
namespace gfx = glimra::gfx;

namespace {

Font buttonFont() { return uiFont(700, 12); }

} // namespace

int dialogButtonHeight()
{
    const gfx::FontMetrics metrics = fontMetrics(buttonFont());
    return int(metrics.descent - metrics.ascent + 0.5f) + 16;
}

int dialogButtonWidth(std::string_view label) { return int(textAdvance(label, buttonFont()) + 1.5f) + 24; }

Rect centredDialogRect(const Window* parent, int width, int height) { return Dialog::centredOn(parent, { width, height }); }

void prepareDialogFrame(Dialog& dialog) { dialog.setResizable(false); }

std::unique_ptr<FlexLayout> makeDialogColumn(std::int32_t gap)
{
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, gap);
    column->setPadding(20, 20, 16, 20);
    return column;
}

Widget* addDialogButtons(FlexLayout& column, std::vector<DialogButton> buttons)
{
    column.addWidget(std::make_unique<Widget>(), spacerItem());
    auto row = std::make_unique<Widget>();
    row->setPreferredSize({ 0, dialogButtonHeight() });
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    layout->addWidget(std::make_unique<Widget>(), spacerItem());
    for (auto& button : buttons) {
        const int width = dialogButtonWidth(button.label);
        auto push = std::make_unique<PushButton>(button.label, std::move(button.style));
        push->clicked.connect([onClick = std::move(button.onClick)](ButtonClickEvent&) { onClick(); });
        layout->addWidget(std::move(push), fixedBasisItem(width));
    }
    row->setLayout(std::move(layout));
    return column.addWidget(std::move(row), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });
}

std::unique_ptr<Widget> makeDialogText(std::string text, int weight, float size, std::uint32_t color)
{
    return makeStyledLabel(std::move(text), color, uiFont(weight, size));
}

} // namespace vantor::desktop
