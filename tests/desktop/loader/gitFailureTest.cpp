// A git that fails mid-read leaves partial or no output: the query must say
// so in git's words, never hand back what it printed as a complete answer.
#include "tests/desktop/loader/loaderTestSupport.h"

#include <fstream>
#include <functional>

using namespace vantor::desktop;
using namespace vantor::testing;
namespace fs = std::filesystem;

namespace {

// Adds a way to damage a repository and a way to reduce queries of different result types to one
// error code, so that they fit in one table.
class GitFailureTest : public LoaderTest {
protected:
    /** Deletes the loose object `id` from the repository. */
    void removeObject(const fs::path& repo, const std::string& id)
    {
        // Git stores a loose object under the first two digits of its id as folder and the rest as
        // file name. An object in a pack has no such file, and the assertion would then fail. It
        // leaves this helper, not the test that called it.
        ASSERT_TRUE(fs::remove(repo / ".git" / "objects" / id.substr(0, 2) / id.substr(2))) << id;
    }

    /** The query's error; success as the empty code. */
    template<typename T>
    std::error_code errorOf(boost::asio::awaitable<std::expected<T, std::error_code>> task)
    {
        // The error may be read only when there is no value, hence the check before it.
        auto result = run(std::move(task));
        return result ? std::error_code() : result.error();
    }
};

} // namespace

TEST_F(GitFailureTest, AFailedReadIsAnErrorInGitsWords)
{
    // The call is wrapped in a function because the table is built before any repository exists:
    // the loader must be asked after `repo` has been set.
    struct Query {
        const char* name;
        std::function<std::error_code()> run;
    };
    struct Case {
        const char* what;
        std::function<fs::path()> brokenRepository;
        std::string words; // what the error says, at its start
        std::vector<Query> queries;
    };
    // Shared by reference between the builders, which set it, and the queries, which read it. The
    // path a builder returns is not used by the loop below.
    fs::path repo;
    // Three commits that rewrite one file: HEAD~2 is the root commit, HEAD~1 the one in the
    // middle.
    auto commits = [&](const std::string& name) {
        repo = sandbox.makeRepo(name);
        for (const char* text : {"one\n", "two\n", "three\n"})
            sandbox.commitFile(repo, "a.txt", text, text);
    };
    std::string missing;
    const Case cases[] = {
        {"a clean filter program that dies",
         [&] {
             repo = sandbox.makeRepo("filter");
             sandbox.writeFile(repo, ".gitattributes", "*.txt filter=dies\n");
             sandbox.commitFile(repo, "a.txt", "one\n", "one");
             // The program ends before it answers git's greeting, so git reads an end of file
             // where a reply is due. It is configured after the commit: until then the attribute
             // names a filter without a definition, which git passes over.
             sandbox.git(repo, {"config", "filter.dies.process", "sh -c 'exit 0'"});
             sandbox.writeFile(repo, "a.txt", "one\ntwo\n");
             return repo;
         },
         "failed: the remote end hung up unexpectedly", // git diff, git diff-files
         {{"loadFileDiff", [&] { return errorOf(loader.loadFileDiff(repo, "a.txt", false)); }},
          {"loadWorkingLineCounts", [&] { return errorOf(loader.loadWorkingLineCounts(repo)); }}}},
        {"a file's blob missing",
         [&] {
             // The commit and its tree stay readable, so git can start its answer before it comes
             // to the blob.
             commits("blob");
             missing = sandbox.revParse(repo, "HEAD:a.txt");
             removeObject(repo, missing);
             return repo;
         },
         "git show failed: unable to read ",
         {{"loadDetail", [&] { return errorOf(loader.loadDetail(repo, sandbox.headId(repo))); }}}},
        {"a parent commit missing",
         [&] {
             commits("parent");
             // The walk from HEAD reads two good commits and then fails on the root, so a list of
             // two commits would look like a whole history.
             removeObject(repo, sandbox.revParse(repo, "HEAD~2"));
             return repo;
         },
         "failed: Failed to traverse parents of commit ",
         {{"loadCommits", [&] { return errorOf(loader.loadCommits(repo, std::nullopt, std::nullopt, std::nullopt)); }},
          {"loadCommitPage", [&] { return errorOf(loader.loadCommitPage(repo, "HEAD", 100)); }},
          {"streamCommits", [&] { return errorOf(loader.streamCommits(repo, std::nullopt, 0, [](ParsedCommitBatch) {}, {})); }},
          {"totalCommitCount", [&] { return errorOf(loader.totalCommitCount(repo, std::nullopt)); }}}},
        {"a commit unreadable",
         [&] {
             commits("corrupt");
             // The branch is made while its commit can still be read.
             sandbox.git(repo, {"branch", "side", "HEAD~1"});
             const std::string id = sandbox.revParse(repo, "HEAD~1");
             const fs::path object = repo / ".git" / "objects" / id.substr(0, 2) / id.substr(2);
             // Git writes its object files read-only, so without this the stream below could not
             // open the file and the commit would stay intact.
             fs::permissions(object, fs::perms::owner_write, fs::perm_options::add);
             std::ofstream(object, std::ios::binary | std::ios::trunc) << "no zlib stream";
             return repo;
         },
         "failed: loose object ",
         {{"resolveRef", [&] { return errorOf(loader.resolveRef(repo, "side")); }},
          {"mergeBase", [&] { return errorOf(loader.mergeBase(repo, "main", "side")); }}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built right before its own queries: `repo` holds one path at a time, and repositories
        // built ahead would leave every query on the last one.
        c.brokenRepository();
        for (const Query& query : c.queries) {
            SCOPED_TRACE(query.name);
            const std::error_code error = query.run();
            EXPECT_TRUE(error) << "git failed, yet the query answered";
            // The command differs between the queries of one case, as in git diff and git
            // diff-files, so the shared words may begin at "failed:" and the "git " in front is
            // checked by itself.
            EXPECT_NE(error.message().find(c.words), std::string::npos) << error.message();
            EXPECT_TRUE(error.message().starts_with("git ")) << error.message();
        }
    }
}

// The failures that are answers stay answers: no key, no common ancestor, an
// unborn branch, an unknown commit.
TEST_F(GitFailureTest, FailuresThatAnswerTheQueryStayAnswers)
{
    // HEAD names main, but no commit has been made, so the branch does not exist yet.
    const fs::path unborn = sandbox.makeRepo("unborn");
    auto commits = run(loader.loadCommits(unborn, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(commits) << commits.error().message();
    EXPECT_TRUE(commits->empty());
    auto page = run(loader.loadCommitPage(unborn, "HEAD", 10));
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_TRUE(page->commits.empty());
    auto streamed = run(loader.streamCommits(unborn, std::nullopt, 0, [](ParsedCommitBatch) {}, {}));
    EXPECT_TRUE(streamed) << streamed.error().message();
    auto essentials = run(loader.load(unborn)); // no origin, no HEAD commit: keys git has no value for
    ASSERT_TRUE(essentials) << essentials.error().message();
    EXPECT_EQ(essentials->currentBranch, "main");

    const fs::path repo = sandbox.makeRepo("repo");
    sandbox.makeCommits(repo, 2);
    // Forty zeros are a well-formed id that names no object.
    auto detail = run(loader.loadDetail(repo, std::string(40, '0')));
    ASSERT_TRUE(detail) << detail.error().message();
    EXPECT_TRUE(detail->hash.empty());
    const std::string root = sandbox.revParse(repo, "HEAD~1");
    // An orphan branch starts without a parent, so main and lonely have no common ancestor, and
    // `root` lies outside the history of HEAD.
    sandbox.git(repo, {"checkout", "-q", "--orphan", "lonely"});
    sandbox.commitFile(repo, "x", "x\n", "lonely");
    EXPECT_EQ(run(loader.mergeBase(repo, "main", "lonely")).error(), GitError::refNotFound);
    EXPECT_EQ(run(loader.resolveRef(repo, "no-such-branch")).error(), GitError::refNotFound);
    auto steps = run(loader.loadInteractiveRebaseSteps(repo, root));
    ASSERT_TRUE(steps) << steps.error().message();
    EXPECT_TRUE(steps->empty()) << "not an ancestor of HEAD";
}
