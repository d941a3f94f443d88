/*
 * Builds the small widgets that rows of labels and icons are composed of. A chip row pairs a
 * widget that reports its children's total size with a flex layout that places them, both given
 * the same gap so that the room asked for matches the room used.
 */
#include "desktop/historyPage/historyLabels.h"

#include "desktop/kit/labels.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/label.h"

#include <algorithm>

namespace vantor::desktop {

namespace {

// A row of small pieces that asks for exactly their room, so a chip keeps
// its icon and text when it sits among others in a row layout.
class ChipRow : public glimra::ui::Widget {
public:
    explicit ChipRow(int gap)
        : m_gap(gap)
    {
    }

    glimra::ui::Size preferredSize() const override
    {
        glimra::ui::Size size;
        int shown = 0;
        for (const auto& child : children()) {
            if (!child->isVisible())
                continue;
            const glimra::ui::Size piece = child->preferredSize();
            size.width += piece.width;
            size.height = std::max(size.height, piece.height);
            ++shown;
        }
        // Hidden children add neither width nor gap: widths 10, 20, 30 with gap 4 ask for 68, and
        // 44 once the middle one is hidden.
        if (shown > 1)
            size.width += m_gap * (shown - 1);
        return size;
    }

private:
    int m_gap;
};

} // namespace

std::unique_ptr<glimra::ui::Label> makeMonoLabel(std::string text, std::uint32_t colour, float size)
{
    return makeStyledLabel(std::move(text), colour, monospaceFont(size));
}

// `layout` is written unconditionally, so it must not be null. The pointer it receives is
// non-owning: the row takes the layout over.
std::unique_ptr<glimra::ui::Widget> makeChipRow(int gap, glimra::ui::FlexLayout** layout)
{
    auto row = std::make_unique<ChipRow>(gap);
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
