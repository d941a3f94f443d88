#pragma once

#include "glimra/gfx/image.h"

#include <cstddef>
#include <memory>
#include <string>

namespace glimra::gfx {

/**
 * A parsed SVG document, rendered to images at any size (librsvg).
 * A handle; copies share the document. Empty when parsing failed.
 */
class SvgDocument {
public:
    SvgDocument();

    /** Empty when the file cannot be read or does not parse. */
    static SvgDocument fromFile(const std::string& path);
    static SvgDocument fromData(const void* data, std::size_t size);

    bool isEmpty() const { return !m_impl; }

    struct Size {
        int width = 0;
        int height = 0;
    };
    /**
     * The document's own size in whole pixels (fractions cut off): the root's
     * width and height at 90 dots per inch, where percentages (also the default
     * 100 %) count as 0; when either is not positive, the view box's size;
     * without one, 0 × 0.
     */
    Size intrinsicSize() const;

    /**
     * The document fitted into a transparent width × height image, as its view
     * box and aspect-ratio rules say. Empty when a side is 0 or less.
     */
    Image render(int width, int height) const;

private:
    struct Impl;
    explicit SvgDocument(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> m_impl;
};

} // namespace glimra::gfx
