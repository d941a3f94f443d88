#pragma once

// ThreeWayConflictView: one conflicted file in three panes side by side: our
// version on the left ("CURRENT (ours)"), the file as it will be staged in the
// middle ("RESOLUTION"), their version on the right ("INCOMING (theirs)").
// Common text shows in all three; a conflict shows its sides left and right
// and, in the middle, the chosen side or a one-line placeholder. A click on a
// conflict's lines in a side pane chooses that side; the page's action bar
// calls the other operations. The view emits `changed` after every change of
// content, choice or current conflict. It does no I/O and takes no keys.
//
// UI thread only.

#include "desktop/conflicts/conflictMarkers.h"
#include "glimra/ui/font.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::desktop {

/** One displayed line of a pane. */
struct ConflictRow {
    std::string text;         // as drawn: tabs to the next stop of four columns, no control character (printableLine)
    int conflictIndex = -1;   // -1: common text
    bool placeholder = false; // stands for an empty or undecided side; no line number
    int lineNumber = 0;       // 1-based; 0 none
};

/** What the lines of a file given to the view are: the file's text, or one line describing each side. */
enum class ConflictContent { fileLines, sideDescriptions };

/** The side of a modify/delete conflict that deleted the file; none in any other conflict. */
enum class DeletedSide { none, ours, theirs };

class ThreeWayConflictView : public glimra::ui::Widget {
public:
    static constexpr int headerHeight = 26;
    static constexpr int scrollBarWidth = 8;

    ThreeWayConflictView();
    ~ThreeWayConflictView() override;

    /**
     * Shows `file` with every choice undecided and the first conflict current;
     * `deletedSide`: the side that deleted the file, whose choice means
     * deleting it whatever the other side holds (an empty kept file is kept).
     * Side descriptions get no line numbers.
     */
    void setContent(ConflictFile file, DeletedSide deletedSide, ConflictContent content = ConflictContent::fileLines);
    /** Applies saved choices (cut or padded to the conflicts); the first undecided conflict becomes current. */
    void restoreChoices(std::vector<int> choices);
    void clear();
    /** Empty, with the words of a failed load where the panes would be; the next content replaces them. */
    void showFailure(const std::string& failure);
    /**
     * Empty, with `notice` centred where the panes would be (words and a
     * button, say); `words` are what it says, for failure(). The next content replaces it.
     */
    void showNotice(std::unique_ptr<glimra::ui::Widget> notice, const std::string& words);
    /** The words shown in place of the panes; empty while none are. */
    const std::string& failure() const { return m_failure; }

    void previousConflict();
    void nextConflict();
    void useLeft();
    void useRight();
    void useAllOurs();
    void useAllTheirs();

    bool hasContent() const { return m_hasContent; }
    int conflictCount() const { return static_cast<int>(m_choices.size()); }
    int currentConflict() const { return m_currentConflict; }
    const std::vector<int>& choices() const { return m_choices; }
    bool allResolved() const;
    int unresolvedCount() const;
    std::string mergedText() const;
    bool fileDeleted() const { return m_deletedSide != DeletedSide::none; }
    /** A modify/delete file whose first conflict is decided for the side that deleted it. */
    bool deletionChosen() const;

    /** The rows of pane 0 (left), 1 (middle) or 2 (right). */
    const std::vector<ConflictRow>& rows(int pane) const;
    double scrollOffset(int pane) const { return m_scrollOffsets[static_cast<std::size_t>(pane)]; }
    /**
     * Where divider 0 or 1 stands, as a fraction of the width. Until the user
     * drags one, the panes take a third each, but the middle one is widened to
     * show its "unresolved" placeholder whole while each side keeps room to read.
     */
    double dividerFraction(int divider) const { return dividerFractions()[static_cast<std::size_t>(divider)]; }
    int rowHeight() const { return m_rowHeight; }
    /** The pane's rectangle below its header, in view coordinates. */
    glimra::ui::Rect paneRect(int pane) const;

    glimra::ui::Signal<> changed;

    void relayout() override;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event) override;
    void mouseLeaveEvent(glimra::ui::MouseLeaveEvent& event) override;
    void mouseMoveEvent(glimra::ui::MouseMoveEvent& event) override;
    void mouseWheelEvent(glimra::ui::MouseWheelEvent& event) override;
    void pressAbandonedEvent() override;

private:
    struct Thumb {
        int top = 0;
        int length = 0;
    };

    /** The placeholder of an empty side (oursChoice or theirsChoice): deleted, or a kept side without lines. */
    const char* emptySideText(int side) const;
    /** The next line number of a pane, or none for side descriptions. */
    int nextLineNumber(int& counter) const;
    void dropFailure();
    void buildSideRows();
    void buildResultRows();
    void scrollToCurrentConflict();
    void clampOffsets();
    void notify();
    void choose(int choice);
    std::array<double, 2> dividerFractions() const;
    int viewportHeight() const;
    int paneBottom() const;
    int dividerX(int divider) const;
    int paneAt(int x) const;
    int dividerAt(int x) const;
    int gutterWidth(int pane) const;
    int maxOffset(int pane) const;
    std::optional<Thumb> thumb(int pane) const;
    void paintPane(glimra::gfx::Canvas* canvas, int pane, const char* title);
    void setHoveredDivider(int divider);

    ConflictFile m_file;
    bool m_hasContent = false;
    std::string m_failure;
    glimra::ui::Widget* m_failureLabel = nullptr; // or the notice
    bool m_failureIsNotice = false;
    std::vector<int> m_choices;
    std::vector<ConflictRow> m_oursRows;
    std::vector<ConflictRow> m_theirsRows;
    std::vector<ConflictRow> m_resultRows;
    int m_currentConflict = -1;
    DeletedSide m_deletedSide = DeletedSide::none;
    ConflictContent m_content = ConflictContent::fileLines;
    std::array<double, 2> m_dividers { 1.0 / 3.0, 2.0 / 3.0 }; // the user's, once m_dividersDragged
    bool m_dividersDragged = false;
    std::array<double, 3> m_scrollOffsets {};
    int m_draggedDivider = 0;
    int m_hoveredDivider = 0;
    int m_draggedThumbPane = -1;
    int m_thumbDragStartY = 0;
    double m_thumbDragStartOffset = 0;
    glimra::ui::Font m_rowFont;
    int m_rowHeight = 18;
    float m_digitWidth = 7.0f;
    float m_unresolvedTextWidth = 0;
};

} // namespace vantor::desktop
