#include "desktop/historyPage/historyLabels.h"

#include "desktop/kit/labels.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"

namespace vantor::desktop {

std::unique_ptr<glimra::ui::Label> makeTextLabel(std::string text, std::uint32_t colour, float size, bool bold)
{
    return makeStyledLabel(std::move(text), colour, uiFont(bold ? 700 : 400, size));
}

std::unique_ptr<glimra::ui::Label> makeMonoLabel(std::string text, std::uint32_t colour, float size)
{
    return makeStyledLabel(std::move(text), colour, monospaceFont(size));
}

std::unique_ptr<glimra::ui::Widget> makeChipRow(int gap, glimra::ui::FlexLayout** layout)
{
    auto row = std::make_unique<glimra::ui::Widget>();
    auto flex = std::make_unique<glimra::ui::FlexLayout>();
    flex->setDirection(glimra::ui::FlexDirection::Row);
    flex->setAlignItems(glimra::ui::AlignItems::Center);
    flex->setGap(gap);
    *layout = flex.get();
    row->setLayout(std::move(flex));
    return row;
}

std::unique_ptr<glimra::ui::Widget> makeSpacer() { return std::make_unique<glimra::ui::Widget>(); }

} // namespace vantor::desktop
