#include "app/app.h"
#include "foundation/applicationPaths.h"
#include "foundation/crashReporter.h"
#include "glimra/ui/sdl/sdlPlatform.h"

#include <exception>
#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    // Help is answered before anything is opened: it works even when the data folder does not.
    if (auto exitCode = vantor::desktop::App::answerCommandLine(argc, argv))
        return *exitCode;
    // Crash reporting comes first so that a crash anywhere after this line leaves a report;
    // the reporter outlives the application.
    std::unique_ptr<vantor::crash::CrashReporter> crashReporter;
    try {
        vantor::createPrivateDataDirectory(); // before anything writes into it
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
