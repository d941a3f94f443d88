/*
 * Drives labels, badges, keycap groups and a progress bar on the offscreen window that the fixture
 * sets up. A test adds a widget, which the window then owns, and keeps a raw pointer to change it
 * and read it back. Painting happens when pending work is processed, so the tests that count
 * frames or read pixels do that first. Pointer input goes in through the native window, in window
 * coordinates.
 */
#include "glimra/ui/badge.h"
#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/kbd.h"
#include "glimra/ui/kbdGroup.h"
#include "glimra/ui/kbdStyle.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/progressIndicator.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/controls/controlFixture.h"

#include <cmath>

using namespace glimra;
using namespace glimra::ui;
using vantor::test::ControlFixture;

TEST_F(ControlFixture, SetTextRepaintsOnlyOnChangeAndKeepsTheSize)
{
    auto* label = add(std::make_unique<Label>(Rect { 10, 10, 200, 30 }, "Fetch"));
    label->setPreferredSize({ 40, 16 });
    // The first paint uses up what adding and sizing the label made dirty, so the frame counts
    // below measure setText alone.
    app.offscreen().processPending();
    label->setText("Fetch");
    EXPECT_EQ(framesAfterPending(), 0u);
    label->setText("Fetching…");
    EXPECT_EQ(framesAfterPending(), 1u);
    // The longer text leaves a preferred size that was set explicitly as it was.
    EXPECT_EQ(label->preferredSize(), (Size { 40, 16 }));
    label->setText("");
    app.offscreen().processPending(); // the empty text paints nothing and does not fail
}

TEST_F(ControlFixture, LabelsFallBackPerCharacter)
{
    // Box-drawing lines are not in the UI font: they come from the monospace
    // font, drawn as lines rather than missing-glyph boxes.
    auto style = makeLabelStyle(0xff000000, Font("", 400, 0, 20));
    auto* label = add(std::make_unique<Label>(Rect { 0, 0, 300, 40 }, "\u2500\u2500\u2500\u2500\u2500", style));
    app.offscreen().processPending();
    gfx::Bitmap picture = native().picture();
    // Grows into the box around the dark pixels. Pixel (x, y) joins as the square reaching to (x +
    // 1, y + 1), so a single row of ink measures 1 high, not 0.
    gfx::RectF ink;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            if (gfx::redOf(picture.pixel(x, y)) < 128)
                ink = ink.join({ float(x), float(y), float(x + 1), float(y + 1) });
    EXPECT_LE(ink.height(), 3);  // a thin line, not boxes
    // That is at least 8 pixels for each of the five characters at font size 20.
    EXPECT_GE(ink.width(), 40); // five glyphs long
    (void)label;
}

TEST_F(ControlFixture, BadgeCloseMarkPressesAndHover)
{
    auto* badge = add(std::make_unique<Badge>(Rect { 10, 10, 110, 34 }, "main", 1, true));
    Rect mark = badge->style()->iconRect(badge->localRect(), "main");
    // The style answers in the badge's own coordinates, while the mouse takes the window's: the
    // added 10s are the badge's left and top.
    Point onMark { 10 + (mark.left + mark.right) / 2, 10 + (mark.top + mark.bottom) / 2 };
    int requests = 0;
    badge->closeRequested.connect([&](CloseEvent& event) {
        ++requests;
        EXPECT_EQ(event.target(), badge);
    });
    // Painted before the pointer moves, so that the one frame counted below is the hover's.
    app.offscreen().processPending();

    native().moveMouse(onMark);
    EXPECT_TRUE(badge->isCloseHovered());
    EXPECT_EQ(framesAfterPending(), 1u);
    native().moveMouse({ onMark.x + 1, onMark.y }); // still on it: no new repaint
    EXPECT_EQ(framesAfterPending(), 0u);

    // Neither the right button on the mark nor the left button on the text may ask to close, so
    // the count is still 0 after both.
    native().pressMouse(onMark, MouseButton::Right);
    native().releaseMouse(onMark, MouseButton::Right);
    native().pressMouse({ 20, 22 }); // on the text
    native().releaseMouse({ 20, 22 });
    EXPECT_EQ(requests, 0);
    native().moveMouse(onMark);
    native().pressMouse(onMark);
    native().releaseMouse(onMark);
    EXPECT_EQ(requests, 1);

    native().moveMouse({ 300, 150 }); // leaving the widget clears the hover
    EXPECT_FALSE(badge->isCloseHovered());
    badge->setClosable(false);
    native().moveMouse(onMark);
    native().pressMouse(onMark);
    EXPECT_EQ(requests, 1);
}

TEST_F(ControlFixture, KeycapGroupSizeAndSharedStyle)
{
    auto style = lightTheme()->kbdStyle();
    auto* group = add(std::make_unique<KbdGroup>(std::vector<std::string> { "Ctrl", "K" }, style));
    Size ctrl = style->sizeFor("Ctrl"), k = style->sizeFor("K");
    // The keycaps stand side by side, 2 apart, and the taller one sets the height: widths of 30
    // and 14 would give 46.
    EXPECT_EQ(group->preferredSize(), (Size { ctrl.width + k.width + 2, std::max(ctrl.height, k.height) }));
    ASSERT_EQ(group->children().size(), 2u);
    auto* first = dynamic_cast<Kbd*>(group->children()[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "Ctrl");
    EXPECT_EQ(first->style(), style); // shared, not copied
    EXPECT_EQ(first->preferredSize(), ctrl);
    // With no keys there is no gap to add either, and the size stays the default one.
    EXPECT_EQ(add(std::make_unique<KbdGroup>(std::vector<std::string> {}))->preferredSize(), (Size {}));
}

TEST_F(ControlFixture, ProgressValueStaysInsideTheRange)
{
    auto* bar = add(std::make_unique<ProgressIndicator>(Rect { 10, 10, 110, 20 }));
    struct Step {
        const char* name;
        void (*apply)(ProgressIndicator&);
        double value;
    };
    // The steps share one bar and their order matters, as each starts from the range and value the
    // last one left. In the inverted range 10 to 5, the value 7 is over the maximum and becomes 5,
    // without then being raised to 10; 3 is not over 5 but is under 10, so it becomes 10.
    const Step steps[] = {
        { "new", [](ProgressIndicator&) { }, 0 },
        { "above the maximum", [](ProgressIndicator& p) { p.setValue(150); }, 100 },
        { "below the minimum", [](ProgressIndicator& p) { p.setValue(-3); }, 0 },
        { "range shrinks under the value", [](ProgressIndicator& p) { p.setValue(50); p.setRange(0, 10); }, 10 },
        { "minimum raised over the value", [](ProgressIndicator& p) { p.setMinimum(20); }, 20 },
        { "inverted range, above", [](ProgressIndicator& p) { p.setRange(10, 5); p.setValue(7); }, 5 },
        { "inverted range, below", [](ProgressIndicator& p) { p.setValue(3); }, 10 },
    };
    for (const auto& step : steps) {
        step.apply(*bar);
        EXPECT_EQ(bar->value(), step.value) << step.name;
    }
    // NaN compares false with both bounds, so neither replaces it. It is also unequal to itself,
    // hence isnan rather than EXPECT_EQ.
    bar->setValue(NAN);
    EXPECT_TRUE(std::isnan(bar->value()));
    native().pressMouse({ 20, 15 }); // a control that never takes the focus
    EXPECT_FALSE(bar->hasFocus());
}

TEST_F(ControlFixture, ThemeChangeRestylesWidgetsInTheTree)
{
    auto custom = makeLabelStyle(0xffff0000, Font("", 700, 0, 20));
    auto* label = add(std::make_unique<Label>(Rect { 10, 10, 200, 30 }, "x", custom));
    auto* group = add(std::make_unique<KbdGroup>(std::vector<std::string> { "A" }));
    // The theme is switched before the tree is told, so that widgets fetching a style in response
    // get the dark one. This replaces even the label's custom style.
    app.setTheme(darkTheme());
    window.propagateThemeChanged();
    EXPECT_EQ(label->style()->color, darkTheme()->labelStyle()->color);
    auto* cap = dynamic_cast<Kbd*>(group->children()[0].get());
    EXPECT_NE(cap->style(), group->style()); // each fetched its own
    // Keycap and group hold separate style objects after the change, so they are compared by a
    // colour and not by pointer.
    EXPECT_EQ(cap->style()->background, group->style()->background);
}
