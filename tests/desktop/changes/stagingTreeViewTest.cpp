// The staging tree on the offscreen backend: check boxes that stage without
// selecting, presses swallowed while an operation runs, and the spinner.

#include "desktop/changes/fileStatusTreeStyle.h"
#include "desktop/changes/stagingTreeView.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/offscreen/offscreenWindow.h"
#include "glimra/ui/window.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

namespace vantor::desktop {
namespace {

using glimra::ui::Point;
using Item = glimra::ui::TreeView::Item;

// Drives the staging tree against an offscreen window by emitting its itemPressed signal at
// computed points, so hits are decided by geometry alone. The fixture builds a folder with one
// checkable file beside a row that cannot be checked, and collects each checkToggled item in a
// list the tests compare. Further tests cover busy items, the spinner's phase, and per-item state
// after removal, where a new item may get an old address. The last test needs no window: it reads
// status letters and colours from a style built by makeStyle, whose 24 and 16 are the row height
// and indent that press and boxX use too.
std::shared_ptr<StagingTreeStyle> makeStyle()
{
    const FileStatusTreeStyle base(0xFF202020, 0xFFEEEEEE, 0xFF334455, 0xFFFFFFFF, 0xFF2A2A2A, 0xFF888888, 24, 16, 14,
        6, 8, 8, glimra::ui::Font {}, 0xFF00AA00, 0xFFAA0000, 0xFFAAAA00, 0xFF0000AA, 0xFF777777, glimra::ui::Font {});
    return std::make_shared<StagingTreeStyle>(base, 14, 8, 0xFF999999, 0xFFFFFFFF, 0xFF0000FF, 0xFF444444, 0xFF0000FF);
}

class StagingTreeViewTest : public ::testing::Test {
protected:
    StagingTreeViewTest()
    {
        tree = window.addChild(std::make_unique<StagingTreeView>(style));
        tree->setGeometry({ 0, 0, 300, 200 });
        tree->setSelectionMode(glimra::ui::TreeView::SelectionMode::Multi);
        folder = tree->addItem("src/");
        file = folder->addChild("M  src/a.cpp");
        clean = tree->addItem("README.md");
        tree->setItemCheckable(folder, true);
        tree->setItemCheckable(file, true);
        window.setVisible(true);
        // Lets the window's pending work run before a test asks for rows or emits presses.
        app.offscreen().processPending();
        tree->checkToggled.connect([this](Item* item) { toggled.push_back(item); });
    }

    /** A press in the row area at the item's row, `x` pixels from the left. */
    bool press(Item* item, int x)
    {
        bool handled = false;
        const int y = int(*tree->rowOf(item)) * 24 + 12;
        // The slots report back through handled, a reference that starts false; true means the
        // tree consumed the press. The y is the middle of the row, so row 1 gives 24 + 12 = 36.
        // The item must have a row, because rowOf's result is dereferenced unchecked.
        tree->itemPressed.emit(item, Point { x, y }, handled);
        return handled;
    }
    /** x of the item's check box: depth × indent + padding + disclosure + spacing. */
    int boxX(int depth) const { return depth * 16 + 8 + 8 + 6; }

    // Members are built in declaration order, so the font configuration is in place before the
    // application and window start. They also go in reverse, the window before the application.
    struct PrivateFonts {
        PrivateFonts() { vantor::test::usePrivateFontConfig(); }
    } privateFonts;
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 320, 240 }, "staging" };
    std::shared_ptr<StagingTreeStyle> style = makeStyle();
    StagingTreeView* tree = nullptr;
    Item* folder = nullptr;
    Item* file = nullptr;
    Item* clean = nullptr;
    std::vector<Item*> toggled;
};

TEST_F(StagingTreeViewTest, APressOnACheckBoxTogglesOnceAndNeverSelects)
{
    struct Case {
        const char* name;
        Item* item;
        int depth;
        int offset;
        bool toggles;
    };
    // For the file, boxX(1) is 16 + 8 + 8 + 6 = 38, so x from 38 to 52 hits the box, both ends
    // included, while 37 and 53 miss. The last two rows share x = 29, so only checkability tells
    // them apart.
    const Case cases[] = {
        { "left edge of the box", file, 1, 0, true },
        { "right edge of the box", file, 1, 14, true },
        { "just past the box", file, 1, 15, false },
        { "just before the box", file, 1, -1, false },
        { "a folder's box", folder, 0, 7, true },
        { "a row that is not checkable", clean, 0, 7, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toggled.clear();
        Item* item = c.item;
        EXPECT_EQ(press(item, boxX(c.depth) + c.offset), c.toggles);
        // Comparing the whole list catches a second signal for one press as well as a missing one.
        EXPECT_EQ(toggled, c.toggles ? std::vector<Item*> { item } : std::vector<Item*> {});
        EXPECT_TRUE(tree->selectedItems().empty());
    }
}

TEST_F(StagingTreeViewTest, WhileAnItemIsBusyPressesOnAnyBoxAreSwallowed)
{
    // Only the folder is busy, yet the press below lands on the file's box: one busy item blocks
    // the boxes of the others too.
    tree->setBusyItems({ folder });
    EXPECT_TRUE(tree->isAnimating());
    EXPECT_TRUE(press(file, boxX(1) + 3)) << "handled: no selection, no expansion";
    EXPECT_TRUE(toggled.empty());
    tree->setBusyItems({ folder, file }); // a second non-empty set keeps the one animation
    EXPECT_TRUE(tree->isAnimating());
    tree->setBusyItems({});
    EXPECT_FALSE(tree->isAnimating()) << "an empty set stops it as clearBusyItems does";
    EXPECT_TRUE(press(file, boxX(1) + 3));
    // Exactly one entry: the press made while busy was dropped, not kept and delivered later.
    EXPECT_EQ(toggled, std::vector<Item*> { file });
}

TEST_F(StagingTreeViewTest, TheSpinnerTurnsOnceIn72TicksAndStatesReadBack)
{
    for (int tick = 0; tick < 72; ++tick)
        tree->advanceSpinner();
    // Near zero this comparison allows practically no tolerance, so the phase must wrap to 0
    // without leftover rounding from 72 steps.
    EXPECT_FLOAT_EQ(tree->spinnerPhase(), 0);
    tree->setItemCheckState(file, 1);
    EXPECT_EQ(tree->itemCheckState(file), 1);
    EXPECT_EQ(tree->itemCheckState(clean), 0);
    EXPECT_FALSE(tree->isItemCheckable(clean));
}

// The allocator hands a removed item's address to the next item of its size:
// that item must not inherit a check or a spinner nobody gave it.
TEST_F(StagingTreeViewTest, AnItemAddedAfterARemovalShowsNoStateOfTheRemovedOne)
{
    struct Case {
        const char* name;
        std::function<void(Item* parent, Item* child)> remove;
    };
    // The batch names the child twice and also its parent, so removal must cope with duplicates
    // and with items that go along with another. Clearing drops the fixture's own items as well,
    // so folder, file and clean must not be used after it.
    const Case cases[] = {
        { "one by one", [this](Item* parent, Item* child) { tree->removeItem(child); tree->removeItem(parent); } },
        { "with its parent", [this](Item* parent, Item*) { tree->removeItem(parent); } },
        { "in a batch", [this](Item* parent, Item* child) { tree->removeItems({ child, parent, child }); } },
        { "clear", [this](Item*, Item*) { tree->clear(); } },
    };
    std::size_t reused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 20; ++round) {
            Item* parent = tree->addItem("lib/");
            Item* kept = parent->addChild("M  lib/kept.cpp");
            tree->setItemCheckable(parent, true);
            tree->setItemCheckState(parent, 1);
            tree->setItemCheckable(kept, true);
            tree->setItemCheckState(kept, 2);
            tree->setBusyItems({ parent, kept });
            ASSERT_TRUE(tree->isAnimating());
            // Keeps the addresses for comparison only; after the removal these pointers must not
            // be dereferenced.
            const std::unordered_set<const Item*> gone { parent, kept };
            c.remove(parent, kept);
            EXPECT_FALSE(tree->isAnimating()) << "no busy item left";

            // Fresh items as a listing adds them: a placeholder and an ignored file get no state at all.
            for (Item* fresh : { tree->addItem("\u2026"), tree->addItem("ignored.log") }) {
                // Both fresh items exist before the loop body first runs, so each can land on a
                // different freed address.
                reused += gone.contains(fresh);
                EXPECT_FALSE(tree->isItemCheckable(fresh));
                EXPECT_EQ(tree->itemCheckState(fresh), 0);
                EXPECT_FALSE(tree->isItemBusy(fresh));
                tree->removeItem(fresh);
            }
        }
    }
#ifndef __SANITIZE_ADDRESS__ // its allocator holds freed memory back, so no address comes again
    // Four ways of removal, 20 rounds and two fresh items give 160 chances; at least one must
    // reuse an address for the checks above to mean something.
    EXPECT_GT(reused, 0u) << "no address came again: the rounds showed nothing";
#endif
}

TEST(FileStatusTreeStyle, StatusRowsAndTheirColours)
{
    const auto style = makeStyle();
    struct Case {
        const char* text;
        std::optional<char> letter;
        std::uint32_t colour;
    };
    const Case cases[] = {
        { "M  src/a.cpp", 'M', style->modifiedColor },
        { "A  new.txt", 'A', style->addedColor },
        { "D  gone.txt", 'D', style->deletedColor },
        { "R  a \u2192 b", 'R', style->renamedColor },
        { "C  b.txt", 'C', style->renamedColor },
        { "U  c.txt", 'U', style->otherColor },
        { "?? new.txt", std::nullopt, 0 },
        { "src/", std::nullopt, 0 },
        { "M ", std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FileStatusTreeStyle::statusLetter(c.text), c.letter);
        if (c.letter) {
            EXPECT_EQ(style->statusColor(*c.letter), c.colour);
        }
    }
}

} // namespace
} // namespace vantor::desktop
