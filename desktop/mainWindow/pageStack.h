#pragma once

#include "glimra/ui/widget.h"

#include <concepts>
#include <memory>
#include <vector>

namespace vantor::desktop {

/**
 * Pages on top of each other, each given the whole stack. The stack does not
 * choose which page shows: its owner sets each page's visibility. Hidden pages
 * keep their size too, so showing one needs no layout pass.
 */
class PageStack : public glimra::ui::Widget {
public:
    PageStack();
    ~PageStack() override;

    /** Appends the page as a child (shown; hide it when it should not be) and returns it. */
    template<std::derived_from<glimra::ui::Widget> T>
    T* addPage(std::unique_ptr<T> page)
    {
        T* plain = page.get();
        if (!plain)
            return nullptr;
        m_pages.push_back(plain);
        addChild(std::move(page));
        return plain;
    }

    const std::vector<glimra::ui::Widget*>& pages() const { return m_pages; }

    void relayout() override;

private:
    std::vector<glimra::ui::Widget*> m_pages; // children, in insertion order
};

} // namespace vantor::desktop
