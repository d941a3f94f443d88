#include "glimra/ui/paragraphDirection.h"

#include "glimra/gfx/utf8.h"

#include <fribidi.h>


namespace glimra::ui {

namespace {

const std::string_view leftToRightMark = "\xE2\x80\x8E";  // U+200E
const std::string_view rightToLeftMark = "\xE2\x80\x8F";  // U+200F

enum class FirstStrong { none, leftToRight, rightToLeft };

FirstStrong firstStrongOf(std::string_view text)
{
    const char* pos = text.data();
    const char* end = pos + text.size();
    int isolates = 0; // open isolates: what they hold does not count
    while (pos < end) {
        // ASCII letters are the common first strong characters: no table lookup for them.
        const auto byte = static_cast<unsigned char>(*pos);
        if (isolates == 0 && byte < 0x80 && ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'))
            return FirstStrong::leftToRight;
        const char32_t c = gfx::decodeUtf8(pos, end);
        if (c == 0)
            break;
        const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
        if (type == FRIBIDI_TYPE_LRI || type == FRIBIDI_TYPE_RLI || type == FRIBIDI_TYPE_FSI)
            ++isolates;
        else if (type == FRIBIDI_TYPE_PDI && isolates > 0)
            --isolates;
        else if (isolates == 0 && FRIBIDI_IS_LETTER(type))
            return FRIBIDI_IS_RTL(type) ? FirstStrong::rightToLeft : FirstStrong::leftToRight;
    }
    return FirstStrong::none;
}

} // namespace

bool isRightToLeftParagraph(std::string_view text) { return firstStrongOf(text) == FirstStrong::rightToLeft; }

std::string inParagraphDirection(std::string_view piece, bool rightToLeft)
{
    if (isRightToLeftParagraph(piece) == rightToLeft)
        return std::string(piece);
    std::string marked(rightToLeft ? rightToLeftMark : leftToRightMark);
    marked += piece;
    return marked;
}

float lineStartX(float left, float right, float width, bool rightToLeft)
{
    if (!rightToLeft || width <= right - left)
        return left;
    return right - width;
}

} // namespace glimra::ui
