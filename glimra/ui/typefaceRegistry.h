#pragma once

#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/typeface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace glimra::ui {

/**
 * The typeface caches of a `FontCollection` over one font manager:
 * - (family, style) lookups, together with the typefaces the application
 *   registers under a family of its choice; family names are compared byte for
 *   byte, so case matters;
 * - per-character fallback answers, keyed by character and style only, so an
 *   answer found for one family serves every family that lacks the character.
 * Every answer is asked of the font manager once, a negative one included, and
 * kept until the registry goes. UI thread only; nothing here throws.
 */
class TypefaceRegistry {
public:
    /** `fontManager` may be null: then every lookup answers empty. */
    explicit TypefaceRegistry(std::shared_ptr<gfx::FontManager> fontManager);

    /**
     * The registered or matched typeface of (family, style); an empty family asks
     * for the manager's default face of the style. Empty when there is none.
     */
    gfx::Typeface match(const std::string& family, const gfx::FontStyle& style);
    /** Whether (family, style) is answered without the manager: registered, or asked before. */
    bool knows(const std::string& family, const gfx::FontStyle& style) const;
    /**
     * Keeps `typeface` as the manager's answer for (family, style), found by
     * another thread (empty: none), unless (family, style) is answered already.
     */
    void adoptAnswer(const std::string& family, const gfx::FontStyle& style, gfx::Typeface typeface);
    /** Makes `typeface` the answer for (family, style), over any earlier answer. An empty typeface changes nothing. */
    void registerTypeface(const std::string& family, const gfx::FontStyle& style, gfx::Typeface typeface);
    /**
     * A typeface that draws `character`: `requested` when it has a glyph for it;
     * else the first of `families` that has one; else a face an earlier answer
     * found for a character of the same stretch of Unicode (a CJK block, or
     * 128 code points elsewhere), when it has one; else any face the manager
     * finds for it; else `requested` (whose missing-glyph box then shows).
     */
    gfx::Typeface fallbackTypeface(const gfx::Typeface& requested, const gfx::FontStyle& style,
        const std::vector<std::string>& families, char32_t character);
    /**
     * What `fallbackTypeface` answers when that takes no question to the
     * manager (a family not looked up yet, or a search for any face): empty
     * when it would.
     */
    std::optional<gfx::Typeface> knownFallbackTypeface(const gfx::Typeface& requested, const gfx::FontStyle& style,
        const std::vector<std::string>& families, char32_t character);
    /**
     * Keeps what another thread's question to the manager answered for
     * `character` in `style`: the face found serves the characters of its
     * stretch of Unicode it has, as one found here would; no face at all is
     * the answer once every one of `families` is known and none of them, nor
     * a face found for the stretch, has the character. An answer this
     * registry holds already stays.
     */
    void adoptFallbackAnswer(const gfx::FontStyle& style, const std::vector<std::string>& families, char32_t character,
        gfx::Typeface typeface);
    /** The first code point of the stretch of Unicode whose characters share the faces found for one of them. */
    static char32_t stretchOf(char32_t character);
    /** Loads a font file; registers nothing. Empty without a font manager or for a bad file. */
    gfx::Typeface makeFromFile(const std::string& path, int faceIndex);

    const std::shared_ptr<gfx::FontManager>& fontManager() const { return m_fontManager; }

private:
    struct TypefaceKey {
        int slant, width, weight;
        std::string family;
    };
    struct TypefaceKeyView {
        int slant, width, weight;
        std::string_view family;
    };
    struct TypefaceKeyHash {
        using is_transparent = void;
        std::size_t operator()(const TypefaceKeyView& k) const;
        std::size_t operator()(const TypefaceKey& k) const
        {
            return (*this)(TypefaceKeyView { k.slant, k.width, k.weight, k.family });
        }
    };
    struct TypefaceKeyEqual {
        using is_transparent = void;
        template<typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return a.slant == b.slant && a.width == b.width && a.weight == b.weight
                && std::string_view(a.family) == std::string_view(b.family);
        }
    };
    struct FallbackKey {
        char32_t character;
        int slant, width, weight;
        friend bool operator==(const FallbackKey&, const FallbackKey&) = default;
    };
    struct FallbackKeyHash {
        std::size_t operator()(const FallbackKey& k) const;
    };

    /** The key of the stretch of Unicode `key`'s character lies in, in its style. */
    static FallbackKey stretchKeyOf(FallbackKey key);
    gfx::Typeface nearbyFallback(const FallbackKey& key) const;
    /** Keeps a face the manager found for `key`'s character among those of its stretch. */
    void keepNearby(const FallbackKey& key, gfx::Typeface typeface);

    std::shared_ptr<gfx::FontManager> m_fontManager;
    // An entry holding an empty typeface is a final "no such face".
    std::unordered_map<TypefaceKey, gfx::Typeface, TypefaceKeyHash, TypefaceKeyEqual> m_typefaces;
    std::unordered_map<FallbackKey, gfx::Typeface, FallbackKeyHash> m_fallbacks;
    // The faces the manager found, by stretch of Unicode (FallbackKey::character
    // holds the stretch's first code point): asking a face is a table lookup,
    // asking fontconfig a third of a millisecond, and a screen of Chinese asks
    // for hundreds of characters.
    std::unordered_map<FallbackKey, std::vector<gfx::Typeface>, FallbackKeyHash> m_nearbyFallbacks;
};

/** "{weight: 400, width: 5, slant: upright}"; slants above 2 print "unknown". */
std::string formatFontStyle(const gfx::FontStyle& style);
/** "{family: "Inter", style: {…}, id: 7}", or "null" for an empty typeface. */
std::string formatTypeface(const gfx::Typeface& typeface);

} // namespace glimra::ui
