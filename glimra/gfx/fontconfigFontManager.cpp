/*
 * Finds installed fonts through fontconfig and hands them out as typefaces. A lookup turns the
 * style into a pattern, adds the family or character if one was asked for, and lets fontconfig
 * pick the nearest font. Since that nearest font may lack the family or character, such answers
 * are checked before use. What passes is loaded through a map of faces kept per manager, so equal
 * answers share one typeface. The configuration is loaded in the constructor and released in the
 * destructor.
 */
#include "glimra/gfx/fontManager.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

namespace glimra::gfx {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Widths outside 1 to 9 take the nearest end: 5 reads entry 4, FC_WIDTH_NORMAL, while 0 reads the
// first entry and 12 the last.
double fontconfigWidth(int width)
{
    static constexpr std::array<double, 9> widths { FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED,
        FC_WIDTH_CONDENSED, FC_WIDTH_SEMICONDENSED, FC_WIDTH_NORMAL, FC_WIDTH_SEMIEXPANDED, FC_WIDTH_EXPANDED,
        FC_WIDTH_EXTRAEXPANDED, FC_WIDTH_ULTRAEXPANDED };
    return widths[std::size_t(std::clamp(width, 1, 9) - 1)];
}

int fontconfigSlant(int slant)
{
    switch (slant) {
    case FontStyle::Italic:
        return FC_SLANT_ITALIC;
    case FontStyle::Oblique:
        return FC_SLANT_OBLIQUE;
    // An unknown slant counts as upright.
    default:
        return FC_SLANT_ROMAN;
    }
}

Pattern makePattern(const FontStyle& style)
{
    Pattern pattern(FcPatternCreate());
    // fontconfig has a weight scale of its own, so the OpenType weight must be converted; the
    // clamp keeps it within 1 to 1000 first.
    FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(style.weight, 1, 1000)));
    FcPatternAddDouble(pattern.get(), FC_WIDTH, fontconfigWidth(style.width));
    FcPatternAddInteger(pattern.get(), FC_SLANT, fontconfigSlant(style.slant));
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    return pattern;
}

// Names that fontconfig resolves through aliases to other families: a match
// for them is right whatever family it has.
bool isGenericFamily(const std::string& family)
{
    static constexpr const char* generic[] = { "sans-serif", "sans", "serif", "monospace", "mono", "system-ui",
        "cursive", "fantasy", "emoji", "math" };
    return std::any_of(std::begin(generic), std::end(generic), [&](const char* g) {
        return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(g),
                   reinterpret_cast<const FcChar8*>(family.c_str()))
            == 0;
    });
}

// fontconfig's own rule for family names: case and blanks do not matter.
bool sameFamilyName(std::string_view a, std::string_view b)
{
    // Returns the next character that is not a space, in lower case, or -1 at the end. Both names
    // are walked in step, so "DejaVu Sans" equals "dejavusans", and a name that ends early differs
    // because -1 matches no character.
    auto next = [](std::string_view s, std::size_t& i) -> int {
        while (i < s.size() && s[i] == ' ')
            ++i;
        return i < s.size() ? std::tolower(static_cast<unsigned char>(s[i++])) : -1;
    };
    std::size_t i = 0, j = 0;
    for (;;) {
        int x = next(a, i), y = next(b, j);
        if (x != y)
            return false;
        if (x < 0)
            return true;
    }
}

bool hasFamily(FcPattern* match, const std::string& family)
{
    FcChar8* name = nullptr;
    // A font can carry several family names, for instance one per language, so each is tried until
    // fontconfig has no more. The strings belong to the pattern and are not freed here.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (sameFamilyName(reinterpret_cast<const char*>(name), family))
            return true;
    }
    return false;
}

} // namespace

struct FontconfigFontManager::Impl {
    FcConfig* config = nullptr;

    // A face loaded from fontconfig's answers, so the same face is one
    // typeface. Made once, by whichever thread asks first; another asking
    // meanwhile waits for that one face, never for the others.
    struct FaceSlot {
        std::once_flag made;
        Typeface typeface;
    };
    std::mutex facesMutex;
    std::map<std::tuple<std::string, int, int>, std::shared_ptr<FaceSlot>> faces;

    // Takes over the query pattern and returns a new one that the caller owns, or null without a
    // configuration. Both substitutions must run before FcFontMatch: the first applies the
    // configured rules and aliases, the second fills in what is still unset.
    Pattern match(Pattern pattern)
    {
        if (!config)
            return nullptr;
        FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        return Pattern(FcFontMatch(config, pattern.get(), &result));
    }

    // A weight of -1 means the face as the file gives it; any other weight is a clone made from
    // that face. The lock covers just the map lookup, so a slow load does not hold up other faces.
    // The nested call for -1 runs with the lock released and on another slot's flag, so it cannot
    // wait for itself. Whatever the load yields is kept, an empty typeface too.
    Typeface face(const std::string& path, int index, int weight)
    {
        std::shared_ptr<FaceSlot> slot;
        {
            std::lock_guard lock(facesMutex);
            auto& entry = faces[std::make_tuple(path, index, weight)];
            if (!entry)
                entry = std::make_shared<FaceSlot>();
            slot = entry;
        }
        std::call_once(slot->made, [&] {
            slot->typeface = weight < 0 ? Typeface::fromFile(path, index) : face(path, index, -1).withWeight(weight);
        });
        return slot->typeface;
    }

    /** The typeface a match names; variable faces are set to the weight asked for. */
    Typeface typefaceOf(FcPattern* match, const FontStyle& style)
    {
        FcChar8* file = nullptr;
        int index = 0;
        // A null match ends here as an empty typeface, so callers may pass on a failed match
        // unchecked.
        if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
            return {};
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        std::string path(reinterpret_cast<const char*>(file));
        // A named instance of a variable font: go to the whole face and set the
        // weight ourselves, so any weight in the axis range is exact.
        Typeface base = face(path, index & 0xFFFF, -1);
        // The low 16 bits of the index are the face in the file, the high ones a named instance.
        // Index 0x20001 is instance 2 of face 1: with a weight axis, face 1 is set to the style's
        // weight; without one, the full index is loaded to keep the instance.
        if (base.hasWeightAxis())
            return face(path, index & 0xFFFF, std::clamp(style.weight, 1, 1000));
        return index > 0xFFFF ? face(path, index, -1) : base;
    }
};

FontconfigFontManager::FontconfigFontManager()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->config = FcInitLoadConfigAndFonts();
}

FontconfigFontManager::~FontconfigFontManager()
{
    m_impl->faces.clear();
    if (m_impl->config)
        FcConfigDestroy(m_impl->config);
}

Typeface FontconfigFontManager::matchFamilyStyle(const std::string& family, const FontStyle& style)
{
    if (family.empty())
        return defaultTypeface(style);
    Pattern pattern = makePattern(style);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    Pattern match = m_impl->match(std::move(pattern));
    // fontconfig always answers with some font; an unknown family must fail.
    if (!match || (!hasFamily(match.get(), family) && !isGenericFamily(family)))
        return {};
    return m_impl->typefaceOf(match.get(), style);
}

Typeface FontconfigFontManager::defaultTypeface(const FontStyle& style)
{
    Pattern match = m_impl->match(makePattern(style));
    return m_impl->typefaceOf(match.get(), style);
}

Typeface FontconfigFontManager::matchStyleCharacter(const FontStyle& style, char32_t character)
{
    Pattern pattern = makePattern(style);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, FcChar32(character));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so ours is dropped at once.
    FcCharSetDestroy(wanted);
    Pattern match = m_impl->match(std::move(pattern));
    // The match is only the closest font, so its coverage is asked for the character itself;
    // without it the caller gets an empty typeface rather than one that would draw the missing
    // glyph.
    FcCharSet* coverage = nullptr;
    if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &coverage) != FcResultMatch
        || !FcCharSetHasChar(coverage, FcChar32(character)))
        return {};
    return m_impl->typefaceOf(match.get(), style);
}

Typeface FontconfigFontManager::makeFromFile(const std::string& path, int faceIndex)
{
    // Bypasses the map of faces, which holds only fontconfig's answers.
    return Typeface::fromFile(path, faceIndex);
}

} // namespace glimra::gfx
