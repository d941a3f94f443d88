#pragma once

// ConflictFileList: the entries of the conflict page's merge state, one row
// each, painted by the widget itself: a red dot for a path still in conflict,
// a green one for a staged path, the selected row highlighted with an accent
// bar. Rows are 30 px high, 32 px apart, the first 6 px from the top; the
// gaps belong to no row. Mouse and keys (arrows, Home, End, PageUp/PageDown)
// select rows; a selection by the user emits `fileSelected`.

#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantor::desktop {

struct ConflictFileRow {
    std::string path;
    bool conflicted = false;
};

class ConflictFileList : public glimra::ui::Widget {
public:
    static constexpr int rowPitch = 32;
    static constexpr int rowHeight = 30;
    static constexpr int topMargin = 6;

    explicit ConflictFileList(std::vector<ConflictFileRow> rows);
    ~ConflictFileList() override;

    /** Highlights the first row with that path, or none; emits nothing. */
    void setSelectedPath(const std::string& path);
    /** Selects a valid row other than the selected one and emits `fileSelected`. */
    void selectIndex(int index);

    int selectedIndex() const { return m_selectedIndex; }
    int hoveredIndex() const { return m_hoveredIndex; }
    const std::vector<ConflictFileRow>& rows() const { return m_rows; }
    /** The row under `y` (own coordinates), or -1. */
    int rowAt(int y) const;
    glimra::ui::Rect rowRect(int index) const;

    bool acceptsFocus() const override { return true; }

    glimra::ui::Signal<std::string> fileSelected;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseLeaveEvent(glimra::ui::MouseLeaveEvent& event) override;
    void mouseMoveEvent(glimra::ui::MouseMoveEvent& event) override;
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;

private:
    void repaintRow(int index);
    int pageRows() const;

    std::vector<ConflictFileRow> m_rows;
    int m_hoveredIndex = -1;
    int m_selectedIndex = -1;
};

} // namespace vantor::desktop
