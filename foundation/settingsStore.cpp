#include "foundation/settingsStore.h"

#include "foundation/applicationPaths.h"
#include "foundation/closedFileWatch.h"
#include "foundation/leftSettingsChanges.h"
#include "foundation/settingsChange.h"
#include "foundation/settingsChangeClock.h"
#include "foundation/settingsDatabase.h"
#include "foundation/settingsJournal.h"
#include "foundation/sqliteErrorCategory.h"
#include "glimra/common/logging.h"
#include "glimra/common/programThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vantor {

namespace asio = boost::asio;

namespace {

// The wait of the innermost LockWaitCap the calling thread holds; empty without one.
thread_local std::optional<std::chrono::milliseconds> callerLockWaitCap;

/**
 * What opening the database made or changed on disk. Unless kept, the
 * destructor takes it back, newest first, so that a refused opening leaves
 * the user's folders as they were: a folder it made goes while it is empty,
 * the database file with its journal when it made the file, and a mode it
 * changed comes back.
 */
class OpeningTrail {
public:
    OpeningTrail() = default;
    OpeningTrail(const OpeningTrail&) = delete;
    OpeningTrail& operator=(const OpeningTrail&) = delete;
    ~OpeningTrail()
    {
        if (!m_kept)
            takeBack();
    }

    /**
     * Makes the missing folders down to `folder`, the last one private (0700).
     * Writes nothing into a folder the user made read-only (isReadOnly):
     * throws std::filesystem::filesystem_error then, as when a folder cannot
     * be made.
     */
    void createFolders(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> missing;
        std::error_code error;
        for (std::filesystem::path up = folder; !up.empty() && !std::filesystem::exists(up, error);
             up = up.parent_path()) {
            missing.push_back(up);
            if (up == up.parent_path())
                break;
        }
        if (missing.empty())
            return;
        if (const std::filesystem::path existing = missing.back().parent_path(); !existing.empty() && isReadOnly(existing))
            throw std::filesystem::filesystem_error("create_directories", existing,
                                                    std::make_error_code(std::errc::permission_denied));
        for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
            if (::mkdir(made->c_str(), *made == folder ? 0700 : 0777) != 0)
                throw std::filesystem::filesystem_error("create_directories", *made,
                                                        std::error_code(errno, std::generic_category()));
            m_madeFolders.push_back(*made);
        }
    }

    /**
     * The database may hold account tokens: only its owner reads it, an
     * existing file included. Permissions are only ever taken away, never
     * added: a file the user made read-only stays so. SQLite gives its
     * journal the database file's mode, so this comes before it writes.
     */
    void claimPrivateFile(const std::filesystem::path& file)
    {
        m_journal = file.string() + "-journal";
        m_journalExisted = ::access(m_journal.c_str(), F_OK) == 0;
        int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd >= 0) {
            m_madeFile = file;
            ::close(fd);
            return;
        }
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return; // opening the database reports what is wrong
        struct stat status {};
        const mode_t othersBits = S_IRWXG | S_IRWXO;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid()
            && (status.st_mode & othersBits) != 0 && ::fchmod(fd, status.st_mode & 07777 & ~othersBits) == 0)
            m_changedMode = {file, status.st_mode & 07777};
        ::close(fd);
    }

    void keep() { m_kept = true; }

private:
    void takeBack() noexcept
    {
        if (m_changedMode)
            ::chmod(m_changedMode->first.c_str(), m_changedMode->second);
        if (m_madeFile) {
            if (!m_journalExisted)
                ::unlink(m_journal.c_str());
            ::unlink(m_madeFile->c_str());
        }
        for (auto made = m_madeFolders.rbegin(); made != m_madeFolders.rend(); ++made)
            ::rmdir(made->c_str()); // fails, and keeps it, when something else was put there
    }

    std::vector<std::filesystem::path> m_madeFolders; // outermost first
    std::optional<std::filesystem::path> m_madeFile;
    std::string m_journal;
    bool m_journalExisted = false;
    std::optional<std::pair<std::filesystem::path, mode_t>> m_changedMode;
    bool m_kept = false;
};

/** Refuses a database the user made read-only, or whose folder is (SQLite writes its journal there), untouched. */
void requireWritable(const std::filesystem::path& dbFile)
{
    const std::filesystem::path folder = dbFile.has_parent_path() ? dbFile.parent_path() : ".";
    if (isReadOnly(folder) || isReadOnly(dbFile))
        throw std::system_error(makeSqliteErrorCode(SQLITE_READONLY), "cannot open settings database " + dbFile.string());
}

} // namespace

class SettingsStore::Impl {
public:
    Impl(std::filesystem::path dbFile, LeftChanges leftChanges)
        : m_dbFile(std::move(dbFile))
        , m_journal(m_dbFile)
        , m_left(m_dbFile)
        , m_leftHeld(leftChanges == LeftChanges::writeWhenReleased)
        , m_work(m_context.get_executor())
        , m_thread(glimra::startThread("settings db", [this] { m_context.run(); }))
    {
        try {
            run([&] { open(); });
        } catch (...) {
            stop();
            throw;
        }
        // Queued here, before any call: one the opening task queued would follow a call made as soon as the
        // opening answered, for the database thread queues what it posts only once the task it runs returns.
        asio::post(m_context, [this] { writeLeftChanges(); });
    }

    ~Impl() { stop(); }

    /**
     * Runs `work`, which reads the database, on the database thread and waits
     * for it; its result or exception comes back to the caller. Tasks run one
     * at a time, in order. The changes kept for later are written first; the
     * reader sees those that still wait, and those earlier runs left, as
     * though they were written, and the tables brought up to date where
     * another program's lock kept the opening from doing so.
     */
    template<typename Read>
    auto read(Read&& work)
    {
        return run([&] {
            checkFile(); // what the file holds is read only once checked; its tables may wait for a write lock
            std::optional<SqliteConnection> view;
            if (m_opening != Opening::done || writeWaiting(Waiting::own) != Written::all || !m_left.empty())
                view.emplace(viewWithWaiting());
            SqliteConnection& db = view ? *view : *m_db;
            auto answer = work(db);
            // What the user saw before a choice is older than the choice, also when another client's clock ran ahead.
            observeDatabaseAtOnce(db);
            return answer;
        });
    }

    /**
     * Makes `change` after the changes kept before it. When another program's
     * lock keeps it out past the call's wait, it is kept, written once the
     * database answers, and this returns true. Throws any other failure,
     * having changed nothing.
     */
    bool write(SettingsChange change)
    {
        const bool kept = run([&] {
            // Stamped in the order the calls are served: the order they were made. Later than what
            // waits in other stores' files, so that none of it, written late, writes over this change.
            observeOthersFiles();
            StampedSettingsChange stamped {{}, std::move(change)};
            // Those kept before failed for another reason than a lock (a full disk): this one is tried
            // all the same, and fails as they did, or is written; its stamp keeps them from writing over it.
            if (writeWaiting(Waiting::own) != Written::lockedOut) {
                try {
                    finishOpening();
                    m_db->transaction([&] {
                        observeDatabase(*m_db); // later than what it writes over
                        stamped.stamp = m_clock.stamp();
                        applySettingsChange(*m_db, stamped, SettingsChangeOrigin::madeNow);
                    });
                    return false;
                } catch (const std::exception& error) {
                    if (!SettingsStore::isLockFailure(error))
                        throw;
                }
            }
            // Another program that writes still lets others read: what the database holds, from a client
            // whose clock runs ahead too, was made before this change, though this store has not read it yet.
            observeDatabaseAtOnce(*m_db);
            stamped.stamp = m_clock.stamp();
            keep(std::move(stamped));
            return true;
        });
        if (kept)
            ++changesKeptOnThisThread;
        return kept;
    }

    bool writeWaitingChanges(std::chrono::milliseconds wait)
    {
        return run([&] { return writeWaiting(Waiting::all) == Written::all; }, wait);
    }

    WaitingChanges whyChangesWait()
    {
        return run([&] {
            WaitingChanges why;
            why.inNoFile = m_journal.missingCount();
            why.inFile = m_own.size() + m_left.changes().size() - why.inNoFile;
            why.databaseFailure = m_databaseFailure;
            why.fileFailure = m_journal.missingReason();
            return why;
        });
    }

    void releaseLeftChanges()
    {
        asio::post(m_context, [this] {
            m_leftHeld = false;
            writeLeftChanges();
        });
    }

    std::size_t waitingChanges() const { return m_waitingCount.load(); }

    void setUiThread() { m_uiThread = std::this_thread::get_id(); }

    void setOnNotice(std::function<void(Notice)> onNotice)
    {
        std::lock_guard lock(m_noticeMutex);
        m_onNotice = std::move(onNotice);
    }

    static thread_local std::uint64_t changesKeptOnThisThread;

private:
    using Clock = std::chrono::steady_clock;

    bool isUiThread() const { return m_uiThread.load() == std::this_thread::get_id(); }
    bool isUiPaused(Clock::time_point now) const { return now.time_since_epoch().count() < m_uiPausedUntil.load(); }

    /** The longest the calling thread's next call may wait for a lock another program holds. */
    std::chrono::milliseconds lockWaitLimit() const
    {
        std::chrono::milliseconds limit = lockWait;
        if (isUiThread())
            limit = isUiPaused(Clock::now()) ? std::chrono::milliseconds(0) : uiLockWait;
        return callerLockWaitCap ? std::min(limit, *callerLockWaitCap) : limit;
    }

    static bool isLockFailure(std::exception_ptr failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            return SettingsStore::isLockFailure(error);
        } catch (...) {
            return false;
        }
    }

    /** Runs `work` as one task on the database thread and waits for it; `wait`, when given, replaces the caller's lock wait. */
    template<typename Work>
    auto run(Work&& work, std::optional<std::chrono::milliseconds> wait = std::nullopt) -> std::invoke_result_t<Work&>
    {
        using Result = std::invoke_result_t<Work&>;
        if (std::this_thread::get_id() == m_thread.get_id())
            throw std::logic_error("SettingsStore: called from its own database thread");
        // The wait for a lock starts now: the time a call spends queued counts.
        const bool fromUi = isUiThread();
        const std::chrono::milliseconds limit = wait.value_or(lockWaitLimit());
        const bool hurried = limit < lockWait;
        const auto deadline = Clock::now() + limit;
        if (hurried)
            ++m_hurriedCallsQueued;
        // The failure comes back as the exception_ptr itself, never through std::promise::set_exception:
        // that keeps a copy of it until after the caller is woken, and this thread then drops its reference
        // while the caller reads the exception, or frees it once the caller is done with it first.
        std::conditional_t<std::is_void_v<Result>, std::monostate, std::optional<Result>> value;
        std::exception_ptr failure;
        std::promise<void> done;
        auto finished = done.get_future();
        asio::post(m_context, [&] {
            if (hurried)
                --m_hurriedCallsQueued;
            m_metLock = false;
            // A call that may wait long gives way to a hurried one rather than keep it queued.
            const std::function<bool()> giveUp = hurried ? std::function<bool()>() : [this] { return m_hurriedCallsQueued.load() > 0; };
            try {
                if (m_db) {
                    m_db->setLockWait(deadline, giveUp);
                    if (keepAtItsPath())
                        m_db->setLockWait(deadline, giveUp);
                }
                if constexpr (std::is_void_v<Result>)
                    work();
                else
                    value.emplace(work());
            } catch (...) {
                failure = std::current_exception();
                m_metLock = m_metLock || isLockFailure(failure);
            }
            if (fromUi && m_metLock)
                m_uiPausedUntil = (Clock::now() + uiLockPause).time_since_epoch().count();
            // This thread holds no reference to the failure past this point: the caller owns it alone.
            done.set_value();
        });
        finished.get();
        if (failure)
            std::rethrow_exception(std::move(failure));
        if constexpr (!std::is_void_v<Result>)
            return std::move(*value);
    }

    /**
     * The opening task: the database, then the changes that earlier runs left
     * unsaved, read before anything reads (the reads show them) and written
     * by a task of their own, or once released. Another program that holds
     * the database does not hold the start up: what its lock keeps the opening
     * from is done once it lets go (finishOpening).
     */
    void open()
    {
        try {
            m_db.emplace(m_dbFile.native());
        } catch (const std::system_error& error) {
            throw settingsDatabaseNotOpened(error, m_dbFile.native());
        }
        // A moment, not the calls' wait: the start shows its window rather than wait out another program.
        m_db->setLockWait(Clock::now() + uiLockWait);
        try {
            finishOpening();
        } catch (const std::system_error& error) {
            if (!SettingsStore::isLockFailure(error))
                throw settingsDatabaseNotOpened(error, m_dbFile.native());
            glimra::logWarning() << "SettingsStore: another program holds " << m_dbFile << ": "
                                 << (m_opening == Opening::unread ? "the settings are read" : "its tables are brought up to date")
                                 << " once it lets go";
            m_openingLate = true;
            scheduleRetry();
        }
        observeDatabaseAtOnce(*m_db);
        takeOverLeftChanges();
        watchForLeftChanges();
    }

    /** How far the opening got; another program's lock may keep it from the file's first read, or from its first write. */
    enum class Opening {
        unread, // nothing of the file is read yet: its pages are not checked
        read,   // its pages are checked, and reads see its tables brought up to date in memory: that needs a write
        done,
    };

    /**
     * Does what is left of the opening: checks the file's pages (checkFile),
     * then brings its tables up to date. Throws what stops it, another
     * program's lock included, and goes on from there at the next try.
     */
    void finishOpening()
    {
        checkFile();
        if (m_opening != Opening::read)
            return;
        syncSchema(*m_db, settingsTables());
        m_opening = Opening::done;
        if (m_openingLate)
            glimra::logInfo() << "SettingsStore: " << m_dbFile << " is free: its opening is finished";
    }

    /** The opening's first read of the file, which checks its pages, unless done. Throws when the file cannot be read. */
    void checkFile()
    {
        if (m_opening != Opening::unread)
            return;
        checkSettingsDatabase(*m_db);
        m_opening = Opening::read;
    }

    /** finishOpening for the retries: whether another program's lock still keeps it out. Other failures are the calls' to tell. */
    bool isOpeningLockedOut()
    {
        try {
            finishOpening();
            return false;
        } catch (const std::exception& error) {
            return SettingsStore::isLockFailure(error);
        }
    }

    /** Takes over what stores now gone left beside the database; whether it took anything. */
    bool takeOverLeftChanges()
    {
        if (m_left.takeOver(m_journal.file()) == 0)
            return false;
        m_clock.observe(m_left.changes().ordered().back()->stamp);
        countWaiting();
        return true;
    }

    /** Notes the latest stamp `db` holds. Throws when it cannot be read. */
    void observeDatabase(SqliteConnection& db)
    {
        if (const auto latest = doGetLatestChangeTime(db))
            m_clock.observe(*latest);
    }

    /** observeDatabase when `db` answers at once; else its stamps are read with a later call's. */
    void observeDatabaseAtOnce(SqliteConnection& db)
    {
        m_db->setLockWait(Clock::now());
        try {
            observeDatabase(db);
        } catch (const std::exception&) {
            // The call has its answer either way.
        }
    }

    /** Notes the latest stamp in the files of unsaved changes of other stores, those still running too. */
    void observeOthersFiles()
    {
        if (const auto others = m_left.latestStampOfOthers(m_journal.file()))
            m_clock.observe(*others);
    }

    /**
     * Another store on the database that goes, quitting or crashing, closes
     * its file of unsaved changes: what it left is taken over at once, and
     * written as soon as the database answers. Where closes went unheard the
     * folder is looked at all the same; once the watch has ended (the folder
     * was deleted, to be made again) it is looked at every while instead.
     */
    void watchForLeftChanges()
    {
        const std::string prefix = SettingsJournal::namePrefix(m_dbFile);
        m_watch.emplace(m_context, SettingsJournal::folder(m_dbFile), [this, prefix](std::string_view name) {
            if ((name.empty() || name.starts_with(prefix)) && m_db && takeOverLeftChanges())
                writeLeftChanges();
            if (!m_watch->isWatching())
                lookForLeftChangesLater();
        });
        if (!m_watch->isWatching())
            lookForLeftChangesLater();
    }

    /** Without a watch: looks for what stores that went left every leftChangesLookInterval. */
    void lookForLeftChangesLater()
    {
        m_leftChangesLook.expires_after(leftChangesLookInterval);
        m_leftChangesLook.async_wait([this](const boost::system::error_code& error) {
            if (error || !m_db)
                return; // closing
            if (takeOverLeftChanges())
                writeLeftChanges();
            lookForLeftChangesLater();
        });
    }

    /** Writes what waits, with what earlier runs left, unless these are held; tried again while another program holds the database. */
    void writeLeftChanges()
    {
        if (!m_db || m_leftHeld || m_left.empty())
            return;
        tryOnce(); // a call queued meanwhile never waits for this
        if (writeWaiting(Waiting::all) != Written::all)
            scheduleRetry();
    }

    enum class Waiting {
        own, // the changes this store kept
        all, // those, and the changes earlier runs left
    };

    enum class Written {
        all,       // none of them waits now
        lockedOut, // another program's lock kept them out
        failed,    // the database refused them otherwise (a full disk): m_databaseFailure says why
    };

    /**
     * Writes the changes kept for later, and those earlier runs left for
     * `all`, oldest first, in one transaction: all of them, or none when the
     * database refuses them (another program's lock, a full disk), and they
     * stay kept, in memory and in their files, to be tried again. A change
     * the database refuses for what it holds (two rows of one path) is left
     * out, and the others written.
     */
    Written writeWaiting(Waiting which)
    {
        const bool withLeft = which == Waiting::all && !m_left.empty();
        if (m_own.empty() && !withLeft)
            return Written::all;
        try {
            finishOpening();
            m_db->transaction([&] {
                forEachWaiting(withLeft, [&](const StampedSettingsChange& change) {
                    try {
                        applySettingsChange(*m_db, change, SettingsChangeOrigin::madeEarlier);
                    } catch (const std::exception& error) {
                        if (!isRefusedForItsData(error))
                            throw;
                        // The next ones go on: a broken row must not hold back the rest.
                        glimra::logWarning() << "SettingsStore: " << describeSettingsChange(change.change)
                                             << " was not saved: " << error.what();
                    }
                });
            });
        } catch (const std::exception& error) {
            const bool lockedOut = SettingsStore::isLockFailure(error);
            m_metLock = m_metLock || lockedOut;
            noteNotWritten(lockedOut ? std::string() : failureText(error));
            m_journal.writeMissing(); // what the file could not take before, it may take now
            return lockedOut ? Written::lockedOut : Written::failed;
        }
        if (!m_own.empty())
            glimra::logInfo() << "SettingsStore: " << m_own.size() << " changes kept for later are saved: the database answered";
        if (withLeft)
            glimra::logInfo() << "SettingsStore: " << m_left.changes().size() << " changes earlier runs left unsaved are saved";
        m_own.clear();
        m_journal.allWritten();
        if (withLeft)
            m_left.written();
        m_databaseFailure.clear();
        countWaiting();
        if (m_left.empty()) {
            m_retry.cancel();
            m_retryScheduled = false;
            notify(Notice::WaitingWritten);
        }
        return Written::all;
    }

    /** Notes why the changes that wait were not written: empty for another program's lock. Said once per reason. */
    void noteNotWritten(const std::string& failure)
    {
        if (!failure.empty() && failure != m_databaseFailure)
            glimra::logWarning() << "SettingsStore: " << m_own.size() + m_left.changes().size()
                                 << " changes kept for later are not saved yet: " << failure << "; they are tried again";
        m_databaseFailure = failure;
    }

    /**
     * Whether SQLite refused a change for what it writes (a constraint, a
     * value too big), as it would whenever it is written; a full disk, a
     * damaged or read-only file and the like pass, and so may the change.
     */
    static bool isRefusedForItsData(const std::exception& error)
    {
        const auto* system = dynamic_cast<const std::system_error*>(&error);
        if (!system || system->code().category() != sqliteCategory())
            return true; // not the database's doing: it would fail again
        switch (system->code().value() & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            return true;
        default:
            return false;
        }
    }

    /** SQLite's text for its failures ("database or disk is full"), else the exception's. */
    static std::string failureText(const std::exception& error)
    {
        const auto* system = dynamic_cast<const std::system_error*>(&error);
        return system && system->code().category() == sqliteCategory() ? system->code().message() : error.what();
    }

    /** Calls `apply` with each change that waits, and each earlier runs left with `withLeft`, oldest first. */
    template<typename Apply>
    void forEachWaiting(bool withLeft, Apply apply) const
    {
        std::vector<std::shared_ptr<const StampedSettingsChange>> left;
        if (withLeft)
            left = m_left.changes().ordered();
        auto own = m_own.begin(); // oldest first already
        auto earlier = left.begin();
        while (own != m_own.end() || earlier != left.end()) {
            if (earlier == left.end() || (own != m_own.end() && own->stamp < (*earlier)->stamp))
                apply(*own++);
            else
                apply(**earlier++);
        }
    }

    void countWaiting() { m_waitingCount = m_own.size() + m_left.changes().size(); }

    void keep(StampedSettingsChange change)
    {
        glimra::logWarning() << "SettingsStore: another program holds the database: " << describeSettingsChange(change.change)
                             << " is saved once it answers";
        m_journal.keep(change);
        m_own.push_back(std::move(change));
        countWaiting();
        m_metLock = true;
        scheduleRetry();
    }

    /** An in-memory copy of the database with the waiting changes made in it. Throws when the database cannot be read. */
    SqliteConnection viewWithWaiting()
    {
        SqliteConnection view(":memory:");
        m_db->copyInto(view);
        if (m_opening != Opening::done)
            syncSchema(view, settingsTables());
        forEachWaiting(true, [&](const StampedSettingsChange& change) {
            try {
                applySettingsChange(view, change, SettingsChangeOrigin::madeEarlier);
            } catch (const std::exception&) {
                // One that fails here fails when it is written too: it is left out of both.
            }
        });
        return view;
    }

    /** Tries the waiting changes again every retryInterval, trying the lock once each time, until none waits. */
    void scheduleRetry()
    {
        if (m_retryScheduled)
            return;
        m_retryScheduled = true;
        m_retry.expires_after(SettingsStore::retryInterval);
        m_retry.async_wait([this](const boost::system::error_code& error) {
            if (error)
                return; // cancelled: written meanwhile, or closing
            m_retryScheduled = false;
            if (!m_db)
                return;
            // A call queued behind the retry never waits for it.
            tryOnce();
            takeOverLeftChanges(); // a store that went meanwhile, unheard
            const bool openingWaits = isOpeningLockedOut();
            if (writeWaiting(m_leftHeld ? Waiting::own : Waiting::all) != Written::all || openingWaits)
                scheduleRetry();
        });
    }

    /** Sets the connection to try another program's lock once, on the file at its path. */
    void tryOnce()
    {
        m_db->setLockWait(Clock::now());
        try {
            if (keepAtItsPath())
                m_db->setLockWait(Clock::now());
        } catch (const std::exception& error) {
            glimra::logWarning() << "SettingsStore: cannot make " << m_dbFile << " again: " << error.what();
        }
    }

    /**
     * Another program may delete the database file, or its folder, while the
     * store runs: the connection still reads the old file, but what it wrote
     * would reach no path, and the next start would find no settings. What the
     * store holds is made again at the path, as private as at the opening, and
     * the owner is told. A file put in its place is taken as it is. Whether
     * the connection is a new one.
     */
    bool keepAtItsPath()
    {
        if (!m_db->hasMoved())
            return false;
        std::error_code error;
        if (std::filesystem::exists(m_dbFile, error)) {
            glimra::logWarning() << "SettingsStore: " << m_dbFile << " was replaced while the program ran: the file now there is used";
            m_db.emplace(openSettingsDatabase(m_dbFile.native()));
            m_opening = Opening::done;
            return true;
        }
        OpeningTrail trail; // a copy that fails leaves no empty database to be taken for the settings
        if (auto folder = m_dbFile.parent_path(); !folder.empty())
            trail.createFolders(folder);
        trail.claimPrivateFile(m_dbFile);
        SqliteConnection made(m_dbFile.native());
        m_db->copyInto(made);
        trail.keep();
        m_db.emplace(std::move(made));
        glimra::logWarning() << "SettingsStore: " << m_dbFile << " was deleted while the program ran: made again with the settings it held";
        notify(Notice::DatabaseMadeAgain);
        return true;
    }

    void notify(Notice notice)
    {
        std::lock_guard lock(m_noticeMutex);
        if (m_onNotice)
            m_onNotice(notice);
    }

    /** The last task: the waiting changes tried once more, then the database closed on the thread that used it. */
    void close()
    {
        m_retry.cancel();
        m_retryScheduled = false;
        m_leftChangesLook.cancel();
        m_watch.reset();
        if (m_db) {
            tryOnce(); // deleted and not called since: the next start finds the settings all the same
            writeWaiting(Waiting::all);
        }
        const std::string why = m_databaseFailure.empty() ? "the database stayed locked" : m_databaseFailure;
        const std::size_t inFile = m_own.size() - m_journal.missingCount(); // the file lacks the last ones
        for (std::size_t at = 0; at < m_own.size(); ++at) {
            if (at < inFile)
                glimra::logWarning() << "SettingsStore: " << describeSettingsChange(m_own[at].change) << " is not saved: "
                                     << why << "; it is saved at the next start, from " << m_journal.file();
            else
                glimra::logWarning() << "SettingsStore: " << describeSettingsChange(m_own[at].change) << " is lost: " << why
                                     << ", and no file could keep it: " << m_journal.missingReason();
        }
        if (!m_left.empty())
            glimra::logWarning() << "SettingsStore: " << m_left.changes().size() << " changes earlier runs left are not saved: "
                                 << why << "; they are saved at the next start";
        m_left.letGo();
        m_db.reset();
    }

    void stop()
    {
        asio::post(m_context, [this] { close(); });
        m_work.reset();
        if (m_thread.joinable())
            m_thread.join();
    }

    const std::filesystem::path m_dbFile;
    SettingsJournal m_journal;    // database thread only
    LeftSettingsChanges m_left;   // database thread only: what stores now gone left unsaved
    SettingsChangeClock m_clock;  // database thread only
    bool m_leftHeld;              // database thread only: m_left waits for releaseLeftChanges
    asio::io_context m_context {1};
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    asio::steady_timer m_retry {m_context};
    bool m_retryScheduled = false;             // database thread only
    std::optional<ClosedFileWatch> m_watch;    // database thread only
    asio::steady_timer m_leftChangesLook {m_context}; // without m_watch
    static constexpr std::chrono::seconds leftChangesLookInterval {5};
    std::optional<SqliteConnection> m_db;      // database thread only
    Opening m_opening = Opening::unread;       // database thread only
    bool m_openingLate = false;                // database thread only: another program's lock held the opening up
    std::deque<StampedSettingsChange> m_own;   // database thread only: kept for later, oldest first
    std::atomic<std::size_t> m_waitingCount = 0; // m_own and m_left
    bool m_metLock = false; // database thread only: the running task found another program's lock
    std::string m_databaseFailure; // database thread only: why the waiting changes were refused, but for a lock
    std::atomic<std::thread::id> m_uiThread;
    std::atomic<int> m_hurriedCallsQueued = 0; // the UI thread's calls and those under a LockWaitCap
    std::atomic<Clock::rep> m_uiPausedUntil = 0; // a time_since_epoch count of Clock
    std::mutex m_noticeMutex;
    std::function<void(Notice)> m_onNotice; // under m_noticeMutex
    std::thread m_thread;
};

thread_local std::uint64_t SettingsStore::Impl::changesKeptOnThisThread = 0;

SettingsStore::SettingsStore(const std::filesystem::path& dbFile, LeftChanges leftChanges)
{
    OpeningTrail trail;
    if (auto folder = dbFile.parent_path(); !folder.empty())
        trail.createFolders(folder);
    requireWritable(dbFile);
    trail.claimPrivateFile(dbFile);
    glimra::logInfo() << "SettingsStore: opening " << dbFile;
    m_impl = std::make_unique<Impl>(dbFile, leftChanges);
    trail.keep();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::setUiThread()
{
    m_impl->setUiThread();
}

SettingsStore::LockWaitCap::LockWaitCap(std::chrono::milliseconds limit)
    : m_outer(callerLockWaitCap)
{
    callerLockWaitCap = m_outer ? std::min(*m_outer, limit) : limit;
}

SettingsStore::LockWaitCap::~LockWaitCap()
{
    callerLockWaitCap = m_outer;
}

bool SettingsStore::isLockFailure(const std::exception& error)
{
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    return system && system->code().category() == sqliteCategory() && (system->code().value() & 0xff) == SQLITE_BUSY;
}

std::optional<std::string> SettingsStore::getSetting(const std::string& key)
{
    return m_impl->read([&](SqliteConnection& db) { return doGetSetting(db, key); });
}

void SettingsStore::setSetting(const std::string& key, const std::string& value)
{
    m_impl->write(settingsChange::SetSetting {key, value});
}

std::optional<int> SettingsStore::getInt(const std::string& key)
{
    return m_impl->read([&](SqliteConnection& db) { return doGetInt(db, key); });
}

void SettingsStore::setInt(const std::string& key, int value)
{
    m_impl->write(settingsChange::SetSetting {key, std::to_string(value)});
}

std::optional<bool> SettingsStore::getBool(const std::string& key)
{
    return m_impl->read([&](SqliteConnection& db) { return doGetBool(db, key); });
}

void SettingsStore::setBool(const std::string& key, bool value)
{
    m_impl->write(settingsChange::SetSetting {key, value ? "1" : "0"});
}

void SettingsStore::removeSetting(const std::string& key)
{
    m_impl->write(settingsChange::RemoveSetting {key});
}

std::string SettingsStore::theme()
{
    return m_impl->read([](SqliteConnection& db) { return doGetSetting(db, "theme").value_or("auto"); });
}

void SettingsStore::setTheme(const std::string& theme)
{
    m_impl->write(settingsChange::SetSetting {"theme", theme});
}

bool SettingsStore::firstRunComplete()
{
    return m_impl->read([](SqliteConnection& db) { return doGetBool(db, "firstRunComplete").value_or(false); });
}

void SettingsStore::setFirstRunComplete(bool complete)
{
    m_impl->write(settingsChange::SetSetting {"firstRunComplete", complete ? "1" : "0"});
}

bool SettingsStore::crashUploadConsent()
{
    return m_impl->read([](SqliteConnection& db) { return doGetBool(db, "crash.uploadConsent").value_or(false); });
}

void SettingsStore::setCrashUploadConsent(bool consent)
{
    m_impl->write(settingsChange::SetSetting {"crash.uploadConsent", consent ? "1" : "0"});
}

int SettingsStore::crashLastSeenReportCount()
{
    return m_impl->read([](SqliteConnection& db) { return doGetInt(db, "crash.lastSeenReportCount").value_or(0); });
}

void SettingsStore::setCrashLastSeenReportCount(int count)
{
    m_impl->write(settingsChange::SetSetting {"crash.lastSeenReportCount", std::to_string(count)});
}

SettingsStore::WindowGeometry SettingsStore::windowGeometry()
{
    return m_impl->read([](SqliteConnection& db) { return doGetWindowGeometry(db); });
}

void SettingsStore::setWindowGeometry(const WindowGeometry& geometry)
{
    m_impl->write(settingsChange::SetWindowGeometry {geometry});
}

std::vector<RecentRepository> SettingsStore::recentRepositories()
{
    return m_impl->read([](SqliteConnection& db) { return doGetRecentRepositories(db); });
}

void SettingsStore::replaceRecentRepositories(const std::vector<RecentRepository>& repositories)
{
    m_impl->write(settingsChange::ReplaceRecentRepositories {repositories});
}

void SettingsStore::recordRecentRepository(const RecentRepository& repository, std::size_t limit)
{
    m_impl->write(settingsChange::RecordRecentRepository {repository, limit});
}

void SettingsStore::forgetRecentRepository(const std::string& localPath)
{
    m_impl->write(settingsChange::ForgetRecentRepository {localPath});
}

std::vector<GitInstallation> SettingsStore::gitInstallations()
{
    return m_impl->read([](SqliteConnection& db) { return doGetGitInstallations(db); });
}

void SettingsStore::replaceGitInstallations(const std::vector<GitInstallation>& installations)
{
    m_impl->write(settingsChange::ReplaceGitInstallations {installations});
    ++m_gitInstallationsRevision;
}

std::unordered_map<std::string, std::string> SettingsStore::gitConfig()
{
    return m_impl->read([](SqliteConnection& db) { return doGetGitConfig(db); });
}

void SettingsStore::replaceGitConfig(const std::unordered_map<std::string, std::string>& config)
{
    m_impl->write(settingsChange::ReplaceGitConfig {config});
}

std::vector<SshKey> SettingsStore::sshKeys()
{
    return m_impl->read([](SqliteConnection& db) { return doGetSshKeys(db); });
}

void SettingsStore::replaceSshKeys(const std::vector<SshKey>& keys)
{
    m_impl->write(settingsChange::ReplaceSshKeys {keys});
}

std::vector<HostingAccount> SettingsStore::hostingAccounts()
{
    return m_impl->read([](SqliteConnection& db) { return doGetHostingAccounts(db); });
}

void SettingsStore::replaceHostingAccounts(const std::vector<HostingAccount>& accounts)
{
    m_impl->write(settingsChange::ReplaceHostingAccounts {accounts});
}

std::vector<KeyBindingRecord> SettingsStore::keyBindingOverrides()
{
    return m_impl->read([](SqliteConnection& db) { return doGetKeyBindingOverrides(db); });
}

void SettingsStore::replaceKeyBindingOverrides(const std::vector<KeyBindingRecord>& bindings)
{
    m_impl->write(settingsChange::ReplaceKeyBindingOverrides {bindings});
}

std::optional<std::string> SettingsStore::probeMetadata(const std::string& key)
{
    return m_impl->read([&](SqliteConnection& db) { return doGetProbeMetadata(db, key); });
}

void SettingsStore::setProbeMetadata(const std::string& key, const std::string& value)
{
    m_impl->write(settingsChange::SetProbeMetadata {key, value});
}

std::string SettingsStore::keymapPreset()
{
    return m_impl->read([](SqliteConnection& db) { return doGetSetting(db, "keymap.preset").value_or("Default"); });
}

void SettingsStore::setKeymapPreset(const std::string& preset)
{
    m_impl->write(settingsChange::SetSetting {"keymap.preset", preset});
}

std::size_t SettingsStore::waitingChanges() const
{
    return m_impl->waitingChanges();
}

bool SettingsStore::writeWaitingChanges(std::chrono::milliseconds wait)
{
    return m_impl->writeWaitingChanges(wait);
}

SettingsStore::WaitingChanges SettingsStore::whyChangesWait()
{
    return m_impl->whyChangesWait();
}

void SettingsStore::releaseLeftChanges()
{
    m_impl->releaseLeftChanges();
}

std::uint64_t SettingsStore::changesKeptOnThisThread()
{
    return Impl::changesKeptOnThisThread;
}

void SettingsStore::setOnNotice(std::function<void(Notice)> onNotice)
{
    m_impl->setOnNotice(std::move(onNotice));
}

} // namespace vantor
