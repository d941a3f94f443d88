#pragma once

#include "desktop/history/searchResult.h"
#include "desktop/mainWindow/fittedTextCache.h"
#include "glimra/ui/keys.h"
#include "glimra/ui/popup.h"
#include "glimra/common/signal.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantor::desktop {

/**
 * The toolbar search's results under the search box: commits first, then
 * branches, remote branches and tags, each group under its heading. The
 * keyboard highlight moves over the result rows only (Up and Down wrap, Page
 * and Home/End clamp); Return or a press chooses a row, and the popup stays
 * open. Keys it does not use go back to the search field through forwardKey,
 * so typing goes on while the popup is open.
 *
 * 360 wide, as tall as its rows up to 420, then it scrolls.
 */
class SearchResultsPopup : public glimra::ui::Popup {
public:
    struct Row {
        bool header = false;
        std::string title;    // headings only
        int resultIndex = -1; // into results(); -1 for headings
        int y = 0;            // top, in content coordinates
        int height = 0;
    };

    static constexpr int popupWidth = 360;
    static constexpr int maximumHeight = 420;

    explicit SearchResultsPopup(glimra::ui::Widget* anchor);
    ~SearchResultsPopup() override;

    /** Replaces the results; the highlight and the scroll position start afresh. */
    void setResults(std::vector<SearchResult> results);
    /**
     * Shows the results of `query`. Those of another query replace the list
     * afresh (setResults); the same query answered anew, as the history
     * grows or is read again, keeps the highlighted result highlighted and
     * where it stood in the view, so Return chooses what the user
     * highlighted. An answer without it shows no highlight, and a later one
     * that lists it again highlights it again.
     */
    void showResults(const std::string& query, std::vector<SearchResult> results);
    /** Top edge at the anchor's bottom, right edges aligned, never left of the window. */
    void placeBelowAnchor();

    void selectNext();
    void selectPrevious();
    void selectFirst();
    void selectLast();
    void pageUp();
    void pageDown();
    /** The highlighted result, else the first of the list (the first ref match when any); nothing without results. */
    void activateHighlighted();

    const std::vector<SearchResult>& results() const { return m_results; }
    const std::vector<Row>& rows() const { return m_rows; }
    int highlightedRow() const { return m_highlightedRow; }
    int scrollOffset() const { return m_scrollOffset; }
    int contentHeight() const { return m_contentHeight; }

    glimra::ui::Signal<const SearchResult&> resultChosen;
    glimra::ui::Signal<> dismissed;
    /** Receives the keys the popup does not handle; may be empty. */
    std::function<void(glimra::ui::Key, glimra::ui::KeyModifier, const std::string&)> forwardKey;

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;
    void mousePressEvent(glimra::ui::MouseButtonPressEvent& event) override;
    void mouseReleaseEvent(glimra::ui::MouseButtonReleaseEvent& event) override;
    void mouseMoveEvent(glimra::ui::MouseMoveEvent& event) override;
    void mouseLeaveEvent(glimra::ui::MouseLeaveEvent& event) override;
    void mouseWheelEvent(glimra::ui::MouseWheelEvent& event) override;
    void pressAbandonedEvent() override;

private:
    void rebuildRows();
    void clampScroll();
    void moveWrapping(int step);
    void moveClamped(int step);
    void revealHighlighted();
    std::vector<int> resultRows() const;
    int rowAt(glimra::ui::Point point) const;
    bool overScrollbar(glimra::ui::Point point) const;
    void dragScrollbarTo(int y);

    struct KeptHighlight {
        SearchResult::Kind kind;
        std::string target;
        int shownAt; // the row's top in the view
    };

    std::string m_query; // whose results showResults shows; empty after setResults
    std::optional<KeptHighlight> m_keptHighlight; // the result the user highlighted in the answers to m_query
    std::vector<SearchResult> m_results;
    std::vector<Row> m_rows;
    int m_highlightedRow = -1;
    int m_hoveredRow = -1;
    int m_scrollOffset = 0;
    int m_contentHeight = 44;
    bool m_draggingScrollbar = false;
    FittedTextCache m_fittedTexts; // repainted at every highlight, hover and scroll

};

} // namespace vantor::desktop
