#pragma once

#include "glimra/common/connection.h"
#include "glimra/common/signal.h"
#include "glimra/ui/caretGeometry.h"
#include "glimra/ui/control.h"
#include "glimra/ui/textChangedEvent.h"
#include "glimra/ui/textEditHistory.h"
#include "glimra/ui/textFieldStyle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimra::ui {

/**
 * The single-line text editor: UTF-8 text with a caret and a selection, a
 * byte limit, password and read-only modes, keyboard and mouse editing,
 * clipboard, an undo history that merges bursts of typing, horizontal
 * scrolling that keeps the caret in view, and a blinking caret.
 *
 * Positions are byte offsets kept on character boundaries. A character is a
 * well-formed UTF-8 sequence; every other byte is a character of its own (see
 * utf8.h), as the layout draws it. In text that needs shaping (see
 * complexText.h) positions are kept on grapheme cluster boundaries instead:
 * the caret steps over a letter with its accents, an emoji sequence or a
 * Devanagari conjunct whole, and Backspace and Delete remove one whole. Every
 * edit, move, click and drag leaves the caret and the selection on such a
 * boundary, also when what was typed or deleted joins two clusters into one;
 * what is erased is exactly what the history records and cut puts on the
 * clipboard. Words are runs of anything but tab, line feed, carriage return
 * and space.
 *
 * The caret and the selection follow the text as it is drawn (see
 * `CaretGeometry`): in right-to-left and mixed text the arrow keys move the
 * caret left and right on screen, a click puts it at the nearest position
 * drawn, and a selection may show in several pieces.
 * Every change of the text emits `textChanged` with the old and new text.
 */
class TextField : public Control {
public:
    static constexpr std::size_t defaultMaxLength = 1024;

    /** Keeps the first maxLength bytes of `text`; a null style takes the current theme's. */
    TextField(const Rect& geometry, const std::string& text, std::shared_ptr<TextFieldStyle> style = nullptr,
        std::size_t maxLength = defaultMaxLength);
    TextField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
        std::shared_ptr<TextFieldStyle> style = nullptr, std::size_t maxLength = defaultMaxLength);
    explicit TextField(const std::string& text, std::shared_ptr<TextFieldStyle> style = nullptr,
        std::size_t maxLength = defaultMaxLength);
    ~TextField() override;

    // [SECTION] Text and selection

    const std::string& text() const { return m_text; }
    /**
     * Replaces the text (cut to the limit) and puts the caret at its end; emits
     * `textChanged` when it differs. Keeps the scroll offset and the history.
     */
    void setText(std::string text);
    std::size_t maxLength() const { return m_maxLength; }
    std::size_t cursorPosition() const { return m_caret; }
    /** Moves the caret (snapped to a character start), collapses the selection and shows the caret. */
    void setCursorPosition(std::size_t position);
    std::size_t selectionAnchor() const { return m_selectionAnchor; }
    std::size_t selectionEnd() const { return m_selectionEnd; }
    /** Selects from start (anchor) to end (caret); no scrolling. */
    void setSelection(std::size_t start, std::size_t end);
    bool hasSelection() const { return m_selectionAnchor != m_selectionEnd; }
    std::string selectedText() const;

    // [SECTION] Modes

    bool isPasswordMode() const { return m_passwordMode; }
    void setPasswordMode(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isEnabled() const { return m_enabled; }
    /** Disabling also takes the focus away. */
    void setEnabled(bool enabled);
    /** Shows and blinks the caret without the keyboard focus (a combo box's inner field). */
    void setCaretForced(bool forced);
    bool isCaretForced() const { return m_caretForced; }

    // [SECTION] History

    void undo();
    void redo();
    void clearHistory();
    const TextEditHistory& history() const { return m_history; }

    // [SECTION] What the style paints

    /** The text as drawn: one "•" per cluster in password mode (which also refuses copy and cut). */
    const std::string& displayText() const { return m_displayText; }
    /** x of the caret at `offset`, from the text's left edge. */
    float glyphX(std::size_t offset) const;
    /** Where carets and the selection are drawn in the text. */
    const CaretGeometry& caretGeometry() const { return m_carets; }
    bool isCaretVisible() const;
    float scrollX() const { return m_scrollX; }
    const std::shared_ptr<TextFieldStyle>& style() const { return m_style; }
    void setStyle(std::shared_ptr<TextFieldStyle> style);
    TextFieldLook look() const;

    Signal<TextChangedEvent&> textChanged;

    void setFocus(bool focus) override;
    bool acceptsFocus() const override { return m_enabled; }
    /** Takes the theme's style, whatever style was given at construction. */
    void themeChanged() override;

protected:
    void paint(gfx::Canvas* canvas, const Rect& dirty) override;
    void mousePressEvent(MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(MouseButtonReleaseEvent& event) override;
    void mouseMoveEvent(MouseMoveEvent& event) override;
    void keyPressEvent(KeyPressEvent& event) override;
    void pressAbandonedEvent() override;
    /** A field made narrower or wider keeps its caret in view. */
    void sizeChangedEvent(SizeChangedEvent& event) override;

private:
    // Layout and geometry.
    void relayoutGlyphs();
    std::size_t snapToCharBoundary(std::size_t offset) const;
    /** `offset` when a caret may stand there, else the caret position after it. */
    std::size_t snapForward(std::size_t offset) const;
    /** After an edit: the caret on the boundary after (or before) where the edit left it, the selection collapsed. */
    void settleCaret(bool forward);
    /** The selection's ends, lower first, on caret positions: what copy, cut and typing over it take. */
    std::pair<std::size_t, std::size_t> selectionRange() const;
    // The caret positions before and after `offset` in text order: characters,
    // or grapheme clusters in text that needs shaping.
    std::size_t previousStop(std::size_t offset) const;
    std::size_t nextStop(std::size_t offset) const;
    std::size_t offsetAtX(float x) const;
    void ensureCaretVisible();
    // Caret and selection.
    void collapseSelection();
    void moveCaretTo(std::size_t target, bool extend);
    void moveCaretBy(int direction, bool extend);
    std::size_t wordStartBefore(std::size_t position) const;
    std::size_t wordEndAfter(std::size_t position) const;
    void selectAll();
    // Editing.
    void insertText(const std::string& typed);
    void deleteBackward();
    void deleteForward();
    void deleteSelectionOrRange(std::size_t start, std::size_t end, bool backspace);
    /** Erases the selection, caret at its start; returns the bytes erased. No layout, no event. */
    std::string deleteSelection();
    void copy();
    void cut();
    void paste();
    /** The caret and selection, as the history saves and restores them. */
    TextEditHistory::Selection editState() const;
    void recordEdit(const TextEditHistory::Selection& before, std::size_t position, std::string removed,
        std::string inserted);
    void applyHistoryStep(std::optional<TextEditHistory::Selection> selection, const std::string& oldText);
    void announceChange(const std::string& oldText);
    // Blink.
    void startBlink();
    void stopBlink();
    void restartBlink();

    bool handleControlKey(char letter, bool shift);

    CaretGeometry m_carets;
    bool m_clustered = false; // the text needs shaping: carets stand between grapheme clusters
    std::string m_text;
    std::string m_displayText;
    std::size_t m_caret = 0;
    std::size_t m_selectionAnchor = 0;
    std::size_t m_selectionEnd = 0;
    std::size_t m_maxLength;
    bool m_enabled = true;
    bool m_readOnly = false;
    bool m_passwordMode = false;
    bool m_dragging = false;
    std::optional<std::int64_t> m_lastPressMs;
    float m_scrollX = 0;
    std::size_t m_wordStart = 0;
    std::size_t m_wordEnd = 0;
    std::shared_ptr<TextFieldStyle> m_style;
    TextEditHistory m_history;
    bool m_caretForced = false;
    bool m_caretPhase = true;
    ScopedConnection m_blinkConnection;
};

} // namespace glimra::ui
