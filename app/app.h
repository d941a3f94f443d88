#pragma once

#include "foundation/settingsStore.h"
#include "common/pathCheckExecutor.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/mainWindow/mainWindow.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"

#include <expected>
#include <memory>
#include <optional>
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
 */
class App : public glimra::ui::Application {
public:
    /**
     * Opens "vantor.db" in the data folder, which is made when missing and
     * kept private. Throws when the folder or the database cannot be used;
     * nothing in the folder has changed then (SettingsStore). Makes nothing
     * else in the folder: whatever else the start writes there comes after.
     * The changes an earlier run left unsaved wait until the start has shown
     * its window (the store's reads show them meanwhile).
     */
    static std::unique_ptr<SettingsStore> openSettings();

    /** Takes the store openSettings gave and starts the workers. The calling thread is the UI thread. */
    App(int argc, char** argv, std::unique_ptr<SettingsStore> settings, crash::CrashReporter* crashReporter);
    ~App() override;

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /**
     * Answers the command line before anything is created or opened, so help
     * works whatever state the data folder is in: --help prints the options
     * and gives 0, an undeclared option gives -1 (nothing printed); nothing
     * when the application should run.
     */
    static std::optional<int> answerCommandLine(int argc, char** argv);

    /** Starts up and runs the loop. Returns the loop's exit code, or the framework's error. */
    std::expected<int, std::error_code> exec() override;

    /** "file", "info", <data folder>/vantor.log. */
    glimra::LoggingConfig loggingConfig() const override;

protected:
    /**
     * Writes what the settings store still keeps for later; what stays
     * unwritten is told in the log and on stderr, and in a box unless the
     * quit was unattended (a signal's). The window stays until the box shows.
     */
    void loopEnded() override;

private:
    void startUp();
    /** Reads the stored appearance and applies it; the defaults when it cannot be read (noted in m_notRead). */
    void applyAppearance();
    void setupCrashReporting();
    /** Removes the copies of an index that a client killed while it refreshed one left (PrivateIndexCopy). */
    void removeIndexCopiesLeftBehind();
    /** Asks about the crash reports, `reportsOnDisk` of them; the next start asks again when a quit ends the box. */
    void promptCrashUploadConsent(int reportsOnDisk);
    std::expected<int, std::error_code> runEventLoop();
    /** Says `text` (none when empty) in the log and on stderr. */
    void tellSettingsNotSavedAtQuit(const std::string& text);
    void hideMainWindow();
    void openMainWindow();

    // Destroyed in reverse: the UI context outlives the pool, whose workers may
    // hand completions to it until they are joined.
    crash::CrashReporter* m_crashReporter; // owned by main; null without crash reporting
    std::unique_ptr<SettingsStore> m_settings;
    UiExecutionContext m_uiContext;
    ThreadPool m_pool;
    PathCheckExecutor m_pathChecks; // kills the checks still running once the window has gone
    std::unique_ptr<MainWindow> m_mainWindow; // destroyed first: its pages and runners use the pool and the UI context
    std::optional<std::string> m_notRead; // why start-up could not read the settings, told once the window shows
};

} // namespace vantor::desktop
