// Queries on a wrong folder or an unknown revision fail with their own error, never with an empty answer.
#include "tests/desktop/loader/loaderTestSupport.h"

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

class BadInputTest : public LoaderTest {
protected:
    std::error_code streamError(const std::filesystem::path& repo, std::optional<std::string> ref)
    {
        int batches = 0;
        auto result = run(loader.streamCommits(repo, std::move(ref), 0, [&](ParsedCommitBatch) { ++batches; }, std::nullopt));
        EXPECT_EQ(batches, 0);
        return result ? std::error_code() : result.error();
    }
};

} // namespace

TEST_F(BadInputTest, QueriesOutsideARepositoryNameTheProblem)
{
    std::filesystem::create_directories(sandbox.path("plain"));
    sandbox.writeFile(sandbox.path("plain"), "f.txt", "not in any repository\n");
    struct Case { std::filesystem::path folder; GitError error; };
    const Case cases[] = {
        {sandbox.path("plain"), GitError::notARepository},
        {sandbox.path("missing"), GitError::missingFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        auto detail = run(loader.loadDetail(c.folder, "HEAD"));
        ASSERT_FALSE(detail.has_value()) << "an empty record looks like a commit";
        EXPECT_EQ(detail.error(), c.error);
        // git's no-index mode would compare files outside any repository and report nothing.
        auto diff = run(loader.loadFileDiff(c.folder, "f.txt", false));
        ASSERT_FALSE(diff.has_value());
        EXPECT_EQ(diff.error(), c.error);
        EXPECT_EQ(streamError(c.folder, std::nullopt), c.error);
    }
}

TEST_F(BadInputTest, AnUnknownRevisionIsNoEmptyHistory)
{
    auto repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 2);
    EXPECT_EQ(streamError(repo, "no-such-branch"), GitError::unknownRevision);

    // An unborn branch is an empty history, not an unknown name.
    auto empty = sandbox.makeRepo("empty");
    EXPECT_EQ(streamError(empty, std::nullopt), std::error_code());
    EXPECT_EQ(streamError(empty, "HEAD"), std::error_code());
}
