// How a change of the settings is made in the database, with the time of
// each value it writes, so that one kept for later and written late (by its
// store, by another client, or at the next start) never writes over a value
// made after it, and one written twice changes nothing the second time.

#include "foundation/settingsChange.h"

#include "foundation/settingsDatabase.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>

namespace vantor {

namespace {

using namespace settingsChange;

template<typename... Visit>
struct ChangeVisitor : Visit... {
    using Visit::operator()...;
};

const std::string recentListScope = "table:recent_repositories";
constexpr std::string_view recentFolderPrefix = "recent:";

std::string recentFolderScope(const std::string& localPath)
{
    return std::string(recentFolderPrefix) + recentRepositoryKey(localPath);
}

/** Whether a change stamped `stamp` may write `scope`: one made now always, one made earlier only over an older value. */
bool mayWrite(SqliteConnection& db, const std::string& scope, const SettingsChangeStamp& stamp, SettingsChangeOrigin origin)
{
    if (origin == SettingsChangeOrigin::madeNow)
        return true;
    const auto held = doGetChangeStamp(db, scope);
    return !held || *held < stamp;
}

/**
 * Writes the value of `scope` with `write` when the change may, and keeps
 * the change's stamp for it. One made now keeps its own even over a later
 * one: a clock set back, or once set ahead, must not leave a value that no
 * change made after it, as this clock tells, can replace when written late.
 */
template<typename Write>
void writeScope(SqliteConnection& db, const std::string& scope, const SettingsChangeStamp& stamp,
                SettingsChangeOrigin origin, Write write)
{
    if (!mayWrite(db, scope, stamp, origin))
        return;
    write();
    doSetChangeStamp(db, scope, stamp);
}

/**
 * The times behind the recent list: that of the last change of the whole
 * list, and that of the last record or removal of each folder. A row stands
 * for its folder's time, or else for the list's: rows older than both (kept
 * from before times were kept) are older than any change.
 */
class RecentListTimes {
public:
    explicit RecentListTimes(SqliteConnection& db)
        : m_list(doGetChangeStamp(db, recentListScope))
    {
        for (auto& [scope, stamp] : doGetChangeStamps(db, recentFolderPrefix))
            m_folders.emplace(std::move(scope), std::move(stamp));
    }

    /** Whether a change of the folder whose scope is `folderScope`, stamped `stamp`, is newer than the list's and the folder's. */
    bool takes(const std::string& folderScope, const SettingsChangeStamp& stamp) const
    {
        if (m_list && *m_list >= stamp)
            return false;
        const auto folder = m_folders.find(folderScope);
        return folder == m_folders.end() || folder->second < stamp;
    }

    /** Whether `row` stands for a time after `stamp`. */
    bool isAfter(const RecentRepository& row, const SettingsChangeStamp& stamp) const
    {
        if (const auto folder = m_folders.find(recentFolderScope(row.local_path)); folder != m_folders.end())
            return folder->second > stamp;
        return m_list && *m_list > stamp;
    }

    const std::optional<SettingsChangeStamp>& list() const { return m_list; }
    const std::map<std::string, SettingsChangeStamp>& folders() const { return m_folders; }

private:
    std::optional<SettingsChangeStamp> m_list;
    std::map<std::string, SettingsChangeStamp> m_folders; // by scope
};

void eraseFolder(std::vector<RecentRepository>& rows, const std::string& localPath)
{
    const std::string key = recentRepositoryKey(localPath);
    std::erase_if(rows, [&](const RecentRepository& row) { return recentRepositoryKey(row.local_path) == key; });
}

/**
 * The folder's rows go and the row comes in: last when made now, else where
 * its time puts it among the rows (a record kept while the database was held
 * comes before one another client made after it); the oldest go past `limit`.
 */
void recordRecent(SqliteConnection& db, const RecordRecentRepository& change, const SettingsChangeStamp& stamp,
                  SettingsChangeOrigin origin)
{
    const std::string scope = recentFolderScope(change.row.local_path);
    const RecentListTimes times(db);
    if (origin == SettingsChangeOrigin::madeEarlier && !times.takes(scope, stamp))
        return;
    // The list is read inside the write transaction: another client's record between the read and the
    // write would otherwise be written over.
    std::vector<RecentRepository> rows = doGetRecentRepositories(db);
    eraseFolder(rows, change.row.local_path);
    auto place = rows.end();
    if (origin == SettingsChangeOrigin::madeEarlier)
        place = std::ranges::find_if(rows, [&](const RecentRepository& row) { return times.isAfter(row, stamp); });
    rows.insert(place, change.row);
    if (rows.size() > change.limit)
        rows.erase(rows.begin(), rows.end() - std::ptrdiff_t(change.limit));
    doWriteRecentRepositories(db, rows);
    doSetChangeStamp(db, scope, stamp);
}

/** The folder's rows go; its time stays, so that an older record of it, written late, does not bring it back. */
void forgetRecent(SqliteConnection& db, const ForgetRecentRepository& change, const SettingsChangeStamp& stamp,
                  SettingsChangeOrigin origin)
{
    const std::string scope = recentFolderScope(change.localPath);
    if (origin == SettingsChangeOrigin::madeEarlier && !RecentListTimes(db).takes(scope, stamp))
        return;
    std::vector<RecentRepository> rows = doGetRecentRepositories(db);
    const std::size_t before = rows.size();
    eraseFolder(rows, change.localPath);
    if (rows.size() != before)
        doWriteRecentRepositories(db, rows);
    doSetChangeStamp(db, scope, stamp);
}

/**
 * The list becomes the one given. Written late, the folders recorded or
 * removed after it keep what those changes made of them: their rows come
 * after the given ones, in their order.
 */
void replaceRecent(SqliteConnection& db, const ReplaceRecentRepositories& change, const SettingsChangeStamp& stamp,
                   SettingsChangeOrigin origin)
{
    const RecentListTimes times(db);
    const bool madeEarlier = origin == SettingsChangeOrigin::madeEarlier;
    if (madeEarlier && times.list() && *times.list() >= stamp)
        return;
    std::set<std::string> newer; // the scopes of folders changed after this change
    if (madeEarlier) {
        for (const auto& [scope, folderStamp] : times.folders()) {
            if (folderStamp > stamp)
                newer.insert(scope);
        }
    }
    auto isNewer = [&](const RecentRepository& row) { return newer.contains(recentFolderScope(row.local_path)); };
    std::vector<RecentRepository> rows;
    std::ranges::copy_if(change.rows, std::back_inserter(rows), [&](const RecentRepository& row) { return !isNewer(row); });
    if (!newer.empty())
        std::ranges::copy_if(doGetRecentRepositories(db), std::back_inserter(rows), isNewer);
    doWriteRecentRepositories(db, rows);
    // The list's time now stands for every other folder.
    for (const auto& [scope, folderStamp] : times.folders()) {
        if (!newer.contains(scope))
            doRemoveChangeStamp(db, scope);
    }
    doSetChangeStamp(db, recentListScope, stamp);
}

void setWindowGeometry(SqliteConnection& db, const SettingsStore::WindowGeometry& geometry,
                       const SettingsChangeStamp& stamp, SettingsChangeOrigin origin)
{
    const std::pair<std::string, std::string> values[] = {
        {"window.x", std::to_string(geometry.x)},
        {"window.y", std::to_string(geometry.y)},
        {"window.width", std::to_string(geometry.width)},
        {"window.height", std::to_string(geometry.height)},
        {"window.maximized", geometry.maximized ? "1" : "0"},
    };
    for (const auto& [key, value] : values)
        writeScope(db, "setting:" + key, stamp, origin, [&] { doSetSetting(db, key, value); });
}

} // namespace

void applySettingsChange(SqliteConnection& db, const StampedSettingsChange& stamped, SettingsChangeOrigin origin)
{
    const SettingsChangeStamp& stamp = stamped.stamp;
    auto table = [&](const char* name, auto write) { writeScope(db, std::string("table:") + name, stamp, origin, write); };
    db.transaction([&] {
        std::visit(
            ChangeVisitor {
                [&](const SetSetting& c) {
                    writeScope(db, "setting:" + c.key, stamp, origin, [&] { doSetSetting(db, c.key, c.value); });
                },
                [&](const RemoveSetting& c) {
                    writeScope(db, "setting:" + c.key, stamp, origin, [&] { doRemoveSetting(db, c.key); });
                },
                [&](const SetWindowGeometry& c) { setWindowGeometry(db, c.geometry, stamp, origin); },
                [&](const ReplaceRecentRepositories& c) { replaceRecent(db, c, stamp, origin); },
                [&](const RecordRecentRepository& c) { recordRecent(db, c, stamp, origin); },
                [&](const ForgetRecentRepository& c) { forgetRecent(db, c, stamp, origin); },
                [&](const ReplaceGitInstallations& c) {
                    table("git_installations", [&] { doReplaceGitInstallations(db, c.rows); });
                },
                [&](const ReplaceGitConfig& c) { table("git_config", [&] { doReplaceGitConfig(db, c.config); }); },
                [&](const ReplaceSshKeys& c) { table("ssh_keys", [&] { doReplaceSshKeys(db, c.rows); }); },
                [&](const ReplaceHostingAccounts& c) {
                    table("hosting_accounts", [&] { doReplaceHostingAccounts(db, c.rows); });
                },
                [&](const ReplaceKeyBindingOverrides& c) {
                    table("key_bindings", [&] { doReplaceKeyBindingOverrides(db, c.rows); });
                },
                [&](const SetProbeMetadata& c) {
                    writeScope(db, "probe:" + c.key, stamp, origin, [&] { doSetProbeMetadata(db, c.key, c.value); });
                },
            },
            stamped.change);
    });
}

} // namespace vantor
