// Keyboard focus is visible: Tab walks a dialog's controls, and each one, when
// it holds the focus, looks clearly different from how it looks without it,
// in both themes.

#include "tests/glimra/widgets/colorContrast.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/checkBox.h"
#include "glimra/ui/colorMode.h"
#include "glimra/ui/comboBox.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/treeView.h"
#include "glimra/ui/virtualTableView.h"

using namespace glimra;
using namespace glimra::ui;
using vantor::test::frozen;
using vantor::test::visiblyChanged;
using glimra::ui::offscreen::OffscreenApplication;

namespace {

class Rows : public VirtualTableView::IDataSource {
public:
    std::size_t rowCount() override { return 4; }
    std::unique_ptr<Widget> createRowWidget() override { return std::make_unique<Widget>(); }
    void bindRow(Widget&, std::size_t) override { }
};

class FocusIndication : public vantor::test::WidgetFixture,
                        public ::testing::WithParamInterface<ColorMode> {
};

} // namespace

TEST_P(FocusIndication, TabMovesAVisibleRingThroughADialogsControls)
{
    app.setColorMode(GetParam());
    Dialog dialog(&window, { 60, 40, 560, 460 }, "Commit options", 0);
    Rows rows;
    std::vector<Widget*> controls {
        dialog.addChild(std::make_unique<TextField>(Rect { 20, 20, 260, 48 }, "message")),
        dialog.addChild(std::make_unique<CheckBox>(Rect { 20, 60, 200, 84 }, "Amend")),
        dialog.addChild(std::make_unique<Select>(Rect { 20, 96, 260, 136 }, "Pick one")),
        dialog.addChild(std::make_unique<ComboBox>(Rect { 280, 96, 480, 132 }, "Branch")),
    };
    auto* tree = dialog.addChild(std::make_unique<TreeView>(Rect { 20, 150, 240, 250 }));
    tree->addItem("main");
    tree->addItem("feature");
    controls.push_back(tree);
    auto* table = dialog.addChild(std::make_unique<VirtualTableView>(&rows,
        std::vector<VirtualTableView::Column> { { "Commit", 200 } }));
    table->setGeometry({ 260, 150, 480, 250 });
    controls.push_back(table);
    auto* sidebar = dialog.addChild(std::make_unique<Sidebar>(20, 260, 200, 120));
    sidebar->addSectionItem(sidebar->addSection("Branches"), "main");
    controls.push_back(sidebar);
    auto* scroller = dialog.addChild(std::make_unique<ScrollView>(Rect { 240, 260, 480, 370 }));
    scroller->setContent(std::make_unique<Widget>(Rect { 0, 0, 600, 600 })); // scrolls by keys: a Tab stop
    controls.push_back(scroller);
    controls.push_back(dialog.addChild(std::make_unique<PushButton>(Rect { 280, 380, 370, 410 }, "Cancel")));
    controls.push_back(dialog.addChild(std::make_unique<PushButton>(Rect { 390, 380, 480, 410 }, "Commit")));
    dialog.setVisible(true);

    auto& native = OffscreenApplication::windowOf(dialog);
    auto picture = [&] {
        app.offscreen().processPending();
        return frozen(native.picture());
    };
    const gfx::Bitmap unfocused = picture();
    ASSERT_EQ(dialog.focusWidget(), nullptr);

    for (std::size_t i = 0; i <= controls.size(); ++i) {
        Widget* expected = controls[i % controls.size()]; // the last Tab wraps to the first control
        native.pressKey(Key::Tab);
        const gfx::Bitmap focused = picture();
        ASSERT_EQ(dialog.focusWidget(), expected) << "Tab " << i + 1;
        // A ring two pixels wide round even a 16-pixel box changes more than this.
        EXPECT_GE(visiblyChanged(unfocused, focused, expected->geometry()), 40) << "control " << i % controls.size();
        for (Widget* other : controls) {
            if (other != expected) {
                EXPECT_EQ(visiblyChanged(unfocused, focused, other->geometry()), 0) << "control " << i;
            }
        }
    }
}

namespace {
/** A Tab stop that paints nothing of its own, focused or not. */
class PlainStop : public Widget {
public:
    using Widget::Widget;
    bool acceptsFocus() const override { return true; }
};
} // namespace

TEST_P(FocusIndication, TabRingsAStopThatShowsNoFocusItselfUntilTheNextPress)
{
    app.setColorMode(GetParam());
    window.propagateThemeChanged();
    auto* first = add(std::make_unique<PlainStop>(Rect { 20, 20, 120, 60 }));
    auto* clipper = add(std::make_unique<Widget>(Rect { 200, 20, 260, 60 }));
    auto* cut = clipper->addChild(std::make_unique<PlainStop>(Rect { 0, 0, 300, 40 })); // wider than what shows it
    auto picture = [&] { return frozen(frame()); };
    const gfx::Bitmap unfocused = picture();

    // The ring runs in a band two pixels wide just outside the stop.
    const auto withRing = [](const Rect& r) { return Rect { r.left - 2, r.top - 2, r.right + 2, r.bottom + 2 }; };
    key(Key::Tab);
    ASSERT_EQ(window.focusWidget(), first);
    EXPECT_GE(visiblyChanged(unfocused, picture(), withRing(first->geometry())), 200);
    key(Key::Tab);
    ASSERT_EQ(window.focusWidget(), cut);
    const gfx::Bitmap onCut = picture();
    EXPECT_EQ(visiblyChanged(unfocused, onCut, withRing(first->geometry())), 0) << "the ring left the first stop";
    // Round the part shown: its right edge runs beside the clipper's.
    EXPECT_GE(visiblyChanged(unfocused, onCut, { 260, 20, 262, 60 }), 60);
    EXPECT_EQ(visiblyChanged(unfocused, onCut, { 262, 0, 800, 600 }), 0);

    click({ 5, 500 }); // a press on the window's background: the pointer leads now
    EXPECT_EQ(visiblyChanged(unfocused, picture(), { 0, 0, 800, 600 }), 0);
    first->setFocus(true);
    EXPECT_EQ(visiblyChanged(unfocused, picture(), withRing(first->geometry())), 0) << "a focus from the program shows no ring";
}

INSTANTIATE_TEST_SUITE_P(Themes, FocusIndication, ::testing::Values(ColorMode::Light, ColorMode::Dark),
    [](const auto& info) { return info.param == ColorMode::Light ? "Light" : "Dark"; });
