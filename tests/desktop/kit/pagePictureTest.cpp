// Writes a form page made of the kit's builders, in a light and a dark
// palette, as PNG files into the build folder's "pictures" (for a reviewer to
// look at; nothing is compared byte for byte).

#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/divider.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/page.h"
#include "desktop/kit/pageHeader.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/card.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/textField.h"

#include <iostream>

using namespace vantor::desktop;
using namespace glimra::ui;

namespace {

// Adds buildPage() to the kit fixture. The page it returns belongs to the window, so the pointer
// is good only until the page is removed from there.
class PagePictureTest : public vantor::test::KitFixture {
protected:
    /** A clone-like form page built from the kit, filling the window. */
    Page* buildPage()
    {
        // The page is 720 high, more than the fixture's 600, so the test has to resize the window
        // before the whole page shows.
        auto* page = place(std::make_unique<Page>(), { 0, 0, 800, 720 });
        auto content = std::make_unique<Widget>();
        auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 14);
        column->setPadding(16, 32, 20, 32);
        // The header and page header come from the page itself and not from free builders, because
        // their back link has to reach this page's backRequested signal.
        column->addWidget(page->makeHeader("Clone from URL"), fixedBasisItem(24));
        column->addWidget(page->makePageHeader("CLONE", "Clone a repository", "Copy a remote repository to this machine."),
            fixedBasisItem(84));
        column->addWidget(makeSectionHeader("SOURCE", "where the history comes from", "git clone"), fixedBasisItem(16));

        auto url = std::make_unique<TextField>("https://example.org/team/project.git", makeTextFieldStyle());
        column->addWidget(makeFormField("Repository URL", "", std::move(url), nullptr), fixedBasisItem(58));
        auto folder = std::make_unique<TextField>("", makeTextFieldStyle());
        column->addWidget(makeFormField("Folder name", "optional", std::move(folder),
                              makeSummaryLine("Ready", "clones into", "~/src/project")),
            fixedBasisItem(80));
        column->addWidget(std::make_unique<Divider>(), fixedBasisItem(1));
        column->addWidget(makeGitIdentityCard("Ann Lee", "ann@example.org", "2", palette()), fixedBasisItem(80));
        column->addWidget(makeCardHeader("OPTIONS", "applied after cloning", "clone.options"), fixedBasisItem(16));
        column->addWidget(makeSettingRow("Submodules", "fetch them too", makeTogglePill(true, "Recursive", {})),
            fixedBasisItem(22));
        column->addWidget(makeLabeledControl("History depth", "a shallow clone is faster",
                              makeSegmented({ "Full", "Last 50", "Last 1" }, 1, {})),
            fixedBasisItem(36));
        // The buttons get a widget and a row layout of their own, so that the column sees one item
        // of height 26 while each button keeps its own width.
        auto buttons = std::make_unique<Widget>();
        auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
        row->addWidget(makeButton("Secondary", SecondaryButton, 0), fixedItem());
        row->addWidget(makeButton("Ghost", GhostButton, 0), fixedItem());
        row->addWidget(makeButton("Primary", PrimaryButton, 0), fixedItem());
        row->addWidget(makeDot(palette()[18]), fixedItem());
        row->addWidget(makeStatusPill(3, 0, 1), fixedItem());
        row->addWidget(makeBadgeLabel("v2.43"), fixedItem());
        buttons->setLayout(std::move(row));
        column->addWidget(std::move(buttons), fixedBasisItem(26));
        // The fixed heights add up to 475 and the twelve gaps of 14 to 168, so 643 of the 720
        // pixels are used before padding. This empty widget takes the rest and keeps the action
        // bar at the bottom.
        column->addWidget(std::make_unique<Widget>(), spacerItem());
        column->addWidget(
            makeActionBar("Nothing cloned yet", "Cancel", "Clone Repository", {}, {}), fixedBasisItem(32));
        content->setLayout(std::move(column));
        // The minimum height equals the page's height, so nothing scrolls and one frame holds the
        // whole form.
        page->setContent(std::move(content), 720);
        return page;
    }
};

} // namespace

TEST_F(PagePictureTest, WritesTheFormPageInALightAndADarkPalette)
{
    // Without this the window would cut off the lowest 120 rows, the action bar among them.
    native().resizeTo({ 800, 720 });
    const auto folder = std::filesystem::current_path() / "pictures";
    // Succeeds as well when the folder is already there, so the test can be run again in the same
    // place.
    std::filesystem::create_directories(folder);
    struct Case {
        const char* variant;
        const char* file;
    };
    const Case cases[] = { { "tideMinimal", "kit-page-light.png" }, { "consoleDeep", "kit-page-dark.png" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // Must come before buildPage(): the builders read the current palette while they make
        // their styles, and widgets built earlier would keep the old colours.
        usePalette(c.variant, accentColorFor("sky"));
        Page* page = buildPage();
        const auto picture = frame();
        ASSERT_FALSE(picture.isEmpty());
        // x = 790 lies in the column's side padding, to the right of all its items, so only the
        // page's own background can show there.
        EXPECT_EQ(picture.pixel(790, 300), palette()[4]) << "the page colour";
        EXPECT_TRUE(picture.writePng((folder / c.file).string()));
        std::cout << "picture: " << (folder / c.file).string() << '\n';
        // Takes the page out before the next pass, which builds a new one in its own palette.
        // Otherwise the light page would stay in the window under the dark one.
        window.removeChild(page);
    }
}
