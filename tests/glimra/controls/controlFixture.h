#pragma once

// Controls on the offscreen backend, with the shipped fonts registered as the
// main window registers them and a window 400 × 200 to hold the widgets.

#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vantor::test {

class ControlFixture : public ::testing::Test {
protected:
    ControlFixture()
    {
        app.fonts().loadTypeface(assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        app.fonts().loadTypeface(assetPath("JetBrainsMono-Regular.ttf"), "JetBrainsMono", {}, 0);
        window.setVisible(true);
    }

    template<typename T>
    T* add(std::unique_ptr<T> widget)
    {
        return window.addChild(std::move(widget));
    }
    glimra::ui::offscreen::OffscreenWindow& native()
    {
        return glimra::ui::offscreen::OffscreenApplication::windowOf(window);
    }
    void advance(int milliseconds) { app.offscreen().advanceClock(std::chrono::milliseconds(milliseconds)); }
    /** Paints what is dirty; returns how many frames that presented (0 or 1). */
    std::uint64_t framesAfterPending()
    {
        auto before = native().frameCount();
        app.offscreen().processPending();
        return native().frameCount() - before;
    }

private:
    // Before the application: its font manager reads the configuration once.
    struct PrivateFonts {
        PrivateFonts() { usePrivateFontConfig(); }
    } m_privateFonts;

protected:
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 400, 200 }, "controls" };
};

} // namespace vantor::test
