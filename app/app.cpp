#include "app/app.h"

#include "foundation/applicationPaths.h"
#include "foundation/crashReporter.h"
#include "foundation/ui/crashUploadConsent.h"
#include "foundation/messageLoopGuard.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/kit/settingsWrite.h"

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
    auto settings = std::make_unique<SettingsStore>(folder / "vantor.db");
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
{
    // Every child process inherits it: git must fail rather than prompt on a terminal nobody sees.
    setenv("GIT_TERMINAL_PROMPT", "0", 1);
}

App::~App() = default;

std::expected<int, std::error_code> App::exec()
{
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
    loadAppearanceSettings(*m_settings);
    setApplicationName("vantor");
    openMainWindow();
    if (!m_settings->firstRunComplete())
        post([this] { m_mainWindow->runFirstRun(); });
    setupCrashReporting();
    glimra::logInfo() << "Self-update disabled (no appcast URL / public key configured)";
}

void App::setupCrashReporting()
{
    if (m_crashReporter && reviewCrashReports(*m_settings, *m_crashReporter))
        post([this] { promptCrashUploadConsent(); });
}

void App::promptCrashUploadConsent()
{
    saveSettings(m_mainWindow.get(), m_mainWindow->assetsDir(), "Your answer about crash reports",
                 [this] { askCrashUploadConsent(m_mainWindow.get(), *m_settings, *m_crashReporter); });
}

void App::openMainWindow()
{
    const SettingsStore::WindowGeometry stored = m_settings->windowGeometry();
    const bool sizeStored = m_settings->getSetting("window.width") && m_settings->getSetting("window.height")
                            && stored.width >= 1 && stored.height >= 1;
    const glimra::ui::Size screen = primaryScreenSize();
    const bool screenKnown = screen.width > 0 && screen.height > 0;
    m_mainWindow = std::make_unique<MainWindow>(m_pool.poolExecutor(), [this] { return m_pool.nextExecutor(); },
                                                boost::asio::any_io_executor(m_uiContext.executor()), m_settings.get());
    // A stored size is kept; without one the window takes three quarters of the screen, centred.
    if (sizeStored) {
        m_mainWindow->setGeometry(glimra::ui::Rect::fromXYWH(stored.x, stored.y, stored.width, stored.height));
    } else if (screenKnown) {
        const int width = screen.width * 3 / 4;
        const int height = screen.height * 3 / 4;
        m_mainWindow->setGeometry(
            glimra::ui::Rect::fromXYWH((screen.width - width) / 2, (screen.height - height) / 2, width, height));
    }
    if (stored.maximized || (!sizeStored && !screenKnown))
        m_mainWindow->maximize();
    m_mainWindow->setVisible(true);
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
