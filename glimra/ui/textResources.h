#pragma once

namespace glimra::ui {

class FontCollection;
class TextLayoutCache;

/**
 * The font collection and the shared text-layout cache that `Font`
 * conversion, styles and widgets draw text with. The application installs its
 * own pair for its lifetime; code that paints without an application (tools,
 * style tests) installs one of its own. Installing is scoped: the object
 * installs itself on construction and puts back the previous pair when it
 * goes. UI thread only.
 */
class TextResources {
public:
    /** Both must outlive this object. */
    TextResources(FontCollection& fonts, TextLayoutCache& layoutCache);
    ~TextResources();

    TextResources(const TextResources&) = delete;
    TextResources& operator=(const TextResources&) = delete;

    /** The installed pair, or null when none is. */
    static TextResources* current();

    FontCollection& fonts() const { return m_fonts; }
    TextLayoutCache& layoutCache() const { return m_layoutCache; }

private:
    FontCollection& m_fonts;
    TextLayoutCache& m_layoutCache;
    TextResources* m_previous;
};

} // namespace glimra::ui
