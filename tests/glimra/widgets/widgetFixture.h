#pragma once

// Widgets on the offscreen backend, with the shipped fonts registered, in a
// visible 800 × 600 window. Input goes through the native window, so it takes
// the window's whole road: toasts, popups, routing, focus.

#include "glimra/gfx/bitmap.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"
#include "tests/glimra/gfx/privateFonts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vantor::test {

class WidgetFixture : public ::testing::Test {
protected:
    using Key = glimra::ui::Key;
    using KeyModifier = glimra::ui::KeyModifier;
    using MouseButton = glimra::ui::MouseButton;
    using Point = glimra::ui::Point;
    using Rect = glimra::ui::Rect;

    WidgetFixture()
    {
        app.fonts().loadTypeface(assetPath("Inter-Variable.ttf"), "Inter", {}, 0);
        window.setVisible(true);
    }

    template<typename T>
    T* add(std::unique_ptr<T> widget)
    {
        return window.addChild(std::move(widget));
    }
    glimra::ui::offscreen::OffscreenWindow& native() { return glimra::ui::offscreen::OffscreenApplication::windowOf(window); }

    void press(Point p, MouseButton b = MouseButton::Left, KeyModifier m = KeyModifier::None) { native().pressMouse(p, b, m); }
    void release(Point p, MouseButton b = MouseButton::Left, KeyModifier m = KeyModifier::None) { native().releaseMouse(p, b, m); }
    void click(Point p, MouseButton b = MouseButton::Left, KeyModifier m = KeyModifier::None)
    {
        press(p, b, m);
        release(p, b, m);
    }
    void move(Point p) { native().moveMouse(p); }
    void key(Key k, KeyModifier m = KeyModifier::None, const std::string& text = {}) { native().pressKey(k, m, text); }
    void type(const std::string& text)
    {
        for (char c : text)
            key(Key::Character, KeyModifier::None, std::string(1, c));
    }
    void advance(int milliseconds) { app.offscreen().advanceClock(std::chrono::milliseconds(milliseconds)); }
    /** Runs what is posted, paints, and returns the presented frame. */
    glimra::gfx::Bitmap frame()
    {
        app.offscreen().processPending();
        return native().picture();
    }

private:
    // Before the application: its font manager reads the configuration once.
    struct PrivateFonts {
        PrivateFonts() { usePrivateFontConfig(); }
    } m_privateFonts;

protected:
    glimra::ui::offscreen::OffscreenApplication app;
    glimra::ui::Window window { Rect { 0, 0, 800, 600 }, "widgets" };
};

} // namespace vantor::test
