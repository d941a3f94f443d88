#include "desktop/repoPages/gitRepoCloner.h"

#include "tests/support/checkoutStop.h"
#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/logCapture.h"
#include "tests/support/process.h"

#include <algorithm>
#include <fstream>
#include <functional>

using namespace vantor::desktop;
using vantor::testing::pathsBelow;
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
    // As a git killed half way through its checkout, or whose child wrote on through its own
    // clean-up, leaves the folder: the repository cloned from `source`, a pack being written,
    // no index, and the first entries of the checkout (README, src), each written only in part.
    bool leaveJunk = false;
    fs::path source;
    std::function<void(const fs::path&)> whileCloning; // what happens to the folder before git ends

    CloneCommandRunner runner()
    {
        return [this](std::vector<std::string> arguments, GitCredentials credentials) -> boost::asio::awaitable<int> {
            const fs::path destination = arguments.back();
            if (leaveJunk) {
                const auto cloned = vantor::testing::runProcess(
                    { "git", "clone", "-q", "--no-checkout", source.string(), destination.string() });
                EXPECT_EQ(cloned.exitCode, 0) << cloned.err;
                fs::create_directories(destination / ".git" / "objects" / "pack");
                std::ofstream(destination / ".git" / "objects" / "pack" / "tmp_pack_1") << "PACK";
                std::ofstream(destination / "README") << "read"; // of "read me\n"
                fs::create_directories(destination / "src");
                std::ofstream(destination / "src" / "main.c") << "int main";
            } else if (makeFolder) {
                fs::create_directories(destination / ".git");
            }
            if (whileCloning)
                whileCloning(destination);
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

    /** A repository holding README, src/main.c and a link, for a clone to leave behind half checked out. */
    fs::path sourceRepository()
    {
        const fs::path source = sandbox.makeRepo("source");
        sandbox.writeFile(source, "README", "read me\n");
        sandbox.writeFile(source, "src/main.c", "int main() {}\n");
        fs::create_symlink("README", source / "link");
        sandbox.commitAll(source, "first");
        return source;
    }

    /** The git the client runs, for the cloner's own query. */
    static GitProcessRunner gitQuery()
    {
        return [git = findGitExecutable(nullptr)](std::vector<std::string> arguments, std::function<void(std::string)> onLine,
                                                  GitRunInput input) {
            return spawnGitProcess(git, std::move(arguments), nullptr, std::move(onLine), {}, std::move(input.environment),
                                   std::move(input.standardInput));
        };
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
    const fs::path source = sourceRepository();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner fake;
        fake.leaveJunk = true;
        fake.source = source;
        fake.exitCode = c.exitCode;
        fake.fail = c.cancelled;
        const auto args = argsFor(std::string("empty-") + std::to_string(&c - cases));
        fs::create_directories(args.destination);
        CloneKeptAfterFailure kept = [&] { return c.keptByGit; };
        if (c.cancelled)
            EXPECT_THROW(runSync(GitRepoCloner::run(args, fake.runner(), kept, gitQuery())), std::system_error);
        else
            EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner(), kept, gitQuery())), c.exitCode);
        ASSERT_TRUE(fs::is_directory(args.destination)) << "the user's folder stays";
        EXPECT_EQ(fs::is_empty(args.destination), !c.keptByGit) << "nothing of a failed clone is left in it";
    }
}

// A failed clone into an empty folder of the user's takes out what it wrote
// there, and only while the path still names that very folder: never what
// stands in its place, never what the user put into it meanwhile, never what
// a link inside points at.
TEST_F(GitRepoClonerTest, AFailedCloneTakesOutOfTheUsersEmptyFolderOnlyWhatItWrote)
{
    const fs::path source = sourceRepository();
    const fs::path outside = sandbox.path("outside");
    auto makeOutside = [&] {
        fs::remove_all(outside);
        fs::create_directories(outside / "inner");
        std::ofstream(outside / "kept.txt") << "the user's";
        std::ofstream(outside / "inner" / "deep.txt") << "the user's";
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> meanwhile;
        std::vector<std::string> left; // in the folder the path names afterwards
    };
    const Case cases[] = {
        { "nothing else happened", [](const fs::path&) {}, {} },
        { "the user put files in",
          [](const fs::path& folder) {
              std::ofstream(folder / "notes.txt") << "mine";
              fs::create_directories(folder / "drafts");
              std::ofstream(folder / "drafts" / "plan.txt") << "mine";
          },
          { "drafts", "drafts/plan.txt", "notes.txt" } },
        { "the user put in a link to a folder of theirs",
          [&](const fs::path& folder) { fs::create_directory_symlink(outside, folder / "shortcut"); },
          { "shortcut (link)" } },
        { "a folder of the checkout became a link to another folder", // the link is another program's
          [&](const fs::path& folder) {
              fs::remove_all(folder / "src");
              fs::create_directory_symlink(outside, folder / "src");
          },
          { "src (link)" } },
        { "the folder was replaced by a link to a folder with files",
          [&](const fs::path& folder) {
              fs::rename(folder, folder.string() + ".moved");
              fs::create_directory_symlink(outside, folder);
          },
          { "inner", "inner/deep.txt", "kept.txt" } },
        { "the folder was replaced by another holding the same names",
          [&](const fs::path& folder) {
              fs::rename(folder, folder.string() + ".moved");
              fs::create_directories(folder / ".git");
              std::ofstream(folder / ".git" / "HEAD") << "the user's";
              std::ofstream(folder / "README") << "the user's";
          },
          { ".git", ".git/HEAD", "README" } },
        { "the clone's repository became a link",
          [&](const fs::path& folder) {
              fs::rename(folder / ".git", folder.string() + ".git");
              fs::create_directory_symlink(outside, folder / ".git");
          },
          { ".git (link)", "README", "link (link)", "src", "src/main.c" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeOutside();
        const std::vector<std::string> outsideBefore = pathsBelow(outside);
        FakeRunner fake;
        fake.leaveJunk = true;
        fake.source = source;
        fake.exitCode = 128;
        fake.whileCloning = [&](const fs::path& folder) {
            fs::create_symlink("README", folder / "link"); // the checkout got this far
            c.meanwhile(folder);
        };
        const auto args = argsFor(std::string("mine-") + std::to_string(&c - cases));
        fs::create_directories(args.destination);

        EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner(), {}, gitQuery())), 128);
        EXPECT_EQ(pathsBelow(args.destination), c.left);
        EXPECT_EQ(pathsBelow(outside), outsideBefore) << "nothing a link points at is touched";
    }
}

// A clone that made its folder takes back, when it fails, what it wrote
// there, and the folder and those above it that it made, but not what
// another program wrote into the folder meanwhile: that stays, and the
// folders holding it.
TEST_F(GitRepoClonerTest, AFailedCloneTakesOutOfTheFolderItMadeOnlyWhatItWrote)
{
    const fs::path source = sourceRepository();
    struct Case {
        const char* what;
        bool otherProgramWrites;
        bool cancelled;
    };
    const Case cases[] = {
        { "failed", false, false },
        { "cancelled", false, true },
        { "failed while another program wrote there", true, false },
        { "cancelled while another program wrote there", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path above = sandbox.path("made-" + std::to_string(&c - cases));
        FakeRunner fake;
        fake.leaveJunk = true;
        fake.source = source;
        fake.exitCode = 128;
        fake.fail = c.cancelled;
        fake.whileCloning = [&](const fs::path& folder) {
            if (c.otherProgramWrites) {
                fs::create_directories(folder / "build");
                std::ofstream(folder / "build" / "theirs.txt") << "another program's";
            }
        };
        auto args = argsFor("unused");
        args.destination = above / "inner" / "repo";
        if (c.cancelled)
            EXPECT_THROW(runSync(GitRepoCloner::run(args, fake.runner(), {}, gitQuery())), std::system_error);
        else
            EXPECT_EQ(runSync(GitRepoCloner::run(args, fake.runner(), {}, gitQuery())), 128);
        if (c.otherProgramWrites)
            EXPECT_EQ(pathsBelow(above), (std::vector<std::string> { "inner", "inner/repo", "inner/repo/build", "inner/repo/build/theirs.txt" }));
        else
            EXPECT_FALSE(fs::exists(above)) << "the folders the clone made stay";
    }
}

// Without git's word on what the checkout wrote, only the clone's repository
// is taken out, and the caller gets the clone's own failure.
TEST_F(GitRepoClonerTest, WithoutTheNamesOfTheCheckoutOnlyTheRepositoryIsTakenOut)
{
    const fs::path source = sourceRepository();
    struct Case {
        const char* what;
        GitProcessRunner query;
    };
    const Case cases[] = {
        { "no query", {} },
        { "git cannot start",
          [](std::vector<std::string>, std::function<void(std::string)>, GitRunInput) -> boost::asio::awaitable<int> {
              throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
              co_return 0;
          } },
        { "git fails",
          [](std::vector<std::string>, std::function<void(std::string)> onLine, GitRunInput) -> boost::asio::awaitable<int> {
              onLine("README");
              co_return 128;
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRunner fake;
        fake.leaveJunk = true;
        fake.source = source;
        fake.fail = true;
        const auto args = argsFor(std::string("unnamed-") + std::to_string(&c - cases));
        fs::create_directories(args.destination);
        try {
            runSync(GitRepoCloner::run(args, fake.runner(), {}, c.query));
            ADD_FAILURE() << "the clone's failure went unreported";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::operation_canceled);
        }
        EXPECT_EQ(pathsBelow(args.destination), (std::vector<std::string> { "README", "src", "src/main.c" }));
    }
}
