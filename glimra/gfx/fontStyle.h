#pragma once

namespace glimra::gfx {

/**
 * What a typeface looks like apart from its family: weight (100 thin … 400
 * normal … 900 black), width (1 ultra-condensed … 5 normal … 9 ultra-expanded)
 * and slant (0 upright, 1 italic, 2 oblique).
 */
struct FontStyle {
    static constexpr int Upright = 0;
    static constexpr int Italic = 1;
    static constexpr int Oblique = 2;

    int weight = 400;
    int width = 5;
    int slant = Upright;

    friend constexpr bool operator==(const FontStyle&, const FontStyle&) = default;
};

} // namespace glimra::gfx
