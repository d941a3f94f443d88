/*
 * Turns a font description into a typeface at a size. The style is pinned first, then faces are
 * tried in order: the collection's match, the collection's default, and last a process-wide
 * registry that needs no collection.
 */
#include "glimra/ui/font.h"

#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textResources.h"
#include "glimra/ui/typefaceRegistry.h"

#include <algorithm>

namespace glimra::ui {

namespace {

// Fonts converted while no collection exists (before the application, in
// tools) still need a face; one registry over fontconfig serves them all.
TypefaceRegistry& processDefaultFaces()
{
    // Built on the first call that needs it, then shared by later ones.
    static TypefaceRegistry registry(std::make_shared<gfx::FontconfigFontManager>());
    return registry;
}

} // namespace

gfx::FontStyle Font::fontStyle() const
{
    // Only the low byte counts, so 256 reads as 0, upright.
    int pinnedSlant = std::min<int>(static_cast<std::uint8_t>(slant), 2);
    return { std::clamp(weight, 0, 1000), std::clamp(width, 1, 9), pinnedSlant };
}

gfx::ScaledFont Font::toScaledFont(FontCollection* fonts) const
{
    gfx::FontStyle style = fontStyle();
    gfx::Typeface typeface;
    if (fonts) {
        typeface = fonts->matchTypeface(family.empty() ? fonts->uiFamily() : family, style);
        if (!typeface)
            typeface = fonts->defaultTypeface(style);
    }
    // Also reached when the collection has no font manager yet, since its lookups then answer
    // empty.
    if (!typeface)
        typeface = processDefaultFaces().match({}, style);
    gfx::ScaledFont scaled(std::move(typeface), size);
    scaled.setEdging(gfx::FontEdging::AntiAlias);
    scaled.setSubpixel(true);
    return scaled;
}

gfx::ScaledFont Font::toScaledFont() const
{
    auto* resources = TextResources::current();
    return toScaledFont(resources ? &resources->fonts() : nullptr);
}

} // namespace glimra::ui
