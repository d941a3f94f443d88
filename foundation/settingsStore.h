#pragma once

#include "foundation/settingsRecords.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantor {

/**
 * Every persistent value of the application, in one SQLite file ("vantor.db").
 *
 * Synchronous for its callers, single-threaded inside: the store owns a
 * database thread, and each call runs there as one task while the caller
 * waits. Calls from any number of threads are served one at a time, in the
 * order they were made; each call is atomic with respect to the others. Never
 * call the store from inside its own tasks (there is no such hook anyway).
 *
 * Failures are exceptions, thrown on the database thread and rethrown in the
 * caller: SQLite's as std::system_error (category "sqlite", SQLite's text). A
 * write that fails changes nothing. A missing key or row is never an error.
 *
 * Another program (a second instance, an sqlite3 shell) may hold the file
 * locked. A call waits for its lock up to lockWait; calls from the UI thread
 * (setUiThread), and those made under a LockWaitCap, wait far less. A read
 * still locked out then fails with SQLite's "database is locked". A write
 * locked out is kept instead, and returns: the store writes the changes it
 * keeps in the order they were made, before any later one, once the database
 * answers (it tries every retryInterval, and at every call). Until then reads
 * see them as though they were written. Kept changes also go to a file beside
 * the database: those still unwritten when the store closes, or crashes, are
 * taken over by a store still running on it, at once, else by the next one
 * opened, whose reads show them from the start. A change the file could not
 * take (a full disk) is written to it once it can; until then it lives in
 * memory only (whyChangesWait). Writing the kept changes may fail otherwise
 * too (a full disk again): they stay kept, in memory and in their files, and
 * are tried again as after a lock. Every change carries the time it was made:
 * one written late never writes over a value made after it, in this client
 * or another, and one written twice changes nothing. That time is later than
 * every one the store has seen, in the database and in other stores' files
 * of unsaved changes (SettingsChangeClock): a change made after another is
 * later whatever either client's clock says. A change kept because another
 * program writes the database is later than what the database holds, read
 * past that program's lock; one that holds the database alone (an exclusive
 * lock, which lets nobody read) leaves the store with what it saw last.
 *
 * A lock another program took before the store opened does not hold the
 * opening up either (see the constructor).
 *
 * Values of the `settings` table are text: integers as decimal text, booleans
 * written as "1"/"0" and read as true for exactly "true" or "1".
 */
class SettingsStore {
public:
    struct WindowGeometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool maximized = false;
    };

    /** When a store writes the changes earlier runs left unsaved: its reads show them from the start either way. */
    enum class LeftChanges {
        writeAtOnce,       // by a task of their own, queued at the opening before any call
        writeWhenReleased, // not before releaseLeftChanges, or the store's end: a start shows its window first
    };

    /**
     * Creates the folder of `dbFile` when missing (private: 0700), opens the
     * database on the database thread and brings its schema up to date,
     * keeping its data. Another program that holds the database past a
     * moment does not hold this up: it opens all the same, and what the lock
     * keeps out is done once it lets go. A lock that lets others read (a
     * write transaction) lets the reads answer meanwhile, the tables brought
     * up to date in memory where they need it; one that does not (an
     * exclusive lock) makes them fail as locked. Writes are kept for later,
     * as ever under a lock. Throws std::filesystem::filesystem_error when the
     * folder cannot be made (or would be made in a folder the user made
     * read-only), std::system_error when the file cannot be opened as a
     * database, or when the user made it or its folder read-only. Takes the
     * group's and others' permissions from the file; adds none. A constructor
     * that throws leaves the disk as it was: what it made (folders, the file,
     * its journal) is removed again and a mode it took away given back.
     * Reads the changes that earlier runs left unsaved, and writes them as
     * `leftChanges` says.
     */
    explicit SettingsStore(const std::filesystem::path& dbFile, LeftChanges leftChanges = LeftChanges::writeAtOnce);
    /** Finishes the calls in flight, closes the database and joins the thread. */
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /** How long a call waits for a lock another program holds (opening the database included). */
    static constexpr std::chrono::milliseconds lockWait {5000};
    /** How long a call from the UI thread waits for one: no longer than a frame. */
    static constexpr std::chrono::milliseconds uiLockWait {50};
    /**
     * How long the UI thread's calls wait for no lock at all after one of them
     * gave up on one: they try it once. A page that reads ten values from a
     * locked database then stops for one wait, not for ten.
     */
    static constexpr std::chrono::milliseconds uiLockPause {1000};

    /** How long a call under a LockWaitCap of briefLockWait waits for one: within a frame. */
    static constexpr std::chrono::milliseconds briefLockWait {16};

    /**
     * Makes the calling thread the UI thread, whose calls must not hold a frame:
     * each waits at most uiLockWait for a lock, its time in the queue included.
     * A call of another thread that is waiting for a lock fails as soon as one
     * of the UI thread's is queued behind it, rather than keep it waiting.
     * The calls keep their order: a write that fails is never made later.
     */
    void setUiThread();

    /**
     * While it lives, the calls of the thread that made it wait at most
     * `limit` for a lock another program holds, their time in the queue
     * included (never longer than they would without it; zero tries the lock
     * once), and a call of another thread waiting for one gives way to them as
     * to the UI thread's. For callers that can go on without the answer: a
     * worker that keeps what it read before, a write that is tried again
     * later. Made and destroyed on one thread, innermost first.
     */
    class [[nodiscard]] LockWaitCap {
    public:
        explicit LockWaitCap(std::chrono::milliseconds limit);
        ~LockWaitCap();
        LockWaitCap(const LockWaitCap&) = delete;
        LockWaitCap& operator=(const LockWaitCap&) = delete;

    private:
        std::optional<std::chrono::milliseconds> m_outer;
    };

    /** Whether `error`, thrown by a call, says that another program held the database past the call's wait. */
    static bool isLockFailure(const std::exception& error);

    /** How often the changes kept for later are tried again, each time trying the lock once. */
    static constexpr std::chrono::milliseconds retryInterval {1000};

    /** How many changes are kept for later, those earlier runs left included (as many as the values they set). Any thread. */
    std::size_t waitingChanges() const;

    /** Why the changes kept for later are not written yet, and where they are kept, for telling the user. */
    struct WaitingChanges {
        std::size_t inFile = 0;   // in a file of unsaved changes: written at the next start, if not before
        std::size_t inNoFile = 0; // the file could not take them (a full disk): they go with the store
        std::string databaseFailure; // why the database did not take them: empty while another program holds it
        std::string fileFailure;     // why the file did not take those in no file ("No space left on device")
    };
    /** As the store last tried to write them, the database and the file. */
    WaitingChanges whyChangesWait();

    /**
     * Writes the changes kept for later, and those earlier runs left (held or
     * not), in one transaction, waiting up to `wait` for another
     * program's lock whatever thread calls (for the end of the program, once
     * nothing waits for its window). Whether none waits now.
     */
    bool writeWaitingChanges(std::chrono::milliseconds wait);
    /**
     * Lets the changes earlier runs left be written, in one transaction, in
     * the background, as soon as the database answers. Any thread; does not
     * wait.
     */
    void releaseLeftChanges();
    /**
     * How many writes of the calling thread were kept for later since it
     * started: a caller that compares it before and after a write knows that
     * the change waits, to say so.
     */
    static std::uint64_t changesKeptOnThisThread();

    enum class Notice {
        WaitingWritten,    // the changes kept for later are written, none waits
        DatabaseMadeAgain, // the file was deleted while the store ran: made again at its path with all it held
    };
    /**
     * `onNotice` hears what the store did on its own. It runs on the database
     * thread and must not call the store; once setOnNotice returns, the one it
     * replaced no longer runs. Empty to stop hearing.
     */
    void setOnNotice(std::function<void(Notice)> onNotice);

    // [settings] generic access by key
    std::optional<std::string> getSetting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);
    /** std::stoi rules: leading blanks and sign, trailing text ignored; empty when not a 32-bit number. */
    std::optional<int> getInt(const std::string& key);
    void setInt(const std::string& key, int value);
    std::optional<bool> getBool(const std::string& key);
    void setBool(const std::string& key, bool value);
    void removeSetting(const std::string& key);

    // [settings] the keys the store defines, with their defaults
    std::string theme();                       // "theme", default "auto"
    void setTheme(const std::string& theme);
    bool firstRunComplete();                   // "firstRunComplete", default false
    void setFirstRunComplete(bool complete);
    bool crashUploadConsent();                 // "crash.uploadConsent", default false
    void setCrashUploadConsent(bool consent);
    int crashLastSeenReportCount();            // "crash.lastSeenReportCount", default 0
    void setCrashLastSeenReportCount(int count);
    /** "window.x", "window.y" (0), "window.width" (800), "window.height" (600), "window.maximized" (false). */
    WindowGeometry windowGeometry();
    void setWindowGeometry(const WindowGeometry& geometry); // all five or none

    // Whole lists, each replaced in one transaction. Reads return rows in the
    // order they were written, with fresh ids that grow on every replace.
    std::vector<RecentRepository> recentRepositories();
    void replaceRecentRepositories(const std::vector<RecentRepository>& repositories);
    /**
     * Makes `repository` the newest recent repository: the rows of its folder
     * (by recentRepositoryKey) go, it is added last, and the oldest rows go
     * beyond `limit`. The list is read and written in one transaction, so
     * another client recording at the same time loses nothing.
     */
    void recordRecentRepository(const RecentRepository& repository, std::size_t limit);
    /** Removes the rows of the folder `localPath` (by recentRepositoryKey), in one transaction as above. */
    void forgetRecentRepository(const std::string& localPath);
    std::vector<GitInstallation> gitInstallations();
    void replaceGitInstallations(const std::vector<GitInstallation>& installations); // paths must be unique
    /**
     * Raised after every replaceGitInstallations has written: whoever keeps
     * what it read from the list reads this first, and reads again once it
     * has changed. Any thread, without waiting for the database.
     */
    std::uint64_t gitInstallationsRevision() const { return m_gitInstallationsRevision.load(); }
    std::unordered_map<std::string, std::string> gitConfig();
    void replaceGitConfig(const std::unordered_map<std::string, std::string>& config);
    std::vector<SshKey> sshKeys();
    void replaceSshKeys(const std::vector<SshKey>& keys); // paths must be unique
    std::vector<HostingAccount> hostingAccounts();
    void replaceHostingAccounts(const std::vector<HostingAccount>& accounts); // hosts must be unique
    /** Ordered by command id; when a command appears twice in a replace, the last record wins. */
    std::vector<KeyBindingRecord> keyBindingOverrides();
    void replaceKeyBindingOverrides(const std::vector<KeyBindingRecord>& bindings);

    // Single values
    std::optional<std::string> probeMetadata(const std::string& key);
    void setProbeMetadata(const std::string& key, const std::string& value);
    std::string keymapPreset(); // "keymap.preset" in settings, default "Default"
    void setKeymapPreset(const std::string& preset);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<std::uint64_t> m_gitInstallationsRevision = 0;
};

} // namespace vantor
