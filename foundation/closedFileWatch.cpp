/*
 * Turns inotify's close events for one folder into callbacks on the io_context. The constructor
 * sets up the watch and queues a read; its handler walks through the events received, reports them
 * and queues the next read. The buffer and a `watching` flag live in a shared block that the
 * handler also holds, so the object may go while a read is queued or from inside its own callback.
 */
#include "foundation/closedFileWatch.h"

#include "glimra/common/logging.h"

#include <boost/asio/buffer.hpp>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vantor {

struct ClosedFileWatch::Events {
    // Room for 16 events with the longest name, 255 bytes and a terminating zero. A buffer too
    // small for a single event would make the read fail.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
    bool watching = true;
};

ClosedFileWatch::ClosedFileWatch(boost::asio::io_context& context, const std::filesystem::path& folder,
                                 std::function<void(std::string_view name)> onClosed)
    : m_descriptor(context)
    , m_onClosed(std::move(onClosed))
    , m_events(std::make_shared<Events>())
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_ONLYDIR) < 0) {
        glimra::logWarning() << "ClosedFileWatch: cannot watch " << folder << ": " << std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    boost::system::error_code error;
    // From a successful assign on, the descriptor object owns `fd`; on failure it is still ours to
    // close.
    m_descriptor.assign(fd, error);
    if (error) {
        glimra::logWarning() << "ClosedFileWatch: cannot watch " << folder << ": " << error.message();
        ::close(fd);
        return;
    }
    readNext();
}

ClosedFileWatch::~ClosedFileWatch()
{
    // Closing makes the queued read complete later with an error, when this object is gone. The
    // cleared flag tells that handler not to touch it.
    m_events->watching = false;
    boost::system::error_code ignored;
    m_descriptor.close(ignored);
}

void ClosedFileWatch::readNext()
{
    m_descriptor.async_read_some(
        boost::asio::buffer(m_events->buffer),
        [this, events = m_events](const boost::system::error_code& error, std::size_t length) {
            if (!events->watching)
                return; // destroyed
            bool missed = false;
            bool ended = bool(error); // a read that failed hears nothing more either
            // A failed read has length 0 and skips the loop. Otherwise `at` moves by a header and
            // its name field, so it lands on the next event.
            for (std::size_t at = 0; at + sizeof(inotify_event) <= length;) {
                inotify_event event;
                std::memcpy(&event, events->buffer + at, sizeof event);
                const char* name = events->buffer + at + sizeof event;
                missed = missed || (event.mask & IN_Q_OVERFLOW);
                ended = ended || (event.mask & IN_IGNORED); // the folder went, or its file system
                if (event.len > 0 && (event.mask & IN_CLOSE_WRITE)) {
                    // `len` includes the zero bytes that pad the name, so strnlen finds its real
                    // end: "a.db" in a 16-byte field is passed on as 4 characters.
                    m_onClosed(std::string_view(name, ::strnlen(name, event.len)));
                    if (!events->watching)
                        return; // destroyed by what it told
                }
                at += sizeof event + event.len;
            }
            if (ended) {
                glimra::logWarning() << "ClosedFileWatch: the watch ended: files closed from now on go unheard";
                boost::system::error_code ignored;
                // Closed before the callback below, so that isWatching() already answers false
                // when the owner hears the empty name.
                m_descriptor.close(ignored);
            }
            if (missed || ended) {
                m_onClosed({});
                if (!events->watching)
                    return;
            }
            if (!ended)
                readNext();
        });
}

} // namespace vantor
