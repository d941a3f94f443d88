#pragma once

#include <string>

namespace glimra::ui {
class Font;
}

namespace vantor::desktop {

enum class WhenNothingFits { drawEllipsis, drawNothing };

/**
 * The text unchanged when it fits `maxWidth`; else its longest prefix of whole
 * UTF-8 characters that fits together with "…" (U+2026), followed by it. When
 * not even one character fits: "…" alone, or nothing, as asked.
 */
std::string fitTextToWidth(const std::string& text, const glimra::ui::Font& font, float maxWidth, WhenNothingFits rule);

} // namespace vantor::desktop
