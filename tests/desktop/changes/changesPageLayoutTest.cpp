// The changes page in windows of the sizes users meet: the default window of a
// 1440 x 900 screen (three quarters of it, 1080 x 675), a small 860 x 560 and
// the least window. Each list shows its first rows before it scrolls, two at
// least, the Diff card gives way first, and no button, toggle or field of the
// page is cut.

#include "tests/desktop/changes/changesFixture.h"

#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/toolbarIconButton.h"
#include "glimra/ui/resizablePanel.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/diffChangeShown.h"
#include "tests/support/paintedButtonLabel.h"
#include "tests/support/scriptText.h"

#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class ChangesPageLayoutTest : public ChangesFixture {
protected:
    /** A repository with `staged` new files staged and `unstaged` committed files changed from `before` to `after`. */
    fs::path makeChanges(int staged, int unstaged, const std::string& before = "// module\n",
        const std::string& after = "// module\nint x;\n")
    {
        const fs::path repo = sandbox.makeRepo("project" + std::to_string(++m_repositories));
        for (int i = 0; i < unstaged; ++i)
            sandbox.writeFile(repo, "src/module" + std::to_string(i) + ".cpp", before);
        sandbox.writeFile(repo, "README.md", "# project\n");
        sandbox.commitAll(repo, "first");
        for (int i = 0; i < unstaged; ++i)
            sandbox.writeFile(repo, "src/module" + std::to_string(i) + ".cpp", after);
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

    /** A new window as the client places it on a screen of that size under a panel: at `stored`, else three quarters of it. */
    void openWindowOnScreen(glimra::ui::Size screen, int panel, std::optional<glimra::ui::Rect> stored = std::nullopt)
    {
        app.offscreen().setDisplays({ glimra::ui::Rect::fromPointSize({}, screen) });
        app.offscreen().setPrimaryPanelHeight(panel);
        makeWindow();
        ASSERT_TRUE(window->placeOnScreen(stored));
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

    /**
     * Those of the named buttons that are missing, or that do not show whole
     * once scrolled to, as a user reaches them; while the diff stands in place
     * of the lists, those of the lists must not show, and "Back to lists" only then.
     */
    std::string reachableButtons(const std::vector<std::string>& names, bool listsHidden)
    {
        std::ostringstream out;
        for (const std::string& name : names) {
            glimra::ui::Button* found = button(name);
            if (!found) {
                out << '"' << name << "\" missing; ";
                continue;
            }
            if (name == "Back to lists" ? !listsHidden : listsHidden && name != "Commit to main") {
                if (found->isVisible() && !shownRect(*found).isEmpty())
                    out << '"' << name << "\" shows; ";
                continue; // hidden with its card, or until the diff stands in place of the lists
            }
            scrollIntoView(*found);
            app.offscreen().processPending();
            if (shownRect(*found).size() != found->size())
                out << '"' << name << "\" shows " << shownRect(*found).width() << " x " << shownRect(*found).height() << "; ";
        }
        return out.str();
    }

private:
    int m_repositories = 0;
};

// With the system's Hebrew and Arabic fonts beside the shipped ones.
class ScriptsChangesPageLayoutTest : private SystemScriptFonts, public ChangesPageLayoutTest { };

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

// The line the issue met: each side of a narrow diff showed its same start.
const std::string helperCall = "int helper(void);\nint main(void) { return helper(); }\n";
const std::string otherHelperCall = "int helper(void);\nint main(void) { return helper2(); }\n";

// A file picked on the page shows its diff at every size the window takes. On
// a 1366 x 768 screen the window opened at 1024 x 576, where five staged and
// five unstaged files left the Diff card no room: a click picked the file and
// showed nothing. Where the lists and a diff of some rows do not fit
// together, the picked file's diff takes the lists' place, above the commit
// card, with "Back to lists" in its header; the lists come back as the user
// left them, and a click on the picked row shows its diff again. The line's
// change shows in each, and the window's buttons stay within reach.
TEST_F(ChangesPageLayoutTest, APickedFileShowsItsDiffAtEverySizeTheWindowTakes)
{
    using glimra::ui::Rect;
    using glimra::ui::Size;
    struct Case {
        const char* name;
        Size screen;
        int panel;
        std::optional<Rect> stored; // else three quarters of the screen
        Size window;
        bool inPlace;
    };
    const Case cases[] = {
        { "three quarters of a 1366 x 768 screen", { 1366, 768 }, 0, std::nullopt, { 1024, 576 }, true },
        { "three quarters of a 1440 x 900 screen", { 1440, 900 }, 0, std::nullopt, { 1080, 675 }, true },
        { "an 800 x 600 window", { 800, 628 }, 28, Rect::fromXYWH(0, 28, 800, 600), { 800, 600 }, true },
        { "an 850 x 480 window", { 1024, 508 }, 28, Rect::fromXYWH(0, 28, 850, 480), { 850, 480 }, true },
        { "three quarters of a 1920 x 1200 screen", { 1920, 1200 }, 0, std::nullopt, { 1440, 900 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWindowOnScreen(c.screen, c.panel, c.stored);
        ASSERT_EQ(window->size(), c.window);
        const fs::path repo = makeChanges(5, 5, helperCall, otherHelperCall);
        openOnChanges(repo);
        ASSERT_FALSE(page().showsDiffInPlaceOfLists());
        ASSERT_NE(page().unstagedList(), nullptr);
        Item* row = listRow(page().unstagedList(), "src/module1.cpp");
        ASSERT_NE(row, nullptr);
        clickRow(*page().unstagedList(), row);
        const vantor::diff::DiffViewerWidget* viewer = shownDiff();
        ASSERT_NE(viewer, nullptr);
        waitForPage();
        EXPECT_EQ(page().showsDiffInPlaceOfLists(), c.inPlace);
        // Sides narrower than the line's change show it unified; a wide pane shows both sides.
        EXPECT_EQ(viewer->layout(), c.inPlace ? vantor::diff::DiffViewerWidget::Layout::Unified
                                              : vantor::diff::DiffViewerWidget::Layout::SideBySide)
            << viewer->width() << " px wide";
        EXPECT_EQ(shownRect(*page().unstagedList()).isEmpty(), c.inPlace) << "the lists give way only to the diff";
        EXPECT_GE(shownRect(*page().diffBody()).height(), 6 * viewer->rowHeight()) << "the diff shows some rows";
        scrollIntoView(*page().diffBody()); // a window narrower than the page scrolls across to it
        app.offscreen().processPending();
        EXPECT_EQ(vantor::testing::hiddenChange(native().picture(), *viewer), "");
        EXPECT_EQ(reachableButtons({ "Back to lists", "Commit to main", "Stage all", "Unstage all" }, c.inPlace), "");
        if (!c.inPlace)
            continue;

        glimra::ui::Button* back = button("Back to lists");
        ASSERT_NE(back, nullptr);
        click(centreOf(*back));
        waitForPage();
        EXPECT_FALSE(page().showsDiffInPlaceOfLists());
        ASSERT_NE(page().unstagedList(), nullptr);
        EXPECT_FALSE(shownRect(*page().unstagedList()).isEmpty());
        EXPECT_TRUE(page().unstagedList()->isSelected(row)) << "the lists come back as the user left them";
        EXPECT_EQ(reachableButtons({ "Commit to main", "Stage all", "Unstage all" }, false), "");

        clickRow(*page().unstagedList(), row);
        waitForPage();
        EXPECT_TRUE(page().showsDiffInPlaceOfLists()) << "a click on the picked row shows its diff again";
        ASSERT_NE(shownDiff(), nullptr);
    }
}

// The keyboard goes on where it was: a list whose file's diff takes its place
// hands the keys to "Back to lists", and they come back to the list with it.
// A reload meanwhile keeps the diff in place, and the keys where they were.
TEST_F(ChangesPageLayoutTest, TheKeysOfAListGoToBackToListsAndReturnWithTheLists)
{
    openWindowOnScreen({ 1366, 768 }, 0);
    const fs::path repo = makeChanges(5, 5);
    openOnChanges(repo);
    clickRow(*page().unstagedList(), listRow(page().unstagedList(), "src/module0.cpp"));
    waitForPage();
    ASSERT_TRUE(page().showsDiffInPlaceOfLists());
    glimra::ui::Button* back = button("Back to lists");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->hasFocus());
    key(Key::Character, KeyModifier::None, " ");
    waitForPage();
    EXPECT_FALSE(page().showsDiffInPlaceOfLists());
    ASSERT_TRUE(page().unstagedList()->hasFocus());
    key(Key::Down);
    waitForPage();
    EXPECT_TRUE(page().showsDiffInPlaceOfLists());
    EXPECT_EQ(page().currentDiffPath(), "src/module1.cpp");
    EXPECT_TRUE(back->hasFocus());
    EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "docs/note0.md\ndocs/note1.md\ndocs/note2.md\ndocs/note3.md\ndocs/note4.md\n")
        << "no key staged or unstaged anything";

    // A reload that lists new rows builds the lists and the Diff card anew: the diff keeps their place and the keys.
    sandbox.writeFile(repo, "README.md", "# project\nmore\n");
    key(Key::Character, KeyModifier::Control, "r");
    ASSERT_TRUE(runUntil([&] { return listRow(page().unstagedList(), "README.md") != nullptr; }));
    waitForPage();
    EXPECT_TRUE(page().showsDiffInPlaceOfLists());
    EXPECT_EQ(page().currentDiffPath(), "src/module1.cpp");
    ASSERT_NE(shownDiff(), nullptr);
    back = button("Back to lists");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->hasFocus());
    EXPECT_TRUE(shownRect(*page().unstagedList()).isEmpty());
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
    EXPECT_GE(page().sidePanel()->width(), 200) << "the panel keeps its least width";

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

// For review: the page with the commit card shown and a diff open, in the
// window of a 1366 x 768 screen (1024 x 576) light and dark, of a 1440 x 900
// screen (1080 x 675) light and dark, and at 800 x 600 and 850 x 480.
TEST_F(ChangesPageLayoutTest, WritesPicturesOfThePageWithTheCommitCard)
{
    using glimra::ui::Rect;
    const fs::path folder = fs::current_path() / "pictures";
    struct Case {
        glimra::ui::Size screen;
        int panel;
        std::optional<Rect> stored;
        bool dark;
        const char* prefix;
    };
    const Case cases[] = {
        { { 1366, 768 }, 0, std::nullopt, false, "changes-1024x576-light" },
        { { 1366, 768 }, 0, std::nullopt, true, "changes-1024x576-dark" },
        { { 1440, 900 }, 0, std::nullopt, false, "changes-1080x675-light" },
        { { 1440, 900 }, 0, std::nullopt, true, "changes-1080x675-dark" },
        { { 800, 628 }, 28, Rect::fromXYWH(0, 28, 800, 600), false, "changes-800x600-light" },
        { { 1024, 508 }, 28, Rect::fromXYWH(0, 28, 850, 480), false, "changes-850x480-light" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        settings->setSetting("appearance.themeVariant", c.dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        openWindowOnScreen(c.screen, c.panel, c.stored);
        const fs::path repo = makeChanges(5, 5, helperCall, otherHelperCall);
        openOnChanges(repo);
        Item* row = listRow(page().unstagedList(), "src/module1.cpp");
        ASSERT_NE(row, nullptr);
        clickRow(*page().unstagedList(), row);
        ASSERT_NE(shownDiff(), nullptr);
        waitForPage();
        EXPECT_FALSE(app.offscreen().writePictures(folder, c.prefix).empty());
    }
}

// On a branch of 98 characters the commit button, measured in a lighter
// weight than its bold label, ran from border to border in a wide window, and
// in a narrow one was wider than the commit card, which cut its label squarely
// and hid its end. In every window it lies inside the card, within the card's
// padding; where the name does not fit, the label ends in "…" inside the
// button's padding: at the right of a Latin name, at the left of a
// right-to-left one, where its cut end reads; the working tree keeps its
// width, where the name took it down to its least. Pictures of each, light
// and dark.
TEST_F(ScriptsChangesPageLayoutTest, TheCommitButtonLiesInsideTheCardAndCutsALongBranchNameInsideItsPadding)
{
    using glimra::ui::Rect;
    const fs::path folder = fs::current_path() / "pictures";
    struct Name {
        const char* name;
        std::string_view branch;
        bool rightToLeft;
    };
    const Name names[] = {
        { "latin", longLatinBranch, false },
        { "hebrew", longHebrewBranch, true },
        { "arabic", longArabicBranch, true },
    };
    struct Size {
        const char* name;
        glimra::ui::Size screen;
        int panel;
        std::optional<Rect> stored; // else three quarters of the screen
        bool whole;                 // the name shows whole
        bool panelKept;             // the working tree keeps the width it starts at
    };
    const Size sizes[] = {
        { "800x600", { 800, 628 }, 28, Rect::fromXYWH(0, 28, 800, 600), false, false },
        { "1024x768", { 1024, 796 }, 28, Rect::fromXYWH(0, 28, 1024, 768), false, true },
        { "default", { 1440, 900 }, 0, std::nullopt, false, true },
        { "1600x1000", { 1920, 1200 }, 0, Rect::fromXYWH(0, 0, 1600, 1000), true, true },
    };
    for (const Name& name : names) {
        SCOPED_TRACE(name.name);
        const fs::path repo = makeChanges(2, 2);
        sandbox.git(repo, { "checkout", "-q", "-b", std::string(name.branch) });
        for (const Size& size : sizes) {
            for (const bool dark : { false, true }) {
                const std::string picture = std::string("commit-button-") + name.name + "-" + size.name
                    + (dark ? "-dark" : "-light");
                SCOPED_TRACE(picture);
                settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
                vantor::desktop::loadAppearanceSettings(*settings);
                openWindowOnScreen(size.screen, size.panel, size.stored);
                openOnChanges(repo);
                auto* commit = dynamic_cast<glimra::ui::PushButton*>(page().commitButton());
                ASSERT_NE(commit, nullptr);
                ASSERT_NE(commit->text().find(name.branch), std::string::npos) << commit->text();
                scrollIntoView(*commit);
                app.offscreen().processPending();
                EXPECT_FALSE(app.offscreen().writePictures(folder, picture).empty());

                const glimra::ui::Widget* card = commit->parent() ? commit->parent()->parent() : nullptr;
                ASSERT_NE(card, nullptr);
                ASSERT_NE(card->layout(), nullptr);
                const glimra::ui::Layout::Padding& padding = card->layout()->padding();
                const Rect cardRect = Rect::fromPointSize(card->windowPosition(), card->size());
                const Rect inside { cardRect.left + padding.left, cardRect.top, cardRect.right - padding.right,
                    cardRect.bottom };
                const Rect place = Rect::fromPointSize(commit->windowPosition(), commit->size());
                EXPECT_EQ(place.intersected(inside), place) << "the card's inside spans " << inside.left << " to "
                                                            << inside.right << ", the button " << place.left << " to " << place.right;
                EXPECT_EQ(shownRect(*commit).size(), commit->size()) << "the button shows whole";
                if (size.panelKept)
                    EXPECT_EQ(page().sidePanel()->width(), 320) << "the name gives way, not the working tree";

                const glimra::gfx::Bitmap shown = native().picture();
                EXPECT_EQ(vantor::testing::contentInPadding(shown, *commit), "");
                const std::string label = commit->style()->shownLabel(commit->look()).text;
                if (size.whole) {
                    EXPECT_EQ(label, commit->text());
                    EXPECT_EQ(vantor::testing::labelShortfall(shown, *commit), "");
                    continue;
                }
                EXPECT_NE(label.find("\u2026"), std::string::npos) << label;
                EXPECT_EQ(vantor::testing::labelEndsInADot(shown, *commit), !name.rightToLeft)
                    << "the ellipsis stands where the name's cut end reads";
            }
        }
    }
}

} // namespace
} // namespace vantor::test
