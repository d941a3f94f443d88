#include "app/app.h"
#include "app/quitSignals.h"
#include "common/heapTuning.h"
#include "foundation/crashReporter.h"
#include "glimra/common/childReaper.h"
#include "glimra/ui/sdl/sdlPlatform.h"
#include "glimra/ui/sdl/windowClass.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

void blockQuitSignalsFirst(int, char**, char**) { vantor::desktop::QuitSignals::blockAtProcessStart(); }

// The process's first code: the loader runs it before the initialisers of every library and of the client,
// any of which may take its time or start a thread. A quit signal that comes from here on is taken as a quit,
// where it would end the process before main.
[[gnu::used, gnu::section(".preinit_array")]] void (*quitSignalsBlockedFirst)(int, char**, char**)
    = blockQuitSignalsFirst;

/**
 * Says why the client cannot run: on stderr, and in the platform's message
 * box, since nobody reads stderr when the client was started from a desktop
 * launcher; but for a client a signal asked to quit, with nobody there to
 * close a box. Returns the exit code.
 */
int reportFailure(const std::string& message, vantor::desktop::QuitSignals& quitSignals)
{
    const std::string text = "Error: " + message;
    std::cerr << text << std::endl;
    // A signal ends the box at once, with the failure's status: it must keep no logout waiting.
    const auto exitOnSignals = quitSignals.handleWith([] {
        glimra::ChildReaper::awaitGroupKills();
        std::_Exit(1);
    });
    if (!quitSignals.anyTaken())
        glimra::ui::Application::showSimpleMessageBox("Vantor", text);
    return 1;
}

/** Runs the client from its platform's installation to the end of the application; returns the exit code. */
int runClient(int argc, char** argv, vantor::desktop::QuitSignals& quitSignals)
{
    // The UI thread's platform comes before anything of the framework, and before anything
    // that can fail: its message box tells of the failure. Installing it opens nothing.
    glimra::ui::sdl::installPlatform();
    std::unique_ptr<vantor::crash::CrashReporter> crashReporter; // outlives the application
    std::string failure;
    try {
        // Nothing is made in the data folder before its settings database is known to open:
        // a refused start leaves the folder as it was.
        auto settings = vantor::desktop::App::openSettings();
        // Crash reporting comes next so that a crash anywhere after this line leaves a report.
        crashReporter = vantor::crash::createCrashReporter();
        vantor::desktop::App app(argc, argv, std::move(settings), crashReporter.get());
        // From the signals' thread, not through a post: one posted behind a callable that runs
        // a modal loop (the first-run setup) would wait until someone answered it.
        const auto quitOnSignals = quitSignals.handleWith([&app] { app.quitUnattended(); });
        auto result = app.exec();
        if (result)
            return *result;
        failure = result.error().message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    return reportFailure(failure, quitSignals); // the application is gone: the box stands alone
}

} // namespace

int main(int argc, char** argv)
{
    // The windows' class is the program's name, as the user started it, not "vantor-client", the file the
    // launcher became. Named in the environment, which may change only while no other thread can read it:
    // here, not in the process's first code, after which the C library sets the environment up anew.
    glimra::ui::sdl::nameWindowClass("vantor");
    vantor::tuneProcessHeap();
    // Taking the signals blocked since the process's first code; before any thread starts.
    vantor::desktop::QuitSignals quitSignals;
    // Help is answered before anything is opened: it works even when the data folder does not.
    if (auto exitCode = vantor::desktop::App::answerCommandLine(argc, argv))
        return *exitCode;
    const int exitCode = runClient(argc, argv, quitSignals);
    // The runs ended as the application went may have left something in their groups,
    // killed once their grace has passed: nothing would kill it after the process is gone.
    glimra::ChildReaper::awaitGroupKills();
    return exitCode;
}
