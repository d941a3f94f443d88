#include "common/pathCheckChannel.h"
#include "common/pathCheckExecutor.h"

#include "common/uiExecutionContext.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/hungShare.h"
#include "tests/support/pathCheckStandIn.h"
#include "tests/support/process.h"
#include "tests/support/testQueue.h"

#include <boost/asio/any_io_executor.hpp>

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <expected>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using vantor::PathCheckChannel;
using vantor::PathCheckExecutor;
using Answer = std::expected<std::string, std::string>;

namespace {

class PathCheckExecutorTest : public ::testing::Test {
protected:
    /** The pids of the "hang" checks started so far, waiting (up to a generous limit) until there are `count`. */
    std::vector<pid_t> hungChecks(std::size_t count)
    {
        std::vector<pid_t> pids;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pids.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pids.clear();
            std::ifstream log(sandbox.path("hung.log"));
            for (pid_t pid = 0; log >> pid;)
                pids.push_back(pid);
        }
        EXPECT_GE(pids.size(), count) << "the checks never started";
        return pids;
    }

    /** Runs the answers that come until `done` holds; false after 60 s. */
    template<typename Done>
    bool answerUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            queue.waitForWork(std::chrono::milliseconds(20));
            queue.drain();
        }
        return done();
    }

    /** Asks on `channel` about `place` and runs answers until this one comes; nothing when none comes within 60 s. */
    std::optional<Answer> answerTo(PathCheckChannel& channel, std::vector<std::string> arguments,
                                   const std::filesystem::path& place = {})
    {
        std::optional<Answer> answer;
        channel.ask(place, std::move(arguments), [&answer](Answer given) { answer = std::move(given); });
        answerUntil([&] { return answer.has_value(); });
        return answer;
    }

    static bool running(pid_t pid) { return !vantor::testing::processEnds(pid, std::chrono::milliseconds(0)); }

    vantor::testing::GitSandbox sandbox;
    /**
     * The check program: "say TEXT" prints the text, "fail N" exits with N,
     * "hang" never answers (it notes its pid first, and sleeps until killed),
     * "stat PATH" asks the file system what stands at the path.
     */
    std::filesystem::path program = vantor::testing::writeScript(sandbox.path("bin"), "check",
        "case \"$1\" in\n"
        "say) printf '%s' \"$2\" ;;\n"
        "fail) exit \"$2\" ;;\n"
        "hang) echo $$ >> '" + sandbox.path("hung.log").string() + "'; exec sleep infinity ;;\n"
        "stat) exec stat -c %F -- \"$2\" ;;\n"
        "esac\n");
    vantor::testing::TestQueue queue;
    vantor::UiExecutionContext context { [this](std::function<void()> work) { queue.post(std::move(work)); } };
    boost::asio::any_io_executor ui { context.executor() };
};

/** A mount made while it lives; `made()` false where this machine lets no test mount. */
class TestMount {
public:
    /** `from` bound on `onto`, as a bind mount does. */
    TestMount(const std::filesystem::path& from, const std::filesystem::path& onto)
        : TestMount(from.c_str(), onto, nullptr, MS_BIND)
    {
    }
    /** An empty file system of its own on `onto`. */
    explicit TestMount(const std::filesystem::path& onto)
        : TestMount("tmpfs", onto, "tmpfs", 0)
    {
    }
    ~TestMount()
    {
        if (m_made)
            ::umount2(m_onto.c_str(), MNT_DETACH);
    }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    bool made() const { return m_made; }

private:
    TestMount(const char* source, const std::filesystem::path& onto, const char* type, unsigned long flags)
        : m_onto(onto)
        , m_made(::mount(source, onto.c_str(), type, flags, nullptr) == 0)
    {
    }

    std::filesystem::path m_onto;
    bool m_made;
};

} // namespace

TEST_F(PathCheckExecutorTest, AnswersWithWhatTheProgramPrintedOrWhyItCannot)
{
    PathCheckExecutor executor(program);
    PathCheckExecutor missing(sandbox.path("bin") / "missing");
    PathCheckChannel channel(executor, ui);
    PathCheckChannel toMissing(missing, ui);
    EXPECT_EQ(answerTo(channel, { "say", "a folder\nwith a line" }), Answer("a folder\nwith a line"));
    EXPECT_EQ(answerTo(channel, { "fail", "3" }), Answer(std::unexpected("check ended with exit code 3")));
    EXPECT_EQ(answerTo(toMissing, { "say", "x" }),
              Answer(std::unexpected("cannot start " + (sandbox.path("bin") / "missing").string() + ": No such file or directory")));
    EXPECT_FALSE(channel.isWaiting());
    EXPECT_EQ(executor.waitingChannels(), 0u);
}

// A newer request, a cancel or the channel's end means its asker has moved
// on: the check still running is killed, and its answer never comes.
TEST_F(PathCheckExecutorTest, AnAskerThatMovesOnLetsItsCheckGo)
{
    PathCheckExecutor executor(program);
    std::vector<std::string> answers;
    const auto note = [&answers](Answer answer) { answers.push_back(answer.value_or("failed: " + answer.error())); };

    PathCheckChannel asksAgain(executor, ui);
    asksAgain.ask({ "hang" }, note);
    const pid_t replaced = hungChecks(1).back();
    asksAgain.ask({ "say", "newest" }, note);
    EXPECT_TRUE(asksAgain.isWaiting());
    EXPECT_TRUE(vantor::testing::processEnds(replaced)) << "the older check was left running";
    ASSERT_TRUE(answerUntil([&] { return !asksAgain.isWaiting(); }));
    EXPECT_EQ(answers, std::vector<std::string> { "newest" });

    PathCheckChannel cancelled(executor, ui);
    auto destroyed = std::make_unique<PathCheckChannel>(executor, ui);
    cancelled.ask({ "hang" }, note);
    destroyed->ask({ "hang" }, note);
    const std::vector<pid_t> hung = hungChecks(3);
    EXPECT_EQ(executor.waitingChannels(), 2u);
    cancelled.cancel();
    destroyed.reset();
    EXPECT_FALSE(cancelled.isWaiting());
    EXPECT_EQ(executor.waitingChannels(), 0u);
    EXPECT_TRUE(vantor::testing::processEnds(hung[1]));
    EXPECT_TRUE(vantor::testing::processEnds(hung[2]));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // time for a stray answer to come
    queue.drain();
    EXPECT_EQ(answers, std::vector<std::string> { "newest" });
}

// Checks that never answer, however many, hold up no check of another
// channel, and stay running while their askers wait for them.
TEST_F(PathCheckExecutorTest, ChecksThatNeverAnswerHoldUpNoOtherCheck)
{
    PathCheckExecutor executor(program);
    std::vector<std::unique_ptr<PathCheckChannel>> hanging;
    for (int i = 0; i < 12; ++i) {
        hanging.push_back(std::make_unique<PathCheckChannel>(executor, ui));
        hanging.back()->ask({ "hang" }, [](Answer) { ADD_FAILURE() << "a hung check answered"; });
    }
    const std::vector<pid_t> hung = hungChecks(12);

    PathCheckChannel healthy(executor, ui);
    EXPECT_EQ(answerTo(healthy, { "say", "here" }), Answer("here"));
    EXPECT_EQ(answerTo(healthy, { "stat", sandbox.root().string() }), Answer("directory\n"));
    for (pid_t pid : hung)
        EXPECT_TRUE(running(pid)) << "a check was let go while its asker waited";
    EXPECT_EQ(executor.waitingChannels(), 12u);
}

// The same with a share that stopped answering: the checks wait in the
// kernel, where nothing ends them until the share goes.
TEST_F(PathCheckExecutorTest, ChecksHeldByAHungShareHoldUpNoOtherCheck)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    PathCheckExecutor executor(program);
    std::vector<std::unique_ptr<PathCheckChannel>> hanging;
    for (int i = 0; i < 6; ++i) {
        hanging.push_back(std::make_unique<PathCheckChannel>(executor, ui));
        hanging.back()->ask({ "stat", (share.path() / ("folder" + std::to_string(i)) / "repo").string() }, [](Answer) {});
    }
    ASSERT_TRUE(share.waitForHeldLookups(6));

    PathCheckChannel healthy(executor, ui);
    EXPECT_EQ(answerTo(healthy, { "stat", sandbox.root().string() }), Answer("directory\n"));
    // Asked again, each hung check is let go; the share still holds it, and the new one with it.
    for (std::size_t i = 0; i < hanging.size(); ++i)
        hanging[i]->ask({ "stat", (share.path() / ("again" + std::to_string(i)) / "repo").string() }, [](Answer) {});
    ASSERT_TRUE(share.waitForHeldLookups(12));
    EXPECT_EQ(answerTo(healthy, { "say", "still here" }), Answer("still here"));
}

// A check the kernel holds cannot be killed: it stays until the share answers.
// At most so many are kept on one file system; beyond them a new check there
// is answered at once, with the reason, and checks run there again once the
// held ones have ended. Checks that reach another file system, or none, run
// as ever however many the share holds.
TEST_F(PathCheckExecutorTest, ChecksHeldByAShareAreBoundedAndChecksElsewhereStillRun)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const auto onShare = [&share](const std::string& folder) { return share.path() / folder / "repo"; };
    const auto statOf = [](const std::filesystem::path& path) { return std::vector<std::string> { "stat", path.string() }; };
    PathCheckExecutor executor(program, 3);
    PathCheckChannel typing(executor, ui);
    for (int pause = 0; pause < 3; ++pause) {
        const std::filesystem::path typed = onShare("r" + std::to_string(pause));
        typing.ask(typed, statOf(typed), [](Answer) {});
        ASSERT_TRUE(share.waitForHeldLookups(static_cast<std::size_t>(pause + 1)));
    }
    const Answer refused = std::unexpected(std::string("3 earlier checks still wait for a file system that does not answer"));
    // The next pause lets the third go: three are held now, and the share gets no more.
    EXPECT_EQ(answerTo(typing, statOf(onShare("r3")), onShare("r3")), refused);
    PathCheckChannel healthy(executor, ui);
    EXPECT_EQ(answerTo(healthy, statOf(onShare("r4")), onShare("r4")), refused);
    EXPECT_EQ(share.heldLookups(), 3u) << "a check past the bound was started on the share";

    const std::filesystem::path local = sandbox.root();
    EXPECT_EQ(answerTo(healthy, statOf(local), local), Answer("directory\n")) << "a check elsewhere was refused";
    EXPECT_EQ(answerTo(healthy, { "say", "here" }), Answer("here")) << "a check that reaches no path was refused";

    share.stop(); // the held checks fail and end
    std::optional<Answer> answer;
    ASSERT_TRUE(answerUntil([&] {
        answer = answerTo(healthy, { "say", "here" }, onShare("r5"));
        return answer == Answer("here");
    })) << (answer ? answer->value_or(answer->error()) : "no answer");
}

// Links on the local disk lead to the share: checks of paths through them
// wait on the share, and count there, whatever their text says. Once as many
// wait there as may, a path through any of the links, or on the share, is
// refused, while every local path is still answered; once the share goes,
// paths through the links are checked again.
TEST_F(PathCheckExecutorTest, ChecksThroughALinkWaitOnTheShareItLeadsTo)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::filesystem::path home = sandbox.root();
    std::filesystem::create_symlink(share.path(), home / "nas");
    std::filesystem::create_symlink(share.path().lexically_relative(home), home / "rel");
    std::filesystem::create_symlink("nas", home / "chain");
    const auto entry = [](const std::filesystem::path& path) { return std::vector<std::string> { "entry", path.string() }; };
    PathCheckExecutor executor(vantor::testing::realPathCheckProgram(), 3);
    PathCheckChannel typing(executor, ui);
    const std::filesystem::path typed[] = { home / "nas" / "a" / "repo", home / "rel" / "b" / "repo", home / "chain" / "c" / "repo" };
    for (std::size_t pause = 0; pause < std::size(typed); ++pause) {
        typing.ask(typed[pause], entry(typed[pause]), [](Answer) {});
        ASSERT_TRUE(share.waitForHeldLookups(pause + 1));
    }

    const Answer refused = std::unexpected(std::string("3 earlier checks still wait for a file system that does not answer"));
    const std::filesystem::path next = home / "nas" / "d" / "repo";
    EXPECT_EQ(answerTo(typing, entry(next), next), refused) << "the third, let go, did not count on the share";
    PathCheckChannel healthy(executor, ui);
    for (const std::filesystem::path& path : { home / "rel" / "e" / "repo", home / "chain" / "f" / "repo", share.path() / "g" / "repo" })
        EXPECT_EQ(answerTo(healthy, entry(path), path), refused) << path;
    EXPECT_EQ(share.heldLookups(), 3u) << "the share was given a check past its bound";
    for (const std::filesystem::path& local : { home, home / "nasty", home / "missing" / "repo" }) {
        const auto answer = answerTo(healthy, entry(local), local);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->has_value()) << local << ": " << answer->error();
    }

    share.stop(); // the held checks fail and end
    std::optional<Answer> answer;
    ASSERT_TRUE(answerUntil([&] {
        answer = answerTo(healthy, entry(next), next);
        return answer && answer->has_value();
    })) << (answer ? answer->error() : "no answer");
}

/** The descriptors this process has open now. */
std::size_t openDescriptors()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return std::size_t(std::distance(begin(entries), end(entries))) - 1; // less the one listing them
}

/** Waits (up to a generous limit) until this process has at most `count` descriptors open; how many it has then. */
std::size_t descriptorsDownTo(std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (openDescriptors() > count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return openDescriptors();
}

// "~/nas/../p1", with ~/nas a link into the share: the text never names the
// share, yet the check waits there. Typed again and again with a pause after
// each, through that link or through a link of its own each time, such paths
// hold as many checks on the share as may wait there, and each one past
// them is refused, the share asked nothing. A check held for ever keeps no
// more than one descriptor of the client's, one refused none, and a local
// path is still answered.
TEST_F(PathCheckExecutorTest, ChecksCountOnTheShareTheirWalkReachesWhateverTextLedThere)
{
    const std::size_t bound = PathCheckExecutor::defaultMaxHeldChecks;
    const auto typeThrough = [&](bool linkEach, const std::filesystem::path& home) {
        vantor::testing::HungShare share;
        if (!share.unavailable().empty())
            GTEST_SKIP() << share.unavailable();
        std::filesystem::create_directories(home);
        const auto typed = [&](std::size_t pause) {
            const std::string link = linkEach ? "nas" + std::to_string(pause) : "nas";
            if (!std::filesystem::is_symlink(home / link))
                std::filesystem::create_symlink(share.path() / ("in" + std::to_string(pause)), home / link);
            return home / link / ".." / ("p" + std::to_string(pause));
        };
        const auto workingTree = [](const std::filesystem::path& path) {
            return std::vector<std::string> { "working-tree", path.string() };
        };
        PathCheckExecutor executor(vantor::testing::realPathCheckProgram());
        PathCheckChannel typing(executor, ui);
        const std::size_t descriptors = openDescriptors();
        for (std::size_t pause = 0; pause < bound; ++pause) {
            typing.ask(typed(pause), workingTree(typed(pause)), [](Answer) { ADD_FAILURE() << "a held check answered"; });
            ASSERT_TRUE(share.waitForHeldLookups(pause + 1));
        }
        const Answer refused = std::unexpected(std::to_string(bound) + " earlier checks still wait for a file system that does not answer");
        for (std::size_t pause = bound; pause < bound + 8; ++pause) {
            std::optional<Answer> answer;
            typing.ask(typed(pause), workingTree(typed(pause)), [&answer](Answer given) { answer = std::move(given); });
            ASSERT_TRUE(answerUntil([&] { return answer || share.heldLookups() > bound; }));
            ASSERT_EQ(answer, refused) << "the share was given check " << pause + 1;
        }
        EXPECT_EQ(share.heldLookups(), bound);
        // One each, by which the reaper sees it end; and the reaper's own, made with the first check of the process.
        EXPECT_LE(descriptorsDownTo(descriptors + bound + 1), descriptors + bound + 1)
            << "the held checks keep more descriptors than they need";

        PathCheckChannel healthy(executor, ui);
        const auto answer = answerTo(healthy, workingTree(home), home);
        ASSERT_TRUE(answer.has_value()) << "a local path was not answered";
        EXPECT_TRUE(answer->has_value()) << answer->error();
    };
    {
        SCOPED_TRACE("through one link");
        typeThrough(false, sandbox.path("one"));
    }
    {
        SCOPED_TRACE("through a link each");
        typeThrough(true, sandbox.path("each"));
    }
}

// Askers of their own each ask at once about a path through a link into the
// share, each link on a file system of its own: no text tells that they
// reach the share, nor do their texts count together, and none is let go.
// Each is counted on the share as it reaches it, before it asks anything
// there: as many as may wait there are held, and every other is answered
// that they wait.
TEST_F(PathCheckExecutorTest, ChecksAskedAtOnceCountOnTheShareBeforeTheyAskIt)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::size_t bound = 4;
    const std::size_t asked = 12;
    std::vector<std::unique_ptr<TestMount>> disks;
    for (std::size_t i = 0; i < asked; ++i) {
        const std::filesystem::path disk = sandbox.path("disk" + std::to_string(i));
        std::filesystem::create_directories(disk);
        disks.push_back(std::make_unique<TestMount>(disk));
        if (!disks.back()->made())
            GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
        std::filesystem::create_symlink(share.path() / ("in" + std::to_string(i)), disk / "nas");
    }
    PathCheckExecutor executor(vantor::testing::realPathCheckProgram(), bound);
    std::vector<std::unique_ptr<PathCheckChannel>> askers;
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < asked; ++i) {
        const std::filesystem::path path = sandbox.path("disk" + std::to_string(i)) / "nas" / ".." / ("p" + std::to_string(i)) / "repo";
        askers.push_back(std::make_unique<PathCheckChannel>(executor, ui));
        askers.back()->ask(path, { "entry", path.string() },
                           [&answers](Answer answer) { answers.push_back(answer.value_or("failed: " + answer.error())); });
    }
    ASSERT_TRUE(answerUntil([&] { return answers.size() == asked - bound || share.heldLookups() > bound; }));
    ASSERT_TRUE(share.waitForHeldLookups(bound));
    EXPECT_EQ(answers, std::vector<std::string>(asked - bound, "failed: 4 earlier checks still wait for a file system that does not answer"));
    EXPECT_EQ(share.heldLookups(), bound) << "the share was given a check past its bound";
    EXPECT_EQ(executor.waitingChannels(), bound);

    PathCheckChannel healthy(executor, ui);
    const std::filesystem::path local = sandbox.root();
    const auto answer = answerTo(healthy, { "entry", local.string() }, local);
    ASSERT_TRUE(answer.has_value()) << "a local path was not answered";
    EXPECT_TRUE(answer->has_value()) << answer->error();
}

// A share bound on another folder is the same file system there: checks
// waiting on it through either count together. A file system mounted over
// the share hides it: paths there reach that one, and are answered.
TEST_F(PathCheckExecutorTest, AShareBoundElsewhereIsThatShareAndAMountOverItIsNot)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    std::filesystem::create_directories(sandbox.path("bound"));
    std::filesystem::create_directories(sandbox.path("local"));
    const TestMount bound(share.path(), sandbox.path("bound"));
    if (!bound.made())
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    const auto statOf = [](const std::filesystem::path& path) { return std::vector<std::string> { "stat", path.string() }; };
    PathCheckExecutor executor(program, 3);
    PathCheckChannel typing(executor, ui);
    for (int pause = 0; pause < 3; ++pause) {
        const std::filesystem::path typed = share.path() / ("r" + std::to_string(pause)) / "repo";
        typing.ask(typed, statOf(typed), [](Answer) {});
        ASSERT_TRUE(share.waitForHeldLookups(static_cast<std::size_t>(pause + 1)));
    }
    const Answer refused = std::unexpected(std::string("3 earlier checks still wait for a file system that does not answer"));
    const std::filesystem::path last = share.path() / "r3" / "repo";
    EXPECT_EQ(answerTo(typing, statOf(last), last), refused);
    PathCheckChannel healthy(executor, ui);
    const std::filesystem::path elsewhere = sandbox.path("bound") / "r4" / "repo";
    EXPECT_EQ(answerTo(healthy, statOf(elsewhere), elsewhere), refused) << "the share bound elsewhere was counted apart";
    EXPECT_EQ(share.heldLookups(), 3u);

    const TestMount over(sandbox.path("local"), share.path());
    ASSERT_TRUE(over.made()) << std::strerror(errno);
    EXPECT_EQ(answerTo(healthy, statOf(share.path()), share.path()), Answer("directory\n"))
        << "a path under a mount that hides the share was counted on the share";
}

// An executor going away kills the checks still running and waits for none,
// and no answer comes after it: the answer executor may be gone with it.
TEST_F(PathCheckExecutorTest, DestructionKillsTheRunningChecksAndDeliversNothingAfter)
{
    auto executor = std::make_unique<PathCheckExecutor>(program);
    PathCheckChannel channel(*executor, ui);
    channel.ask({ "hang" }, [](Answer) { ADD_FAILURE() << "an answer came after the executor"; });
    const pid_t hung = hungChecks(1).back();
    executor.reset();
    EXPECT_TRUE(vantor::testing::processEnds(hung));
    channel.ask({ "say", "after" }, [](Answer) { ADD_FAILURE() << "a request after the executor ran"; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // time for a stray answer to come
    EXPECT_EQ(queue.posted(), 0u);
}
