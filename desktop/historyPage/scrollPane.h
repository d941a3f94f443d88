#pragma once

#include "glimra/ui/widget.h"

#include <memory>

namespace glimra::ui {
class ScrollView;
}

namespace vantor::desktop {

/**
 * One content widget in a scroll view that fills the pane. The content is at
 * least `contentHeight` tall and as wide as the pane, less the vertical scroll
 * bar's 10 px when it is taller than the pane.
 */
class ScrollPane : public glimra::ui::Widget {
public:
    ScrollPane(std::unique_ptr<glimra::ui::Widget> content, int contentHeight);
    ~ScrollPane() override;

    glimra::ui::ScrollView* scrollView() const { return m_scrollView; }
    glimra::ui::Widget* content() const { return m_content; }
    int contentHeight() const { return m_contentHeight; }

    void relayout() override;

private:
    glimra::ui::ScrollView* m_scrollView = nullptr;
    glimra::ui::Widget* m_content = nullptr;
    int m_contentHeight;
};

} // namespace vantor::desktop
