/*
 * Does the slow font work for a set of texts ahead of their layout, in three steps. Construction
 * notes which families and characters the font collection has no answer for yet and copies the
 * answers it has. Running asks the font manager for the rest and shapes the complex texts once,
 * using only the state gathered here and not the collection. Adopting then hands the new answers
 * to the collection, so it has nothing to give before the run.
 */
#include "glimra/ui/textLayoutWarmup.h"

#include "glimra/gfx/glyphShaping.h"
#include "glimra/gfx/utf8.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/resolvedScripts.h"
#include "glimra/ui/typefaceRegistry.h"

#include <hb.h>

#include <algorithm>

namespace glimra::ui {

namespace {

bool drawsCharacter(const gfx::Typeface& face, char32_t character)
{
    // Glyph 0 means the face lacks the character; an empty face draws nothing.
    return face && face.shapingGlyphForChar(character) != 0;
}

} // namespace

TextLayoutWarmup::TextLayoutWarmup(FontCollection& fonts, std::vector<Text> texts)
    : m_manager(fonts.fontManager())
    , m_families(fonts.fallbackFamilies())
{
    // Without a manager nothing is gathered, which leaves the run with no work.
    if (!m_manager)
        return;
    for (Text& text : texts) {
        const gfx::Typeface& requested = text.font.typeface();
        if (!requested)
            continue;
        // The style a layout of the font looks its fallback up in.
        const gfx::FontStyle style = requested.style();
        // Layout stops at the first NUL, so later characters are not looked up. Without a NUL,
        // find gives npos and substr keeps the whole text.
        const std::string_view laidOut = std::string_view(text.text).substr(0, text.text.find('\0'));
        const bool shaped = needsComplexLayout(laidOut);
        ShapedText shapedText;
        StyleLookups* lookups = nullptr;
        const char* pos = laidOut.data();
        const char* end = pos + laidOut.size();
        while (pos < end) {
            const std::size_t start = std::size_t(pos - laidOut.data());
            const char32_t character = gfx::decodeUtf8(pos, end);
            std::optional<gfx::Typeface> face = fonts.knownFallbackTypeface(requested, style, character);
            if (!face) {
                lookups = &lookupsOf(fonts, style);
                // Each character is listed once per style, however many texts hold it.
                if (std::find(lookups->characters.begin(), lookups->characters.end(), character) == lookups->characters.end())
                    lookups->characters.push_back(character);
            }
            if (shaped) {
                shapedText.characters.push_back(character);
                shapedText.starts.push_back(start);
                // An empty face marks a character still to be resolved, which shape does after the
                // lookups.
                shapedText.faces.push_back(face ? std::move(*face) : gfx::Typeface());
            }
        }
        if (!shaped)
            continue;
        // The layout looks for the colour emoji face among the families: those not known yet are asked too.
        if (!lookups) {
            for (const std::string& family : m_families) {
                if (!fonts.knowsTypeface(family, style)) {
                    lookups = &lookupsOf(fonts, style);
                    break;
                }
            }
        }
        // One extra start closes the last character, so a run's length is a difference of two
        // starts. Two Hebrew letters of two bytes each give 0, 2, 4.
        shapedText.starts.push_back(laidOut.size());
        // Stored as an index because a later text with a new style may make m_styles grow and move
        // its elements.
        shapedText.style = lookups ? std::size_t(lookups - m_styles.data()) : 0;
        // The requested typeface is a reference into this font, so the font is moved out only
        // after its last use.
        shapedText.font = std::move(text.font);
        shapedText.text = std::string(laidOut);
        m_shaped.push_back(std::move(shapedText));
    }
}

TextLayoutWarmup::~TextLayoutWarmup() = default;

// Finds or creates the record for a style. Its two family lists run parallel to m_families: a
// family the collection knows gets its answer at once, any other stays nullopt and is marked as
// asked. Adding another style may invalidate the returned reference.
TextLayoutWarmup::StyleLookups& TextLayoutWarmup::lookupsOf(FontCollection& fonts, const gfx::FontStyle& style)
{
    auto found = std::find_if(m_styles.begin(), m_styles.end(), [&](const StyleLookups& lookups) {
        return lookups.style == style;
    });
    if (found != m_styles.end())
        return *found;
    StyleLookups& lookups = m_styles.emplace_back();
    lookups.style = style;
    for (const std::string& family : m_families) {
        const bool known = fonts.knowsTypeface(family, style);
        lookups.families.push_back(known ? std::optional(fonts.matchTypeface(family, style)) : std::nullopt);
        lookups.familyAsked.push_back(!known);
    }
    return lookups;
}

std::vector<char32_t> TextLayoutWarmup::charactersToAsk(const gfx::FontStyle& style) const
{
    for (const StyleLookups& lookups : m_styles) {
        if (lookups.style == style)
            return lookups.characters;
    }
    return {};
}

// Lookups for all styles come first, since shaping picks its faces from their results.
void TextLayoutWarmup::run()
{
    for (StyleLookups& lookups : m_styles)
        lookUp(lookups);
    for (const ShapedText& text : m_shaped)
        shape(text);
}

void TextLayoutWarmup::lookUp(StyleLookups& lookups)
{
    for (std::size_t family = 0; family < m_families.size(); ++family) {
        if (!lookups.families[family])
            lookups.families[family] = m_manager->matchFamilyStyle(m_families[family], lookups.style);
    }
    // The collection tries the families, then the faces found for a character
    // of the same stretch of Unicode, then asks: so does this, and a stretch
    // of one script costs one search, unless a character of it needs a face
    // the one found lacks.
    for (const char32_t character : lookups.characters) {
        if (foundFace(lookups, character))
            continue;
        gfx::Typeface any = m_manager->matchStyleCharacter(lookups.style, character);
        any.openForRendering();
        // The answer is stored without testing that it draws the character; foundFace makes that
        // test whenever it considers reusing it.
        lookups.answers.emplace_back(character, std::move(any));
    }
}

// Families win over earlier answers, in their listed order. An empty result means that nothing
// gathered so far draws the character.
gfx::Typeface TextLayoutWarmup::foundFace(const StyleLookups& lookups, char32_t character) const
{
    for (const std::optional<gfx::Typeface>& family : lookups.families) {
        if (family && drawsCharacter(*family, character))
            return *family;
    }
    const char32_t stretch = TypefaceRegistry::stretchOf(character);
    for (const auto& [asked, face] : lookups.answers) {
        if (TypefaceRegistry::stretchOf(asked) == stretch && drawsCharacter(face, character))
            return face;
    }
    return {};
}

void TextLayoutWarmup::shape(const ShapedText& text) const
{
    // Runs of one face and one script, in the direction of the script: what
    // HarfBuzz reads of a face and plans for a script comes with the first
    // run it shapes, wherever the layout cuts the text later.
    const gfx::Typeface& requested = text.font.typeface();
    // A copy, since the gaps are filled here while the gathered text stays unchanged. A gap takes
    // the requested face if that has the character, then a looked-up face, and finally the
    // requested face anyway, so that each run has a face to shape with.
    std::vector<gfx::Typeface> faces = text.faces;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (faces[i])
            continue;
        if (drawsCharacter(requested, text.characters[i]))
            faces[i] = requested;
        else if (!m_styles.empty())
            faces[i] = foundFace(m_styles[text.style], text.characters[i]);
        if (!faces[i])
            faces[i] = requested;
    }
    const std::vector<hb_script_t> scripts = resolvedScripts(text.characters);
    std::vector<gfx::ShapedGlyph> glyphs;
    for (std::size_t first = 0; first < faces.size();) {
        std::size_t last = first + 1;
        // Extends the run while both face and script stay the same: faces A A B in one script give
        // the runs 0 to 2 and 2 to 3.
        while (last < faces.size() && faces[last] == faces[first] && scripts[last] == scripts[first])
            ++last;
        gfx::ScaledFont font = text.font;
        font.setTypeface(faces[first]);
        const bool rightToLeft = hb_script_get_horizontal_direction(scripts[first]) == HB_DIRECTION_RTL;
        const std::size_t start = text.starts[first];
        // The range is a byte offset and length within the whole text. For a final run, last
        // equals the character count and reads the extra closing start.
        gfx::shapeGlyphs(font, text.text, { start, text.starts[last] - start, rightToLeft, std::uint32_t(scripts[first]) },
            glyphs);
        // The glyphs are not used; the vector only serves the next run again.
        glyphs.clear();
        first = last;
    }
}

void TextLayoutWarmup::adoptInto(FontCollection& fonts) const
{
    // Answers from one font manager are not handed to a collection that uses another.
    if (fonts.fontManager() != m_manager)
        return;
    for (const StyleLookups& lookups : m_styles) {
        for (std::size_t family = 0; family < m_families.size(); ++family) {
            // Passes on just the families that were unknown at construction and have been looked
            // up since.
            if (lookups.familyAsked[family] && lookups.families[family])
                fonts.adoptTypefaceAnswer(m_families[family], lookups.style, *lookups.families[family]);
        }
        for (const auto& [character, face] : lookups.answers)
            fonts.adoptFallbackAnswer(lookups.style, character, face);
    }
}

} // namespace glimra::ui
