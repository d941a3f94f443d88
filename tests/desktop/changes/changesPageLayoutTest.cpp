// The changes page in windows of the sizes users meet: the default window of a
// 1440 x 900 screen (three quarters of it, 1080 x 675), a small 860 x 560 and
// the least window. Each list shows its first rows before it scrolls, two at
// least, the Diff card gives way first, and no button, toggle or field of the
// page is cut.

#include "tests/desktop/changes/changesFixture.h"

#include "desktop/kit/toolbarIconButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/textField.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include <sstream>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class ChangesPageLayoutTest : public ChangesFixture {
protected:
    /** A repository with `staged` new files staged and `unstaged` committed files changed. */
    fs::path makeChanges(int staged, int unstaged)
    {
        const fs::path repo = sandbox.makeRepo("project" + std::to_string(++m_repositories));
        for (int i = 0; i < unstaged; ++i)
            sandbox.writeFile(repo, "src/module" + std::to_string(i) + ".cpp", "// module\n");
        sandbox.writeFile(repo, "README.md", "# project\n");
        sandbox.commitAll(repo, "first");
        for (int i = 0; i < unstaged; ++i)
            sandbox.writeFile(repo, "src/module" + std::to_string(i) + ".cpp", "// module\nint x;\n");
        for (int i = 0; i < staged; ++i) {
            const std::string path = "docs/note" + std::to_string(i) + ".md";
            sandbox.writeFile(repo, path, "note\n");
            sandbox.git(repo, { "add", path });
        }
        return repo;
    }

    void resizeWindow(int width, int height)
    {
        window->setGeometry({ 0, 0, width, height });
        app.offscreen().processPending();
    }

    /** The rows of the list that show whole in the window. */
    static int shownRows(const glimra::ui::TreeView* list)
    {
        return list ? shownRect(*list).height() / list->rowHeight() : 0;
    }

    /** The page's buttons, toggles, icon buttons and fields that do not show whole, each with its rectangles. */
    std::string cutControls()
    {
        std::ostringstream cut;
        for (glimra::ui::Widget* widget : cutWidgets(page(), [](glimra::ui::Widget& w) {
                 return dynamic_cast<glimra::ui::Button*>(&w) || dynamic_cast<desktop::ToolbarIconButton*>(&w)
                     || dynamic_cast<glimra::ui::TextField*>(&w);
             })) {
            const auto* button = dynamic_cast<glimra::ui::Button*>(widget);
            const glimra::ui::Rect shown = shownRect(*widget);
            cut << (button ? '"' + button->text() + '"' : std::string("a control")) << " is " << widget->width() << " x "
                << widget->height() << " (asks " << widget->preferredSize().width << " x "
                << widget->preferredSize().height << "), shows " << shown.width() << " x " << shown.height() << "; ";
        }
        return cut.str();
    }

private:
    int m_repositories = 0;
};

TEST_F(ChangesPageLayoutTest, TheListsShowTheirFirstRowsAndNoButtonIsCutAtTheSizesUsersMeet)
{
    struct Case {
        const char* name;
        int width, height;
        int staged, unstaged;
        int rowsEachList; // at least, before the list scrolls
        bool diffShown;
    };
    const Case cases[] = {
        { "the default window, the commit card shown", 1080, 675, 6, 6, 3, true },
        { "the default window, nothing staged", 1080, 675, 0, 6, 3, true },
        // Too short for the lists' rows and the diff beside the commit card: the diff gives way whole.
        { "a small window, the commit card shown", 860, 560, 6, 6, 2, false },
        { "a small window, nothing staged", 860, 560, 0, 6, 3, true },
        { "a wide, short window", 1600, 560, 6, 6, 2, false },
        { "the least window, the commit card shown", desktop::MainWindow::leastSize.width,
          desktop::MainWindow::leastSize.height, 6, 6, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWindow();
        resizeWindow(c.width, c.height);
        const fs::path repo = makeChanges(c.staged, c.unstaged);
        openOnChanges(repo);
        resizeWindow(c.width, c.height);
        ASSERT_EQ(window->size(), (glimra::ui::Size { c.width, c.height }));

        EXPECT_EQ(cutControls(), "");
        ASSERT_NE(button("Stage all"), nullptr);
        ASSERT_NE(button("Unstage all"), nullptr);
        if (c.staged > 0) {
            ASSERT_NE(page().stagedList(), nullptr);
            EXPECT_GE(shownRows(page().stagedList()), c.rowsEachList) << "the Staged list";
            ASSERT_NE(page().commitButton(), nullptr);
        } else {
            EXPECT_EQ(page().commitButton(), nullptr);
        }
        ASSERT_NE(page().unstagedList(), nullptr);
        EXPECT_GE(shownRows(page().unstagedList()), c.rowsEachList) << "the Unstaged list";

        // The Diff card gave way, but shows its header and a line of its body whole, or nothing at all.
        glimra::ui::Widget* diffCard = page().diffBody()->parent();
        EXPECT_EQ(shownRect(*diffCard).size(), diffCard->size()) << "the Diff card ends inside the window";
        if (c.diffShown) {
            EXPECT_GE(page().diffBody()->height(), 20) << "the Diff card shows a line of its body";
        } else {
            EXPECT_EQ(diffCard->height(), 0);
        }
    }
}

// The side panel gives way to the main column in a narrow window, and takes
// back the width the user dragged it to when the window is wide again.
TEST_F(ChangesPageLayoutTest, TheSidePanelGivesWayInANarrowWindowAndKeepsTheWidthTheUserGaveIt)
{
    const fs::path repo = makeChanges(2, 2);
    openOnChanges(repo);
    page().sidePanel()->resizeTo(420, page().sidePanel()->height());
    app.offscreen().processPending();
    ASSERT_EQ(page().sidePanel()->width(), 420);

    resizeWindow(860, 560);
    EXPECT_EQ(cutControls(), "");
    EXPECT_LT(page().sidePanel()->width(), 420);
    EXPECT_GE(page().sidePanel()->width(), 220) << "the panel keeps its minimum";

    // A reload that lists nothing staged any more keeps the page as the user left it.
    sandbox.git(repo, { "reset", "-q" });
    glimra::ui::MenuItem* refresh = menuItem("Repository", "Refresh");
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    ASSERT_TRUE(runUntil([this] { return page().workingChanges().staged.empty(); }));
    waitForPage();
    EXPECT_EQ(page().commitButton(), nullptr);
    EXPECT_EQ(cutControls(), "");

    resizeWindow(1200, 800);
    EXPECT_EQ(page().sidePanel()->width(), 420) << "the width the user dragged it to";
}

// For review: the page at the default size with the commit card shown and a
// diff open, light and dark, and in the small window.
TEST_F(ChangesPageLayoutTest, WritesPicturesOfThePageWithTheCommitCard)
{
    const fs::path folder = fs::current_path() / "pictures";
    struct Case {
        int width, height;
        bool dark;
        const char* prefix;
    };
    const Case cases[] = {
        { 1080, 675, false, "changes-1080-light" },
        { 1080, 675, true, "changes-1080-dark" },
        { 860, 560, false, "changes-860-light" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        makeWindowInTheme(c.dark);
        resizeWindow(c.width, c.height);
        const fs::path repo = makeChanges(4, 5);
        openOnChanges(repo);
        Item* row = listRow(page().unstagedList(), "src/module1.cpp");
        ASSERT_NE(row, nullptr);
        clickRow(*page().unstagedList(), row);
        ASSERT_NE(shownDiff(), nullptr);
        app.offscreen().processPending();
        EXPECT_EQ(cutControls(), "");
        EXPECT_FALSE(app.offscreen().writePictures(folder, c.prefix).empty());
    }
}

} // namespace
} // namespace vantor::test
