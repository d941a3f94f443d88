#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vantor::crash {

struct CrashReportCounts {
    std::size_t pending = 0;   // written, not uploaded
    std::size_t completed = 0; // uploaded
};

/**
 * Crash reporting for this process. While a reporter exists, a crash (fatal
 * signal) writes a text report into <database>/pending: the signal, the
 * faulting address, the thread, the annotations, the attached files' paths and
 * a backtrace. Reports move to <database>/completed once uploaded; with no
 * upload address, which is this build's configuration, they stay pending.
 *
 * One reporter at a time (signal handlers are process-wide). Create it in
 * main as soon as the start is known to go on (its folders are made in the
 * data folder, which a refused start leaves as it was) and destroy it last.
 * The alternate signal stack that lets a stack overflow be reported belongs
 * to the thread that created the reporter.
 */
class CrashReporter {
public:
    struct Config {
        std::filesystem::path databasePath;             // the "crashes" folder
        std::string uploadUrl;                          // empty: reports are never uploaded
        bool uploadsEnabled = false;                    // the initial upload switch
        std::map<std::string, std::string> annotations; // written into every report
        std::vector<std::filesystem::path> attachments; // named in every report, when they exist at creation
    };

    /**
     * Creates the database folders and installs the handler. Errors, each
     * logged: std::errc::io_error when the folders cannot be used or the
     * handler cannot be installed (another reporter exists).
     */
    static std::expected<std::unique_ptr<CrashReporter>, std::error_code> create(Config config);

    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    /** Uploads happen only when enabled here and an upload address was configured. */
    void setUploadsEnabled(bool enabled);
    bool uploadsEnabled() const { return m_uploadsEnabled; }

    /** Reports on disk; a folder that cannot be read counts 0. */
    CrashReportCounts reportCounts() const;

    const std::filesystem::path& databasePath() const { return m_databasePath; }

private:
    CrashReporter(std::filesystem::path databasePath, bool uploadsAllowed, bool uploadsEnabled);

    std::filesystem::path m_databasePath;
    bool m_uploadsAllowed;
    bool m_uploadsEnabled;
};

/**
 * The application's reporter: database <data folder>/crashes, no upload
 * address, uploads off, annotations product, version, gitHash and channel,
 * and the log file attached. Null when crash reporting cannot be set up.
 */
std::unique_ptr<CrashReporter> createCrashReporter();

} // namespace vantor::crash
