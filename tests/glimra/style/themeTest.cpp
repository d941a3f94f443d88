/*
 * Checks how themes hand out their styles and how the window and dialog backgrounds are painted.
 * The Theme tests compare pointers and field values and need no fixture, while the SurfaceStyles
 * tests paint into the fixture's bitmap. Both rely on a getter returning a record of the caller's
 * own, which may be changed without affecting the theme.
 */
#include "glimra/ui/darkTheme.h"
#include "glimra/ui/styles.h"
#include "glimra/ui/theme.h"
#include "tests/glimra/style/styleFixture.h"

using namespace glimra;
using namespace glimra::ui;

TEST(Theme, GettersMakeNewRecordsEveryCall)
{
    auto theme = lightTheme();
    auto first = theme->pushButtonStyle();
    auto second = theme->pushButtonStyle();
    ASSERT_NE(first, second);
    EXPECT_EQ(first->background, second->background);
    first->background = 0xff123456; // changing one leaves the other alone
    EXPECT_NE(second->background, 0xff123456u);
    // Both temporaries live until the comparison is done, so equal addresses could only mean a
    // shared record.
    EXPECT_NE(theme->labelStyle(), theme->labelStyle());
}

TEST(Theme, ProcessWideInstances)
{
    EXPECT_EQ(lightTheme(), lightTheme());
    EXPECT_EQ(darkTheme(), darkTheme());
    EXPECT_NE(lightTheme(), darkTheme());
    EXPECT_NE(dynamic_cast<DarkTheme*>(darkTheme().get()), nullptr);
}

TEST(Theme, DerivedThemeKeepsLightValuesItDoesNotOverride)
{
    // Only labelStyle is overridden; the other getters run in the base class, whose values must
    // equal those of the light theme.
    struct RedLabels : Theme {
        std::shared_ptr<LabelStyle> labelStyle() const override { return makeLabelStyle(0xffff0000, Font()); }
    } theme;
    EXPECT_EQ(theme.labelStyle()->color, 0xffff0000u);
    EXPECT_EQ(theme.tableStyle()->rowBackground, lightTheme()->tableStyle()->rowBackground);
    EXPECT_EQ(theme.windowStyle()->background, lightTheme()->windowStyle()->background);
}

TEST(Theme, DarkAndLightDifferOnlyWhereTheirColoursDo)
{
    // The window's two secondary colours are shared; the background switches.
    auto light = lightTheme()->windowStyle(), dark = darkTheme()->windowStyle();
    EXPECT_NE(light->background, dark->background);
    EXPECT_EQ(light->surfaceColor, dark->surfaceColor);
    EXPECT_EQ(light->textColor, dark->textColor);
    // Metrics agree between the themes; only the sidebar's header rows and inset differ.
    EXPECT_EQ(lightTheme()->treeViewStyle()->rowHeight, darkTheme()->treeViewStyle()->rowHeight);
    EXPECT_NE(lightTheme()->sidebarStyle()->sectionHeaderHeight, darkTheme()->sidebarStyle()->sectionHeaderHeight);
}

using SurfaceStyles = vantor::test::StyleFixture;

TEST_F(SurfaceStyles, WindowFillsOnlyTheDirtyArea)
{
    paintArea(30, 30);
    bitmap.erase(0xff00ff00);
    // The area covers pixels 5 to 14 in both directions, so (14, 14) is the last one painted and
    // (15, 15) keeps the green.
    lightTheme()->windowStyle()->paint(canvas.get(), Rect::fromXYWH(5, 5, 10, 10));
    EXPECT_EQ(at(5, 5), 0xffffffffu);
    EXPECT_EQ(at(14, 14), 0xffffffffu);
    EXPECT_EQ(at(15, 15), 0xff00ff00u);
    EXPECT_EQ(at(4, 10), 0xff00ff00u);
}

TEST_F(SurfaceStyles, DialogOutlineIsCentredOnTheEdge)
{
    auto style = lightTheme()->dialogStyle();
    paintArea(20, 20);
    style->paint({ 20, 20 }, canvas.get(), { 0, 0, 20, 20 });
    // Half of the one-pixel outline falls outside the dialog: the edge pixel blends it half.
    gfx::Color edge = at(0, 10), inside = at(10, 10);
    EXPECT_EQ(inside, style->background);
    EXPECT_NE(edge, style->background);
    // The outline runs from x -0.5 to 0.5 and covers half of column 0, so the pixel there is a mix
    // that equals neither colour.
    EXPECT_NE(edge, style->borderColor);

    // A width of 0 means no outline, not a thinnest possible one, so the edge shows plain
    // background.
    style->borderWidth = 0;
    paintArea(20, 20);
    style->paint({ 20, 20 }, canvas.get(), { 0, 0, 20, 20 });
    EXPECT_EQ(at(0, 10), style->background);
}
