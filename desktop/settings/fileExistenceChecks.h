#pragma once

// Whether the files the git environment cards name (installed gits, SSH key
// files) exist, asked on a worker: a path on a hung network mount must not
// freeze the settings page while it builds. A build reads what is known (a
// row shows "checking…" until its first answer) and then asks again for
// every path it showed; each answer comes back on the UI thread, and when one
// changes what is known, onChanged rebuilds the page once for all the answers
// that arrived together. The build that follows such an answer takes it as
// fresh and does not ask again, so answers never start a round of their own;
// any later build asks again, so what the page shows is never older than the
// build before. A path
// is never asked twice at once: one that never answers holds one worker, not
// one per rebuild. Answers arriving after the owner is gone are dropped.
//
// UI thread only.

#include <boost/asio/any_io_executor.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vantor::desktop {

class FileExistenceChecks {
public:
    FileExistenceChecks(boost::asio::any_io_executor workerExecutor, boost::asio::any_io_executor uiExecutor);
    ~FileExistenceChecks();
    FileExistenceChecks(const FileExistenceChecks&) = delete;
    FileExistenceChecks& operator=(const FileExistenceChecks&) = delete;

    void setOnChanged(std::function<void()> callback);

    /** Whether `path` (UTF-8) existed when last asked; nothing before its first answer. Notes it for askAgain. */
    std::optional<bool> exists(const std::string& path);

    /**
     * Asks on the worker about every path read by exists() since the last
     * call, except those being asked already and those an answer changed since then;
     * forgets the paths no longer read.
     */
    void askAgain();

    /** Whether some question has not been answered yet (for tests). */
    bool isAsking() const;

private:
    struct Entry {
        std::optional<bool> exists;
        bool read = false;   // by the build under way
        bool asking = false; // a worker is answering
        bool fresh = false;  // changed by an answer since the last askAgain
    };

    void onAnswered(const std::string& path, bool exists);

    boost::asio::any_io_executor m_workerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    std::function<void()> m_onChanged;
    std::map<std::string, Entry> m_entries;
    bool m_changeAnnounced = false; // a notification is posted and has not run yet
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantor::desktop
