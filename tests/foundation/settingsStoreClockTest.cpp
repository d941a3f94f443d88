// Clients on one settings database, each a process of its own with its own
// store (vantor-settings-client), one of them with its clock set apart by
// libfaketime: the user's last choice is the one that stays, whatever the
// clocks say.

#include "foundation/applicationPaths.h"
#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "tests/support/backgroundProcess.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using vantor::SettingsStore;

namespace {

/** Why no client's clock can be set apart here; empty when it can. */
std::string faketimeMissing()
{
    try {
        if (vantor::testing::runProcess({"faketime", "-f", "+0", "true"}).exitCode == 0)
            return {};
    } catch (const std::exception&) {
    }
    return "faketime (libfaketime) is not installed: no client's clock can be set apart from the others'";
}

/**
 * A client's settings store in a process of its own, running `steps` (see
 * settingsClientMain.cpp); with a `clockOffset` ("-1h", "+2h") its wall clock
 * is that far from the others', its steady clock left alone.
 */
class SettingsClient {
public:
    SettingsClient(const std::filesystem::path& dbFile, std::vector<std::string> steps, const std::string& clockOffset,
                   const std::filesystem::path& outputStem)
    {
        std::vector<std::string> argv {(vantor::executablePath().parent_path() / "vantor-settings-client").string(),
                                       dbFile.string()};
        argv.insert(argv.end(), steps.begin(), steps.end());
        std::vector<std::string> environment;
        if (!clockOffset.empty()) {
            argv.insert(argv.begin(), {"faketime", "-m", "-f", clockOffset});
            environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
            // An address-sanitized client would refuse a library loaded before its runtime.
            const char* asan = std::getenv("ASAN_OPTIONS");
            environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ':' : "")
                                  + "verify_asan_link_order=0");
        }
        m_process = std::make_unique<vantor::testing::BackgroundProcess>(argv, environment, outputStem);
    }

    /** Waits until the client printed `line` (a whole line); false when it ended first, or never did. */
    bool said(std::string_view line)
    {
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < deadline;) {
            const bool ended = !m_process->isRunning();
            if (("\n" + m_process->out()).find("\n" + std::string(line) + "\n") != std::string::npos)
                return true;
            if (ended)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    /** Its wall clock, as it printed it for the step "clock", in seconds since the epoch. */
    std::optional<long long> clock() const
    {
        const std::string out = m_process->out();
        const std::size_t at = out.find("clock ");
        if (at == std::string::npos)
            return std::nullopt;
        return std::atoll(out.c_str() + at + 6);
    }

    /** Waits for the client's end: its exit code. */
    int wait() { return m_process->wait(); }
    /** Kills the client, as a crash would end it. */
    void kill() { m_process.reset(); }
    std::string output() const { return m_process ? m_process->out() + m_process->err() : std::string(); }

private:
    std::unique_ptr<vantor::testing::BackgroundProcess> m_process;
};

long long secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

/** Whether `client`'s clock reads `offset` seconds from this process's, give or take a minute. */
bool clockIsSetApart(const SettingsClient& client, long long offset)
{
    const auto clock = client.clock();
    return clock && std::llabs(*clock - secondsNow() - offset) < 60;
}

class SettingsStoreClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = faketimeMissing(); !missing.empty())
            GTEST_SKIP() << missing;
    }

    /** A file for a client to wait for: made by `letGo`. */
    std::filesystem::path signal(const std::string& name) { return sandbox.root() / ("go-" + name); }
    void letGo(const std::string& name) { std::ofstream(signal(name)) << "go\n"; }

    std::string theme()
    {
        SettingsStore next(dbFile);
        return next.theme();
    }

    vantor::testing::GitSandbox sandbox;
    std::filesystem::path dbFile = sandbox.root() / "data" / "vantor.db";
};

} // namespace

// Client A chooses "dark" while another program holds the database; then the
// clock is set back an hour, and client B chooses "light". Both quit, in
// either order, or A is killed and B, started since, has taken its file over;
// the database is let go. The next start shows "light", the choice made last:
// B's store had seen A's "dark" in A's file, and stamped its own later.
TEST_F(SettingsStoreClockTest, AChoiceMadeAfterTheClockWasSetBackWins)
{
    enum class End { aQuitsFirst, bQuitsFirst, aKilledBeforeBStarts };
    struct Case {
        const char* what;
        End end;
    };
    const Case cases[] = {
        {"A quits first", End::aQuitsFirst},
        {"B quits first", End::bQuitsFirst},
        {"A killed before B starts", End::aKilledBeforeBStarts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dbFile.parent_path());
        for (const char* name : {"a chooses", "b chooses", "a quits", "b quits"})
            std::filesystem::remove(signal(name));
        { SettingsStore made(dbFile); }
        const bool killed = c.end == End::aKilledBeforeBStarts;
        const auto startB = [&] {
            return std::make_unique<SettingsClient>(
                dbFile,
                std::vector<std::string> {"clock", "wait", signal("b chooses").string(), "set", "theme", "light", "wait",
                                          signal("b quits").string()},
                "-1h", sandbox.root() / "b");
        };
        SettingsClient a(dbFile, {"wait", signal("a chooses").string(), "set", "theme", "dark", "wait", signal("a quits").string()},
                         "", sandbox.root() / "a");
        std::unique_ptr<SettingsClient> b = killed ? nullptr : startB();
        ASSERT_TRUE(a.said("open")) << a.output();
        ASSERT_TRUE(!b || b->said("open")) << b->output();
        std::optional<vantor::SqliteConnection> other(std::in_place, dbFile.string());
        other->execute("BEGIN IMMEDIATE"); // a client cannot open the database while it is held so

        letGo("a chooses");
        ASSERT_TRUE(a.said("kept")) << a.output();
        if (killed) {
            a.kill();
            other->execute("ROLLBACK");
            b = startB(); // takes A's file over as it opens, and writes "dark" while the database answers
            ASSERT_TRUE(b->said("open")) << b->output();
            other->execute("BEGIN IMMEDIATE");
        }
        letGo("b chooses");
        ASSERT_TRUE(b->said("kept")) << b->output();
        ASSERT_TRUE(clockIsSetApart(*b, -3600)) << b->output();
        if (c.end == End::bQuitsFirst) {
            letGo("b quits");
            EXPECT_EQ(b->wait(), 0) << b->output();
        }
        if (!killed) {
            letGo("a quits");
            EXPECT_EQ(a.wait(), 0) << a.output();
        }
        letGo("b quits");
        EXPECT_EQ(b->wait(), 0) << b->output();
        other->execute("ROLLBACK");

        EXPECT_EQ(theme(), "light");
    }
}

// A client whose clock runs ahead (a dual boot's hardware clock, put right
// later by time sync) chooses "dark", written at once. Once the clock is
// right the user, in a client started since, in one that ran meanwhile and
// showed "dark", or in one that ran meanwhile and has not read the settings
// since, chooses "light" while the database is held a moment: "light" is
// written, that client reads it, and so does the next start.
TEST_F(SettingsStoreClockTest, AChoiceMadeAfterOneAClockRunningAheadStampedWins)
{
    enum class Client { startedSince, showedIt, readNothingSince };
    struct Case {
        const char* what;
        Client client;
    };
    const Case clients[] = {
        {"a client started since", Client::startedSince},
        {"a client that ran meanwhile and showed it", Client::showedIt},
        {"a client that ran meanwhile and read nothing since", Client::readNothingSince},
    };
    struct Ahead {
        const char* offset;
        long long seconds;
    };
    const Ahead aheads[] = {{"+5m", 300}, {"+1h", 3600}, {"+2h", 7200}};
    for (const Case& c : clients) {
        for (const Ahead& ahead : aheads) {
            SCOPED_TRACE(std::string(c.what) + ", the other's clock " + ahead.offset);
            std::filesystem::remove_all(dbFile.parent_path());
            for (const char* name : {"shown", "chooses", "let go"})
                std::filesystem::remove(signal(name));
            { SettingsStore made(dbFile); }
            std::optional<SettingsClient> right;
            const std::vector<std::string> choice {"wait", signal("chooses").string(), "set", "theme", "light",
                                                   "wait", signal("let go").string(), "written", "get", "theme"};
            std::vector<std::string> steps {"wait", signal("shown").string()};
            if (c.client == Client::showedIt)
                steps.insert(steps.end(), {"get", "theme"});
            steps.insert(steps.end(), choice.begin(), choice.end());
            if (c.client != Client::startedSince) {
                right.emplace(dbFile, steps, "", sandbox.root() / "right");
                ASSERT_TRUE(right->said("open")) << right->output();
            }

            SettingsClient other(dbFile, {"clock", "set", "theme", "dark"}, ahead.offset, sandbox.root() / "ahead");
            ASSERT_EQ(other.wait(), 0) << other.output();
            ASSERT_TRUE(other.said("written")) << other.output();
            ASSERT_TRUE(clockIsSetApart(other, ahead.seconds)) << other.output();

            if (c.client == Client::startedSince) {
                right.emplace(dbFile, steps, "", sandbox.root() / "right");
                ASSERT_TRUE(right->said("open")) << right->output();
            }
            letGo("shown");
            if (c.client == Client::showedIt) {
                ASSERT_TRUE(right->said("theme=dark")) << right->output();
            }
            vantor::SqliteConnection holder(dbFile.string());
            holder.execute("BEGIN IMMEDIATE");
            letGo("chooses");
            ASSERT_TRUE(right->said("kept")) << right->output();
            holder.execute("ROLLBACK");
            letGo("let go");
            ASSERT_TRUE(right->said("done written")) << right->output();
            EXPECT_TRUE(right->said("theme=light")) << right->output();
            EXPECT_EQ(right->wait(), 0) << right->output();

            EXPECT_EQ(theme(), "light");
        }
    }
}
