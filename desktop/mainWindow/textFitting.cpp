#include "desktop/mainWindow/textFitting.h"

#include "common/textHelpers.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textPainter.h"

namespace vantor::desktop {

namespace {

const std::string ellipsis = "\xE2\x80\xA6";

} // namespace

std::string fitTextToWidth(const std::string& text, const glimra::ui::Font& font, float maxWidth, WhenNothingFits rule)
{
    glimra::ui::TextMeasurer measure(font);
    if (text.empty() || measure.advance(text) <= maxWidth)
        return text;
    const float limit = maxWidth - measure.advance(ellipsis);
    // The longest prefix that ends where a character starts; widths are measured whole, since
    // kerning makes a prefix's width differ from the sum of its characters'.
    for (std::size_t end = text.size(); end > 0; --end) {
        if (end < text.size() && (isUtf8ContinuationByte(text[end]) || !glimra::ui::isGraphemeBoundary(text, end)))
            continue; // never between a letter and its marks, nor inside an emoji sequence
        if (measure.advance(std::string_view(text).substr(0, end)) <= limit)
            return text.substr(0, end) + ellipsis;
    }
    return rule == WhenNothingFits::drawEllipsis ? ellipsis : std::string();
}

} // namespace vantor::desktop
