#pragma once

// The process-wide log. Any thread writes a statement as a temporary stream:
//
//     glimra::logInfo() << "SettingsStore: opening " << path;
//
// The line leaves when the statement ends. Before setupLogging and after
// shutdownLogging every statement is discarded. By convention the text starts
// with the writer's class or file name and a colon.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>

namespace glimra {

enum class LogLevel : int { trace = 0, debug = 1, info = 2, warning = 3, error = 4, fatal = 5 };

/** Writes "trace" … "fatal"; any other value as "unknown". */
std::ostream& operator<<(std::ostream& stream, LogLevel level);

struct LoggingConfig {
    std::string type = "stdout";    // "file" or "stdout"
    std::string level = "debug";    // a name parseLogLevel accepts
    std::optional<std::string> path; // the log file, with type "file"
};

/** The line pattern and timestamp format of every sink. */
struct LogPatternOptions {
    std::string pattern;         // "%(time) [%(process_id)] [%(thread_id)] [%(log_level)]: %(message)"
    std::string timestampFormat; // "%Y-%m-%d %H:%M:%S.%Qms", local time
};
LogPatternOptions makeLogPatternOptions();

/**
 * Starts the asynchronous backend, installs the "glimra" logger with a file
 * sink (appending) or the console sink, and sets its level. An unknown type or
 * a file type without a path falls back to the console with a message on
 * stderr. Throws when the sink cannot be created (the file cannot be opened).
 */
LogLevel setupLogging(const LoggingConfig& config);

/** Uninstalls the logger, waits for statements in flight and flushes the backend. */
void shutdownLogging();

/** Exact, case-sensitive level names; "warn" also means warning. Unknown text gives trace, with a message on stderr. */
LogLevel parseLogLevel(const std::string& name);

namespace detail {

/** The backend's levels, as written in log lines ("TRACE_L1" … "CRITICAL"). */
enum class QuillLevel : std::uint8_t { TraceL1, Debug, Info, Warning, Error, Critical };

/** One log statement; see the top of this file. */
class QuillStream {
public:
    explicit QuillStream(QuillLevel level)
        : m_level(level)
    {
    }
    explicit QuillStream(LogLevel level);
    ~QuillStream();

    QuillStream(const QuillStream&) = delete;
    QuillStream& operator=(const QuillStream&) = delete;

    template<typename T>
    QuillStream& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }
    QuillStream& operator<<(std::ostream& (*manipulator)(std::ostream&))
    {
        m_text << manipulator;
        return *this;
    }

private:
    QuillLevel m_level;
    std::ostringstream m_text;
};

} // namespace detail

inline detail::QuillStream logTrace() { return detail::QuillStream(detail::QuillLevel::TraceL1); }
inline detail::QuillStream logDebug() { return detail::QuillStream(detail::QuillLevel::Debug); }
inline detail::QuillStream logInfo() { return detail::QuillStream(detail::QuillLevel::Info); }
inline detail::QuillStream logWarning() { return detail::QuillStream(detail::QuillLevel::Warning); }
inline detail::QuillStream logError() { return detail::QuillStream(detail::QuillLevel::Error); }
inline detail::QuillStream logFatal() { return detail::QuillStream(detail::QuillLevel::Critical); }

} // namespace glimra
