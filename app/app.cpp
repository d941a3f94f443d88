#include "app/app.h"

#include "app/applicationPaths.h"
#include "app/crashReporter.h"
#include "app/crashUploadConsent.h"
#include "app/messageLoopGuard.h"
#include "desktop/kit/appearanceSettings.h"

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

App::App(int argc, char** argv, crash::CrashReporter* crashReporter)
    : glimra::ui::Application(argc, argv)
    , m_crashReporter(crashReporter)
    , m_settings(std::make_unique<SettingsStore>(applicationDataDirectory() / "vantor.db"))
    , m_uiContext([this](std::function<void()> work) { post(std::move(work)); })
    , m_pool(workerCount())
{
    // Every child process inherits it: git must fail rather than prompt on a terminal nobody sees.
    setenv("GIT_TERMINAL_PROMPT", "0", 1);
}

App::~App() = default;

std::expected<int, std::error_code> App::exec()
{
    try {
        if (parseCommandLine() == CommandLine::helpShown)
            return 0;
    } catch (const std::exception& error) {
        glimra::logError() << error.what(); // logging is not up yet: discarded, like every start-up line
        return -1;
    }
    startUp(); // a failure (no display to open) reaches main, which reports it
    return runEventLoop();
}

glimra::LoggingConfig App::loggingConfig() const
{
    return {"file", "info", (applicationDataDirectory() / "vantor.log").string()};
}

App::CommandLine App::parseCommandLine()
{
    po::options_description description("Vantor - Visual Git client\n\nOptions", po::options_description::m_default_line_length,
                                        po::options_description::m_default_line_length / 2);
    description.add_options()("help,h", "Show this help message and exit");

    const auto& all = this->arguments();
    std::vector<std::string> arguments(all.begin() + (all.empty() ? 0 : 1), all.end());
    po::variables_map options;
    po::store(po::command_line_parser(arguments).options(description).run(), options);
    if (options.count("help")) {
        std::cout << description << std::endl;
        return CommandLine::helpShown;
    }
    po::notify(options);
    return CommandLine::run;
}

void App::startUp()
{
    loadAppearanceSettings(*m_settings); // the palette and theme every window is built with
    // FIXME: before the crash-report review, in this order: name the application "vantor" for
    // the framework; read the stored window geometry; create the main window with the pool
    // executor, a worker-executor factory (m_pool.nextExecutor on every call), the UI
    // executor (m_uiContext.executor()) and the settings store; maximise it when the stored
    // geometry says so or the screen size is unknown, and show it; post runFirstRun while
    // firstRunComplete is false.
    openMainWindow();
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
    askCrashUploadConsent(m_mainWindow.get(), *m_settings, *m_crashReporter);
}

void App::openMainWindow()
{
    // Three quarters of the primary screen, centred.
    const glimra::ui::Size screen = primaryScreenSize();
    const int width = screen.width > 0 ? screen.width * 3 / 4 : 1024;
    const int height = screen.height > 0 ? screen.height * 3 / 4 : 768;
    m_mainWindow = std::make_unique<glimra::ui::Window>(
        glimra::ui::Rect::fromXYWH((screen.width - width) / 2, (screen.height - height) / 2, width, height), "Vantor");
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
