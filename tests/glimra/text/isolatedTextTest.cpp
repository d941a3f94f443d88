// A name between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL
// ISOLATE, as the client joins names to counts, dates and sentences: the
// text around it keeps its order whatever the name's script, and the two
// characters draw nothing and take no room.

#include "glimra/ui/font.h"
#include "glimra/ui/textLayout.h"
#include "tests/glimra/text/systemFontsTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace glimra;

namespace {

const std::string fsi = "\u2068";
const std::string pdi = "\u2069";

/** A glyph that leaves ink, where the layout draws it. */
struct Inked {
    gfx::GlyphId glyph;
    float x;
};

class IsolatedText : public SystemFontsTest {
protected:
    ui::ShapedText layout(const std::string& text) { return ui::layoutText(text, ui::Font("Inter", 400, 0, 16), fonts); }

    /** The glyphs with ink, left to right; a glyph 0 (a missing character's box) fails the test. */
    std::vector<Inked> inked(const ui::ShapedText& shaped, float shift = 0)
    {
        std::vector<Inked> glyphs;
        for (const gfx::TextBlob::Run& run : shaped.blob.runs()) {
            for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
                EXPECT_NE(run.glyphs[i], 0) << "a box for a character " << run.font.typeface().familyName() << " lacks";
                if (!run.font.glyphBounds(run.glyphs[i]).isEmpty())
                    glyphs.push_back({ run.glyphs[i], run.xs[i] + shift });
            }
        }
        std::ranges::stable_sort(glyphs, {}, &Inked::x);
        return glyphs;
    }

    /** The pieces laid out each on its own, one after the other. */
    std::vector<Inked> piecesInARow(const std::vector<std::string>& pieces)
    {
        std::vector<Inked> glyphs;
        float x = 0;
        for (const std::string& piece : pieces) {
            const ui::ShapedText shaped = layout(piece);
            const std::vector<Inked> own = inked(shaped, x);
            glyphs.insert(glyphs.end(), own.begin(), own.end());
            x += shaped.width;
        }
        return glyphs;
    }
};

std::string glyphsText(const std::vector<Inked>& glyphs)
{
    std::string text;
    for (const Inked& glyph : glyphs)
        text += std::to_string(glyph.glyph) + "@" + std::to_string(int(glyph.x * 10)) + " ";
    return text;
}

} // namespace

// Each text, its names isolated, paints exactly as its pieces laid out one
// after the other: the counts after a Persian file name, the date after a
// Hebrew author, the arrow between two Hebrew names, the counts after an
// Arabic branch. Without the isolates, a name takes its neighbours into its
// own order.
TEST_F(IsolatedText, TheTextAroundAnIsolatedNameKeepsItsOrder)
{
    struct Piece {
        std::string text;
        bool name = false;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        { "a Persian file and its counts", { { "یادداشت.txt", true }, { "   +1 \u22120" } } },
        { "a Hebrew author between an id and a date",
            { { "1e8f38c7  \u00B7  " }, { "עמית כהן", true }, { "  \u00B7  3 years, 1 month ago" } } },
        { "a Hebrew branch renamed", { { "Rename " }, { "ישן", true }, { " \u2192 " }, { "חדש", true } } },
        { "an Arabic branch ahead and behind", { { "إصلاح", true }, { " (\u21912 \u21931)" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string isolated, plain;
        std::vector<std::string> texts;
        for (const Piece& piece : c.pieces) {
            isolated += piece.name ? fsi + piece.text + pdi : piece.text;
            plain += piece.text;
            texts.push_back(piece.text);
        }
        const ui::ShapedText joined = layout(isolated);
        const std::vector<Inked> expected = piecesInARow(texts);
        const std::vector<Inked> drawn = inked(joined);
        ASSERT_EQ(drawn.size(), expected.size()) << glyphsText(drawn);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].glyph, expected[i].glyph) << "glyph " << i << ": " << glyphsText(drawn);
            EXPECT_NEAR(drawn[i].x, expected[i].x, 0.01) << "glyph " << i;
        }
        float piecesWidth = 0;
        for (const std::string& text : texts)
            piecesWidth += layout(text).width;
        EXPECT_NEAR(joined.width, piecesWidth, 0.01) << "the isolates' marks take no room";
        EXPECT_NE(glyphsText(inked(layout(plain))), glyphsText(expected))
            << "without the isolates the names reorder their neighbours";
    }
}
