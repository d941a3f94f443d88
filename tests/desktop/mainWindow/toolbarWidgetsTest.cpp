// The toolbar's own widgets on the offscreen backend: the tab strip with its
// view, and the search results popup.

#include "desktop/kit/palette.h"
#include "desktop/mainWindow/searchResultsPopup.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/tabbedSource.h"

#include <gtest/gtest.h>

using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Point;
using vantor::desktop::SearchResult;
using vantor::desktop::SearchResultsPopup;
using vantor::desktop::ToolbarTabStrip;
using vantor::desktop::ToolbarTabView;

namespace {

// Gives each test a shown 800 x 600 window on the offscreen backend, driven by mouse and key
// events sent to its native window.
class ToolbarWidgetsTest : public ::testing::Test {
protected:
    ToolbarWidgetsTest()
    {
        app.fonts().loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        window.setVisible(true);
    }
    glimra::ui::offscreen::OffscreenWindow& native() { return glimra::ui::offscreen::OffscreenApplication::windowOf(window); }
    // Press and release are separate points so that a test can let go over another widget than the
    // one it pressed.
    void click(Point press, Point release)
    {
        native().pressMouse(press, glimra::ui::MouseButton::Left, KeyModifier::None);
        native().releaseMouse(release, glimra::ui::MouseButton::Left, KeyModifier::None);
    }

private:
    // Members are built in the order of their declaration, so this one, standing before app, sets
    // the private font configuration before the application is constructed. Moving it below app
    // would reverse that.
    struct PrivateFonts {
        PrivateFonts() { vantor::test::usePrivateFontConfig(); }
    } m_privateFonts;

protected:
    // Declared before the window, so it is built first and destroyed last; the window needs it for
    // its whole life.
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 800, 600 }, "toolbar" };
};

SearchResult commit(int i) { return { SearchResult::Kind::Commit, "subject " + std::to_string(i), "detail", "id-" + std::to_string(i), true }; }
SearchResult ref(SearchResult::Kind kind, std::string name) { return { kind, name, {}, name, false }; }

} // namespace

TEST_F(ToolbarWidgetsTest, TheViewFollowsUserTabChoicesAndAnnouncesOnlyThose)
{
    auto strip = std::make_unique<ToolbarTabStrip>();
    auto view = std::make_unique<ToolbarTabView>();
    // The strip is attached while it is still empty; the tabs added to the view afterwards appear
    // in it, as the size check below shows.
    view->attachStrip(strip.get());
    std::vector<glimra::ui::Widget*> pages;
    for (const char* label : { "History", "Changes", "Stashes" })
        pages.push_back(view->addTab(label, std::make_unique<glimra::ui::Widget>()));
    // The window takes ownership here, and the plain pointer it returns is what the test uses from
    // now on.
    ToolbarTabStrip* plainStrip = window.addChild(std::move(strip));
    plainStrip->setGeometry({ 0, 0, plainStrip->preferredSize().width, 48 });
    ToolbarTabView* plainView = window.addChild(std::move(view));
    plainView->setGeometry({ 0, 48, 800, 600 });
    std::vector<int> announced;
    auto connection = plainView->currentChanged.connect([&](int index) { announced.push_back(index); });

    const auto& tabs = plainStrip->tabs();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_FLOAT_EQ(tabs[1].x, tabs[0].width + 24);
    EXPECT_EQ(plainStrip->preferredSize().height, 48);
    // The strip is 48 high, so 24 is its middle.
    const auto labelCentre = [&](int i) { return Point { static_cast<int>(tabs[i].x + tabs[i].width / 2), 24 }; };

    // The index is still -1 afterwards, which also shows that adding tabs chooses none of them.
    click(labelCentre(1), labelCentre(1));
    EXPECT_EQ(plainView->currentIndex(), -1) << "not interactive yet: the mouse is ignored";
    plainStrip->setInteractive(true);

    plainView->selectTab(0);
    EXPECT_TRUE(announced.empty()) << "a programmatic choice is not announced";
    EXPECT_TRUE(pages[0]->isVisible());
    // Three clicks, one announcement: the first changes the tab from 0 to 2, the second finds 2
    // already current, and the third is pressed on tab 0 but released on tab 1.
    click(labelCentre(2), labelCentre(2));
    click(labelCentre(2), labelCentre(2)); // the current tab again: nothing
    click(labelCentre(0), labelCentre(1)); // released over another tab: cancelled
    EXPECT_EQ(announced, (std::vector<int> { 2 }));
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_TRUE(pages[2]->isVisible());
    // The page starts at the view's own origin, and the view starts at 48, so a height of 552 ends
    // at the window's lower edge: 48 + 552 = 600.
    EXPECT_EQ(pages[2]->geometry(), (glimra::ui::Rect { 0, 0, 800, 552 }));

    plainView->setVisible(false);
    EXPECT_FALSE(pages[2]->isVisible()) << "hiding the view hides its current page";
    plainView->setVisible(true);
    EXPECT_TRUE(pages[2]->isVisible());
}

TEST_F(ToolbarWidgetsTest, ResultsShowCommitsFirstUnderHeadingsAndScrollPastTheirHeightLimit)
{
    SearchResultsPopup popup(&window);
    std::vector<SearchResult> results;
    // The branches go in before the commits, so the order of the headings below comes from the
    // popup and not from the list.
    for (int i = 0; i < 25; ++i)
        results.push_back(ref(SearchResult::Kind::Branch, "topic-" + std::to_string(i)));
    for (int i = 0; i < 100; ++i)
        results.push_back(commit(i));
    popup.setResults(results);
    // 6 above and below, 22 for a heading, 52 for a commit and 40 for a branch: 6256 in all, far
    // past the 420 at which the popup stops growing.
    EXPECT_EQ(popup.contentHeight(), 6 + 22 + 100 * 52 + 22 + 25 * 40 + 6);
    EXPECT_EQ(popup.height(), 420);
    std::vector<std::string> headings;
    for (const auto& row : popup.rows()) {
        if (row.header)
            headings.push_back(row.title);
    }
    EXPECT_EQ(headings, (std::vector<std::string> { "COMMITS", "BRANCHES" }));
    // Row 0 is the heading. Indexes 0 to 24 of the list given are branches, so the first commit
    // has index 25: resultIndex counts in the caller's order, not in the order shown.
    EXPECT_EQ(popup.rows()[1].resultIndex, 25) << "the first commit row shows the first commit match";

    popup.setResults({ ref(SearchResult::Kind::Tag, "v1.0") });
    // One heading and one ref: 6 + 22 + 40 + 6 = 74.
    EXPECT_EQ(popup.contentHeight(), 74);
    EXPECT_EQ(popup.height(), 74);
    popup.setResults({});
    // With no results the popup keeps a height of 44 instead of closing up.
    EXPECT_EQ(popup.height(), 44);
}

TEST_F(ToolbarWidgetsTest, TheKeyboardHighlightSkipsHeadingsWrapsAndClamps)
{
    SearchResultsPopup popup(&window);
    // Rows: 0 COMMITS, 1 commit, 2 commit, 3 BRANCHES, 4 main.
    popup.setResults({ ref(SearchResult::Kind::Branch, "main"), commit(1), commit(2) });
    std::vector<std::string> chosen;
    auto connection = popup.resultChosen.connect([&](const SearchResult& result) { chosen.push_back(result.title); });

    // "main" is shown last, in row 4, yet stands first in the list given; without a highlight the
    // list's order decides.
    popup.activateHighlighted();
    EXPECT_EQ(chosen, (std::vector<std::string> { "main" })) << "no highlight: the first of the list, a ref";

    struct Step {
        void (SearchResultsPopup::*move)();
        int row;
    };
    // Each step starts from the row the one before it left. Rows 0 and 3 are headings and are
    // never landed on; only selectNext and selectPrevious wrap, while the page moves stop at the
    // ends.
    const Step steps[] = {
        { &SearchResultsPopup::selectNext, 1 },
        { &SearchResultsPopup::selectPrevious, 4 }, // wraps to the last
        { &SearchResultsPopup::selectNext, 1 },     // and back to the first
        { &SearchResultsPopup::selectLast, 4 },
        { &SearchResultsPopup::pageDown, 4 },       // clamps
        { &SearchResultsPopup::selectFirst, 1 },
        { &SearchResultsPopup::pageUp, 1 },
        { &SearchResultsPopup::selectNext, 2 },
    };
    for (const auto& step : steps) {
        (popup.*step.move)();
        EXPECT_EQ(popup.highlightedRow(), step.row);
    }
    popup.activateHighlighted();
    EXPECT_EQ(chosen.back(), "subject 2");
}

// The history grows while the popup is open and the same search is answered
// anew: the result the user highlighted stays highlighted where it stood, so
// Return chooses it, and comes back when an answer missed it; another query
// starts afresh.
TEST_F(ToolbarWidgetsTest, TheSameSearchAnsweredAnewKeepsTheHighlightedResultWhereItStood)
{
    // The branch stands first in each answer, so choosing without a highlight gives "main", which
    // no commit title can be mistaken for.
    const auto commits = [](int first, int last) {
        std::vector<SearchResult> results { ref(SearchResult::Kind::Branch, "main") };
        for (int i = first; i <= last; ++i)
            results.push_back(commit(i));
        return results;
    };
    SearchResultsPopup popup(&window);
    std::vector<std::string> chosen;
    auto connection = popup.resultChosen.connect([&](const SearchResult& result) { chosen.push_back(result.title); });
    popup.showResults("subject", commits(10, 29));
    // The first call highlights row 1, "subject 10", so nine calls reach row 9, "subject 18". That
    // row ends at 6 + 22 + 9 * 52 = 496, below the 420 limit, so the popup has to scroll.
    for (int i = 0; i < 9; ++i)
        popup.selectNext(); // "subject 18", scrolled into view
    // The row's place as the user sees it, measured from the popup's top: its place in the content
    // less what is scrolled away.
    const auto shownAt = [&] { return popup.rows()[std::size_t(popup.highlightedRow())].y - popup.scrollOffset(); };
    ASSERT_GT(popup.scrollOffset(), 0);
    const int before = shownAt();

    // "subject 18" moves from row 9 to row 14, 5 * 52 = 260 further down, so the scroll offset
    // must grow by 260 too for the row to stand still.
    popup.showResults("subject", commits(5, 40)); // five newer matches above it, more below
    // Stops the test before shownAt would use -1 as an index into the rows.
    ASSERT_GE(popup.highlightedRow(), 0);
    EXPECT_EQ(shownAt(), before) << "the highlighted row stays where it stood";
    popup.activateHighlighted();
    EXPECT_EQ(chosen.back(), "subject 18");

    popup.showResults("subject", commits(20, 40)); // it is gone, as while a history is streamed anew
    EXPECT_EQ(popup.highlightedRow(), -1);
    popup.activateHighlighted();
    EXPECT_EQ(chosen.back(), "main") << "the first of the list, as with no highlight";
    // The answer between had no "subject 18", so the popup must have remembered both the result
    // and its place while nothing was highlighted.
    popup.showResults("subject", commits(1, 40)); // and back
    ASSERT_GE(popup.highlightedRow(), 0);
    EXPECT_EQ(shownAt(), before);
    popup.activateHighlighted();
    EXPECT_EQ(chosen.back(), "subject 18");

    // Moves on to "subject 20", which the next answer also contains: the highlight is lost there
    // because the query differs, not because the result is missing.
    popup.selectNext();
    popup.selectNext();
    popup.showResults("subject 2", commits(20, 29));
    EXPECT_EQ(popup.highlightedRow(), -1) << "another query starts afresh";
    EXPECT_EQ(popup.scrollOffset(), 0);
}

TEST_F(ToolbarWidgetsTest, KeysThePopupDoesNotUseGoBackToTheSearchField)
{
    auto popup = std::make_unique<SearchResultsPopup>(&window);
    popup->setResults({ commit(1) });
    // The window gets a plain pointer; the test keeps ownership, which lets the handler below
    // destroy the popup.
    window.openPopup(popup.get());
    std::string forwarded;
    popup->forwardKey = [&](Key, KeyModifier, const std::string& text) { forwarded += text; };
    int dismissals = 0;
    auto connection = popup->dismissed.connect([&] {
        ++dismissals;
        // This runs inside the popup's own signal, so the popup must not touch its members once
        // the signal has been emitted.
        popup.reset(); // the owner destroys the popup from the signal
    });
    native().pressKey(Key::Character, KeyModifier::None, "a");
    // Down is a key the popup uses itself: it moves the highlight to row 1, past the heading in
    // row 0.
    native().pressKey(Key::Down, KeyModifier::None, {});
    EXPECT_EQ(forwarded, "a");
    EXPECT_EQ(popup->highlightedRow(), 1);
    native().pressKey(Key::Escape, KeyModifier::None, {});
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(popup, nullptr);
    // The popup is destroyed by now, so the window must have let go of its pointer before this key
    // arrives.
    native().pressKey(Key::Character, KeyModifier::None, "b"); // no popup: nothing breaks
}

// The popup keeps each row's fitted text from paint to paint; when a row's
// text changes (the same search answered anew, its commit reworded), the row
// shows the new text, as a popup made afresh with it does.
TEST_F(ToolbarWidgetsTest, ARowShowsItsNewTextWhenItChanges)
{
    const std::string tail = " in the parser, the lexer and every test of the two, then a few words more";
    // Kind, id and detail stay the same for both subjects, so to the popup it is the same commit
    // with another title.
    const auto titled = [&](const std::string& subject) {
        return SearchResult { SearchResult::Kind::Commit, subject + tail, "1e8f38c7 \xC2\xB7 Ann Lee", "1e8f38c7", true };
    };
    const auto painted = [&](const SearchResultsPopup& popup) {
        // Pending work is run first, so that the picture copied holds the latest results.
        app.offscreen().processPending();
        return vantor::test::copyArea(native().picture(),
            glimra::ui::Rect::fromPointSize(popup.windowPosition(), popup.size()));
    };
    auto popup = std::make_unique<SearchResultsPopup>(&window);
    window.openPopup(popup.get());
    popup->showResults("fix", { titled("Fix the crash") });
    const auto before = painted(*popup);
    popup->showResults("fix", { titled("Fix the leak") });
    const auto after = painted(*popup);
    // firstDifferentLine gives -1 when the two pictures are equal.
    EXPECT_NE(vantor::test::firstDifferentLine(before, after), -1) << "the row still shows the old subject";
    // The old popup is closed and destroyed first, so the fresh one cannot have taken over any
    // text it kept.
    popup->close();
    popup.reset();

    auto fresh = std::make_unique<SearchResultsPopup>(&window);
    window.openPopup(fresh.get());
    fresh->showResults("fix", { titled("Fix the leak") });
    EXPECT_EQ(vantor::test::firstDifferentLine(after, painted(*fresh)), -1);
}
