#include "glimra/ui/complexText.h"

#include "glimra/gfx/utf8.h"

#include <hb.h>

namespace glimra::ui {

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

bool isEmojiModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// What a zero width joiner joins into one emoji: pictographs and the symbols
// that have emoji forms (a close approximation of Extended_Pictographic).
bool isPictographic(char32_t c)
{
    if (c >= 0x1F000 && c <= 0x1FFFF)
        return !isRegionalIndicator(c) && !isEmojiModifier(c);
    return c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139
        || (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2300 && c <= 0x23FF) || (c >= 0x25A0 && c <= 0x27BF)
        || (c >= 0x2900 && c <= 0x297F) || (c >= 0x2B00 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D
        || c == 0x3297 || c == 0x3299;
}

hb_unicode_funcs_t* unicode() { return hb_unicode_funcs_get_default(); }

bool isMark(char32_t c)
{
    switch (hb_unicode_general_category(unicode(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// The scripts whose virama links two consonants into one conjunct cluster.
bool linksConjuncts(hb_script_t script)
{
    switch (script) {
    case HB_SCRIPT_DEVANAGARI:
    case HB_SCRIPT_BENGALI:
    case HB_SCRIPT_GUJARATI:
    case HB_SCRIPT_ORIYA:
    case HB_SCRIPT_TELUGU:
    case HB_SCRIPT_MALAYALAM:
        return true;
    default:
        return false;
    }
}

/** The start of the character before `offset` (> 0): a byte that is not UTF-8 is a character of its own. */
std::size_t characterStartBefore(std::string_view text, std::size_t offset)
{
    return gfx::utf8CharacterStartBefore(text, offset);
}

char32_t characterAt(std::string_view text, std::size_t offset)
{
    const char* pos = text.data() + offset;
    return gfx::decodeUtf8(pos, text.data() + text.size());
}

/** How many regional indicators end at the character starting at `start`, it included. */
std::size_t regionalIndicatorsEndingAt(std::string_view text, std::size_t start)
{
    std::size_t count = 0;
    for (std::size_t at = start; isRegionalIndicator(characterAt(text, at)); at = characterStartBefore(text, at)) {
        ++count;
        if (at == 0)
            break;
    }
    return count;
}

} // namespace

bool isComplexCharacter(char32_t c)
{
    if (c < 0x0300)
        return false;
    if ((c >= 0x3400 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4))
        return false; // CJK ideographs, Hangul syllables
    if (c >= 0x0590 && c < 0x10A0)
        return true; // Hebrew, Arabic, Syriac, Thaana, NKo; the Indic scripts, Thai, Lao, Tibetan, Myanmar
    if ((c >= 0x1100 && c < 0x1200) || (c >= 0xD7B0 && c < 0xD800))
        return true; // conjoining Hangul jamo
    if ((c >= 0x1780 && c < 0x18B0) || (c >= 0x1900 && c < 0x1AB0) || (c >= 0x1B00 && c < 0x1C50))
        return true; // Khmer, Mongolian, Limbu to Tai Tham, Balinese to Lepcha
    if ((c >= 0xA800 && c < 0xAB00) || (c >= 0xABC0 && c < 0xAC00))
        return true; // Syloti Nagri to Meetei Mayek
    if ((c >= 0xFB1D && c < 0xFE00) || (c >= 0xFE70 && c < 0xFF00))
        return true; // Hebrew and Arabic presentation forms
    if ((c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C)
        return true; // joiners and bidi controls
    if (c >= 0xFE00 && c <= 0xFE0F)
        return true; // variation selectors
    if (c >= 0x10800 && c < 0x11D00)
        return true; // right-to-left and Indic scripts of the supplementary plane
    if (c >= 0x1E800 && c < 0x1F000)
        return true; // Mende Kikakui, Adlam, Arabic mathematical letters
    if (isRegionalIndicator(c) || isEmojiModifier(c) || (c >= 0xE0000 && c < 0xE01F0))
        return true; // flags, skin tones, tags, variation selectors
    return isMark(c);
}

bool needsComplexLayout(std::string_view text)
{
    const char* pos = text.data();
    const char* end = pos + text.size();
    while (pos < end) {
        const auto byte = static_cast<unsigned char>(*pos);
        if (byte == 0)
            return false;
        // ASCII, continuation bytes and the leads of characters below U+0300.
        if (byte < 0xCC) {
            ++pos;
            continue;
        }
        if (isComplexCharacter(gfx::decodeUtf8(pos, end)))
            return true;
    }
    return false;
}

bool continuesGrapheme(char32_t previous, char32_t next, std::size_t regionalIndicatorsBefore)
{
    if (next == zeroWidthJoiner || next == 0x200C)
        return true;
    if ((next >= 0xFE00 && next <= 0xFE0F) || (next >= 0xE0020 && next <= 0xE007F) || (next >= 0xE0100 && next <= 0xE01EF))
        return true;
    if (isEmojiModifier(next))
        return true;
    if (isRegionalIndicator(next))
        return isRegionalIndicator(previous) && regionalIndicatorsBefore % 2 == 1;
    if (previous == zeroWidthJoiner)
        return isPictographic(next);
    if (isMark(next))
        return true;
    if (hb_unicode_combining_class(unicode(), previous) == HB_UNICODE_COMBINING_CLASS_VIRAMA
        && hb_unicode_general_category(unicode(), next) == HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER) {
        const hb_script_t script = hb_unicode_script(unicode(), previous);
        return linksConjuncts(script) && hb_unicode_script(unicode(), next) == script;
    }
    return false;
}

bool isGraphemeBoundary(std::string_view text, std::size_t offset)
{
    if (offset == 0 || offset >= text.size())
        return true;
    if (!gfx::isUtf8CharacterBoundary(text, offset))
        return false;
    const char32_t next = characterAt(text, offset);
    const std::size_t start = characterStartBefore(text, offset);
    const char32_t previous = characterAt(text, start);
    if (!isComplexCharacter(next) && previous != zeroWidthJoiner)
        return true;
    return !continuesGrapheme(previous, next, regionalIndicatorsEndingAt(text, start));
}

std::size_t nextGraphemeBoundary(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    const char* pos = text.data() + offset;
    const char* end = text.data() + text.size();
    char32_t previous = gfx::decodeUtf8(pos, end);
    std::size_t indicators = isRegionalIndicator(previous) ? regionalIndicatorsEndingAt(text, offset) : 0;
    while (pos < end) {
        const char* after = pos;
        const char32_t next = gfx::decodeUtf8(after, end);
        if (!continuesGrapheme(previous, next, indicators))
            break;
        indicators = isRegionalIndicator(next) ? indicators + 1 : 0;
        previous = next;
        pos = after;
    }
    return std::size_t(pos - text.data());
}

std::size_t previousGraphemeBoundary(std::string_view text, std::size_t offset)
{
    std::size_t p = std::min(offset, text.size());
    while (p > 0) {
        p = characterStartBefore(text, p);
        if (isGraphemeBoundary(text, p))
            return p;
    }
    return 0;
}

std::size_t graphemeBoundaryAtOrBefore(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return text.size();
    return isGraphemeBoundary(text, offset) ? offset : previousGraphemeBoundary(text, offset);
}

} // namespace glimra::ui
