/*
 * Checks how a new repository is created: the starter texts, the git commands that run, and what
 * is left on disk and in the log when a step fails. GitRepoInitializer::run gets its arguments and
 * a command runner, and asks that runner for init, then add, then commit, writing the starter
 * files between init and add. The runner is where the tests step in: gitRunner() starts real git,
 * ScriptedRunner answers with prepared exit codes, and local lambdas wrap real git to fail or to
 * change the folder between two steps. A git that exits with a failure comes back as an error
 * value, while one that cannot start or is cancelled comes back as an exception.
 */
#include "desktop/repoPages/gitRepoInitializer.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/repoPages/gitRepoInitializerTemplates.h"

#include "tests/support/coroutineRunner.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/gitTest.h"
#include "tests/support/logCapture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

using namespace vantor::desktop;
using vantor::testing::runSync;

namespace {

// The year in local time, as text; tm_year counts from 1900, so 125 gives "2025". The expected
// licence texts are built with it, so they hold in whatever year the tests run.
std::string currentYear()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900);
}

// Splits at line feeds and drops the feeds. A final feed adds no empty last line, but empty lines
// inside stay: "a\n\nb\n" gives "a", "", "b". Empty text gives an empty vector, on which front()
// and back() must not be called.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // For a last line without a feed, end is npos and end - start is a huge count; substr cuts
        // it down to the rest of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

/** Runs git for real through the git process layer, as the creation task does. */
NewRepoCommandRunner gitRunner(std::filesystem::path git = "/usr/bin/git")
{
    // The path is captured by value, since the returned runner outlives this function's parameter.
    return [git](std::vector<std::string> args) { return spawnGitProcess(git, std::move(args), nullptr, {}, {}, {}); };
}

/** Records each command and answers with scripted exit codes (0 once the script runs out). */
struct ScriptedRunner {
    // Must stay the first member: the tests fill this struct by position, so in { {}, { 0, 1 } }
    // the first braces are the calls and the second the exit codes.
    std::vector<std::vector<std::string>> calls;
    std::vector<int> exitCodes;

    // The runner points back at this object, so the ScriptedRunner must outlive both the runner
    // and the coroutines it starts. It starts no process and touches no file, so a scripted "init"
    // leaves no folder behind.
    NewRepoCommandRunner runner()
    {
        return [this](std::vector<std::string> args) -> boost::asio::awaitable<int> {
            calls.push_back(std::move(args));
            // The call is already stored, so its index is the size less one. With the codes { 0, 1
            // } the first call gets 0, the second 1, and a third would get 0 again.
            const std::size_t index = calls.size() - 1;
            co_return index < exitCodes.size() ? exitCodes[index] : 0;
        };
    }
};

class GitRepoInitializerTest : public vantor::testing::GitTest {
protected:
    // Arguments with nothing optional chosen: no starter files, branch, message or author. Tests
    // that need the destination to exist beforehand make it themselves.
    InitArgs argsFor(std::string_view folder)
    {
        InitArgs args;
        args.gitExecutable = "/usr/bin/git";
        args.destination = sandbox.path(folder);
        args.name = "demo";
        return args;
    }

    // Creates with real git and reduces the result to success or failure. An exception from the
    // runner still passes through, so a false here means an error value was returned.
    bool create(const InitArgs& args) { return runSync(GitRepoInitializer::run(args, gitRunner())).has_value(); }
};

} // namespace

TEST(GitRepoInitializerTemplates, HaveThePublishedShapes)
{
    // Byte counts of the chips' .gitignore files, and of each licence before
    // its placeholders are filled; every text ends with exactly one line feed.
    struct Case { std::string_view text; std::size_t lines, bytes; std::string_view firstLine; };
    const Case cases[] = {
        { gitignoreTemplates[1], 11, 120, "# Node" },
        { gitignoreTemplates[2], 12, 98, "# Python" },
        { gitignoreTemplates[3], 2, 16, "# Rust" },
        { gitignoreTemplates[4], 9, 58, "# Go" },
        { gitignoreTemplates[5], 6, 67, "# Swift" },
        { licenseTemplates[1], 21, 1065, "MIT License" },
        { licenseTemplates[2], 19, 744, "                                 Apache License" },
        { licenseTemplates[3], 16, 683, "SPDX-License-Identifier: GPL-3.0-or-later" },
        { licenseTemplates[4], 29, 1516, "BSD 3-Clause License" },
    };
    // Index 0 is the "None" choice and has no text. It stays out of the table below, where
    // lines.front() needs at least one line.
    EXPECT_TRUE(gitignoreTemplates[0].empty());
    EXPECT_TRUE(licenseTemplates[0].empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const auto lines = splitLines(std::string(c.text));
        EXPECT_EQ(c.text.size(), c.bytes);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.front(), c.firstLine);
        EXPECT_TRUE(c.text.ends_with("\n") && !c.text.ends_with("\n\n"));
        for (const auto& line : lines) {
            EXPECT_LE(line.size(), 78u) << line;
            // Printable ASCII, 0x20 to 0x7E. A tab or a carriage return fails the first bound; a
            // byte of a UTF-8 sequence fails one of the two, whether char is signed or not.
            EXPECT_TRUE(std::ranges::all_of(line, [](char ch) { return ch >= 0x20 && ch < 0x7F; })) << line;
            EXPECT_FALSE(line.ends_with(" ")) << line;
        }
    }
}

TEST(GitRepoInitializerTemplates, LicenceHeadsAndLayout)
{
    const auto apache = splitLines(std::string(licenseTemplates[2]));
    // The title lines are centred with spaces, so the number of leading spaces is part of the
    // text: 33, 27 and 24 on the first three lines.
    EXPECT_EQ(apache[0].find_first_not_of(' '), 33u);
    EXPECT_EQ(apache[1], std::string(27, ' ') + "Version 2.0, January 2004");
    EXPECT_EQ(apache[2].find_first_not_of(' '), 24u);
    EXPECT_EQ(apache[4], "SPDX-License-Identifier: Apache-2.0");
    EXPECT_EQ(apache[6], "Copyright {year} {name}");
    EXPECT_EQ(apache[8], "Licensed under the Apache License, Version 2.0 (the \"License\");");
    EXPECT_EQ(apache[12], "    http://www.apache.org/licenses/LICENSE-2.0");
    EXPECT_EQ(apache.back(), "limitations under the License.");

    const auto gpl = splitLines(std::string(licenseTemplates[3]));
    EXPECT_EQ(gpl[2], "Copyright (C) {year} {name}");
    EXPECT_EQ(gpl[4], "This program is free software: you can redistribute it and/or modify");
    EXPECT_EQ(gpl.back(), "along with this program. If not, see <https://www.gnu.org/licenses/>.");
    for (const auto& line : gpl)
        EXPECT_EQ(line.find(".  "), std::string::npos) << "two spaces after a full stop: " << line;

    const auto bsd = splitLines(std::string(licenseTemplates[4]));
    EXPECT_EQ(bsd[2], "Copyright (c) {year}, {name}");
    EXPECT_EQ(bsd[3], "All rights reserved.");
    // Zero-based lines where the three numbered clauses begin. Integer division turns them into
    // clause numbers: (8 - 8) / 3 + 1 is 1, (11 - 8) / 3 + 1 is 2, and (15 - 8) / 3 + 1 is 3,
    // although the second clause is one line longer than the first.
    for (const auto& numbered : { 8, 11, 15 }) {
        EXPECT_TRUE(bsd[numbered].starts_with(std::to_string((numbered - 8) / 3 + 1) + ". ")) << bsd[numbered];
        // The line after each clause head is indented by exactly three spaces, which lines it up
        // with the text behind "1. ".
        EXPECT_TRUE(bsd[numbered + 1].starts_with("   ") && bsd[numbered + 1][3] != ' ') << bsd[numbered + 1];
    }
}

TEST(FillLicenseTemplate, FillsYearAndNameOnce)
{
    const auto year = currentYear();
    struct Case { std::string_view text; std::string name; std::string expected; };
    // An empty name becomes "<author>", repeated placeholders are each filled, and text without
    // placeholders comes back unchanged. In the third row the name itself holds "{year}" and
    // "{name}"; replacing one placeholder across the whole text and then the other would change
    // the inserted name too.
    const Case cases[] = {
        { "Copyright (c) {year} {name}\n", "Ann Lee", "Copyright (c) " + year + " Ann Lee\n" },
        { "Copyright (c) {year}, {name}\n", "", "Copyright (c) " + year + ", <author>\n" },
        // Inserted text is never searched again.
        { "{name} {year}", "{year} and {name}", "{year} and {name} " + year },
        { "{year}{year}{name}{name}", "x", year + year + "xx" },
        { "no placeholders", "x", "no placeholders" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fillLicenseTemplate(c.text, c.name), c.expected);
    }
}

TEST_F(GitRepoInitializerTest, EachGitignoreChoiceIsWrittenAndCommitted)
{
    // Runs one past the last template on purpose: 0 and 6 must both create the repository without
    // a .gitignore, so an index out of range is not an error and must not read past the array.
    for (std::size_t choice = 0; choice <= 6; ++choice) {
        SCOPED_TRACE(choice);
        auto args = argsFor("ignore-" + std::to_string(choice));
        args.gitignoreTemplate = choice;
        ASSERT_TRUE(create(args));
        const auto file = args.destination / ".gitignore";
        if (choice >= 1 && choice <= 5) {
            EXPECT_EQ(sandbox.readFile(args.destination, ".gitignore"), gitignoreTemplates[choice]);
            // Reads the file back from the commit as well, since a correct file on disk does not
            // prove that it was added before the commit was made.
            EXPECT_EQ(sandbox.git(args.destination, { "show", "HEAD:.gitignore" }), gitignoreTemplates[choice]);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file)); // 0 is "None"; 6 is out of range
        }
    }
}

TEST_F(GitRepoInitializerTest, EachLicenceChoiceIsFilledAndCommitted)
{
    const auto year = currentYear();
    // headLine is a zero-based index into the lines of the file, and bytesBeforeFilling is the
    // size of the template with its placeholders still in it.
    struct Case { std::size_t choice; std::size_t lines, bytesBeforeFilling; std::size_t headLine; std::string head; };
    const Case cases[] = {
        { 1, 21, 1065, 2, "Copyright (c) " + year + " Ann Lee" },
        { 2, 19, 744, 6, "Copyright " + year + " Ann Lee" },
        { 3, 16, 683, 2, "Copyright (C) " + year + " Ann Lee" },
        { 4, 29, 1516, 2, "Copyright (c) " + year + ", Ann Lee" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        auto args = argsFor("licence-" + std::to_string(c.choice));
        args.licenseTemplate = c.choice;
        args.userName = "Ann Lee";
        args.userEmail = "ann@example.org";
        ASSERT_TRUE(create(args));
        const auto text = sandbox.readFile(args.destination, "LICENSE");
        const auto lines = splitLines(text);
        EXPECT_EQ(lines.size(), c.lines);
        // "{year}" and "{name}" take six bytes each, hence the 12. For the first row that is 1065
        // - 12 + 4 + 7 = 1064 bytes with a four-digit year and "Ann Lee". Any other change to the
        // text while it is filled would show up here.
        EXPECT_EQ(text.size(), c.bytesBeforeFilling - 12 + year.size() + std::string("Ann Lee").size());
        EXPECT_EQ(lines.at(c.headLine), c.head);
        EXPECT_EQ(text.find('{'), std::string::npos);
        EXPECT_EQ(sandbox.git(args.destination, { "show", "HEAD:LICENSE" }), text);
    }
    // Licence choices end at 4. As with .gitignore, a larger index still gives a repository, just
    // without the file.
    auto outOfRange = argsFor("licence-5");
    outOfRange.licenseTemplate = 5;
    ASSERT_TRUE(create(outOfRange));
    EXPECT_FALSE(std::filesystem::exists(outOfRange.destination / "LICENSE"));
}

TEST_F(GitRepoInitializerTest, ReadmeLayout)
{
    struct Case { std::string name, description, expected; };
    // Without a description its paragraph goes together with the blank line after it, so no double
    // gap stays. Without a name the heading falls back to "# Project" and the shell line to "cd
    // .", so neither ends up blank.
    const Case cases[] = {
        { "demo", "A small tool.", "# demo\n\nA small tool.\n\n## Getting started\n\n```sh\ngit clone <url>\ncd demo\n```\n" },
        { "demo", "", "# demo\n\n## Getting started\n\n```sh\ngit clone <url>\ncd demo\n```\n" },
        { "", "", "# Project\n\n## Getting started\n\n```sh\ngit clone <url>\ncd .\n```\n" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The folder is numbered rather than named after the project, because two of the cases
        // share the name "demo" and would otherwise meet in one folder.
        auto args = argsFor("readme-" + std::to_string(index++));
        args.name = c.name;
        args.description = c.description;
        args.generateReadme = true;
        ASSERT_TRUE(create(args));
        EXPECT_EQ(sandbox.readFile(args.destination, "README.md"), c.expected);
    }
}

TEST_F(GitRepoInitializerTest, FirstCommitCarriesBranchMessageAndAuthor)
{
    auto args = argsFor("nested/parents/repo"); // git init makes the missing parents
    args.initialBranch = "trunk";
    args.commitMessage = "Start here";
    args.userName = "Ann Lee";
    args.userEmail = "ann@example.org";
    args.generateReadme = true;
    ASSERT_TRUE(create(args));
    EXPECT_EQ(sandbox.git(args.destination, { "symbolic-ref", "HEAD" }), "refs/heads/trunk\n");
    // Comparing the whole log also proves that there is exactly one commit.
    EXPECT_EQ(sandbox.git(args.destination, { "log", "--format=%an <%ae>|%s" }), "Ann Lee <ann@example.org>|Start here\n");
    EXPECT_EQ(sandbox.git(args.destination, { "ls-tree", "--name-only", "HEAD" }), "README.md\n");
    // Empty output means that nothing was left untracked, changed or staged once the commit was
    // made.
    EXPECT_EQ(sandbox.git(args.destination, { "status", "--porcelain" }), "");
}

TEST_F(GitRepoInitializerTest, NothingChosenGivesAnEmptyFirstCommit)
{
    const auto args = argsFor("empty");
    ASSERT_TRUE(create(args));
    // With no message given, "Initial commit" is used. With no author given, git takes the
    // identity it is set up with, because no user.name or user.email is passed to it.
    EXPECT_EQ(sandbox.git(args.destination, { "log", "--format=%s|%an" }), "Initial commit|Vantor Test\n");
    EXPECT_EQ(sandbox.git(args.destination, { "ls-tree", "HEAD" }), "");
}

TEST(GitRepoInitializer, CommandLines)
{
    struct Case {
        std::string initialBranch, userName, userEmail, message;
        std::vector<std::string> init, commit;
    };
    const Case cases[] = {
        { "", "", "", "", { "init", "/r" }, { "-C", "/r", "commit", "--allow-empty", "--allow-empty-message", "-m", "Initial commit" } },
        { "main", "Ann", "a@x", "Hello",
          { "init", "--initial-branch=main", "/r" },
          { "-C", "/r", "-c", "user.name=Ann", "-c", "user.email=a@x", "commit", "--allow-empty", "--allow-empty-message", "-m", "Hello" } },
        { "", "", "a@x", "-m looks like an option", // a message is always the value of -m
          { "init", "/r" },
          { "-C", "/r", "-c", "user.email=a@x", "commit", "--allow-empty", "--allow-empty-message", "-m", "-m looks like an option" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commit.back());
        InitArgs args;
        args.destination = "/r";
        args.initialBranch = c.initialBranch;
        args.userName = c.userName;
        args.userEmail = c.userEmail;
        args.commitMessage = c.message;
        ScriptedRunner scripted;
        // The starter files go to /r, which does not exist: skipped, and the commit still runs.
        EXPECT_TRUE(runSync(GitRepoInitializer::run(args, scripted.runner())));
        // Asserted rather than expected, because the lines below index calls[0] to calls[2].
        ASSERT_EQ(scripted.calls.size(), 3u);
        EXPECT_EQ(scripted.calls[0], c.init);
        EXPECT_EQ(scripted.calls[1], (std::vector<std::string> { "-C", "/r", "add", "." }));
        EXPECT_EQ(scripted.calls[2], c.commit);
    }
}

TEST_F(GitRepoInitializerTest, StopsAtTheFirstFailingCommand)
{
    // Open across all three blocks, so the log is checked once at the end for the three failures
    // together.
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    {
        auto args = argsFor("init-fails");
        args.generateReadme = true;
        ScriptedRunner scripted { {}, { 128 } };
        const auto created = runSync(GitRepoInitializer::run(args, scripted.runner()));
        ASSERT_FALSE(created.has_value());
        EXPECT_EQ(created.error().reason, "git init failed (exit 128)");
        EXPECT_TRUE(created.error().gitFailed) << "git's own words say more, when it printed any";
        EXPECT_EQ(scripted.calls.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(args.destination)); // nothing written
    }
    {
        auto args = argsFor("add-fails");
        // A scripted init makes no folder, so it is made here to give README.md a place to go.
        // Because it existed before the creation, the failure of add leaves README.md in it.
        std::filesystem::create_directories(args.destination);
        args.generateReadme = true;
        ScriptedRunner scripted { {}, { 0, 1 } };
        const auto created = runSync(GitRepoInitializer::run(args, scripted.runner()));
        ASSERT_FALSE(created.has_value());
        EXPECT_EQ(created.error().reason, "git add failed (exit 1)");
        EXPECT_EQ(scripted.calls.size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(args.destination / "README.md")); // kept, not undone
    }
    {
        ScriptedRunner scripted { {}, { 0, 0, 2 } };
        EXPECT_FALSE(runSync(GitRepoInitializer::run(argsFor("commit-fails"), scripted.runner())));
    }
    const auto text = log.text();
    EXPECT_NE(text.find("GitRepoInitializer: git init failed (exit 128)"), std::string::npos);
    EXPECT_NE(text.find("GitRepoInitializer: git add failed (exit 1)"), std::string::npos);
    EXPECT_NE(text.find("GitRepoInitializer: git commit failed (exit 2)"), std::string::npos);
}

TEST_F(GitRepoInitializerTest, UnwritableStarterFileIsLoggedAndSkipped)
{
    auto args = argsFor("blocked");
    std::filesystem::create_directories(args.destination / "LICENSE"); // a folder where the file should go
    args.licenseTemplate = 1;
    args.generateReadme = true;
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    ASSERT_TRUE(create(args));
    // LICENSE is missing from the commit because git does not track an empty folder. The other
    // starter file still went in, so one file that cannot be written stops neither the rest nor
    // the commit.
    EXPECT_EQ(sandbox.git(args.destination, { "ls-tree", "--name-only", "HEAD" }), "README.md\n");
    EXPECT_NE(log.text().find("GitRepoInitializer: cannot write"), std::string::npos);
}

// The user puts a file of their own into the folder after the page found it
// empty, by a name a starter file has: theirs is kept byte for byte, and goes
// into the first commit with the starter files that were free to write.
TEST_F(GitRepoInitializerTest, AFileTheUserPutWhereAStarterFileGoesIsKeptAndCommitted)
{
    // Differs from each generated text, so an overwrite would be noticed. It also has to work as a
    // .gitignore: the first line is a comment there, and the last is a pattern that matches none
    // of the starter files.
    const std::string theirs = "# My own notes\n\nkept as I wrote them\n";
    for (const char* name : { "README.md", ".gitignore", "LICENSE" }) {
        SCOPED_TRACE(name);
        auto args = argsFor(std::string("theirs-") + name);
        args.generateReadme = true;
        args.gitignoreTemplate = 1;
        args.licenseTemplate = 1;
        NewRepoCommandRunner runner = [&, real = gitRunner()](std::vector<std::string> arguments) -> boost::asio::awaitable<int> {
            // Read before the arguments are moved into the real runner, which may leave them
            // empty. The user's file is then written after init has finished and before run() gets
            // its exit code, so it is in place when the starter files are written.
            const bool init = arguments.front() == "init";
            const int code = co_await real(std::move(arguments));
            if (init)
                sandbox.writeFile(args.destination, name, theirs);
            co_return code;
        };
        vantor::testing::LogCapture log(sandbox.path(std::string("log-") + name));
        ASSERT_TRUE(runSync(GitRepoInitializer::run(args, runner)));
        EXPECT_EQ(sandbox.readFile(args.destination, name), theirs);
        EXPECT_EQ(sandbox.git(args.destination, { "show", std::string("HEAD:") + name }), theirs);
        // The same three names for each case: the user's file takes the place of one starter file
        // and the other two are written as usual. git lists them in byte order, so the dot comes
        // before the capitals.
        EXPECT_EQ(sandbox.git(args.destination, { "ls-tree", "--name-only", "HEAD" }), ".gitignore\nLICENSE\nREADME.md\n");
        EXPECT_NE(log.text().find("a regular file is already there"), std::string::npos) << log.text();
    }
}

TEST_F(GitRepoInitializerTest, GitThatCannotStartIsAnException)
{
    auto args = argsFor("no-git");
    // The missing path is given to the runner while args still name a real git, so it is the
    // runner that decides which program starts. No exit code exists here, so the failure arrives
    // as a system_error and not as an error value.
    EXPECT_THROW(runSync(GitRepoInitializer::run(args, gitRunner(sandbox.path("no-such-git")))), boost::system::system_error);
}

TEST_F(GitRepoInitializerTest, AFailedOrCancelledCreationRemovesOnlyAFolderItMade)
{
    struct Case {
        const char* folder;
        bool existedBefore;
        std::size_t failingCall; // 1 "add", 2 "commit"; the others run git for real
        bool cancelled;          // the failing call throws as a cancelled git does
    };
    const Case cases[] = {
        { "add-fails", false, 1, false },
        { "commit-fails", false, 2, false },
        { "commit-cancelled", false, 2, true },
        { "had-it-commit-fails", true, 2, false },
        { "had-it-cancelled", true, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        auto args = argsFor(c.folder);
        args.generateReadme = true;
        if (c.existedBefore)
            sandbox.writeFile(args.destination, "mine.txt", "the user's own\n");
        std::size_t calls = 0;
        NewRepoCommandRunner real = gitRunner();
        NewRepoCommandRunner failing = [&](std::vector<std::string> arguments) -> boost::asio::awaitable<int> {
            // Counts from zero, so 0 is init, which none of the cases fail. The increment happens
            // whether or not the call is the failing one, and calls ends up as the number of
            // commands asked for.
            if (calls++ != c.failingCall)
                co_return co_await real(std::move(arguments));
            if (c.cancelled)
                throw boost::system::system_error(boost::asio::error::operation_aborted);
            co_return 1;
        };
        if (c.cancelled)
            EXPECT_THROW(runSync(GitRepoInitializer::run(args, failing)), boost::system::system_error);
        else
            EXPECT_FALSE(runSync(GitRepoInitializer::run(args, failing)));
        // Nothing is asked of the runner after the failing command: a failing commit has index 2,
        // so three calls in total. The clean-up therefore does not go through git.
        EXPECT_EQ(calls, c.failingCall + 1);
        // One check for both kinds of case: a folder that was missing before is gone again, and
        // one that was there is still there.
        EXPECT_EQ(std::filesystem::exists(args.destination), c.existedBefore) << "git init had made it";
        if (c.existedBefore) {
            EXPECT_EQ(sandbox.readFile(args.destination, "mine.txt"), "the user's own\n");
        }
    }
}

// A creation that made its folder takes back, when it fails, what it made
// there (the repository, the starter files), and the folder and those above
// it that it made, but not what another program wrote into the folder
// meanwhile: that stays, and the folders holding it.
TEST_F(GitRepoInitializerTest, AFailedCreationTakesOutOfTheFolderItMadeOnlyWhatItMade)
{
    struct Case {
        const char* what;
        std::size_t failingCall; // 0 "init" (after it made the folder), 1 "add", 2 "commit"
        bool cancelled;
        bool otherProgramWrites;
    };
    const Case cases[] = {
        { "init failed", 0, false, true },
        { "add failed", 1, false, true },
        { "commit failed", 2, false, true },
        { "commit cancelled", 2, true, true },
        { "commit failed, nobody else wrote", 2, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The distance between two pointers into the table gives the row number, which works
        // because c is a reference to the element itself; with a copy it would be meaningless.
        const std::filesystem::path above = sandbox.path("made-" + std::to_string(&c - cases));
        auto args = argsFor("unused");
        // Three levels are missing here, "made-N", "inner" and "repo", so the clean-up has to
        // climb above the destination as well.
        args.destination = above / "inner" / "repo";
        args.generateReadme = true;
        args.gitignoreTemplate = 1;
        std::size_t calls = 0;
        NewRepoCommandRunner real = gitRunner();
        NewRepoCommandRunner failing = [&](std::vector<std::string> arguments) -> boost::asio::awaitable<int> {
            const std::size_t call = calls++;
            const int code = co_await real(std::move(arguments)); // the failing step too: git has made what it makes
            // Written after git has done its work but before the failure is reported, so the
            // foreign file is already in the folder when the clean-up starts.
            if (call == c.failingCall && c.otherProgramWrites)
                sandbox.writeFile(args.destination, "notes/theirs.txt", "another program's\n");
            if (call != c.failingCall)
                co_return code;
            if (c.cancelled)
                throw boost::system::system_error(boost::asio::error::operation_aborted);
            co_return 1;
        };
        if (c.cancelled)
            EXPECT_THROW(runSync(GitRepoInitializer::run(args, failing)), boost::system::system_error);
        else
            EXPECT_FALSE(runSync(GitRepoInitializer::run(args, failing)));
        if (!c.otherProgramWrites) {
            EXPECT_FALSE(std::filesystem::exists(above)) << "the folders the creation made stay";
            // There is no folder left to walk, and the directory iterator would throw on a missing
            // one.
            continue;
        }
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(above))
            left.push_back(entry.path().lexically_relative(above).string());
        // Directory iteration has no fixed order, so the paths are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        // The foreign file and the folders leading to it, and nothing else: .git, README.md and
        // .gitignore are gone. A clean-up that removed the whole tree would lose the file, and one
        // that gave up on a folder that is not empty would leave the repository behind.
        EXPECT_EQ(left, (std::vector<std::string> { "inner", "inner/repo", "inner/repo/notes", "inner/repo/notes/theirs.txt" }));
    }
}

// A folder the user already had may hold a FIFO where a starter file goes:
// opening it to write waits until someone reads, which held the worker for
// good. It is left alone, said in the log, and nothing waits on it.
TEST_F(GitRepoInitializerTest, AFifoWhereAStarterFileGoesIsLeftAloneAndNeverWaitedOn)
{
    auto args = argsFor("had");
    std::filesystem::create_directories(args.destination);
    const std::filesystem::path fifo = args.destination / "README.md";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    args.generateReadme = true;
    args.gitignoreTemplate = 1;
    vantor::testing::LogCapture log(sandbox.path("log.txt"));

    // Runs on its own thread so that this one can give up waiting. std::launch::async is needed: a
    // deferred call would not start until get(), and wait_for would never report it ready.
    auto creating = std::async(std::launch::async, [&] { return create(args); });
    if (creating.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the creation waited on the FIFO";
        // A future from std::async waits for its thread when it is destroyed, so failing alone
        // would still hang the test. The loop frees the creation until it ends.
        while (creating.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            // On Linux, opening a FIFO for both reading and writing does not wait, and it counts
            // as the missing other end for whoever is stuck in open. It is held for 100 ms to give
            // them time to get through, and repeated in case a later step waits as well.
            const int both = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); // lets a reader or a writer go
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(both);
        }
    }
    EXPECT_TRUE(creating.get()) << "git adds what is there and passes the FIFO over";
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the FIFO was replaced";
    // README.md is absent because git does not store FIFOs.
    EXPECT_EQ(sandbox.git(args.destination, { "ls-tree", "--name-only", "HEAD" }), ".gitignore\n") << "the other starter files are written";
    EXPECT_NE(log.text().find("GitRepoInitializer: cannot write"), std::string::npos);
    EXPECT_NE(log.text().find("a FIFO"), std::string::npos) << log.text();
}

// git add opens every .gitignore and .gitattributes it meets to read it, and
// a FIFO among them holds it until someone writes: for ever. A folder that
// holds one when the repository is made (someone filled it after the check)
// is told, before git add runs and before anything of ours is written into
// it; what was there stays as it was.
TEST_F(GitRepoInitializerTest, AFifoThatGitWouldReadIsToldAndNothingIsAddedOrWritten)
{
    struct Case {
        const char* fifo;
        const char* reason;
    };
    // The reason names the path relative to the destination, and the last row shows that folders
    // below the top are searched too.
    const Case cases[] = {
        { ".gitignore", ".gitignore is a FIFO, not a regular file: git would wait on it" },
        { ".gitattributes", ".gitattributes is a FIFO, not a regular file: git would wait on it" },
        { "deep/er/.gitignore", "deep/er/.gitignore is a FIFO, not a regular file: git would wait on it" },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        auto args = argsFor("had-" + std::to_string(index++));
        args.gitignoreTemplate = 1;
        args.licenseTemplate = 1;
        args.generateReadme = true;
        sandbox.writeFile(args.destination, "notes.txt", "mine\n");
        const std::filesystem::path fifo = args.destination / c.fifo;
        std::filesystem::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        std::vector<std::vector<std::string>> later; // every command after "init", which runs for real
        // init runs for real, so the creation gets as far as it would with git. Later commands are
        // merely recorded and answered with success: if the check were missing, the test would
        // fail on the list instead of hanging in git add.
        NewRepoCommandRunner runner = [&, real = gitRunner()](std::vector<std::string> arguments) -> boost::asio::awaitable<int> {
            if (arguments.front() == "init")
                co_return co_await real(std::move(arguments));
            later.push_back(std::move(arguments));
            co_return 0;
        };
        const auto created = runSync(GitRepoInitializer::run(args, runner));
        ASSERT_FALSE(created.has_value());
        EXPECT_EQ(created.error().reason, c.reason);
        // The refusal comes from the creation's own check and not from a git exit code, so
        // gitFailed is false, unlike after a failed init.
        EXPECT_FALSE(created.error().gitFailed);
        EXPECT_TRUE(later.empty()) << "git add ran";
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_EQ(sandbox.readFile(args.destination, "notes.txt"), "mine\n");
        // .gitignore is left out of these checks because in the first case that name is the FIFO
        // itself.
        EXPECT_FALSE(std::filesystem::exists(args.destination / "README.md")) << "nothing of ours went in";
        EXPECT_FALSE(std::filesystem::exists(args.destination / "LICENSE"));
    }
}

// Only what git reads waits: a FIFO with any other name, and one inside a git
// folder, which git never reads as rules, leave the creation alone.
TEST_F(GitRepoInitializerTest, AFifoGitDoesNotReadLeavesTheCreationAlone)
{
    auto args = argsFor("other-fifos");
    std::filesystem::create_directories(args.destination / "inner" / ".git");
    ASSERT_EQ(::mkfifo((args.destination / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((args.destination / "inner" / ".git" / ".gitignore").c_str(), 0600), 0);
    args.generateReadme = true;
    // Both watchdogs are set up before the creation starts and are asked afterwards, so a wait on
    // either FIFO becomes a failed expectation.
    vantor::testing::FifoWatchdog pipe(args.destination / "pipe");
    vantor::testing::FifoWatchdog inGitFolder(args.destination / "inner" / ".git" / ".gitignore");
    EXPECT_TRUE(create(args));
    EXPECT_FALSE(pipe.fired() || inGitFolder.fired()) << "git waited on a FIFO";
    // The creation succeeds around the FIFOs, and neither of them reaches the commit.
    EXPECT_EQ(sandbox.git(args.destination, { "ls-tree", "--name-only", "HEAD" }), "README.md\n");
}
