/*
 * Drives a toolbar icon button with simulated pointer, key and clock input and checks its clicks,
 * icon colour and flashing. The fixture places one button and counts its clicked signals, so a
 * test acts through the window and then reads the count, the colour or a pixel. Flashing is tested
 * both through the clock and by calling the animation step directly.
 */
#include "tests/desktop/kit/kitFixture.h"

#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/kit/toolbarIconButton.h"

#include <cmath>
#include <fmt/format.h>

using namespace vantor::desktop;
using vantor::test::hex;
using namespace glimra::ui;

namespace {

class ToolbarIconButtonTest : public vantor::test::KitFixture {
protected:
    ToolbarIconButtonTest()
    {
        // The window takes over the button, and the raw pointer is kept for the tests. It dangles
        // once the button is removed from the window.
        button = place(std::make_unique<ToolbarIconButton>(
                           loadTintedSvgIcon(vantor::test::assetsDir() / "tasks.svg", 0xFF000000, 16), 16, 28, 28),
            { 100, 100, 128, 128 });
        button->clicked.connect([this] { ++clicks; });
    }
    ToolbarIconButton* button = nullptr;
    int clicks = 0;
};

} // namespace

TEST_F(ToolbarIconButtonTest, ClicksNeedPressAndReleaseOverTheButton)
{
    EXPECT_EQ(button->preferredSize(), Size(28, 28));
    EXPECT_FALSE(button->isFocusable()) << "Tab skips it";
    click({ 110, 110 }, MouseButton::Right);
    EXPECT_EQ(clicks, 1) << "any button";

    move({ 110, 110 });
    press({ 110, 110 });
    move({ 300, 300 }); // dragging out cancels
    release({ 300, 300 });
    EXPECT_EQ(clicks, 1);

    move({ 110, 110 });
    click({ 110, 110 });
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(button->hasFocus()) << "a click focuses it";
    key(Key::Return);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ToolbarIconButtonTest, BackgroundAndIconFollowTheState)
{
    const auto colors = toolbarIconButtonColors();
    // One pixel inside the left edge at mid-height is clear of the 16-pixel icon in the 28-pixel
    // button, so it shows the background alone. The point at 300, 300 is bare window.
    EXPECT_EQ(pixelAt({ 101, 114 }), pixelAt({ 300, 300 })) << "idle: no background";
    EXPECT_EQ(button->iconColor(), colors[0]);
    move({ 101, 114 });
    EXPECT_NE(pixelAt({ 101, 114 }), pixelAt({ 300, 300 })) << "hover background";
    EXPECT_EQ(button->iconColor(), colors[1]);
    press({ 101, 114 });
    EXPECT_EQ(button->iconColor(), colors[2]);
    release({ 101, 114 });
    move({ 300, 300 });
    EXPECT_EQ(button->iconColor(), colors[1]) << "focused after the click";
}

TEST_F(ToolbarIconButtonTest, FlashPulsesBetweenMutedAndAccent)
{
    button->setFlashing(true);
    // The second call must not start another animation; two would move the phase by 0.10 in the
    // tick below.
    button->setFlashing(true);
    EXPECT_EQ(button->flashPhase(), 0.0f);
    advance(16);
    EXPECT_FLOAT_EQ(button->flashPhase(), 0.05f) << "one animation, one step per tick";

    // The phase first wraps on the 126th tick, to about 0.0168 radians.
    for (int tick = 2; tick <= 125; ++tick)
        button->advanceFlash();
    // 125 steps of 0.05 make 6.25, still under a full turn of 6.2832. One more makes 6.30, which
    // wraps to 0.0168.
    EXPECT_GT(button->flashPhase(), 6.2f);
    button->advanceFlash();
    EXPECT_NEAR(button->flashPhase(), 0.0168f, 0.001f);

    button->setFlashing(false);
    EXPECT_EQ(button->flashPhase(), 0.0f);
    // Paints what switching off left pending, so the frame count taken next is a settled baseline.
    frame();
    const auto frames = native().frameCount();
    button->setFlashing(false);
    frame();
    EXPECT_EQ(native().frameCount(), frames) << "switching off again repaints nothing";
    advance(100);
    EXPECT_EQ(button->flashPhase(), 0.0f) << "no tick after stopping";
}

TEST_F(ToolbarIconButtonTest, FlashColourIsTheMidpointAtHalfPhase)
{
    usePalette("consoleDeep", 0);
    // Muted 0xFF87929A and accent 0xFF5AA9E6 here: at phase 0 the icon is halfway, truncated.
    auto* other = place(std::make_unique<ToolbarIconButton>(Image(), 16, 28, 28), { 200, 100, 228, 128 });
    other->setFlashing(true);
    // The middle of each channel, halves dropped: (0x87 + 0x5A) / 2 is 112.5, so 112, or 0x70.
    EXPECT_EQ(hex(other->iconColor()), "FF709DC0");
    for (int tick = 0; tick < 31; ++tick) // phase 1.55: close to the accent
        other->advanceFlash();
    // The sine of 1.55 is 0.9998, which puts the mix at about 0.9999. Truncation then leaves green
    // and blue one below the accent: 0xA8 for 0xA9 and 0xE5 for 0xE6.
    EXPECT_EQ(hex(other->iconColor()), "FF5AA8E5");
}

TEST_F(ToolbarIconButtonTest, DestroyingAFlashingButtonStopsItsTick)
{
    button->setFlashing(true);
    window.removeChild(button);
    advance(100); // a tick reaching the destroyed button would crash under the sanitizer
    SUCCEED();
}
