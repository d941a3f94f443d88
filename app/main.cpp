#include "app/app.h"
#include "app/crashReporter.h"
#include "glimra/ui/sdl/sdlPlatform.h"

#include <exception>
#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    // Crash reporting comes first so that a crash anywhere after this line leaves a report;
    // the reporter outlives the application.
    std::unique_ptr<vantor::crash::CrashReporter> crashReporter;
    try {
        crashReporter = vantor::crash::createCrashReporter();
        glimra::ui::sdl::installPlatform(); // the UI thread's platform, before anything of the framework
        vantor::desktop::App app(argc, argv, crashReporter.get());
        auto result = app.exec();
        if (!result) {
            std::cerr << "Error: " << result.error().message() << std::endl;
            return 1;
        }
        return *result;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << std::endl;
        return 1;
    }
}
