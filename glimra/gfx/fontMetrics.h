#pragma once

namespace glimra::gfx {

/** Vertical metrics of a font at its size, in pixels, y growing downwards. */
struct FontMetrics {
    float ascent = 0;  // top of the tallest letters relative to the baseline: negative
    float descent = 0; // bottom of the descenders: positive
    float leading = 0; // extra space the font asks for between lines

    /** The distance from one line's top to the next line's top without leading. */
    float height() const { return descent - ascent; }
};

} // namespace glimra::gfx
