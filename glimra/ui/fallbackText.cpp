/*
 * Lays out or measures text, using the collection's fallback fonts when TextResources are
 * installed and the given font alone otherwise. Both functions test the same conditions in the
 * same order, so a measured width follows the same path as the layout.
 */
#include "glimra/ui/fallbackText.h"

#include "glimra/ui/complexText.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/textLayout.h"
#include "glimra/ui/textResources.h"

namespace glimra::ui {

ShapedText layoutWithFallback(std::string_view text, const gfx::ScaledFont& font)
{
    auto* resources = TextResources::current();
    if (!resources && needsComplexLayout(text))
        return layoutComplexText(text, font, font.typeface().style(), nullptr, false).shaped;
    if (!resources)
        return { gfx::TextBlob::ofText(text, font), font.measureText(text) };
    return shapeText(text, font, font.typeface().style(), resources->fonts());
}

float advanceWithFallback(std::string_view text, const gfx::ScaledFont& font)
{
    auto* resources = TextResources::current();
    // This path has no shortcut for the width: it builds the full layout and keeps only the
    // number.
    if (!resources && needsComplexLayout(text))
        return layoutComplexText(text, font, font.typeface().style(), nullptr, false).shaped.width;
    if (!resources)
        return font.measureText(text);
    return shapedWidth(text, font, font.typeface().style(), resources->fonts());
}

} // namespace glimra::ui
