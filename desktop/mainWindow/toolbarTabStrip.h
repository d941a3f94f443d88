#pragma once

#include "glimra/ui/font.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::desktop {

/** One label of the strip; x and width in the strip's pixels, measured in the bold font. */
struct ToolbarTab {
    std::string label;
    float x = 0;
    float width = 0;
};

/**
 * The toolbar's row of tab labels ("History", "Changes", "Stashes"). Every
 * label is measured in the bold font, so the labels do not move when the
 * selection changes. While not interactive (no repository shown) it draws
 * every label greyed, draws no selection and ignores the mouse.
 *
 * Each label is a Tab stop while the strip is interactive: a child widget over
 * the label takes the keyboard focus (the window draws its ring), and Space or
 * Return on it picks the tab as a click does. The mouse never reaches those
 * children: the strip handles it itself.
 */
class ToolbarTabStrip : public glimra::ui::Widget {
public:
    ToolbarTabStrip();
    ~ToolbarTabStrip() override;

    /** Appends a tab; requests no repaint. */
    void addTab(std::string label);
    /** Out-of-range and unchanged indexes are ignored; otherwise repaints and emits tabSelected. */
    void setCurrentIndex(int index);
    void setInteractive(bool on);

    int currentIndex() const { return m_currentIndex; }
    int hoverIndex() const { return m_hoverIndex; }
    bool isInteractive() const { return m_interactive; }
    /** Measures first when the labels changed. */
    const std::vector<ToolbarTab>& tabs() const;
    /** The tab whose label spans x; the gaps between labels belong to none (-1). */
    int tabAt(float x) const;
    /** The Tab stop over tab `index`; null for an index out of range. */
    glimra::ui::Widget* tabStop(int index) const;

    glimra::ui::Size preferredSize() const override;
    glimra::ui::Size minimumSize() const override { return preferredSize(); }
    glimra::ui::Widget* childAt(glimra::ui::Point) override { return nullptr; }

    glimra::ui::Signal<int> tabSelected;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event) override;
    void mouseMoveEvent(glimra::ui::MouseMoveEvent& event) override;
    void mouseLeaveEvent(glimra::ui::MouseLeaveEvent& event) override;
    void pressAbandonedEvent() override;
    void hoverAbandonedEvent() override;
    void sizeChangedEvent(glimra::ui::SizeChangedEvent& event) override;

private:
    void ensureLayout() const;
    void placeTabStops();
    void pick(int index);

    mutable std::vector<ToolbarTab> m_tabs;
    std::vector<glimra::ui::Widget*> m_tabStops; // children, one per tab
    int m_currentIndex = -1;
    int m_hoverIndex = -1;
    int m_pressedIndex = -1;
    mutable bool m_layoutDirty = true;
    bool m_interactive = false;
    mutable glimra::ui::Font m_normalFont;
    mutable glimra::ui::Font m_boldFont;
};

} // namespace vantor::desktop
