#pragma once

// The first text in a script the UI font lacks (Hebrew, Arabic, Devanagari,
// emoji) costs its layout more than the text: fontconfig searching for the
// face that draws it, a third of a millisecond or more a search in each
// style, opening that face, and HarfBuzz reading the face's tables and
// planning how it shapes the script, milliseconds of the thread that lays
// the text out. A worker does that ahead for texts about to be laid out:
// the font collection then answers their characters without a search, the
// faces are open and HarfBuzz shapes from its plans, and the UI thread lays
// the texts out in a fraction of the time, as it would have laid them out.

#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/gfx/typeface.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimra::ui {

class FontCollection;

class TextLayoutWarmup {
public:
    /** A text about to be laid out in a font, with the fallback of the collection. */
    struct Text {
        gfx::ScaledFont font;
        std::string text;
    };

    /**
     * The UI thread: what laying `texts` out with the fallback of `fonts`
     * would ask its font manager, and which of them are shaped. Nothing to
     * ask without a font manager.
     */
    TextLayoutWarmup(FontCollection& fonts, std::vector<Text> texts);
    ~TextLayoutWarmup();

    /** Nothing to do ahead: `fonts` answers every character itself and no text is shaped. */
    bool isEmpty() const { return m_styles.empty() && m_shaped.empty(); }
    /** The characters in `style` only the font manager can tell the face of, in the order met (for tests). */
    std::vector<char32_t> charactersToAsk(const gfx::FontStyle& style) const;

    /**
     * Any thread, once: asks the font manager what the collection could not
     * answer, a search for a character only where no face it found for that
     * stretch of Unicode has it, opens the faces it finds, and shapes the
     * texts that need it with the faces that will draw them.
     */
    void run();
    /**
     * The UI thread, after run(): `fonts` answers those characters from what
     * its manager said, as if it had asked it itself, unless it has since
     * asked it or changed its manager.
     */
    void adoptInto(FontCollection& fonts) const;

private:
    /** The questions of one style, and what the manager answered. */
    struct StyleLookups {
        gfx::FontStyle style;
        // Each fallback family's face as the collection knows it; empty: to ask.
        std::vector<std::optional<gfx::Typeface>> families;
        std::vector<bool> familyAsked;
        std::vector<char32_t> characters; // only the manager can tell their faces
        std::vector<std::pair<char32_t, gfx::Typeface>> answers; // the manager's, in the order asked
    };
    /** A text that is shaped, with the face of each of its characters as far as the collection knows it. */
    struct ShapedText {
        gfx::ScaledFont font;
        std::string text;
        std::vector<char32_t> characters;
        std::vector<std::size_t> starts;     // the byte each character starts at, and the end
        std::vector<gfx::Typeface> faces;    // empty: the manager is asked
        std::size_t style = 0;               // into m_styles, when some face is to be found
    };

    StyleLookups& lookupsOf(FontCollection& fonts, const gfx::FontStyle& style);
    void lookUp(StyleLookups& lookups);
    /** The face the lookups give `character` (not the requested face's own). */
    gfx::Typeface foundFace(const StyleLookups& lookups, char32_t character) const;
    void shape(const ShapedText& text) const;

    std::shared_ptr<gfx::FontManager> m_manager;
    std::vector<std::string> m_families;
    std::vector<StyleLookups> m_styles;
    std::vector<ShapedText> m_shaped;
};

} // namespace glimra::ui
