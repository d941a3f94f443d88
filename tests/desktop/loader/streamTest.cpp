/*
 * Runs the loader's commit stream on real repositories and compares what the sink received with
 * what git itself prints. The fixture's stream() takes one streamCommits call to its end and
 * records the size of each batch and each id in order of arrival, so a test can check both the
 * batching and the order. gitLogIds() asks git log for the same revisions as the reference. The
 * tests for cancelling, a failing sink and long error output call streamCommits themselves, since
 * they need a sink or a loader of their own.
 */
#include "desktop/git/gitOutputParsers.h"

#include "tests/desktop/loader/loaderTestSupport.h"
#include "tests/support/history/historyRepoGenerator.h"
#include "tests/support/process.h"
#include "tests/support/scopedEnvironment.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <cerrno>
#include <sys/wait.h>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace asio = boost::asio;

namespace {

class StreamTest : public LoaderTest {
protected:
    /** A generated history; glibc's heap trimming would make fast-import crawl on some machines. */
    std::filesystem::path generatedRepo(std::size_t commits)
    {
        // Local to this function, so the setting is meant for generating the history and not for
        // the git runs a test makes on it later.
        ScopedEnvironment tunables("GLIBC_TUNABLES", "glibc.malloc.top_pad=67108864:glibc.malloc.trim_threshold=134217728");
        auto repo = sandbox.makeRepo("generated");
        HistoryShape shape;
        shape.commits = commits;
        generateHistory(repo, shape);
        return repo;
    }

    // The outcome is kept beside what arrived, so a stream that fails can still be checked for
    // what it delivered before.
    struct Streamed {
        std::expected<void, std::error_code> result;
        std::vector<std::size_t> batchSizes;
        std::vector<std::string> ids;
    };

    // Base is a revision whose history is left out; without one an empty list goes to the loader.
    // The sink writes into a local by reference, which holds because run() gives back the result
    // before this function returns.
    Streamed stream(const std::filesystem::path& repo, std::optional<std::string> ref, std::size_t skip = 0,
                    std::optional<std::string> base = std::nullopt)
    {
        Streamed streamed;
        streamed.result = run(loader.streamCommits(
            repo, std::move(ref), skip,
            [&](ParsedCommitBatch batch) {
                streamed.batchSizes.push_back(batch.commits.size());
                for (const ParsedCommit& commit : batch.commits)
                    streamed.ids.push_back(hexOf(commit.id));
            },
            base ? std::vector<std::string> {*base} : std::vector<std::string> {}));
        return streamed;
    }

    // Two lower-case digits for each byte, high half first, as git prints with %H: 0x3c gives 3
    // and then 12, so "3c".
    static std::string hexOf(const PartialSHA1& id)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (std::uint8_t byte : id.bytes) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }

    // The revisions go to git log as they are, so options such as "--skip=5" may stand among them.
    // An empty list means the history of HEAD.
    std::vector<std::string> gitLogIds(const std::filesystem::path& repo, const std::vector<std::string>& revisions)
    {
        std::vector<std::string> args = {"log", "--format=%H"};
        args.insert(args.end(), revisions.begin(), revisions.end());
        std::vector<std::string> ids;
        for (const std::string& line : splitLines(sandbox.git(repo, args)))
            ids.push_back(line);
        return ids;
    }
};

} // namespace

TEST_F(StreamTest, FirstCommitsLeaveAtOnceAndTheLastOneOnItsOwn)
{
    auto repo = sandbox.makeRepo("repo");
    std::vector<std::string> ids = sandbox.makeCommits(repo, 3);
    Streamed streamed = stream(repo, std::nullopt);
    ASSERT_TRUE(streamed.result.has_value());
    // "format:" ends the last line without a line feed: only finish() can deliver it.
    EXPECT_EQ(streamed.batchSizes, (std::vector<std::size_t>{2, 1}));
    // makeCommits returns the oldest commit first while the log starts with the newest, hence the
    // reversed order.
    EXPECT_EQ(streamed.ids, (std::vector<std::string>{ids[2], ids[1], ids[0]}));

    auto single = sandbox.makeRepo("single");
    sandbox.makeCommits(single, 1);
    // The one commit is first and last at once: it arrives as a single batch, with no empty batch
    // before or after it.
    EXPECT_EQ(stream(single, std::nullopt).batchSizes, std::vector<std::size_t>{1});
}

TEST_F(StreamTest, SkipAndBaseLeaveOutTheKnownPart)
{
    auto repo = sandbox.makeRepo("repo");
    std::vector<std::string> ids = sandbox.makeCommits(repo, 6);
    // Without ids[1] and its ancestors main has ids[5], ids[4], ids[3] and ids[2] left; skipping
    // two of these, newest first, leaves ids[3] and ids[2].
    Streamed streamed = stream(repo, "main", 2, ids[1]);
    ASSERT_TRUE(streamed.result.has_value());
    EXPECT_EQ(streamed.ids, (std::vector<std::string>{ids[3], ids[2]}));
}

TEST_F(StreamTest, NothingToStreamIsNoErrorButAnUnknownNameIs)
{
    // Set up before the first stream, so that git's error text from the unknown branch below is
    // found in it.
    LogCapture log(sandbox.path("log.txt"));
    Streamed empty = stream(sandbox.makeRepo("empty"), std::nullopt);
    EXPECT_TRUE(empty.result.has_value());
    EXPECT_TRUE(empty.batchSizes.empty());

    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 1);
    // A name git does not know is no empty history: the caller hears which it was.
    Streamed unknown = stream(repo, "no-such-branch");
    ASSERT_FALSE(unknown.result.has_value());
    EXPECT_EQ(unknown.result.error(), GitError::unknownRevision);
    EXPECT_TRUE(unknown.batchSizes.empty());
    EXPECT_NE(log.text().find("git stderr: fatal: bad revision 'no-such-branch'"), std::string::npos);

    std::filesystem::create_directories(sandbox.path("plain"));
    EXPECT_EQ(stream(sandbox.path("plain"), std::nullopt).result.error(), GitError::notARepository);
}

TEST_F(StreamTest, DeliversExactlyGitLogOfAGeneratedHistory)
{
    auto repo = generatedRepo(5000); // 200,000: bench_gitRepoLoaderStream
    // Marks a commit 300 steps back along first parents, used below as the base that cuts off the
    // older history.
    sandbox.git(repo, {"tag", "old", "main~300"});
    Streamed all = stream(repo, "--all");
    ASSERT_TRUE(all.result.has_value());
    EXPECT_EQ(all.ids, gitLogIds(repo, {"--all"}));
    // The first commits and the unterminated last one account for two batches, so more than two
    // shows that the middle was delivered in pieces as well.
    EXPECT_GT(all.batchSizes.size(), 2u);

    Streamed tail = stream(repo, "main", 5, "old");
    ASSERT_TRUE(tail.result.has_value());
    EXPECT_EQ(tail.ids, gitLogIds(repo, {"--skip=5", "main", "^old"}));
}

TEST_F(StreamTest, CancellingStopsGitAndKeepsWhatWasDelivered)
{
    auto repo = generatedRepo(5000);
    asio::io_context io;
    asio::cancellation_signal cancel;
    std::size_t delivered = 0;
    int batches = 0;
    // Stays empty if the completion handler does not run, which the first assertion after io.run()
    // tells apart from a stream that ended with an error.
    std::optional<std::expected<void, std::error_code>> result;
    asio::co_spawn(io,
                   loader.streamCommits(
                       repo, std::nullopt, 0,
                       [&](ParsedCommitBatch batch) {
                           delivered += batch.commits.size();
                           // Emitted once, from inside the first delivery. A coroutine started
                           // with co_spawn reacts to terminal cancellation by default, so that
                           // type is the one to send.
                           if (++batches == 1)
                               cancel.emit(asio::cancellation_type::terminal); // on the stream's own thread
                       },
                       {}),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr, auto value) { result = value; }));
    io.run();

    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), GitError::cancelled);
    // The lower bound shows that the first batch was kept, the upper one that git did not run
    // through all 5000 commits first.
    EXPECT_GT(delivered, 0u);
    EXPECT_LT(delivered, 5000u);
    EXPECT_TRUE(vantor::testing::noChildLeft()) << "a git child is left";
}

TEST_F(StreamTest, AFailingSinkEndsTheStream)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 3);
    // The sink's exception must come back as an error value; run() itself is not expected to
    // throw.
    auto result = run(loader.streamCommits(
        repo, std::nullopt, 0, [](ParsedCommitBatch) { throw std::runtime_error("receiver gone"); }, {}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GitError::commandFailed);
}

// A stream whose git writes megabytes on its error output before the history
// (a stand-in wrapping the real git) delivers the history whole, where it was
// stopped past 4 MiB of error output and failed.
TEST_F(StreamTest, ErrorOutputOfAnyLengthLeavesTheStreamWhole)
{
    auto repo = sandbox.makeRepo("repo");
    for (int i = 0; i < 3; ++i)
        sandbox.commitFile(repo, "f.txt", std::to_string(i), "commit " + std::to_string(i));
    // A loader of its own, because the fixture's runs the ordinary git. Six MiB is well past the 4
    // MiB named above.
    GitRepoLoader talkative(gitWritingWarnings(sandbox.path("bin"), "log", 6 * mebibyte), {});
    std::vector<std::string> ids;
    // Run with a time limit: a git blocked on a full error pipe would write no history and the
    // test would wait without end.
    auto result = runSyncWithin(talkative.streamCommits(repo, std::nullopt, 0,
                                                        [&](ParsedCommitBatch batch) {
                                                            for (const ParsedCommit& commit : batch.commits)
                                                                ids.push_back(hexOf(commit.id));
                                                        },
                                                        {}),
                                std::chrono::minutes(4));
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(ids, gitLogIds(repo, {}));
}
