#pragma once

// A diff viewer on the offscreen backend, inside a scroll view as the pages
// host it, with the shipped fonts registered and opaque colours that tell
// every painted part apart.

#include "diff/diffViewerWidget.h"
#include "diff/unifiedDiffParser.h"

#include "glimra/gfx/bitmap.h"
#include "glimra/ui/application.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/window.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vantor::diff::test {

inline DiffViewerColors distinctColors()
{
    DiffViewerColors colors;
    colors.addedBackground = 0xFF103010;
    colors.removedBackground = 0xFF301010;
    colors.background = 0xFF101010;
    colors.hunkBackground = 0xFF101030;
    colors.addedText = 0xFF80FF80;
    colors.removedText = 0xFFFF8080;
    colors.contextText = 0xFFC0C0C0;
    colors.lineNumberText = 0xFF808000;
    colors.hunkText = 0xFF8080FF;
    colors.addedWordHighlight = 0xFF00A000;
    colors.removedWordHighlight = 0xFFA00000;
    colors.bandAdded = 0xFF00FF00;
    colors.bandRemoved = 0xFFFF0000;
    colors.bandChanged = 0xFFFFFF00;
    colors.divider = 0xFF00FFFF;
    return colors;
}

class ViewerFixture : public ::testing::Test {
protected:
    ViewerFixture()
    {
        app.fonts().loadTypeface(vantor::test::assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        app.fonts().loadTypeface(vantor::test::assetPath("JetBrainsMono-Regular.ttf"), "JetBrainsMono", {}, 0);
        window.setVisible(true);
        auto holder = std::make_unique<glimra::ui::ScrollView>(0, 0, 800, 300);
        scroll = window.addChild(std::move(holder));
    }

    /** A new viewer with `colors` showing `diffText`, `width` wide, in the scroll view. */
    DiffViewerWidget* show(std::string_view diffText, DiffViewerColors colors = distinctColors(), int width = 780,
        std::int32_t mode = DiffViewerWidget::Bands)
    {
        auto made = std::make_unique<DiffViewerWidget>();
        made->setColors(colors);
        made->setViewMode(mode);
        made->setDiff(parseFileDiff(diffText));
        made->setGeometry({ 0, 0, width, made->contentHeight() });
        DiffViewerWidget* viewer = made.get();
        scroll->setContent(std::move(made));
        return viewer;
    }

    glimra::gfx::Bitmap frame()
    {
        app.offscreen().processPending();
        return glimra::ui::offscreen::OffscreenApplication::windowOf(window).picture();
    }

    /** The middle of a row's band in window coordinates, given the scroll offset. */
    int rowMiddle(const DiffViewerWidget& viewer, int row) const
    {
        return row * viewer.rowHeight() + viewer.rowHeight() / 2 - scroll->scrollY();
    }

private:
    struct PrivateFonts {
        PrivateFonts() { vantor::test::usePrivateFontConfig(); }
    } m_privateFonts;

protected:
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 800, 600 }, "diff viewer" };
    glimra::ui::ScrollView* scroll = nullptr;
};

} // namespace vantor::diff::test
