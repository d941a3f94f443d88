#pragma once

// The width of a page's side panel, which the user drags, beside a column
// whose rows must show whole: the panel gives way for the column, down to its
// least width, and takes back the width the user gave it when the window
// grows again.

#include <span>

namespace glimra::ui {
class ResizablePanel;
class Widget;
}

namespace vantor::desktop {

/**
 * What a row of widgets needs across: each visible child at its preferred
 * width, the gaps of its flex layout between them, and its padding.
 */
int naturalRowWidth(const glimra::ui::Widget& row);

/** The widest of the rows' natural widths, each with its parent's horizontal padding; 0 for none. */
int leastWidthForRows(std::span<const glimra::ui::Widget* const> rows);

/**
 * What a row whose widgets give way needs across: each visible child at its
 * least width, the gaps between them, its padding and its parent's.
 */
int shrunkRowWidth(const glimra::ui::Widget& row);

class SidePanelWidth {
public:
    /** A panel held between `least` and `most` wide, `wanted` wide until the user drags it. */
    SidePanelWidth(int least, int most, int wanted);

    /** The width the user left the panel at (at first the one asked for). */
    int wanted() const { return m_wanted; }

    /** Bounds a newly built panel and gives it the wanted width: any other width it has later is the user's drag. */
    void dress(glimra::ui::ResizablePanel& panel);

    /**
     * Call before the panel's parent lays out. `room` is what the panel may
     * take while the column beside it keeps what it needs: the panel takes
     * the width the user wanted where that fits, else the room, never below
     * its least width; a drag stops there too.
     */
    void fit(glimra::ui::ResizablePanel& panel, int room);

private:
    int m_least;
    int m_most;
    int m_wanted;
    int m_given = 0; // what fit or dress last gave the panel
};

} // namespace vantor::desktop
