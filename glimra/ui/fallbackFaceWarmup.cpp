/*
 * Prepares fallback typefaces in three steps: the constructor lists the missing ones, open fills
 * them in, and adoptInto hands them to the collection. The list does not change size after
 * construction, so calls for different indexes write to different entries.
 */
#include "glimra/ui/fallbackFaceWarmup.h"

#include "glimra/ui/fontCollection.h"

namespace glimra::ui {

FallbackFaceWarmup::FallbackFaceWarmup(const FontCollection& fonts, const std::vector<gfx::FontStyle>& styles)
    : m_manager(fonts.fontManager())
{
    if (!m_manager)
        return;
    for (const gfx::FontStyle& style : styles) {
        for (const std::string& family : fonts.fallbackFamilies()) {
            if (!fonts.knowsTypeface(family, style))
                m_faces.push_back({ family, style, {} });
        }
    }
}

void FallbackFaceWarmup::open(std::size_t index)
{
    // Without a manager the list is empty, so at() throws before the null manager is used.
    Face& face = m_faces.at(index);
    face.typeface = m_manager->matchFamilyStyle(face.family, face.style);
    face.typeface.openForRendering();
}

void FallbackFaceWarmup::adoptInto(FontCollection& fonts) const
{
    if (fonts.fontManager() != m_manager)
        return;
    // An answer the collection found itself meanwhile is the same face, and stays.
    for (const Face& face : m_faces)
        fonts.adoptTypefaceAnswer(face.family, face.style, face.typeface);
}

} // namespace glimra::ui
