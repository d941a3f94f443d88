#pragma once

// FittedScrollPane: a scroll view whose content is as wide as the pane and at
// least as tall as it, for page content laid out by a column (stash files,
// diffs, rebase steps). The content's height is given by its builder, who
// knows its rows, or for content whose rows follow its width (a diff viewer
// that shows a narrow diff unified) as a function of the width; the pane
// never measures it.

#include "glimra/ui/widget.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace glimra::ui {
class ScrollView;
}

namespace vantor::desktop {

class FittedScrollPane : public glimra::ui::Widget {
public:
    using HeightForWidth = std::function<std::int32_t(std::int32_t width)>;

    FittedScrollPane(std::unique_ptr<glimra::ui::Widget> content, std::int32_t contentHeight);
    FittedScrollPane(std::unique_ptr<glimra::ui::Widget> content, HeightForWidth contentHeight);
    ~FittedScrollPane() override;

    glimra::ui::ScrollView* scrollView() const { return m_scrollView; }
    glimra::ui::Widget* content() const { return m_content; }

    /**
     * The content gets the pane's width (10 px less, for the scroll bar, when it
     * is taller than the pane) and max(content height at that width, pane height).
     */
    void relayout() override;

private:
    glimra::ui::ScrollView* m_scrollView = nullptr;
    glimra::ui::Widget* m_content = nullptr;
    HeightForWidth m_contentHeight;
};

} // namespace vantor::desktop
