#pragma once

// Styles measure and draw text through the installed text resources: this
// fixture installs a font collection over the shipped fonts and a layout cache,
// and offers a bitmap to paint into.

#include "glimra/gfx/canvas.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"
#include "tests/glimra/text/fontFixture.h"

#include <memory>

namespace vantor::test {

class StyleFixture : public FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        cache = std::make_unique<glimra::ui::TextLayoutCache>(2048, fonts);
        resources = std::make_unique<glimra::ui::TextResources>(fonts, *cache);
    }
    void TearDown() override
    {
        resources.reset();
        cache.reset();
    }

    /** A transparent bitmap and a canvas on it. */
    void paintArea(int width, int height)
    {
        canvas.reset();
        bitmap = glimra::gfx::Bitmap::allocate(width, height);
        canvas = std::make_unique<glimra::gfx::Canvas>(bitmap);
    }
    glimra::gfx::Color at(int x, int y) const { return bitmap.pixel(x, y); }
    /** True when any pixel of the row span [x0, x1) has the colour. */
    bool rowHas(int y, int x0, int x1, glimra::gfx::Color color) const
    {
        for (int x = x0; x < x1; ++x)
            if (bitmap.pixel(x, y) == color)
                return true;
        return false;
    }
    /** How many pixels satisfy the predicate. */
    template<typename Predicate>
    int countPixels(Predicate predicate) const
    {
        int count = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                count += predicate(bitmap.pixel(x, y)) ? 1 : 0;
        return count;
    }
    /** The painted (non-transparent) area's bounding box. */
    glimra::gfx::RectF inkedArea() const
    {
        glimra::gfx::RectF area;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (glimra::gfx::alphaOf(bitmap.pixel(x, y)) > 0)
                    area = area.join({ float(x), float(y), float(x + 1), float(y + 1) });
        return area;
    }

    std::unique_ptr<glimra::ui::TextLayoutCache> cache;
    std::unique_ptr<glimra::ui::TextResources> resources;
    glimra::gfx::Bitmap bitmap;
    std::unique_ptr<glimra::gfx::Canvas> canvas;
};

} // namespace vantor::test
