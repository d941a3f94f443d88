#pragma once

#include <string>

namespace glimra::ui {
class Font;
}

namespace vantor::desktop {

enum class WhenNothingFits { drawEllipsis, drawNothing };

/**
 * The text unchanged when it fits `maxWidth`; else its longest prefix of whole
 * grapheme clusters that fits together with "…" (U+2026), followed by it
 * (glimra::ui::elideToWidth: laid out once, as far as the width reaches, and
 * never wider than asked). When not even one cluster fits: "…" alone, or
 * nothing, as asked.
 */
std::string fitTextToWidth(const std::string& text, const glimra::ui::Font& font, float maxWidth, WhenNothingFits rule);

} // namespace vantor::desktop
