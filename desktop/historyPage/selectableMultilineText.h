#pragma once

#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/caretGeometry.h"
#include "glimra/ui/font.h"
#include "glimra/ui/widget.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::desktop {

/**
 * Read-only text of several lines (a commit message body) that the user can
 * select with the mouse and copy: Control+C (or Meta+C) copies, Control+A
 * selects all, and a context menu offers "Select All" and "Copy". Lines break
 * only at line feeds; there is no wrapping: a line wider than the widget shows
 * its beginning (a right-to-left line at the right edge, where it starts) and
 * loses its end. A click focuses it, Tab never does.
 * The selection is a byte range on grapheme cluster boundaries, shown where
 * its clusters are drawn (in pieces across a change of direction in bidi
 * text), and stays painted when the focus leaves. UI thread only.
 */
class SelectableMultilineText : public glimra::ui::Widget {
public:
    SelectableMultilineText(std::string text, glimra::ui::Font font, std::uint32_t textColour,
        std::uint32_t selectionColour);
    ~SelectableMultilineText() override;

    bool acceptsFocus() const override { return true; }
    bool isFocusable() const override { return false; }

    const std::string& text() const { return m_text; }
    std::size_t lineCount() const { return m_lines.size(); }
    int lineHeight() const { return m_lineHeight; }
    /** The selected bytes, line feeds included; empty when nothing is selected. */
    std::string_view selectedText() const;
    /** The byte offset nearest to a point in this widget's coordinates. */
    std::size_t hitTest(int x, int y) const;
    void selectAll();

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event) override;
    void mouseMoveEvent(glimra::ui::MouseMoveEvent& event) override;
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;
    void pressAbandonedEvent() override;

private:
    void attachContextMenu();
    void copySelection();
    float widthOf(std::string_view text) const;
    /** Where the line's carets and selection go, laid out on first use. */
    const glimra::ui::CaretGeometry& caretsOf(std::size_t line) const;
    /** Where the line's origin is drawn: 0, or left of it for a right-to-left line wider than the widget. */
    float lineLeft(std::size_t line) const;

    std::string m_text;
    std::vector<std::size_t> m_lineStarts;
    std::vector<std::string_view> m_lines; // views into m_text, without their line feeds
    mutable std::vector<std::optional<glimra::ui::CaretGeometry>> m_lineCarets;
    std::uint32_t m_textColour;
    std::uint32_t m_selectionColour;
    glimra::ui::Font m_font;
    glimra::gfx::ScaledFont m_scaledFont;
    int m_lineHeight = 0;
    float m_baselineOffset = 0;
    std::size_t m_anchor = 0;
    std::size_t m_caret = 0;
    bool m_dragging = false;
};

} // namespace vantor::desktop
