#include "desktop/repoPages/gitRepoCloner.h"

#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/logCapture.h"

#include <fstream>

using namespace vantor::desktop;
using vantor::testing::runSync;
namespace fs = std::filesystem;

namespace {

struct RunnerCall {
    std::vector<std::string> arguments;
    GitCredentials credentials;
};

/** Records the call and plays git's part: makes the folder, then exits with `exitCode` or throws. */
struct FakeRunner {
    std::vector<RunnerCall> calls;
    int exitCode = 0;
    bool makeFolder = true;
    bool fail = false;
    bool leaveJunk = false; // as a git killed before its own clean-up, or whose child wrote on through it

    CloneCommandRunner runner()
    {
        return [this](std::vector<std::string> arguments, GitCredentials credentials) -> boost::asio::awaitable<int> {
            if (makeFolder)
                fs::create_directories(fs::path(arguments.back()) / ".git");
            if (leaveJunk) {
                fs::create_directories(fs::path(arguments.back()) / ".git" / "objects" / "pack");
                std::ofstream(fs::path(arguments.back()) / ".git" / "objects" / "pack" / "tmp_pack_1") << "PACK";
                std::ofstream(fs::path(arguments.back()) / "README") << "half checked out";
            }
            calls.push_back({ std::move(arguments), std::move(credentials) });
            if (fail)
                throw std::system_error(std::make_error_code(std::errc::operation_canceled));
            co_return exitCode;
        };
    }
};

} // namespace

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte)
{
    struct Case { std::string_view text, encoded; };
    const Case cases[] = {
        { "Az09-._~", "Az09-._~" },
        { "a b/c:d@e%f", "a%20b%2Fc%3Ad%40e%25f" },
        { "p+w?#&=", "p%2Bw%3F%23%26%3D" },
        { "\xC3\xA9", "%C3%A9" }, // each byte of a UTF-8 letter
        { std::string_view("\0\x7F", 2), "%00%7F" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(percentEncode(c.text), c.encoded);
    }
}

TEST(WithCredentials, InsertsOnlyWhereNoUserInformationStands)
{
    struct Case { std::string url, username, password, expected; };
    const Case cases[] = {
        { "https://host/repo.git", "ann", "p@ss word", "https://ann:p%40ss%20word@host/repo.git" },
        { "https://host/repo.git", "", "", "https://host/repo.git" },
        { "https://host/repo.git", "ann", "", "https://ann:@host/repo.git" },
        { "https://host/repo.git", "", "token", "https://:token@host/repo.git" },
        { "https://bob@host/repo.git", "ann", "x", "https://bob@host/repo.git" },   // the URL's own user wins
        { "https://host/users/@ann/r", "ann", "x", "https://ann:x@host/users/@ann/r" }, // an at sign in the path is no user
        { "https://host", "ann", "x", "https://ann:x@host" },
        { "https://", "ann", "x", "https://ann:x@" },
        { "git@host:repo.git", "ann", "x", "git@host:repo.git" },                 // scp-like: never changed
        { "/srv/repo.git", "ann", "x", "/srv/repo.git" },
        { ":/", "ann", "x", ":/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(withCredentials(c.url, c.username, c.password), c.expected);
    }
}

TEST(RedactCredentials, MasksUserInformationOnly)
{
    struct Case { std::string_view text, expected; };
    const Case cases[] = {
        { "https://ann:secret@host/repo.git", "https://***@host/repo.git" },
        { "https://token@host", "https://***@host" },
        { "https://ann:p@ss@host/repo.git", "https://***@host/repo.git" }, // a raw '@' in the password
        { "https://host/users/@ann", "https://host/users/@ann" },
        { "https://host/repo.git", "https://host/repo.git" },
        { "git@host:repo.git", "git@host:repo.git" },
        { "user.email=ann@example.org", "user.email=ann@example.org" },
        { "https://", "https://" },
        { "ab", "ab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(redactCredentials(c.text), c.expected);
    }
}

TEST(GitRepoCloner, CloneArguments)
{
    CloneArgs plain;
    plain.url = "https://host/r.git";
    plain.destination = "/work/r";
    EXPECT_EQ(GitRepoCloner::cloneArguments(plain),
              (std::vector<std::string> { "clone", "--progress", "--", "https://host/r.git", "/work/r" }));

    CloneArgs all = plain;
    all.userName = "Ann Lee";
    all.userEmail = "ann@example.org";
    all.recurseSubmodules = true;
    all.shallow = true;
    all.branch = "release/1.0";
    all.username = "ann";
    all.password = "secret";
    EXPECT_EQ(GitRepoCloner::cloneArguments(all),
              (std::vector<std::string> { "clone", "-c", "user.name=Ann Lee", "-c", "user.email=ann@example.org",
                                          "--recurse-submodules", "--depth=1", "--branch", "release/1.0", "--progress",
                                          "--", "https://host/r.git", "/work/r" }));

    // A URL that looks like an option stays a URL.
    CloneArgs hostile = plain;
    hostile.url = "--upload-pack=touch /tmp/owned";
    const auto arguments = GitRepoCloner::cloneArguments(hostile);
    EXPECT_EQ(*(arguments.end() - 3), "--");
}

class GitRepoClonerTest : public vantor::testing::GitTest {
protected:
    CloneArgs argsFor(std::string_view folder)
    {
        CloneArgs args;
        args.url = "https://ann:typed@host/r.git";
        args.destination = sandbox.path(folder);
        args.username = "ann";
        args.password = "s3cr3t";
        return args;
    }
};

TEST_F(GitRepoClonerTest, CredentialsGoToTheRunnerNeverIntoArgumentsOrLog)
{
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    FakeRunner fake;
    const auto args = argsFor("repo");
    EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner())), 0);
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].credentials.userName, "ann");
    EXPECT_EQ(fake.calls[0].credentials.password, "s3cr3t");
    EXPECT_EQ(fake.calls[0].credentials.url, args.url); // the only server they are given to
    for (const auto& argument : fake.calls[0].arguments)
        EXPECT_EQ(argument.find("s3cr3t"), std::string::npos) << argument;
    const auto text = log.text();
    EXPECT_NE(text.find("GitRepoCloner: git clone \xE2\x86\x92 \"" + args.destination.string() + "\""), std::string::npos);
    EXPECT_NE(text.find("GitRepoCloner: running: git clone --progress -- https://***@host/r.git " + args.destination.string()),
              std::string::npos);
    EXPECT_NE(text.find("GitRepoCloner: repository cloned to \"" + args.destination.string() + "\""), std::string::npos);
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(text.find("typed"), std::string::npos);
    EXPECT_TRUE(fs::exists(args.destination));
}

TEST_F(GitRepoClonerTest, FailedCloneRemovesTheFolderItMade)
{
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    FakeRunner fake;
    fake.exitCode = 128;
    const auto args = argsFor("repo");
    EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner())), 128);
    EXPECT_FALSE(fs::exists(args.destination));
    EXPECT_NE(log.text().find("GitRepoCloner: git clone failed (exit 128)"), std::string::npos);
}

TEST_F(GitRepoClonerTest, CancelledCloneRemovesTheFolderItMade)
{
    FakeRunner fake;
    fake.fail = true;
    const auto args = argsFor("repo");
    EXPECT_THROW(runSync(GitRepoCloner::run(args, fake.runner())), std::system_error);
    EXPECT_FALSE(fs::exists(args.destination));
}

TEST_F(GitRepoClonerTest, AFolderThatExistedBeforeIsKept)
{
    // git clones into an empty folder the user made; a failure leaves the folder to them.
    FakeRunner fake;
    fake.exitCode = 128;
    const auto args = argsFor("mine");
    fs::create_directories(args.destination);
    std::ofstream(args.destination / "note.txt") << "keep me";
    EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner())), 128);
    EXPECT_TRUE(fs::exists(args.destination / "note.txt"));

    fake.fail = true;
    EXPECT_THROW(runSync(GitRepoCloner::run(args, fake.runner())), std::system_error);
    EXPECT_TRUE(fs::exists(args.destination / "note.txt"));
}

TEST_F(GitRepoClonerTest, AnEmptyFolderThatExistedBeforeIsKeptAndEmptiedOfWhatAFailedCloneLeftInIt)
{
    struct Case {
        const char* name;
        int exitCode;
        bool cancelled;
        bool keptByGit;
    };
    const Case cases[] = {
        { "failed", 128, false, false },
        { "cancelled", 0, true, false },
        { "killed", 137, false, false },
        { "submodule failed", 1, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.leaveJunk = true;
        fake.exitCode = c.exitCode;
        fake.fail = c.cancelled;
        const auto args = argsFor(std::string("empty-") + std::to_string(&c - cases));
        fs::create_directories(args.destination);
        CloneKeptAfterFailure kept = [&] { return c.keptByGit; };
        if (c.cancelled)
            EXPECT_THROW(runSync(GitRepoCloner::run(args, fake.runner(), kept)), std::system_error);
        else
            EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner(), kept)), c.exitCode);
        ASSERT_TRUE(fs::is_directory(args.destination)) << "the user's folder stays";
        EXPECT_EQ(fs::is_empty(args.destination), !c.keptByGit) << "nothing of a failed clone is left in it";
    }
}
