#pragma once

// Page: the base of the full-window form pages (open, clone and new
// repository, settings). It fills itself with the page colour, scrolls its
// content when the window is shorter than the content's minimum height, keeps
// a breadcrumb header ("←  Main › Clone from URL") and reports the wish to
// leave through backRequested (Escape or the back link).

#include "glimra/ui/widget.h"

#include <functional>
#include <memory>
#include <string>

namespace glimra::ui {
class ScrollView;
}

namespace vantor::desktop {

class PageHeader;

class Page : public glimra::ui::Widget {
public:
    Page();
    ~Page() override;

    /** The user wants to leave the page. */
    glimra::ui::Signal<> backRequested;

    /** Hands the content to the scroll view (replacing any); it is as wide as the page and at least minHeight tall. */
    void setContent(std::unique_ptr<glimra::ui::Widget> content, int minHeight);
    /** The back link's text ("Main" at first); rebuilds the breadcrumb. */
    void setBreadcrumbRoot(std::string root);
    /**
     * The header row to put at the top of the content: the breadcrumb with
     * `title` as the current page. The caller owns it; the page keeps a pointer
     * to rebuild it when the root changes.
     */
    std::unique_ptr<glimra::ui::Widget> makeHeader(std::string title);
    /**
     * The title block to put into the content's column, as an item that keeps
     * its preferred size: the page has it wrap its subtitle to the column's
     * width and makes the content taller by the lines beyond the first. The
     * caller owns it; the page keeps a pointer.
     */
    std::unique_ptr<PageHeader> makePageHeader(std::string eyebrow, std::string title, std::string subtitle);

    glimra::ui::ScrollView* scrollView() const { return m_scrollView; }
    glimra::ui::Widget* content() const { return m_content; }
    const std::string& breadcrumbRoot() const { return m_breadcrumbRoot; }

    void relayout() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;

private:
    void rebuildBreadcrumb();

    glimra::ui::ScrollView* m_scrollView = nullptr;
    glimra::ui::Widget* m_content = nullptr;
    int m_minContentHeight = 0;
    glimra::ui::Widget* m_breadcrumbBar = nullptr;
    PageHeader* m_pageHeader = nullptr;
    std::string m_title;
    std::string m_breadcrumbRoot = "Main";
};

/** The height of a breadcrumb: its back link's, which a lower row cuts. */
std::int32_t breadcrumbHeight();

/**
 * "←  root › current": the back element is a flat button calling onBack, or a
 * plain label when onBack is empty; the current page's title in primary text.
 */
std::unique_ptr<glimra::ui::Widget> makeBreadcrumb(std::string root, std::string current, std::function<void()> onBack);

} // namespace vantor::desktop
