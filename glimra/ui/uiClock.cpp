/*
 * The application is looked up on each call, so the clock changes when one comes or goes.
 */
#include "glimra/ui/uiClock.h"

#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"

namespace glimra::ui {

std::chrono::steady_clock::time_point uiClockNow()
{
    if (auto* app = Application::instance())
        return app->platform().now();
    return std::chrono::steady_clock::now();
}

} // namespace glimra::ui
