// Text and marks stay readable on what they are painted on: every badge
// variant's text on its fill (or, for the outline badge, on the window), the
// outline badge's outline, and every spoke of the spinner, in both themes.

#include "tests/glimra/widgets/colorContrast.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/badge.h"
#include "glimra/ui/badgeStyle.h"
#include "glimra/ui/colorMode.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/windowStyle.h"

#include <cmath>
#include <numbers>

using namespace glimra;
using namespace glimra::ui;
using vantor::test::contrastRatio;

namespace {

class Contrast : public vantor::test::WidgetFixture, public ::testing::WithParamInterface<ColorMode> {
protected:
    gfx::Color windowBackground() const { return app.theme()->windowStyle()->background; }
};

} // namespace

TEST_P(Contrast, BadgeTextAndOutlineStandOutFromTheirBackground)
{
    app.setColorMode(GetParam());
    // A full block (from the monospace fallback) paints whole pixels in the text colour.
    const std::string block = "\xE2\x96\x88\xE2\x96\x88";
    std::vector<Badge*> badges;
    for (int variant = 0; variant <= 4; ++variant)
        badges.push_back(add(std::make_unique<Badge>(Rect { 20, 20 + variant * 40, 120, 44 + variant * 40 }, block, variant)));
    gfx::Bitmap picture = frame();

    for (int variant = 0; variant <= 4; ++variant) {
        SCOPED_TRACE(::testing::Message() << "variant " << variant);
        const Rect area = badges[std::size_t(variant)]->geometry();
        BadgeColors colours = badges[std::size_t(variant)]->style()->colorsFor(variant);
        // What the text is read against: the fill, or the window through a clear fill.
        gfx::Color fill = picture.pixel(area.right - 3, area.top + area.height() / 2);
        EXPECT_EQ(fill, gfx::alphaOf(colours.background) ? colours.background : windowBackground());
        EXPECT_GE(contrastRatio(colours.foreground, fill), 3.0);
        int textPixels = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                textPixels += picture.pixel(x, y) == colours.foreground;
        EXPECT_GT(textPixels, 50); // the text is really drawn in that colour
    }

    // The outline badge is its outline: visible on the window.
    const Rect outline = badges[3]->geometry();
    gfx::Color edge = picture.pixel(outline.left + outline.width() / 2, outline.top);
    EXPECT_NE(edge, windowBackground());
    EXPECT_GE(contrastRatio(edge, windowBackground()), 1.8); // a divider-strength line, not text
}

TEST_P(Contrast, EverySpinnerSpokeIsVisibleOnTheWindow)
{
    app.setColorMode(GetParam());
    auto* spinner = add(std::make_unique<Spinner>(Rect { 100, 100, 148, 148 }));
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(spinner->angle());
        gfx::Bitmap picture = frame();
        // Spoke i points at i × 30 degrees clockwise from up; its middle lies 0.425 of the box from the centre.
        for (int i = 0; i < 12; ++i) {
            double radians = i * 30 * std::numbers::pi / 180;
            int x = int(std::floor(124 + 20.4 * std::sin(radians)));
            int y = int(std::floor(124 - 20.4 * std::cos(radians)));
            EXPECT_GE(contrastRatio(picture.pixel(x, y), windowBackground()), 3.0) << "spoke " << i;
        }
        advance(16 * 17); // on by 102 degrees: another spoke leads
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, Contrast, ::testing::Values(ColorMode::Light, ColorMode::Dark),
    [](const auto& info) { return info.param == ColorMode::Light ? "Light" : "Dark"; });
