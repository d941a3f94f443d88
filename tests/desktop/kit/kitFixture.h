#pragma once

// Kit widgets on the offscreen backend, in the widget tests' window (800 × 600,
// input through the native window), with the monospace weights registered and
// a chosen palette installed with its application theme.

#include "desktop/kit/palette.h"
#include "desktop/kit/theme.h"
#include "glimra/gfx/color.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace vantor::test {

class KitFixture : public WidgetFixture {
protected:
    KitFixture()
    {
        for (int weight : { 400, 500, 700 }) {
            const char* file = weight == 400 ? "JetBrainsMono-Regular.ttf"
                : weight == 500              ? "JetBrainsMono-Medium.ttf"
                                             : "JetBrainsMono-Bold.ttf";
            app.fonts().loadTypeface(assetPath(file), "JetBrainsMono", { .weight = weight }, 0);
        }
        usePalette("tideMinimal", 0xFF4D9DE0);
    }

    /** Selects a variant and accent and installs their theme; build widgets afterwards. */
    void usePalette(const std::string& variant, std::uint32_t accent)
    {
        desktop::selectAppearance(variant, accent);
        app.setTheme(std::make_shared<desktop::Theme>(desktop::currentPalette()));
    }
    const desktop::Palette& palette() const { return desktop::currentPalette(); }

    /** Adds the widget to the window at a rectangle. */
    template<typename T>
    T* place(std::unique_ptr<T> widget, const Rect& rect)
    {
        T* plain = add(std::move(widget));
        plain->setGeometry(rect);
        return plain;
    }
    /** The presented colour (0xAARRGGBB) at a window point, after painting what is dirty. */
    std::uint32_t pixelAt(Point p) { return frame().pixel(p.x, p.y); }
};

/** "FF4D9DE0": colours in failure messages. */
inline std::string hex(std::uint32_t color) { return fmt::format("{:08X}", color); }

/** Whether two colours' red, green and blue differ by at most `tolerance` each (anti-aliased, unpremultiplied pixels). */
inline bool nearColour(std::uint32_t a, std::uint32_t b, int tolerance = 3)
{
    for (int shift : { 16, 8, 0 })
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

/** The WCAG contrast ratio of two opaque colours (1 to 21). */
using glimra::gfx::contrastRatio;

} // namespace vantor::test
