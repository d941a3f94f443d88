#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <concepts>
#include <memory>
#include <string>
#include <vector>

namespace vantor::desktop {

class ToolbarTabStrip;

/**
 * The repository view: one page per tab of the toolbar's strip, the current
 * one shown over the whole view. It follows the strip: a tab chosen on the
 * strip shows its page and emits currentChanged; selectTab shows a page
 * without emitting it. Hiding the view hides the current page too.
 */
class ToolbarTabView : public glimra::ui::Widget {
public:
    ToolbarTabView();
    ~ToolbarTabView() override;

    /** The strip whose tabs this view follows; before the first addTab. Not owned. */
    void attachStrip(ToolbarTabStrip* strip);
    ToolbarTabStrip* strip() const { return m_strip; }

    /** Adds the page as the next tab: shown when it is the first, hidden otherwise. */
    template<std::derived_from<glimra::ui::Widget> Page>
    Page* addTab(std::string label, std::unique_ptr<Page> page)
    {
        Page* plain = page.get();
        addPage(std::move(label), std::move(page));
        return plain;
    }

    /** Shows the page without emitting currentChanged; out-of-range and current indexes are ignored. */
    void selectTab(int index);
    void nextTab();
    void previousTab();

    int currentIndex() const { return m_currentIndex; }
    const std::vector<glimra::ui::Widget*>& pages() const { return m_pages; }
    glimra::ui::Widget* currentPage() const;

    void setVisible(bool visible) override;
    void relayout() override;

    /** The user picked a tab: its index. */
    glimra::ui::Signal<int> currentChanged;

protected:
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;

private:
    void addPage(std::string label, std::unique_ptr<glimra::ui::Widget> page);
    void showPage(int index);
    void layoutCurrentPage();

    ToolbarTabStrip* m_strip = nullptr;
    std::vector<glimra::ui::Widget*> m_pages; // children, in tab order
    glimra::ui::ScopedConnection m_stripConnection;
    int m_currentIndex = -1;
    bool m_selecting = false;
};

} // namespace vantor::desktop
