/*
 * Prepares the crash database and the fixed part of every report, then hands both to the
 * process-wide signal handler. An object comes only from create, after the handler is installed,
 * and its destructor uninstalls it, so the reporter's lifetime is the time in which crashes are
 * reported. The reports themselves are written by the handler; this class only counts them and
 * keeps the upload switch.
 */
#include "foundation/crashReporter.h"

#include "foundation/applicationPaths.h"
#include "foundation/buildInfo.h"
#include "foundation/crashSignalHandler.h"
#include "glimra/common/logging.h"

namespace vantor::crash {

namespace {

std::size_t countReports(const std::filesystem::path& folder)
{
    std::error_code error;
    std::size_t count = 0;
    // A folder that cannot be opened sets `error` and gives 0; an error on the way ends the count
    // at what was found. The extension test passes over the handler's unfinished ".partial" files.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".crash")
            ++count;
    return count;
}

// Built in advance because a signal handler must not allocate, which composing strings would do.
// The map gives the annotations sorted by key, one "key: value" line each, such as "channel:
// stable".
std::string reportPreamble(const CrashReporter::Config& config)
{
    std::string preamble;
    for (const auto& [key, value] : config.annotations)
        preamble += key + ": " + value + '\n';
    for (const auto& attachment : config.attachments) {
        std::error_code error;
        if (std::filesystem::exists(attachment, error))
            preamble += "attachment: " + attachment.string() + '\n';
    }
    return preamble;
}

} // namespace

std::expected<std::unique_ptr<CrashReporter>, std::error_code> CrashReporter::create(Config config)
{
    auto pending = config.databasePath / "pending";
    std::error_code error;
    std::filesystem::create_directories(pending, error);
    std::filesystem::create_directories(config.databasePath / "completed", error);
    // The outcome of creating the folders is judged here, by whether `pending` is there: it is the
    // one the handler writes into.
    if (!std::filesystem::is_directory(pending, error)) {
        glimra::logError() << "Crash reporting disabled: cannot open crash database at " << config.databasePath.string();
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }

    // Without an upload address the switch can never be on, neither from the configuration here
    // nor later through setUploadsEnabled(true).
    bool uploadsAllowed = !config.uploadUrl.empty();
    bool uploadsEnabled = config.uploadsEnabled && uploadsAllowed;
    // The last step that can fail, so no error path has a handler to take back.
    if (!installCrashSignalHandler(pending, reportPreamble(config))) {
        glimra::logError() << "Crash reporting disabled: the crash handler failed to start";
        return std::unexpected(std::make_error_code(std::errc::io_error));
    }
    glimra::logInfo() << "Crash reporting active (database=" << config.databasePath.string()
                      << ", uploads=" << (uploadsEnabled ? "enabled" : "disabled") << ")";
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<CrashReporter>(new CrashReporter(config.databasePath, uploadsAllowed, uploadsEnabled));
}

CrashReporter::CrashReporter(std::filesystem::path databasePath, bool uploadsAllowed, bool uploadsEnabled)
    : m_databasePath(std::move(databasePath))
    , m_uploadsAllowed(uploadsAllowed)
    , m_uploadsEnabled(uploadsEnabled)
{
}

CrashReporter::~CrashReporter()
{
    uninstallCrashSignalHandler();
}

void CrashReporter::setUploadsEnabled(bool enabled)
{
    m_uploadsEnabled = enabled && m_uploadsAllowed;
}

CrashReportCounts CrashReporter::reportCounts() const
{
    return {countReports(m_databasePath / "pending"), countReports(m_databasePath / "completed")};
}

std::unique_ptr<CrashReporter> createCrashReporter()
{
    auto dataFolder = applicationDataDirectory();
    CrashReporter::Config config;
    config.databasePath = dataFolder / "crashes";
    config.annotations = {{"product", "vantor"},
                          {"version", std::string(buildVersion())},
                          {"gitHash", std::string(buildGitHash())},
                          {"channel", "stable"}};
    config.attachments = {dataFolder / "vantor.log"};
    auto reporter = CrashReporter::create(std::move(config));
    // The reason for a failure was logged by create; callers only need to know that there is no
    // reporter.
    return reporter ? std::move(*reporter) : nullptr;
}

} // namespace vantor::crash
