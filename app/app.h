#pragma once

#include "app/settingsStore.h"
#include "app/uiPostQueue.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "glimra/common/logging.h"

#include <expected>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::crash {
class CrashReporter;
}

namespace vantor::desktop {

/**
 * The application: owns the settings store, the worker pool and the UI
 * execution context, runs start-up in a fixed order and tears down in reverse.
 * Runs on the main thread, which is the UI thread.
 *
 * FIXME: derive glimra::ui::Application once the framework has it; its
 * argument list, post queue and exec() (logging set-up, message loop,
 * shut-down) replace the stand-ins below.
 */
class App {
public:
    /** Opens "vantor.db" in the data folder and starts the workers; throws when that fails. */
    App(int argc, char** argv, crash::CrashReporter* crashReporter);
    virtual ~App();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /**
     * Parses the command line (--help prints the options and returns 0; an
     * undeclared option makes exec return -1), starts up, runs the loop.
     * Returns the loop's exit code, or the framework's error.
     */
    virtual std::expected<int, std::error_code> exec();

    /** "file", "info", <data folder>/vantor.log. */
    virtual glimra::LoggingConfig loggingConfig() const;

private:
    enum class CommandLine { run, helpShown };

    CommandLine parseCommandLine();
    void startUp();
    void setupCrashReporting();
    void promptCrashUploadConsent();
    std::expected<int, std::error_code> runEventLoop();
    void post(std::function<void()> work) { m_postQueue.post(std::move(work)); }

    // Destroyed in reverse: the UI context outlives the pool, whose workers may
    // hand completions to it until they are joined.
    std::vector<std::string> m_arguments; // UTF-8, the program path first
    UiPostQueue m_postQueue;
    crash::CrashReporter* m_crashReporter; // owned by main; null without crash reporting
    std::unique_ptr<SettingsStore> m_settings;
    UiExecutionContext m_uiContext;
    ThreadPool m_pool;
};

} // namespace vantor::desktop
