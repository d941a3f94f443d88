#pragma once

// PageHeader: the title block of a form page: an eyebrow in the accent, a
// 26 px title and a subtitle that wraps to the header's width rather than
// being cut. 84 px tall while the subtitle takes one line; each further line
// adds a line's height (heightFor tells how tall it wants to be).

#include "glimra/ui/widget.h"

#include <string>

namespace glimra::ui {
class Label;
}

namespace vantor::desktop {

class PageHeader : public glimra::ui::Widget {
public:
    static constexpr int oneLineHeight = 84;

    PageHeader(std::string eyebrow, std::string title, std::string subtitle);
    ~PageHeader() override;

    /** The height the header needs at `width`, its subtitle wrapped to it. */
    int heightFor(int width) const;
    /** Asks for heightFor(width) as its preferred height, for a layout about to give it that width. */
    void fitWidth(int width);
    /** The subtitle's lines as the header shows them. */
    const std::string& shownSubtitle() const;

    /** Wraps the subtitle to the header's width. */
    void relayout() override;

private:
    std::string m_subtitle;
    glimra::ui::Label* m_subtitleLabel = nullptr;
};

} // namespace vantor::desktop
