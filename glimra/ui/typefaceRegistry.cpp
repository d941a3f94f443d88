#include "glimra/ui/typefaceRegistry.h"

#include "glimra/common/logging.h"

#include <algorithm>
#include <functional>

namespace glimra::ui {

namespace {

std::size_t combine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

/**
 * The first code point of the stretch of Unicode `character` lies in. The
 * big blocks of one script (CJK ideographs, kana, Hangul) are one stretch
 * each, since one face draws them; elsewhere a stretch is 128 code points,
 * about a small block.
 */
char32_t unicodeStretch(char32_t character)
{
    struct Block {
        char32_t first, last;
    };
    static constexpr Block blocks[] = {
        { 0x2E80, 0x2FDF }, // CJK radicals, Kangxi radicals
        { 0x3000, 0x30FF }, // CJK symbols and punctuation, hiragana, katakana
        { 0x3100, 0x31FF }, // bopomofo, Hangul compatibility jamo, kanbun, strokes
        { 0x3200, 0x33FF }, // enclosed CJK letters, CJK compatibility
        { 0x3400, 0x4DBF }, // CJK ideographs extension A
        { 0x4E00, 0x9FFF }, // CJK unified ideographs
        { 0xAC00, 0xD7AF }, // Hangul syllables
        { 0xF900, 0xFAFF }, // CJK compatibility ideographs
        { 0xFF00, 0xFFEF }, // half- and full-width forms
        { 0x20000, 0x3FFFF }, // CJK ideographs, supplementary and tertiary planes
    };
    for (const Block& block : blocks) {
        if (character >= block.first && character <= block.last)
            return block.first;
    }
    return character & ~char32_t(0x7F);
}

} // namespace

std::size_t TypefaceRegistry::TypefaceKeyHash::operator()(const TypefaceKeyView& k) const
{
    std::size_t h = std::hash<std::string_view>()(k.family);
    h = combine(h, std::size_t(k.slant));
    h = combine(h, std::size_t(k.width));
    return combine(h, std::size_t(k.weight));
}

std::size_t TypefaceRegistry::FallbackKeyHash::operator()(const FallbackKey& k) const
{
    std::size_t h = std::size_t(k.character);
    h = combine(h, std::size_t(k.slant));
    h = combine(h, std::size_t(k.width));
    return combine(h, std::size_t(k.weight));
}

TypefaceRegistry::TypefaceRegistry(std::shared_ptr<gfx::FontManager> fontManager)
    : m_fontManager(std::move(fontManager))
{
}

gfx::Typeface TypefaceRegistry::match(const std::string& family, const gfx::FontStyle& style)
{
    TypefaceKeyView view { style.slant, style.width, style.weight, family };
    if (auto it = m_typefaces.find(view); it != m_typefaces.end())
        return it->second; // found, registered, or known to be missing
    if (!m_fontManager)
        return {};
    gfx::Typeface answer
        = family.empty() ? m_fontManager->defaultTypeface(style) : m_fontManager->matchFamilyStyle(family, style);
    // A missing family is remembered too: painting must not query fontconfig every frame.
    m_typefaces.emplace(TypefaceKey { style.slant, style.width, style.weight, family }, answer);
    logTrace() << "Matched font family '" << family << "' with style " << formatFontStyle(style) << ": "
               << formatTypeface(answer);
    return answer;
}

bool TypefaceRegistry::knows(const std::string& family, const gfx::FontStyle& style) const
{
    return m_typefaces.contains(TypefaceKeyView { style.slant, style.width, style.weight, family });
}

void TypefaceRegistry::adoptAnswer(const std::string& family, const gfx::FontStyle& style, gfx::Typeface typeface)
{
    m_typefaces.try_emplace(TypefaceKey { style.slant, style.width, style.weight, family }, std::move(typeface));
}

void TypefaceRegistry::registerTypeface(const std::string& family, const gfx::FontStyle& style,
    gfx::Typeface typeface)
{
    if (!typeface)
        return;
    m_typefaces.insert_or_assign(TypefaceKey { style.slant, style.width, style.weight, family }, std::move(typeface));
    logTrace() << "Registered typeface for family '" << family << "' with style " << formatFontStyle(style);
}

std::optional<gfx::Typeface> TypefaceRegistry::knownFallbackTypeface(const gfx::Typeface& requested,
    const gfx::FontStyle& style, const std::vector<std::string>& families, char32_t character)
{
    if (requested && requested.glyphForChar(character) != 0)
        return requested;
    FallbackKey key { character, style.slant, style.width, style.weight };
    if (auto it = m_fallbacks.find(key); it != m_fallbacks.end())
        return it->second ? it->second : requested;
    for (const auto& family : families) {
        auto known = m_typefaces.find(TypefaceKeyView { style.slant, style.width, style.weight, family });
        if (known == m_typefaces.end()) {
            if (m_fontManager)
                return std::nullopt; // the manager is asked for the family first
            continue; // no manager: match() answers empty
        }
        if (known->second && known->second.glyphForChar(character) != 0) {
            m_fallbacks.emplace(key, known->second);
            return known->second;
        }
    }
    if (gfx::Typeface nearby = nearbyFallback(key)) {
        m_fallbacks.emplace(key, nearby);
        return nearby;
    }
    if (m_fontManager)
        return std::nullopt;
    m_fallbacks.emplace(key, gfx::Typeface());
    return requested;
}

gfx::Typeface TypefaceRegistry::fallbackTypeface(const gfx::Typeface& requested, const gfx::FontStyle& style,
    const std::vector<std::string>& families, char32_t character)
{
    if (std::optional<gfx::Typeface> known = knownFallbackTypeface(requested, style, families, character))
        return *known;
    // Only the manager can tell: a family not looked up yet, or any face.
    FallbackKey key { character, style.slant, style.width, style.weight };
    for (const auto& family : families) {
        gfx::Typeface candidate = match(family, style);
        if (candidate && candidate.glyphForChar(character) != 0) {
            m_fallbacks.emplace(key, candidate);
            return candidate;
        }
    }
    if (gfx::Typeface nearby = nearbyFallback(key)) {
        m_fallbacks.emplace(key, nearby);
        return nearby;
    }
    if (gfx::Typeface any = m_fontManager->matchStyleCharacter(style, character)) {
        m_fallbacks.emplace(key, any);
        keepNearby(key, any);
        return any;
    }
    m_fallbacks.emplace(key, gfx::Typeface());
    return requested;
}

void TypefaceRegistry::adoptFallbackAnswer(const gfx::FontStyle& style, const std::vector<std::string>& families,
    char32_t character, gfx::Typeface typeface)
{
    FallbackKey key { character, style.slant, style.width, style.weight };
    if (m_fallbacks.contains(key))
        return;
    if (typeface) {
        // As if asked here: the next lookup of the character tries the
        // families, then the faces found near it, this one among them.
        keepNearby(key, std::move(typeface));
        return;
    }
    for (const auto& family : families) {
        auto known = m_typefaces.find(TypefaceKeyView { style.slant, style.width, style.weight, family });
        if (known == m_typefaces.end() || (known->second && known->second.glyphForChar(character) != 0))
            return; // a family may draw it after all
    }
    if (!nearbyFallback(key))
        m_fallbacks.emplace(key, gfx::Typeface());
}

void TypefaceRegistry::keepNearby(const FallbackKey& key, gfx::Typeface typeface)
{
    auto& nearby = m_nearbyFallbacks[stretchKeyOf(key)];
    if (std::find(nearby.begin(), nearby.end(), typeface) == nearby.end())
        nearby.push_back(std::move(typeface));
}

char32_t TypefaceRegistry::stretchOf(char32_t character) { return unicodeStretch(character); }

TypefaceRegistry::FallbackKey TypefaceRegistry::stretchKeyOf(FallbackKey key)
{
    key.character = unicodeStretch(key.character);
    return key;
}

gfx::Typeface TypefaceRegistry::nearbyFallback(const FallbackKey& key) const
{
    const auto found = m_nearbyFallbacks.find(stretchKeyOf(key));
    if (found == m_nearbyFallbacks.end())
        return {};
    for (const gfx::Typeface& face : found->second) {
        if (face.glyphForChar(key.character) != 0)
            return face;
    }
    return {};
}

gfx::Typeface TypefaceRegistry::makeFromFile(const std::string& path, int faceIndex)
{
    return m_fontManager ? m_fontManager->makeFromFile(path, faceIndex) : gfx::Typeface();
}

std::string formatFontStyle(const gfx::FontStyle& style)
{
    const char* slant = "unknown";
    switch (style.slant) {
    case gfx::FontStyle::Upright:
        slant = "upright";
        break;
    case gfx::FontStyle::Italic:
        slant = "italic";
        break;
    case gfx::FontStyle::Oblique:
        slant = "oblique";
        break;
    }
    return "{weight: " + std::to_string(style.weight) + ", width: " + std::to_string(style.width) + ", slant: " + slant
        + "}";
}

std::string formatTypeface(const gfx::Typeface& typeface)
{
    if (!typeface)
        return "null";
    return "{family: \"" + typeface.familyName() + "\", style: " + formatFontStyle(typeface.style())
        + ", id: " + std::to_string(typeface.uniqueId()) + "}";
}

} // namespace glimra::ui
