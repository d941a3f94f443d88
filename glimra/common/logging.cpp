#include "glimra/common/logging.h"

#include "glimra/common/programThread.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace glimra {

namespace {

// Statements load the logger pointer and count themselves in flight, so that
// shutdown can clear the pointer and then wait until nobody still uses the logger.
std::atomic<spdlog::logger*> g_logger {nullptr};
std::atomic<int> g_inFlight {0};
std::shared_ptr<spdlog::logger> g_owner;

/**
 * Flushes the log every second on a thread of the program's own: spdlog's
 * flush_every would start one that has no alternate signal stack.
 */
class PeriodicFlusher {
public:
    explicit PeriodicFlusher(std::shared_ptr<spdlog::logger> logger)
        : m_thread(startThread("LogFlusher", [this, logger = std::move(logger)] {
            std::unique_lock lock(m_mutex);
            while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; }))
                logger->flush();
        }))
    {
    }

    ~PeriodicFlusher()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread; // last: it uses the members above
};

std::unique_ptr<PeriodicFlusher> g_flusher;

spdlog::level::level_enum toSpdlog(detail::QuillLevel level)
{
    switch (level) {
    case detail::QuillLevel::TraceL1:
        return spdlog::level::trace;
    case detail::QuillLevel::Debug:
        return spdlog::level::debug;
    case detail::QuillLevel::Info:
        return spdlog::level::info;
    case detail::QuillLevel::Warning:
        return spdlog::level::warn;
    case detail::QuillLevel::Error:
        return spdlog::level::err;
    case detail::QuillLevel::Critical:
        return spdlog::level::critical;
    }
    return spdlog::level::info;
}

detail::QuillLevel toQuill(LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return detail::QuillLevel::TraceL1;
    case LogLevel::debug:
        return detail::QuillLevel::Debug;
    case LogLevel::info:
        return detail::QuillLevel::Info;
    case LogLevel::warning:
        return detail::QuillLevel::Warning;
    case LogLevel::error:
        return detail::QuillLevel::Error;
    case LogLevel::fatal:
        return detail::QuillLevel::Critical;
    }
    return detail::QuillLevel::Info;
}

// Our own level names; the ones compiled into the packaged spdlog differ.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& out) override
    {
        std::string_view name = nameOf(message.level);
        out.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }

private:
    static std::string_view nameOf(spdlog::level::level_enum level)
    {
        switch (level) {
        case spdlog::level::trace:
            return "TRACE_L1";
        case spdlog::level::debug:
            return "DEBUG";
        case spdlog::level::info:
            return "INFO";
        case spdlog::level::warn:
            return "WARNING";
        case spdlog::level::err:
            return "ERROR";
        case spdlog::level::critical:
            return "CRITICAL";
        default:
            return "NONE";
        }
    }
};

std::unique_ptr<spdlog::formatter> makeFormatter()
{
    // The pattern of makeLogPatternOptions in spdlog's flags: %e is milliseconds, %* our level name.
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local);
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S.%e [%P] [%t] [%*]: %v");
    return formatter;
}

} // namespace

std::ostream& operator<<(std::ostream& stream, LogLevel level)
{
    switch (level) {
    case LogLevel::trace:
        return stream << "trace";
    case LogLevel::debug:
        return stream << "debug";
    case LogLevel::info:
        return stream << "info";
    case LogLevel::warning:
        return stream << "warning";
    case LogLevel::error:
        return stream << "error";
    case LogLevel::fatal:
        return stream << "fatal";
    }
    return stream << "unknown";
}

LogPatternOptions makeLogPatternOptions()
{
    return {"%(time) [%(process_id)] [%(thread_id)] [%(log_level)]: %(message)", "%Y-%m-%d %H:%M:%S.%Qms"};
}

LogLevel parseLogLevel(const std::string& name)
{
    if (name == "trace")
        return LogLevel::trace;
    if (name == "debug")
        return LogLevel::debug;
    if (name == "info")
        return LogLevel::info;
    if (name == "warn" || name == "warning")
        return LogLevel::warning;
    if (name == "error")
        return LogLevel::error;
    if (name == "fatal")
        return LogLevel::fatal;
    std::cerr << "Unknown logging level; using trace..." << std::endl;
    return LogLevel::trace;
}

namespace {

/** The log may name repositories and remotes: only its owner reads it. An existing file is made private too. */
void createPrivateFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // the sink reports what is wrong with the path
    ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

LogLevel setupLogging(const LoggingConfig& config)
{
    spdlog::sink_ptr sink;
    if (config.type == "file" && config.path) {
        createPrivateFile(*config.path);
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(*config.path, /*truncate*/ false);
    } else {
        if (config.type != "stdout")
            std::cerr << "Unknown logging type; using stdout..." << std::endl;
        sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    }
    sink->set_formatter(makeFormatter());

    spdlog::init_thread_pool(8192, 1, [] { enterProgramThread("LogBackend"); });
    auto logger = std::make_shared<spdlog::async_logger>("glimra", sink, spdlog::thread_pool(),
                                                         spdlog::async_overflow_policy::block);
    LogLevel level = parseLogLevel(config.level);
    logger->set_level(toSpdlog(toQuill(level)));
    // A crash must not take the last lines with it: warnings reach the file at once,
    // everything else within a second.
    logger->flush_on(spdlog::level::warn);
    spdlog::drop("glimra");
    spdlog::register_logger(logger);
    g_flusher.reset();
    g_flusher = std::make_unique<PeriodicFlusher>(logger);
    g_owner = logger;
    g_logger.store(logger.get(), std::memory_order_release);
    return level;
}

void shutdownLogging()
{
    g_logger.store(nullptr);
    while (g_inFlight.load() != 0)
        std::this_thread::yield();
    g_flusher.reset();
    // The logger and its sink go only once the backend thread has ended: the
    // thread drops its references to them with atomics compiled into spdlog,
    // which a thread checker cannot see, and the last one would free the sink
    // under its flush or the logger on the backend thread.
    std::shared_ptr<spdlog::logger> logger = std::move(g_owner);
    if (logger)
        logger->flush();
    spdlog::shutdown();
    logger.reset();
}

namespace detail {

QuillStream::QuillStream(LogLevel level)
    : m_level(toQuill(level))
{
}

QuillStream::~QuillStream()
{
    if (!g_logger.load(std::memory_order_relaxed))
        return;
    // Sequentially consistent on purpose: with weaker orders shutdownLogging could
    // read no statement in flight while this one still reads the old pointer.
    g_inFlight.fetch_add(1);
    if (auto* logger = g_logger.load()) {
        auto level = toSpdlog(m_level);
        if (logger->should_log(level))
            logger->log(level, "{}", m_text.str());
    }
    g_inFlight.fetch_sub(1);
}

} // namespace detail

} // namespace glimra
