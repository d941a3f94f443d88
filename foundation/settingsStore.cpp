#include "foundation/settingsStore.h"

#include "foundation/applicationPaths.h"
#include "foundation/settingsDatabase.h"
#include "foundation/sqliteErrorCategory.h"
#include "glimra/common/logging.h"
#include "glimra/common/programThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <fcntl.h>
#include <sqlite3.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>
#include <type_traits>

namespace vantor {

namespace asio = boost::asio;

class SettingsStore::Impl {
public:
    explicit Impl(const std::string& file)
        : m_work(m_context.get_executor())
        , m_thread(glimra::startThread("settings db", [this] { m_context.run(); }))
    {
        try {
            run([&](std::optional<SqliteConnection>& db) { db.emplace(openSettingsDatabase(file)); });
        } catch (...) {
            stop();
            throw;
        }
    }

    ~Impl() { stop(); }

    /**
     * Runs `work` on the database thread and waits for it; its result or
     * exception comes back to the caller. Tasks run one at a time, in order.
     */
    template<typename Work>
    auto call(Work&& work)
    {
        return run([&](std::optional<SqliteConnection>& db) { return work(*db); });
    }

private:
    template<typename Work>
    auto run(Work&& work) -> std::invoke_result_t<Work&, std::optional<SqliteConnection>&>
    {
        using Result = std::invoke_result_t<Work&, std::optional<SqliteConnection>&>;
        if (std::this_thread::get_id() == m_thread.get_id())
            throw std::logic_error("SettingsStore: called from its own database thread");
        std::promise<Result> promise;
        auto result = promise.get_future();
        asio::post(m_context, [&] {
            std::exception_ptr failure;
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(m_db);
                    promise.set_value();
                } else {
                    promise.set_value(work(m_db));
                }
                return;
            } catch (...) {
                failure = std::current_exception();
            }
            // Handed over only once this thread has let go of the exception: the caller then holds
            // its last reference, and the exception dies on the caller's thread, not under its reader.
            promise.set_exception(std::move(failure));
        });
        return result.get();
    }

    void stop()
    {
        // Close the database on the thread that used it, after every call queued before.
        asio::post(m_context, [this] { m_db.reset(); });
        m_work.reset();
        if (m_thread.joinable())
            m_thread.join();
    }

    asio::io_context m_context {1};
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::optional<SqliteConnection> m_db; // touched on the database thread only
    std::thread m_thread;
};

namespace {

/**
 * The database may hold account tokens: only its owner reads it, an existing
 * file included. Permissions are only ever taken away, never added: a file
 * the user made read-only stays so. SQLite gives its journal the database
 * file's mode.
 */
void createPrivateFile(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return; // opening the database reports what is wrong
    struct stat status {};
    const mode_t othersBits = S_IRWXG | S_IRWXO;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid()
        && (status.st_mode & othersBits) != 0)
        ::fchmod(fd, status.st_mode & 07777 & ~othersBits);
    ::close(fd);
}

/** Refuses a database the user made read-only, or whose folder is (SQLite writes its journal there), untouched. */
void requireWritable(const std::filesystem::path& dbFile)
{
    const std::filesystem::path folder = dbFile.has_parent_path() ? dbFile.parent_path() : ".";
    if (isReadOnly(folder) || isReadOnly(dbFile))
        throw std::system_error(makeSqliteErrorCode(SQLITE_READONLY), "cannot open settings database " + dbFile.string());
}

} // namespace

SettingsStore::SettingsStore(const std::filesystem::path& dbFile)
{
    if (auto folder = dbFile.parent_path(); !folder.empty())
        std::filesystem::create_directories(folder);
    requireWritable(dbFile);
    createPrivateFile(dbFile);
    glimra::logInfo() << "SettingsStore: opening " << dbFile;
    m_impl = std::make_unique<Impl>(dbFile.native());
}

SettingsStore::~SettingsStore() = default;

std::optional<std::string> SettingsStore::getSetting(const std::string& key)
{
    return m_impl->call([&](SqliteConnection& db) { return doGetSetting(db, key); });
}

void SettingsStore::setSetting(const std::string& key, const std::string& value)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, key, value); });
}

std::optional<int> SettingsStore::getInt(const std::string& key)
{
    return m_impl->call([&](SqliteConnection& db) { return doGetInt(db, key); });
}

void SettingsStore::setInt(const std::string& key, int value)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, key, std::to_string(value)); });
}

std::optional<bool> SettingsStore::getBool(const std::string& key)
{
    return m_impl->call([&](SqliteConnection& db) { return doGetBool(db, key); });
}

void SettingsStore::setBool(const std::string& key, bool value)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, key, value ? "1" : "0"); });
}

void SettingsStore::removeSetting(const std::string& key)
{
    m_impl->call([&](SqliteConnection& db) { doRemoveSetting(db, key); });
}

std::string SettingsStore::theme()
{
    return m_impl->call([](SqliteConnection& db) { return doGetSetting(db, "theme").value_or("auto"); });
}

void SettingsStore::setTheme(const std::string& theme)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, "theme", theme); });
}

bool SettingsStore::firstRunComplete()
{
    return m_impl->call([](SqliteConnection& db) { return doGetBool(db, "firstRunComplete").value_or(false); });
}

void SettingsStore::setFirstRunComplete(bool complete)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, "firstRunComplete", complete ? "1" : "0"); });
}

bool SettingsStore::crashUploadConsent()
{
    return m_impl->call([](SqliteConnection& db) { return doGetBool(db, "crash.uploadConsent").value_or(false); });
}

void SettingsStore::setCrashUploadConsent(bool consent)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, "crash.uploadConsent", consent ? "1" : "0"); });
}

int SettingsStore::crashLastSeenReportCount()
{
    return m_impl->call([](SqliteConnection& db) { return doGetInt(db, "crash.lastSeenReportCount").value_or(0); });
}

void SettingsStore::setCrashLastSeenReportCount(int count)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, "crash.lastSeenReportCount", std::to_string(count)); });
}

SettingsStore::WindowGeometry SettingsStore::windowGeometry()
{
    return m_impl->call([](SqliteConnection& db) { return doGetWindowGeometry(db); });
}

void SettingsStore::setWindowGeometry(const WindowGeometry& geometry)
{
    m_impl->call([&](SqliteConnection& db) { doSetWindowGeometry(db, geometry); });
}

std::vector<RecentRepository> SettingsStore::recentRepositories()
{
    return m_impl->call([](SqliteConnection& db) { return doGetRecentRepositories(db); });
}

void SettingsStore::replaceRecentRepositories(const std::vector<RecentRepository>& repositories)
{
    m_impl->call([&](SqliteConnection& db) { doReplaceRecentRepositories(db, repositories); });
}

std::vector<GitInstallation> SettingsStore::gitInstallations()
{
    return m_impl->call([](SqliteConnection& db) { return doGetGitInstallations(db); });
}

void SettingsStore::replaceGitInstallations(const std::vector<GitInstallation>& installations)
{
    m_impl->call([&](SqliteConnection& db) { doReplaceGitInstallations(db, installations); });
    ++m_gitInstallationsRevision;
}

std::unordered_map<std::string, std::string> SettingsStore::gitConfig()
{
    return m_impl->call([](SqliteConnection& db) { return doGetGitConfig(db); });
}

void SettingsStore::replaceGitConfig(const std::unordered_map<std::string, std::string>& config)
{
    m_impl->call([&](SqliteConnection& db) { doReplaceGitConfig(db, config); });
}

std::vector<SshKey> SettingsStore::sshKeys()
{
    return m_impl->call([](SqliteConnection& db) { return doGetSshKeys(db); });
}

void SettingsStore::replaceSshKeys(const std::vector<SshKey>& keys)
{
    m_impl->call([&](SqliteConnection& db) { doReplaceSshKeys(db, keys); });
}

std::vector<HostingAccount> SettingsStore::hostingAccounts()
{
    return m_impl->call([](SqliteConnection& db) { return doGetHostingAccounts(db); });
}

void SettingsStore::replaceHostingAccounts(const std::vector<HostingAccount>& accounts)
{
    m_impl->call([&](SqliteConnection& db) { doReplaceHostingAccounts(db, accounts); });
}

std::vector<KeyBindingRecord> SettingsStore::keyBindingOverrides()
{
    return m_impl->call([](SqliteConnection& db) { return doGetKeyBindingOverrides(db); });
}

void SettingsStore::replaceKeyBindingOverrides(const std::vector<KeyBindingRecord>& bindings)
{
    m_impl->call([&](SqliteConnection& db) { doReplaceKeyBindingOverrides(db, bindings); });
}

std::optional<std::string> SettingsStore::probeMetadata(const std::string& key)
{
    return m_impl->call([&](SqliteConnection& db) { return doGetProbeMetadata(db, key); });
}

void SettingsStore::setProbeMetadata(const std::string& key, const std::string& value)
{
    m_impl->call([&](SqliteConnection& db) { doSetProbeMetadata(db, key, value); });
}

std::string SettingsStore::keymapPreset()
{
    return m_impl->call([](SqliteConnection& db) { return doGetSetting(db, "keymap.preset").value_or("Default"); });
}

void SettingsStore::setKeymapPreset(const std::string& preset)
{
    m_impl->call([&](SqliteConnection& db) { doSetSetting(db, "keymap.preset", preset); });
}

} // namespace vantor
