#include "app/app.h"

#include "foundation/applicationPaths.h"
#include "foundation/crashReporter.h"
#include "foundation/ui/crashUploadConsent.h"
#include "foundation/ui/settingsNotSavedAtQuit.h"
#include "foundation/messageLoopGuard.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/loader/privateIndexCopy.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "glimra/ui/event.h"

#include <boost/asio/post.hpp>
#include <boost/program_options.hpp>

#include <cstdlib>
#include <iostream>
#include <thread>

namespace vantor::desktop {

namespace po = boost::program_options;

namespace {

std::size_t workerCount()
{
    unsigned hardware = std::thread::hardware_concurrency(); // 0 when unknown
    return hardware >= 3 ? hardware : 2;
}

} // namespace

std::unique_ptr<SettingsStore> App::openSettings()
{
    const std::filesystem::path folder = applicationDataDirectory();
    requireUsableDataDirectory(folder);
    // What an earlier run left unsaved is read now, so the start shows it, and written once the window shows.
    auto settings = std::make_unique<SettingsStore>(folder / "vantor.db", SettingsStore::LeftChanges::writeWhenReleased);
    // Only now that the start goes on: a refused one leaves the folder's mode as it was.
    makeDataDirectoryPrivate(folder);
    return settings;
}

App::App(int argc, char** argv, std::unique_ptr<SettingsStore> settings, crash::CrashReporter* crashReporter)
    : glimra::ui::Application(argc, argv)
    , m_crashReporter(crashReporter)
    , m_settings(std::move(settings))
    , m_uiContext([this](std::function<void()> work) { post(std::move(work)); })
    , m_pool(workerCount())
    , m_pathChecks(pathCheckProgramPath())
{
    // Another program holding the database must not freeze the window: this thread's calls wait a frame at most.
    m_settings->setUiThread();
    // Every child process inherits it: git must fail rather than prompt on a terminal nobody sees.
    setenv("GIT_TERMINAL_PROMPT", "0", 1);
}

App::~App() = default;

std::expected<int, std::error_code> App::exec()
{
    // Asked to quit before it started (a signal as it opened): no window shows, and the loop ends at once.
    if (!isQuittingUnattended())
        startUp(); // a failure (no display to open) reaches main, which reports it
    return runEventLoop();
}

glimra::LoggingConfig App::loggingConfig() const
{
    return {"file", "info", (applicationDataDirectory() / "vantor.log").string()};
}

std::optional<int> App::answerCommandLine(int argc, char** argv)
{
    po::options_description description("Vantor - Visual Git client\n\nOptions", po::options_description::m_default_line_length,
                                        po::options_description::m_default_line_length / 2);
    description.add_options()("help,h", "Show this help message and exit");

    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        po::variables_map options;
        po::store(po::command_line_parser(arguments).options(description).run(), options);
        if (options.count("help")) {
            std::cout << description << std::endl;
            return 0;
        }
        po::notify(options);
    } catch (const std::exception&) {
        return -1; // an undeclared option: nothing is logged yet, so nothing is said
    }
    return std::nullopt;
}

void App::startUp()
{
    // The palette, theme and date format are fixed before anything is drawn.
    applyAppearance();
    setApplicationName("vantor");
    openMainWindow();
    removeIndexCopiesLeftBehind(); // before the first-run setup, whose dialog holds what is posted after it
    // Not known whether it ran: it waits for a start that can tell, rather than run twice.
    const auto firstRunComplete = readSettings("Whether the first run is done", [this] { return m_settings->firstRunComplete(); });
    if (!firstRunComplete)
        m_notRead = firstRunComplete.error();
    else if (!*firstRunComplete)
        post([this] { m_mainWindow->runFirstRun(); });
    setupCrashReporting();
    if (m_notRead)
        showSettingsNotRead(*m_mainWindow, m_mainWindow->assetsDir(), "Some of the stored settings", *m_notRead);
    glimra::logInfo() << "Self-update disabled (no appcast URL / public key configured)";
    // The window shows: the store writes them in the background.
    m_settings->releaseLeftChanges();
}

void App::removeIndexCopiesLeftBehind()
{
    // Once the loop runs, so that the log keeps what it removed, and on a worker: it reads the temporary folder.
    post([this] {
        boost::asio::post(m_pool.poolExecutor(), [] {
            const std::size_t removed = PrivateIndexCopy::removeLeftBehind();
            if (removed == 1)
                glimra::logInfo() << "App: removed a private copy of an index left by a client that no longer runs";
            else if (removed > 1)
                glimra::logInfo() << "App: removed " << removed
                                  << " private copies of an index left by clients that no longer run";
        });
    });
}

void App::applyAppearance()
{
    if (auto applied = readSettings("The appearance", [this] { loadAppearanceSettings(*m_settings); }); !applied)
        m_notRead = applied.error();
}

void App::setupCrashReporting()
{
    if (!m_crashReporter)
        return;
    const auto reportsOnDisk = readSettings("The crash reports seen", [this] { return reviewCrashReports(*m_settings, *m_crashReporter); });
    if (!reportsOnDisk)
        m_notRead = reportsOnDisk.error(); // the next start asks
    else if (*reportsOnDisk)
        post([this, reports = **reportsOnDisk] { promptCrashUploadConsent(reports); });
}

void App::promptCrashUploadConsent(int reportsOnDisk)
{
    saveSettings(m_mainWindow.get(), m_mainWindow->assetsDir(), "Your answer about crash reports", [&] {
        askCrashUploadConsent(m_mainWindow.get(), *m_settings, *m_crashReporter, reportsOnDisk);
    });
}

void App::openMainWindow()
{
    SettingsStore::WindowGeometry stored;
    bool sizeStored = false;
    const auto read = readSettings("The window's place and size", [&] {
        stored = m_settings->windowGeometry();
        sizeStored = m_settings->getSetting("window.width") && m_settings->getSetting("window.height");
    });
    if (!read) {
        m_notRead = read.error();
        stored = {}; // placed as at a first start
        sizeStored = false;
    }
    sizeStored = sizeStored && stored.width >= 1 && stored.height >= 1;
    m_mainWindow = std::make_unique<MainWindow>(m_pool.poolExecutor(), [this] { return m_pool.nextExecutor(); },
                                                boost::asio::any_io_executor(m_uiContext.executor()), m_settings.get(), m_pathChecks);
    std::optional<glimra::ui::Rect> storedPlace;
    if (sizeStored)
        storedPlace = glimra::ui::Rect::fromXYWH(stored.x, stored.y, stored.width, stored.height);
    const bool placed = m_mainWindow->placeOnScreen(storedPlace);
    if (stored.maximized || !placed)
        m_mainWindow->maximize();
    // Closed, the window quits as Ctrl+Q does and stays until the farewell lets it go (loopEnded): the platform
    // would take it away at once, and the client would seem gone while it still had something to tell.
    m_mainWindow->closeRequested.connect([this](glimra::ui::CloseEvent& event) {
        event.accept();
        quit();
    });
    m_mainWindow->setVisible(true);
}

void App::loopEnded()
{
    // A lock held for a moment (another client writing a value) is waited out with the window still there.
    if (m_settings->writeWaitingChanges(SettingsStore::uiLockWait))
        return hideMainWindow();
    const std::filesystem::path db = applicationDataDirectory() / "vantor.db";
    if (isQuittingUnattended()) {
        // A signal asked the quit: nobody may be there to close a box, or to watch the window while the store
        // waits a while longer for the lock, and the words on stderr and in the log say it all.
        hideMainWindow();
        if (!m_settings->writeWaitingChanges(SettingsStore::lockWait))
            tellSettingsNotSavedAtQuit(settingsNotSavedAtQuitText(m_settings->whyChangesWait(), db));
        return;
    }
    const std::string text = settingsNotSavedAtQuitText(m_settings->whyChangesWait(), db);
    if (text.empty())
        return hideMainWindow(); // written meanwhile, as the store tries every while
    tellSettingsNotSavedAtQuit(text);
    // At once: its words follow the store, which goes on trying while it shows. The window goes only once the box
    // is there, so that the client never seems to be gone while something is still to be told.
    showSettingsNotSavedAtQuit(*m_settings, db, [this] { hideMainWindow(); });
    hideMainWindow(); // also where the box did not show after all (written meanwhile)
}

void App::tellSettingsNotSavedAtQuit(const std::string& text)
{
    if (text.empty())
        return;
    glimra::logWarning() << "App: " << text;
    std::cerr << text + "\n" << std::flush; // one write: the logger may write to it meanwhile
}

void App::hideMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->setVisible(false);
}

std::expected<int, std::error_code> App::runEventLoop()
{
    // The framework's exec sets up logging, runs the loop until the main window
    // closes, runs what is still posted and stops logging.
    std::expected<int, std::error_code> result = 0;
    const int exitCode = runMessageLoopGuarded(
        [&] {
            result = glimra::ui::Application::exec();
            return result.value_or(0);
        },
        std::cerr);
    if (!result)
        return result;
    return exitCode;
}

} // namespace vantor::desktop
