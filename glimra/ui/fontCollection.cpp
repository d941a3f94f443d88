/*
 * Keeps the application's font families and role fonts, and forwards typeface lookups to a
 * registry it owns. Each change that can alter which typeface a font converts to also takes a new
 * generation number, which tells holders of converted fonts that theirs are out of date. A new
 * method that changes such answers must do the same.
 */
#include "glimra/ui/fontCollection.h"

#include "glimra/ui/typefaceRegistry.h"

#include <atomic>

namespace glimra::ui {

namespace {

// One counter serves all collections, so two of them never share a number; it is atomic, and the
// first value given out is 1.
std::uint64_t nextGeneration()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

} // namespace

// The registry exists from the start, on a null manager, so the forwarding methods need no null
// check.
FontCollection::FontCollection()
    : m_roleFonts {
        { 0, Font("", 400, 0, 13) },
        { 1, Font("", 600, 0, 13) },
        { 2, Font("", 400, 0, 12) },
        { 3, Font("", 700, 0, 12) },
        { 4, Font("", 600, 0, 14) },
        { 5, Font("", 700, 0, 16) },
        { 6, Font("", 700, 0, 20) },
        { 7, Font("JetBrainsMono", 400, 0, 12) },
    }
    , m_registry(std::make_unique<TypefaceRegistry>(nullptr))
    , m_generation(nextGeneration())
{
}

FontCollection::~FontCollection() = default;

void FontCollection::setUiFamily(std::string family)
{
    // Fonts with an empty family convert through this name, so their typefaces may change with it.
    m_uiFamily = std::move(family);
    m_generation = nextGeneration();
}

void FontCollection::setMonospaceFamily(std::string family)
{
    m_monospaceFamily = std::move(family);
    m_generation = nextGeneration();
}

void FontCollection::setFontManager(std::shared_ptr<gfx::FontManager> manager)
{
    m_registry = std::make_unique<TypefaceRegistry>(std::move(manager));
    m_generation = nextGeneration();
}

Font FontCollection::font(int role) const
{
    auto it = m_roleFonts.find(role);
    return it != m_roleFonts.end() ? it->second : Font();
}

// No new generation: a role only selects a Font, and what a given Font converts to stays the same.
void FontCollection::setFont(int role, Font font) { m_roleFonts.insert_or_assign(role, std::move(font)); }

gfx::Typeface FontCollection::matchTypeface(const std::string& family, const gfx::FontStyle& style)
{
    return m_registry->match(family, style);
}

gfx::Typeface FontCollection::defaultTypeface(const gfx::FontStyle& style) { return m_registry->match({}, style); }

gfx::Typeface FontCollection::fallbackTypeface(const gfx::Typeface& requested, const gfx::FontStyle& style,
    char32_t character)
{
    return m_registry->fallbackTypeface(requested, style, m_fallbackFamilies, character);
}

std::optional<gfx::Typeface> FontCollection::knownFallbackTypeface(const gfx::Typeface& requested,
    const gfx::FontStyle& style, char32_t character)
{
    return m_registry->knownFallbackTypeface(requested, style, m_fallbackFamilies, character);
}

void FontCollection::adoptFallbackAnswer(const gfx::FontStyle& style, char32_t character, gfx::Typeface typeface)
{
    m_registry->adoptFallbackAnswer(style, m_fallbackFamilies, character, std::move(typeface));
}

bool FontCollection::knowsTypeface(const std::string& family, const gfx::FontStyle& style) const
{
    return m_registry->knows(family, style);
}

std::shared_ptr<gfx::FontManager> FontCollection::fontManager() const { return m_registry->fontManager(); }

// Unlike registerTypeface, this leaves the generation alone, because it only stores what a lookup
// would have found by itself.
void FontCollection::adoptTypefaceAnswer(const std::string& family, const gfx::FontStyle& style,
    gfx::Typeface typeface)
{
    m_registry->adoptAnswer(family, style, std::move(typeface));
}

void FontCollection::registerTypeface(const std::string& family, const gfx::FontStyle& style, gfx::Typeface typeface)
{
    m_registry->registerTypeface(family, style, std::move(typeface));
    m_generation = nextGeneration();
}

gfx::Typeface FontCollection::loadTypeface(const std::string& path, const std::string& family,
    const gfx::FontStyle& style, int faceIndex)
{
    gfx::Typeface typeface = m_registry->makeFromFile(path, faceIndex);
    // Passed as a copy because the typeface is also returned. On failure neither the registry nor
    // the generation changes, and the caller gets the empty typeface.
    if (typeface)
        registerTypeface(family, style, typeface);
    return typeface;
}

} // namespace glimra::ui
