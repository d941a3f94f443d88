/*
 * Finds the theme that styles widgets, asking the application on each call and caching nothing
 * here.
 */
#include "glimra/ui/currentTheme.h"

#include "glimra/ui/application.h"
#include "glimra/ui/theme.h"

namespace glimra::ui {

std::shared_ptr<Theme> currentTheme()
{
    if (auto* app = Application::instance()) {
        if (auto theme = app->theme())
            return theme;
    }
    return lightTheme();
}

} // namespace glimra::ui
