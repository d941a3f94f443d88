/*
 * Remembers for each path the last answer and whether it was read, is being asked or has just
 * changed. A build reads paths with exists() and ends with askAgain(), which starts pathExists on
 * the worker executor. Answers return through the UI executor to onAnswered, so the map needs no
 * lock.
 */
#include "desktop/settings/fileExistenceChecks.h"

#include "common/ifAlive.h"
#include "desktop/settings/gitEnvironmentTasks.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>

namespace vantor::desktop {

FileExistenceChecks::FileExistenceChecks(boost::asio::any_io_executor workerExecutor,
    boost::asio::any_io_executor uiExecutor)
    : m_workerExecutor(std::move(workerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
{
}

FileExistenceChecks::~FileExistenceChecks() = default;

void FileExistenceChecks::setOnChanged(std::function<void()> callback) { m_onChanged = std::move(callback); }

std::optional<bool> FileExistenceChecks::exists(const std::string& path)
{
    Entry& entry = m_entries[path];
    entry.read = true;
    return entry.exists;
}

void FileExistenceChecks::askAgain()
{
    // An entry still being asked stays even if no build read it: dropping it would lose the asking
    // mark, and showing the path again would start a second query.
    std::erase_if(m_entries, [](const auto& item) { return !item.second.read && !item.second.asking; });
    for (auto& [path, entry] : m_entries) {
        if (!std::exchange(entry.read, false) || entry.asking)
            continue;
        if (std::exchange(entry.fresh, false))
            continue;
        entry.asking = true;
        boost::asio::co_spawn(m_workerExecutor, pathExists(std::filesystem::path(path)),
            boost::asio::bind_executor(m_uiExecutor,
                vantor::ifAlive(m_alive, [this, path](std::exception_ptr error, bool exists) {
                    onAnswered(path, !error && exists); // a failed query counts as missing
                })));
    }
}

bool FileExistenceChecks::isAsking() const
{
    return std::ranges::any_of(m_entries, [](const auto& item) { return item.second.asking; });
}

void FileExistenceChecks::onAnswered(const std::string& path, bool exists)
{
    Entry& entry = m_entries[path];
    entry.asking = false;
    // An entry without an answer equals neither true nor false, so a first answer of "missing" is
    // a change too.
    if (entry.exists == exists)
        return;
    entry.exists = exists;
    entry.fresh = true; // the rebuild it brings shows it; asking again then would only repeat it
    // Answers that arrive together rebuild the page once.
    if (std::exchange(m_changeAnnounced, true))
        return;
    boost::asio::post(m_uiExecutor, vantor::ifAlive(m_alive, [this] {
        // Cleared before the callback, so a change found later posts a notification of its own.
        m_changeAnnounced = false;
        if (m_onChanged)
            m_onChanged();
    }));
}

} // namespace vantor::desktop
