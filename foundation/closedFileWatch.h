#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace vantor {

/**
 * Hears when a file in one folder that was open for writing is closed
 * (inotify), also by a process that ended or crashed: for a program that
 * waits for others to be done with files beside its own. `onClosed` runs on
 * the context's thread with the file's name, or with an empty name when
 * closes may have gone unheard: the kernel had more of them than it keeps
 * for a reader, or the watch ended (the folder was deleted, its file system
 * unmounted), after which it hears nothing more. A system that refuses the
 * watch leaves it deaf, and says so in the log. Made and destroyed on the
 * context's thread; `onClosed` may destroy it.
 */
class ClosedFileWatch {
public:
    ClosedFileWatch(boost::asio::io_context& context, const std::filesystem::path& folder,
                    std::function<void(std::string_view name)> onClosed);
    ~ClosedFileWatch();
    ClosedFileWatch(const ClosedFileWatch&) = delete;
    ClosedFileWatch& operator=(const ClosedFileWatch&) = delete;

    /** Whether it hears anything: false when the system refused the watch (too many watches, say), or it ended. */
    bool isWatching() const { return m_descriptor.is_open(); }

private:
    struct Events;

    void readNext();

    boost::asio::posix::stream_descriptor m_descriptor;
    std::function<void(std::string_view)> m_onClosed;
    std::shared_ptr<Events> m_events; // outlives the watch while a read is queued
};

} // namespace vantor
