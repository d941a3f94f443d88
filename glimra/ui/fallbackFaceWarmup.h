#pragma once

// The faces of the fallback families opened before the first text that needs
// them. A CJK face of 65,535 glyphs takes milliseconds to open, twice (its
// metrics and its glyph images), and the frame that first shows Chinese
// would open them: a worker opens them instead, while the window is made.

#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/typeface.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {

class FontCollection;

class FallbackFaceWarmup {
public:
    /**
     * The UI thread: the fallback families of `fonts` in each of `styles`
     * that it has not looked up yet. Nothing to open without a font manager.
     */
    FallbackFaceWarmup(const FontCollection& fonts, const std::vector<gfx::FontStyle>& styles);

    /** The faces to open; each opens apart. */
    std::size_t size() const { return m_faces.size(); }
    /**
     * Any thread, one at a time for each face, different faces at once: opens
     * face `index`, with what rendering its glyphs needs.
     */
    void open(std::size_t index);
    /**
     * The UI thread, once every face is opened: `fonts` answers each of them
     * (a family without a face too) from now on without asking its font
     * manager, unless it has since looked it up itself or changed its manager.
     */
    void adoptInto(FontCollection& fonts) const;

private:
    struct Face {
        std::string family;
        gfx::FontStyle style;
        gfx::Typeface typeface;
    };
    std::shared_ptr<gfx::FontManager> m_manager;
    std::vector<Face> m_faces;
};

} // namespace glimra::ui
