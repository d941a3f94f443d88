#pragma once

#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/typeface.h"

#include <memory>
#include <string>

namespace glimra::gfx {

/**
 * Where typefaces come from: the system's fonts by family and style, the
 * default face, a face for a character, or a font file. Every answer may be
 * empty. `FontconfigFontManager` is the platform's implementation; the UI's
 * `TypefaceRegistry` caches what it answers.
 */
class FontManager {
public:
    virtual ~FontManager() = default;

    /** The face of exactly this family closest to the style; empty when the family is not installed. */
    virtual Typeface matchFamilyStyle(const std::string& family, const FontStyle& style) = 0;
    /** The system's default face for the style; empty only when no font at all is available. */
    virtual Typeface defaultTypeface(const FontStyle& style) = 0;
    /** A face of any family that has a glyph for the character, closest to the style; empty when none has. */
    virtual Typeface matchStyleCharacter(const FontStyle& style, char32_t character) = 0;
    /** Face `faceIndex` of a font file; empty when it cannot be loaded. */
    virtual Typeface makeFromFile(const std::string& path, int faceIndex) = 0;
};

/**
 * The font manager over fontconfig and FreeType. It reads the process's
 * fontconfig configuration (FONTCONFIG_FILE, when set, names it), so tests can
 * point it at a private configuration. A font file is loaded once: asking for
 * the same face again returns the same typeface, whichever thread asked for
 * it first. Variable faces are set to the weight asked for. Any thread: a
 * worker can open a large face before the UI thread's first text needs it.
 */
class FontconfigFontManager final : public FontManager {
public:
    /** Loads the configuration and its font list; a broken configuration gives a manager that finds nothing. */
    FontconfigFontManager();
    ~FontconfigFontManager() override;

    Typeface matchFamilyStyle(const std::string& family, const FontStyle& style) override;
    Typeface defaultTypeface(const FontStyle& style) override;
    Typeface matchStyleCharacter(const FontStyle& style, char32_t character) override;
    Typeface makeFromFile(const std::string& path, int faceIndex) override;

    FontconfigFontManager(const FontconfigFontManager&) = delete;
    FontconfigFontManager& operator=(const FontconfigFontManager&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace glimra::gfx
