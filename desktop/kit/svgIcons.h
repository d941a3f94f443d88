#pragma once

// SVG icons of the assets folder, recoloured to a palette colour. Icons draw
// in "currentColor" (and black), which the loaders replace by the tint.

#include "glimra/ui/image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::desktop {

/**
 * The icon with "currentColor" replaced by `color` (its alpha dropped) and the
 * root element's double-quoted width and height removed so it scales by its
 * viewBox, rasterised at 2 x size square for a sharp size x size drawing.
 * Empty when the file cannot be read.
 */
glimra::ui::Image loadTintedSvgIcon(const std::filesystem::path& file, std::uint32_t color, int size);
/**
 * Whether loadTintedSvgIcon holds that icon already. The icons are kept for
 * the whole process, on any thread: a worker can rasterise what the UI thread
 * is about to draw.
 */
bool isTintedSvgIconCached(const std::filesystem::path& file, std::uint32_t color, int size);

/**
 * The icon drawn in `color` with its left-right mirror image on top in
 * `mirroredColor`, in the icon's own view box (512 x 512 when it has none),
 * rasterised at size x size. Empty when the file cannot be read or has no root
 * svg element or no "</svg>".
 */
glimra::ui::Image loadMirroredSvgIcon(const std::filesystem::path& file, std::uint32_t color,
    std::uint32_t mirroredColor, int size);

/** The document loadTintedSvgIcon rasterises: root width and height removed, "currentColor" replaced. */
std::string tintedSvgText(std::string svg, std::uint32_t color);

/**
 * The fragment with "currentColor" and the whole colour tokens "#000",
 * "#000000" and "black" replaced by `color` as "#rrggbb". A longer colour that
 * merely starts with "#000" is left alone.
 */
std::string tintSvgFragment(std::string fragment, std::uint32_t color);

/** "#rrggbb" of the colour's red, green and blue, lower-case. */
std::string svgColorText(std::uint32_t color);

/** Where the root element's start tag lies: `begin` at its '<', `end` at its closing '>'. */
struct SvgStartTag {
    std::size_t begin = 0;
    std::size_t end = 0;
};

/**
 * The start tag of the root `<svg>` element, past an XML declaration,
 * processing instructions, comments and a DOCTYPE, with '>' inside quoted
 * attribute values skipped. None when the document does not start with one.
 */
std::optional<SvgStartTag> findSvgStartTag(std::string_view svg);

} // namespace vantor::desktop
