#pragma once

#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/typeface.h"
#include "glimra/ui/font.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimra::ui {

class TypefaceRegistry;

/**
 * The application's typefaces: which typeface serves a family and style
 * (every `Font` conversion asks), which one draws a character the requested
 * one lacks (the text layout asks per character), and the typefaces loaded
 * from the font files shipped with the application. It also keeps the UI
 * family, the monospace family, the fallback families and eight role fonts.
 *
 * Role fonts, all of width 5, upright, with the UI family unless said:
 *   0: 400/13  1: 600/13  2: 400/12  3: 700/12  4: 600/14  5: 700/16  6: 700/20
 *   7: the monospace family, 400/12.
 *
 * The UI family is "Inter" and the monospace family "JetBrainsMono" (both
 * registered from the assets folder by the main window). Characters they lack
 * are looked for in JetBrains Mono (symbols, box drawing), then in the colour
 * emoji face, then in the simplified-Chinese face of the CJK fonts the client
 * installs; anything else comes from whatever face fontconfig finds for it.
 * The emoji face comes after the symbol face so that symbols with a plain text
 * form keep it.
 *
 * Lookups before `setFontManager` answer empty. UI thread only.
 */
class FontCollection {
public:
    FontCollection();
    ~FontCollection();

    const std::string& uiFamily() const { return m_uiFamily; }
    /** An empty UI family means the font manager's default face. */
    void setUiFamily(std::string family);
    const std::string& monospaceFamily() const { return m_monospaceFamily; }
    void setMonospaceFamily(std::string family);
    const std::vector<std::string>& fallbackFamilies() const { return m_fallbackFamilies; }
    void setFallbackFamilies(std::vector<std::string> families) { m_fallbackFamilies = std::move(families); }

    /** Replaces the registry with an empty one on `manager`: every registration and cached answer goes. */
    void setFontManager(std::shared_ptr<gfx::FontManager> manager);

    /** A copy of the role's font; a role without one gives a default `Font`. */
    Font font(int role) const;
    void setFont(int role, Font font);

    /** The typeface of (family, style), registered or from the font manager; empty when there is none. */
    gfx::Typeface matchTypeface(const std::string& family, const gfx::FontStyle& style);
    /** The font manager's default face for the style (cached like every lookup). */
    gfx::Typeface defaultTypeface(const gfx::FontStyle& style);
    /** A typeface with a glyph for `character`, trying `requested`, the fallback families, then any face. */
    gfx::Typeface fallbackTypeface(const gfx::Typeface& requested, const gfx::FontStyle& style, char32_t character);
    /** What `fallbackTypeface` answers without asking the font manager; empty when only the manager can tell. */
    std::optional<gfx::Typeface> knownFallbackTypeface(const gfx::Typeface& requested, const gfx::FontStyle& style,
        char32_t character);
    /**
     * Keeps what the font manager, asked by another thread, answered for
     * `character` in `style` (empty: no face has it), as if this collection
     * had asked it: see TypefaceRegistry::adoptFallbackAnswer.
     */
    void adoptFallbackAnswer(const gfx::FontStyle& style, char32_t character, gfx::Typeface typeface);
    /** Whether (family, style) is answered without asking the font manager: registered, or asked before. */
    bool knowsTypeface(const std::string& family, const gfx::FontStyle& style) const;
    /** The font manager lookups go to; null before `setFontManager`. */
    std::shared_ptr<gfx::FontManager> fontManager() const;
    /**
     * Keeps `typeface` as the font manager's answer for (family, style), asked
     * by another thread (empty: there is none), unless it is answered already.
     */
    void adoptTypefaceAnswer(const std::string& family, const gfx::FontStyle& style, gfx::Typeface typeface);
    /** Makes `typeface` the answer for (family, style). */
    void registerTypeface(const std::string& family, const gfx::FontStyle& style, gfx::Typeface typeface);
    /**
     * Loads face `faceIndex` of a font file (UTF-8 path) and registers it under
     * (family, style); returns it, empty (and nothing registered) on failure.
     */
    gfx::Typeface loadTypeface(const std::string& path, const std::string& family, const gfx::FontStyle& style,
        int faceIndex);

    /**
     * Unique in the process to this collection's answers: a new value with
     * every family, font manager or registration that may change which
     * typeface a font converts to. What keeps converted fonts compares it.
     */
    std::uint64_t generation() const { return m_generation; }

    FontCollection(const FontCollection&) = delete;
    FontCollection& operator=(const FontCollection&) = delete;

private:
    std::string m_uiFamily = "Inter";
    std::string m_monospaceFamily = "JetBrainsMono";
    std::vector<std::string> m_fallbackFamilies = { "JetBrainsMono", "Noto Color Emoji", "Noto Sans CJK SC" };
    std::unordered_map<int, Font> m_roleFonts;
    std::unique_ptr<TypefaceRegistry> m_registry;
    std::uint64_t m_generation;
};

} // namespace glimra::ui
