/*
 * Shortens a text to a given width through glimra's elideToWidth, and lets the caller's rule
 * decide what remains when even that yields nothing.
 */
#include "desktop/mainWindow/textFitting.h"

#include "glimra/ui/font.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textPainter.h"

namespace vantor::desktop {

namespace {

const std::string ellipsis = "\xE2\x80\xA6";

} // namespace

std::string fitTextToWidth(const std::string& text, const glimra::ui::Font& font, float maxWidth, WhenNothingFits rule)
{
    if (text.empty())
        return text;
    if (auto fitted = glimra::ui::elideToWidth(text, ellipsis, maxWidth, glimra::ui::TextMeasurer(font)))
        return std::move(*fitted);
    // The ellipsis is returned here without being checked against maxWidth.
    return rule == WhenNothingFits::drawEllipsis ? ellipsis : std::string();
}

} // namespace vantor::desktop
