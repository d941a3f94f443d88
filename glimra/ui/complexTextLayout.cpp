/*
 * Turns one line of mixed-direction or multi-script text into positioned glyphs and, when asked,
 * into the extents of its grapheme clusters. Decoded characters get a bidi level, a script and a
 * typeface, and neighbours that agree on these form a run. Runs and their glyphs stay stored in
 * text order; only the drawing loop follows visual order, and it sets the x of each run, which the
 * cluster pass then reads. Characters are counted by index within the steps, while glyph clusters
 * and the resulting text clusters use byte offsets, with Characters converting between the two.
 */
#include "glimra/ui/complexTextLayout.h"

#include "glimra/gfx/glyphShaping.h"
#include "glimra/gfx/utf8.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/resolvedScripts.h"
#include "glimra/ui/fontCollection.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

namespace glimra::ui {

namespace {

// Relaxed order is enough: the number stands alone and no other data is published through it.
std::atomic<std::size_t> complexLayouts { 0 };

/** The text decoded: its characters and the byte each starts at (and the text's end after the last). */
struct Characters {
    std::vector<char32_t> chars;
    // One entry longer than `chars`, so starts[first + count] is a valid end for a run that
    // reaches the last character.
    std::vector<std::uint32_t> starts;

    explicit Characters(std::string_view text)
    {
        chars.reserve(text.size());
        starts.reserve(text.size() + 1);
        const char* pos = text.data();
        const char* end = pos + text.size();
        while (pos < end) {
            starts.push_back(std::uint32_t(pos - text.data()));
            chars.push_back(gfx::decodeUtf8(pos, end));
        }
        starts.push_back(std::uint32_t(text.size()));
    }

    std::size_t size() const { return chars.size(); }
    /** The character whose bytes hold `offset`. */
    std::size_t indexOf(std::size_t offset) const
    {
        // The search leaves out the final entry, so the text's end maps to the last character. For
        // "aéb" the starts are 0, 1, 3, 4: offset 2 finds the 3 at index 2 and gives character 1,
        // the é.
        auto it = std::upper_bound(starts.begin(), starts.end() - 1, std::uint32_t(offset));
        return it == starts.begin() ? 0 : std::size_t(it - starts.begin()) - 1;
    }
};

/** Each character's embedding level after rules L1 (trailing white space at the paragraph's level). */
struct BidiLevels {
    // Even levels read left to right, odd ones right to left.
    std::vector<FriBidiLevel> levels;
    bool rightToLeft = false;

    explicit BidiLevels(const std::vector<char32_t>& chars)
        : levels(chars.size(), 0)
    {
        const auto n = FriBidiStrIndex(chars.size());
        std::vector<FriBidiCharType> types(chars.size());
        std::vector<FriBidiBracketType> brackets(chars.size());
        // char32_t and FriBidiChar are both 32-bit code points.
        const auto* text = reinterpret_cast<const FriBidiChar*>(chars.data());
        // The types come first because the bracket lookup reads them.
        fribidi_get_bidi_types(text, n, types.data());
        fribidi_get_bracket_types(text, n, types.data(), brackets.data());
        // Neutral on input, so the first strong character decides; the call below replaces it with
        // the resolved direction.
        FriBidiParType direction = FRIBIDI_PAR_ON;
        // The result is the highest level plus one, so 0 can only mean failure.
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) {
            std::ranges::fill(levels, 0); // out of memory: left to right, as simple text
            return;
        }
        // With no string and no index map to reorder, the call only adjusts the levels of trailing
        // white space. If it fails, the whole text takes the paragraph's level.
        if (fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr, nullptr) == 0)
            std::ranges::fill(levels, FRIBIDI_DIR_TO_LEVEL(direction));
        rightToLeft = FRIBIDI_IS_RTL(direction);
    }
};

bool isDefaultIgnorable(char32_t c)
{
    // These need no glyph of their own, so a face that lacks them can still draw the cluster.
    return c == 0x034F || c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

/** Whether a cluster asks for the emoji form: a presentation selector, a keycap, a skin tone, a flag or a tag. */
bool wantsEmoji(std::span<const char32_t> cluster)
{
    // A zero width joiner is not in the list: a joined sequence with none of these takes its face
    // from its base character.
    return std::ranges::any_of(cluster, [](char32_t c) {
        return c == 0xFE0F || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0x1F1E6 && c <= 0x1F1FF)
            || (c >= 0xE0020 && c <= 0xE007F);
    });
}

/** Picks the typeface of each grapheme cluster: one face draws a cluster whole. */
class ClusterFaces {
public:
    // `fonts` may be null, and then the requested typeface draws everything. `requested` is kept
    // by reference and must outlive this object.
    ClusterFaces(const gfx::Typeface& requested, const gfx::FontStyle& style, FontCollection* fonts)
        : m_requested(requested)
        , m_style(style)
        , m_fonts(fonts)
    {
    }

    gfx::Typeface faceOf(std::span<const char32_t> cluster)
    {
        // The cluster must hold at least one character.
        const char32_t base = cluster.front();
        if (cluster.size() > 1 && wantsEmoji(cluster)) {
            // Runs before the ordinary choice because the requested face often has the base. In a
            // keycap (1, U+FE0F, U+20E3) it would have the digit and keep the cluster from the
            // emoji face.
            if (const gfx::Typeface& emoji = emojiFace(); emoji && emoji.glyphForChar(base) != 0)
                return emoji;
        }
        gfx::Typeface face = faceOf(base);
        for (char32_t c : cluster.subspan(1)) {
            // Glyph 0 means that the face lacks the character.
            if (isDefaultIgnorable(c) || face.glyphForChar(c) != 0)
                continue;
            // A mark the base's face lacks: a face that has both draws them together.
            gfx::Typeface other = faceOf(c);
            // Having the mark and the base is not enough: a face that misses another character of
            // the cluster is passed over, and the next missing character gets its try.
            if (other.glyphForChar(base) != 0 && hasAll(other, cluster))
                return other;
        }
        // No single face has the whole cluster, so the base's face draws it, missing characters
        // included.
        return face;
    }

private:
    gfx::Typeface faceOf(char32_t c)
    {
        if (!m_fonts || m_requested.glyphForChar(c) != 0)
            return m_requested;
        return m_fonts->fallbackTypeface(m_requested, m_style, c);
    }

    static bool hasAll(const gfx::Typeface& face, std::span<const char32_t> cluster)
    {
        return std::ranges::all_of(cluster, [&](char32_t c) { return isDefaultIgnorable(c) || face.glyphForChar(c) != 0; });
    }

    /** The first fallback family that draws in colour. */
    const gfx::Typeface& emojiFace()
    {
        if (m_emojiSearched || !m_fonts)
            return m_emoji;
        // Set before the search, so that a search that finds nothing is not repeated for each
        // later emoji cluster. The empty typeface it leaves is turned down in faceOf.
        m_emojiSearched = true;
        for (const std::string& family : m_fonts->fallbackFamilies()) {
            gfx::Typeface face = m_fonts->matchTypeface(family, m_style);
            if (face && face.hasColorGlyphs()) {
                m_emoji = std::move(face);
                break;
            }
        }
        return m_emoji;
    }

    const gfx::Typeface& m_requested;
    gfx::FontStyle m_style;
    FontCollection* m_fonts;
    gfx::Typeface m_emoji;
    bool m_emojiSearched = false;
};

/** Characters of one level, script and typeface, in text order. */
struct Run {
    std::size_t first = 0; // characters
    std::size_t count = 0;
    FriBidiLevel level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    gfx::Typeface face;
    // One right-to-left or complex character is enough to have the whole run shaped.
    bool shaped = false;
    // The run's glyphs are one unbroken stretch of the vector that the runs share.
    std::size_t firstGlyph = 0;
    std::size_t glyphCount = 0;
    float x = 0; // where its first glyph is placed, once the runs are in visual order

    bool rightToLeft() const { return (level & 1) != 0; }
};

/** The runs in the order they are drawn, left to right (rule L2: reverse every sequence at or above each odd level). */
std::vector<std::size_t> visualOrder(const std::vector<Run>& runs)
{
    // Holds run indices and leaves `runs` untouched. Levels 0, 1, 2, 1, 0 show the effect: level 2
    // reverses run 2 alone, then level 1 reverses runs 1 to 3, giving 0, 3, 2, 1, 4.
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    int highest = 0;
    // Higher than a level can be, so without an odd level the loop below does not run and text
    // order stays.
    int lowestOdd = 256; // none: every run is left to right
    for (const Run& run : runs) {
        highest = std::max(highest, int(run.level));
        if (run.rightToLeft())
            lowestOdd = std::min(lowestOdd, int(run.level));
    }
    for (int level = highest; level >= lowestOdd; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            // Run i has already passed the level test, so j moves at least one step and the outer
            // loop ends.
            while (j < order.size() && runs[order[j]].level >= level)
                ++j;
            std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    return order;
}

/**
 * The grapheme clusters of the runs where the glyphs were placed: each
 * HarfBuzz cluster's extent and advance go to the grapheme clusters that start
 * in it, shared equally when a ligature draws several (an Arabic lam-alef), or
 * to the cluster before when it starts inside one.
 */
std::vector<TextCluster> placeClusters(std::string_view text, const Characters& characters,
    const std::vector<bool>& graphemeStarts, const std::vector<Run>& runs, const std::vector<gfx::ShapedGlyph>& glyphs)
{
    // A stretch of adjacent glyphs that carry the same cluster value, which is a byte offset into
    // the text.
    struct Piece {
        std::uint32_t cluster;
        float left, right;
        float advance; // of its glyphs
    };
    std::vector<TextCluster> clusters;
    std::vector<Piece> pieces;
    for (const Run& run : runs) {
        pieces.clear();
        // Needs the x set while the runs were placed, so this function has to come after that
        // loop.
        float pen = run.x;
        for (std::size_t g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) {
            const gfx::ShapedGlyph& glyph = glyphs[g];
            const float after = pen + glyph.advance;
            if (!pieces.empty() && pieces.back().cluster == glyph.cluster) {
                // Extents come from advances, not from the ink. Taking both minimum and maximum
                // keeps left <= right even if an advance is negative.
                pieces.back().left = std::min(pieces.back().left, std::min(pen, after));
                pieces.back().right = std::max(pieces.back().right, std::max(pen, after));
                pieces.back().advance += glyph.advance;
            } else {
                pieces.push_back({ glyph.cluster, std::min(pen, after), std::max(pen, after), glyph.advance });
            }
            pen = after;
        }
        // Right-to-left glyphs can come with falling cluster values. Text order is needed below,
        // where a piece ends at the next cluster value.
        std::ranges::stable_sort(pieces, {}, &Piece::cluster);
        const std::size_t runEnd = characters.starts[run.first + run.count];
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            // Already merged into the first piece with this value by the loop below.
            if (p > 0 && pieces[p].cluster == pieces[p - 1].cluster)
                continue;
            float left = pieces[p].left, right = pieces[p].right, advance = pieces[p].advance;
            std::size_t next = p + 1;
            for (; next < pieces.size() && pieces[next].cluster == pieces[p].cluster; ++next) {
                left = std::min(left, pieces[next].left);
                right = std::max(right, pieces[next].right);
                advance += pieces[next].advance;
            }
            // The HarfBuzz cluster covers the bytes up to the next distinct value, or to the run's
            // end for the last one.
            const std::size_t pieceEnd = next < pieces.size() ? pieces[next].cluster : runEnd;
            const std::size_t firstChar = characters.indexOf(pieces[p].cluster);
            std::vector<std::size_t> startsHere;
            for (std::size_t c = firstChar; c < characters.size() && characters.starts[c] < pieceEnd; ++c) {
                if (graphemeStarts[c])
                    startsHere.push_back(characters.starts[c]);
            }
            // True when the piece begins inside a grapheme cluster that started earlier, for
            // instance where a script change cuts a cluster into two runs.
            const bool leading = startsHere.empty() || startsHere.front() != characters.starts[firstChar];
            // At least 1, since an empty list makes `leading` true; the divisions below rely on
            // it.
            const std::size_t parts = startsHere.size() + (leading ? 1 : 0);
            const float share = (right - left) / float(parts);
            const float advanceShare = advance / float(parts);
            // Part k counts in text order, so right-to-left parts are taken from the right. A
            // lam-alef from 20 to 32 has a share of 6: the lam gets 26 to 32, the alef 20 to 26.
            const auto part = [&](std::size_t k) {
                return run.rightToLeft() ? std::pair { right - float(k + 1) * share, right - float(k) * share }
                                         : std::pair { left + float(k) * share, left + float(k + 1) * share };
            };
            std::size_t k = 0;
            if (leading) {
                const auto [l, r] = part(k++);
                // With no cluster before it, this part belongs to nothing and is dropped.
                if (!clusters.empty()) {
                    clusters.back().left = std::min(clusters.back().left, l);
                    clusters.back().right = std::max(clusters.back().right, r);
                    clusters.back().advance += advanceShare;
                }
            }
            for (std::size_t start : startsHere) {
                const auto [l, r] = part(k++);
                // The end is a placeholder until the last loop sets it.
                clusters.push_back({ start, 0, l, r, run.rightToLeft(), advanceShare });
            }
        }
    }
    // Runs are in text order and so are their pieces: each cluster ends where the next starts.
    std::ranges::stable_sort(clusters, {}, &TextCluster::start);
    // Starts 0, 1, 3 in a text of 5 bytes get the ends 1, 3, 5. Characters of a run without glyphs
    // fall to the cluster before them, so no gap opens between clusters.
    for (std::size_t i = 0; i < clusters.size(); ++i)
        clusters[i].end = i + 1 < clusters.size() ? clusters[i + 1].start : text.size();
    return clusters;
}

} // namespace

LaidOutLine layoutComplexText(std::string_view text, const gfx::ScaledFont& font, const gfx::FontStyle& style,
    FontCollection* fonts, bool withClusters)
{
    // Without a NUL, find gives npos and substr keeps the whole text. Cutting only the tail leaves
    // byte offsets valid for the caller's text.
    text = text.substr(0, text.find('\0'));
    LaidOutLine line;
    // Returns before the counter, so such calls are not counted as layouts.
    if (text.empty() || !font.typeface())
        return line;
    complexLayouts.fetch_add(1, std::memory_order_relaxed);
    const Characters characters(text);
    const std::vector<char32_t>& chars = characters.chars;
    const std::size_t n = chars.size();
    const BidiLevels bidi(chars);
    line.rightToLeft = bidi.rightToLeft;
    const std::vector<hb_script_t> scripts = resolvedScripts(chars);

    std::vector<bool> graphemeStarts(n, true);
    std::size_t indicators = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Character 0 is skipped and stays a start, which the run loop needs to pick a face before
        // it first uses one.
        if (i > 0 && continuesGrapheme(chars[i - 1], chars[i], indicators))
            graphemeStarts[i] = false;
        const bool indicator = chars[i] >= 0x1F1E6 && chars[i] <= 0x1F1FF;
        // Counts within the cluster so far, so indicators pair up. With four in a row the count
        // goes 1, 2, 1, 2: the third sees an even count and starts the second flag.
        indicators = indicator ? (graphemeStarts[i] ? 1 : indicators + 1) : 0;
    }

    // Runs: a new one wherever the level, the script or the cluster's typeface changes.
    ClusterFaces faces(font.typeface(), style, fonts);
    std::vector<Run> runs;
    gfx::Typeface face;
    for (std::size_t i = 0; i < n; ++i) {
        if (graphemeStarts[i]) {
            std::size_t end = i + 1;
            while (end < n && !graphemeStarts[end])
                ++end;
            // Chosen once at the cluster's start and kept for its other characters, so a change of
            // face never splits a cluster; a change of level or script still can.
            face = faces.faceOf(std::span(chars).subspan(i, end - i));
        }
        if (runs.empty() || runs.back().level != bidi.levels[i] || runs.back().script != scripts[i]
            || !(runs.back().face == face))
            runs.push_back({ i, 0, bidi.levels[i], scripts[i], face });
        Run& run = runs.back();
        ++run.count;
        // In "cafe" followed by U+0301 the accent has the whole run shaped, while a plain Latin
        // run beside a Hebrew one keeps a glyph per character.
        run.shaped = run.shaped || run.rightToLeft() || isComplexCharacter(chars[i]);
    }

    std::vector<gfx::ShapedGlyph> glyphs;
    glyphs.reserve(n);
    for (Run& run : runs) {
        gfx::ScaledFont runFont = font;
        runFont.setTypeface(run.face);
        run.firstGlyph = glyphs.size();
        if (run.shaped) {
            const std::size_t start = characters.starts[run.first];
            // The whole text goes in with the run's byte range, not a cut-out piece: placeClusters
            // looks the glyphs' cluster values up as offsets into the whole text.
            gfx::shapeGlyphs(runFont, text,
                { start, characters.starts[run.first + run.count] - start, run.rightToLeft(), std::uint32_t(run.script) },
                glyphs);
        } else {
            for (std::size_t i = run.first; i < run.first + run.count; ++i) {
                gfx::ShapedGlyph glyph;
                glyph.glyph = run.face.glyphForChar(chars[i]);
                // The same kind of byte offset as in shaped runs, so placeClusters handles both
                // alike.
                glyph.cluster = characters.starts[i];
                runFont.glyphWidths({ &glyph.glyph, 1 }, { &glyph.advance, 1 });
                glyphs.push_back(glyph);
            }
        }
        // Taken as a difference because shaping may append more or fewer glyphs than the run has
        // characters.
        run.glyphCount = glyphs.size() - run.firstGlyph;
    }

    gfx::TextBlobBuilder builder;
    float pen = 0;
    for (std::size_t index : visualOrder(runs)) {
        Run& run = runs[index];
        // Set before the test for empty runs, so each run has a position even when it draws
        // nothing.
        run.x = pen;
        if (run.glyphCount == 0)
            continue;
        gfx::ScaledFont runFont = font;
        runFont.setTypeface(run.face);
        const auto placed = builder.allocRunPos(runFont, run.glyphCount, 0);
        for (std::size_t g = 0; g < run.glyphCount; ++g) {
            const gfx::ShapedGlyph& glyph = glyphs[run.firstGlyph + g];
            placed.glyphs[g] = glyph.glyph;
            // The offset moves this glyph alone; the pen goes on by the advance, so a shifted mark
            // does not push what follows.
            placed.xs[g] = pen + glyph.offsetX;
            placed.yOffsets[g] = glyph.offsetY;
            pen += glyph.advance;
        }
    }
    // After the last run the pen holds the sum of the advances, which is the line's width.
    line.shaped = { builder.make(), pen };
    if (withClusters)
        line.clusters = placeClusters(text, characters, graphemeStarts, runs, glyphs);
    return line;
}

std::size_t complexLayoutCount() { return complexLayouts.load(std::memory_order_relaxed); }

} // namespace glimra::ui
