// A child ends with its whole process group: SIGTERM first, and SIGKILL to
// what is left of the group once the grace has passed, whether or not the
// child itself has ended by then. A shell script stands in for git and the
// filter it started: real git cannot be made to leave one on demand.

#include "desktop/git/childProcess.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/process.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using vantor::desktop::ChildProcess;
namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ChildProcessTest : public vantor::testing::GitTest {
protected:
    /**
     * A "git" that starts a member of its group ignoring SIGTERM, its
     * output elsewhere, and waits, ending on SIGTERM. The member's pid is in
     * `member` once it runs.
     */
    ChildProcess startGitLeavingAStubbornMember()
    {
        const fs::path git = vantor::testing::writeScript(sandbox.path("bin"), "git",
            "sh -c 'trap \"\" TERM; echo $$ > \"$0\"; exec sleep 600' '" + member.string() + "' </dev/null >/dev/null 2>&1 &\n"
            "while [ ! -s '" + member.string() + "' ]; do sleep 0.01; done\n"
            "exec sleep 600\n");
        return ChildProcess::start(io.get_executor(), git, {}, nullptr);
    }

    /** The member's pid, once it has written it (ten seconds at most). */
    pid_t memberPid() const
    {
        for (int look = 0; look < 2000; ++look) {
            pid_t pid = -1;
            if (std::ifstream(member) >> pid)
                return pid;
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

    asio::io_context io;
    const fs::path member = sandbox.path("member.pid");
};

} // namespace

TEST_F(ChildProcessTest, WhatAnEndedChildLeavesInItsGroupIsKilledAfterTheGrace)
{
    struct Case {
        const char* name;
        std::function<void(ChildProcess&)> end; // leaves `child` ended or to be ended
    };
    const Case cases[] = {
        { "terminated", [&](ChildProcess& child) {
            EXPECT_EQ(vantor::testing::runToEnd(io, child.terminate(200ms)).value, 128 + SIGTERM);
        } },
        { "asked to end by another, then waited for", [&](ChildProcess& child) {
            ::kill(-child.id(), SIGTERM);
            child.killGroupAt(std::chrono::steady_clock::now() + 200ms);
            EXPECT_EQ(vantor::testing::runToEnd(io, child.wait()).value, 128 + SIGTERM);
        } },
        { "dropped", [](ChildProcess&) {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(member);
        pid_t child = -1;
        pid_t stubborn = -1;
        {
            ChildProcess git = startGitLeavingAStubbornMember();
            child = git.id();
            stubborn = memberPid();
            ASSERT_GT(stubborn, 0);
            c.end(git);
        }
        EXPECT_TRUE(vantor::testing::processEnds(child));
        const bool ended = vantor::testing::processEnds(stubborn);
        EXPECT_TRUE(ended) << "what git started outlived it";
        if (!ended)
            ::kill(stubborn, SIGKILL);
        EXPECT_TRUE(vantor::testing::noChildLeft());
    }
}

// git removes its lock files on SIGTERM, and a hook or a filter may tell what
// it does as it cleans up. A dropped child's pipes stay open, and are read,
// until its group is killed: a write to them neither kills it (SIGPIPE) nor
// holds it once they are full.
TEST_F(ChildProcessTest, ADroppedChildCanWriteAsItCleansUp)
{
    const fs::path started = sandbox.path("started");
    const fs::path cleaned = sandbox.path("cleaned");
    const fs::path git = vantor::testing::writeScript(sandbox.path("bin"), "git-writing-as-it-cleans-up",
        "trap \"printf '%0200000d' 0; printf '%0200000d' 0 >&2; touch '" + cleaned.string() + "'; exit 143\" TERM\n"
        "touch '" + started.string() + "'\n"
        "while :; do sleep 0.05; done\n");
    {
        ChildProcess child = ChildProcess::start(io.get_executor(), git, {}, nullptr);
        ASSERT_TRUE(vantor::testing::fileAppears(started));
    }
    EXPECT_TRUE(vantor::testing::fileAppears(cleaned)) << "the child died of its cleaning up, or was killed in it";
    EXPECT_TRUE(vantor::testing::noChildLeft());
}
