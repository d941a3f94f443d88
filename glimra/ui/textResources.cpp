/*
 * Links the installed pairs through m_previous like a stack, so they must be destroyed in the
 * reverse order of their construction.
 */
#include "glimra/ui/textResources.h"

namespace glimra::ui {

namespace {

TextResources* installed = nullptr;

} // namespace

TextResources::TextResources(FontCollection& fonts, TextLayoutCache& layoutCache)
    : m_fonts(fonts)
    , m_layoutCache(layoutCache)
    , m_previous(installed)
{
    installed = this;
}

TextResources::~TextResources()
{
    if (installed == this)
        installed = m_previous;
}

TextResources* TextResources::current() { return installed; }

} // namespace glimra::ui
