// The loader parses what git prints: the user's own configuration must not change the results.
#include "tests/desktop/loader/loaderTestSupport.h"

#include "desktop/loader/gitRepoLoaderHelpers.h"

#include <sstream>

using namespace vantor::desktop;
using namespace vantor::testing;

namespace {

// Turns the loader's answers into one string, so that two states of the same repository can be
// compared with a single EXPECT_EQ and a difference shows up as text.
class UserConfigTest : public LoaderTest {
protected:
    /**
     * Everything the loader reads about a repository with a rename, an edit
     * with a patch, a staged and an unstaged change, an untracked file in a
     * new folder, a stash and an upstream, written out as text to compare.
     */
    std::string everything(const std::filesystem::path& repo, const std::string& commit)
    {
        std::ostringstream text;
        auto detail = run(loader.loadDetail(repo, commit));
        // EXPECT and not ASSERT throughout, since ASSERT cannot be used in a function that returns
        // a value. A failed query is reported and its section left out of the text.
        EXPECT_TRUE(detail);
        if (detail) {
            text << "detail " << detail->hash << ' ' << detail->subject << ' ' << detail->author << '\n';
            for (const auto& file : detail->files)
                text << file.status << ' ' << file.directory << file.fileName << " +" << file.added << " -"
                     << file.removed << '\n'
                     << file.patch;
        }
        auto changes = run(loader.loadWorkingChanges(repo));
        auto counts = run(loader.loadWorkingLineCounts(repo));
        EXPECT_TRUE(changes);
        EXPECT_TRUE(counts);
        if (changes && counts) {
            // Has to come before the lists are written out, because the counts are read by a query
            // of their own and are merged into the lists here.
            applyLineCounts(*changes, *counts);
            for (const auto* list : { &changes->staged, &changes->unstaged })
                for (const auto& file : *list)
                    text << "change " << file.status << ' ' << file.oldPath << "->" << file.path << " +" << file.added
                         << " -" << file.removed << (file.untracked ? " untracked" : "") << '\n';
        }
        // The same file is read on both sides, unstaged first; a diff that failed is written as
        // "?" so that it still differs from an empty one.
        for (bool staged : { false, true }) {
            auto diff = run(loader.loadFileDiff(repo, "edited.txt", staged));
            EXPECT_TRUE(diff);
            text << "diff " << staged << '\n' << (diff ? diff->text : "?");
        }
        auto status = run(loader.loadStatus(repo));
        EXPECT_TRUE(status);
        if (status)
            text << "status " << status->added << status->modified << status->deleted << status->conflicted << '\n';
        auto stashes = run(loader.loadStashes(repo));
        EXPECT_TRUE(stashes);
        if (stashes && !stashes->empty()) {
            text << "stash " << stashes->front().message << '\n';
            // Index 0 is the newest stash, the same one that front() gave above.
            auto files = run(loader.loadStashFiles(repo, 0));
            EXPECT_TRUE(files);
            // A failed query becomes an empty list here, so the loop adds nothing and the EXPECT
            // above is what reports it.
            for (const auto& file : files.value_or(std::vector<WorkingFileChange>{}))
                text << "stashed " << file.status << ' ' << file.path << '\n';
            auto stashDiff = run(loader.loadStashFileDiff(repo, 0, "stashed.txt"));
            text << (stashDiff ? stashDiff->text : "?");
        }
        auto snapshot = run(loader.loadEssentials(repo));
        EXPECT_TRUE(snapshot);
        if (snapshot)
            for (const auto& branch : snapshot->branches)
                text << "branch " << branch.name << ' ' << branch.upstream << ' ' << branch.ahead << '\n';
        auto commits = run(loader.loadCommits(repo, std::nullopt, std::nullopt, 10));
        EXPECT_TRUE(commits);
        // The id is written by pointer and length, so it needs no terminating zero.
        for (const auto& row : commits.value_or(std::vector<CommitRow>{}))
            text << "row " << std::string_view(row.id.data(), row.id.size()) << ' ' << row.subject << ' '
                 << row.author << '\n';
        return text.str();
    }
};

} // namespace

TEST_F(UserConfigTest, ARepositoryConfiguredAgainstTheParsersLoadsTheSame)
{
    auto origin = sandbox.makeBareRepo("origin.git");
    auto repo = sandbox.cloneRepo(origin, "repo");
    sandbox.commitFile(repo, "edited.txt", "one\ntwo\nthree\n", "base");
    sandbox.commitFile(repo, "moved.txt", "a file long enough\nto be found\nwhen it moves\n", "to move");
    // Pushed before the rename is committed, which leaves main one commit ahead of origin's main
    // for the branch line.
    sandbox.git(repo, {"push", "-q", "origin", "main"});
    sandbox.git(repo, {"mv", "moved.txt", "renamed.txt"});
    sandbox.writeFile(repo, "edited.txt", "one\n2\nthree\n");
    // The literal is split after the escape: written in one piece, the "d" of "dit" would be read
    // as a further hex digit of \xA9.
    std::string commit = sandbox.commitAll(repo, "rename and \xC3\xA9" "dit"); // re-encoded when git is told to
    sandbox.writeFile(repo, "stashed.txt", "stashed\n");
    sandbox.git(repo, {"add", "stashed.txt"});
    // Takes stashed.txt out of the index and the folder again. It must run before the edits below,
    // or they would end up in the stash too.
    sandbox.git(repo, {"stash", "push", "-q", "-m", "kept aside"});
    // The two edits of this file are kept apart: the staged one turns "three" into "3", the later
    // unstaged one "one" into "1".
    sandbox.writeFile(repo, "edited.txt", "one\n2\n3\n");
    sandbox.git(repo, {"add", "edited.txt"});
    sandbox.writeFile(repo, "edited.txt", "1\n2\n3\n");
    sandbox.writeFile(repo, "new/folder/untracked.txt", "new\n");
    // Names a diff driver that has no settings yet, so it changes nothing until
    // diff.shout.textconv is set below. Written before the first reading, so that the file itself
    // counts as untracked in both.
    sandbox.writeFile(repo, ".gitattributes", "*.txt diff=shout\n");

    const std::string plain = everything(repo, commit);
    // Two readings that both lacked the prefixes, the rename or the accented subject would also be
    // equal, so their presence is checked first.
    ASSERT_NE(plain.find("diff --git a/edited.txt b/edited.txt"), std::string::npos) << plain;
    ASSERT_NE(plain.find("R renamed.txt"), std::string::npos) << plain;
    ASSERT_NE(plain.find("rename and \xC3\xA9" "dit"), std::string::npos) << plain;

    // The opposite of each setting the parsers rely on, in the repository's own configuration.
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"color.ui", "always"},          {"color.diff", "always"},      {"color.status", "always"},
        {"color.branch", "always"},      {"diff.noprefix", "true"},     {"diff.mnemonicPrefix", "true"},
        {"diff.external", "false"},      {"diff.shout.textconv", "tr a-z A-Z <"},
        {"diff.renames", "false"},       {"status.renames", "false"},   {"status.showUntrackedFiles", "no"},
        {"log.showSignature", "true"},   {"log.decorate", "full"},      {"i18n.logOutputEncoding", "ISO-8859-1"},
        {"diff.relative", "true"},       {"core.quotePath", "false"},   {"log.follow", "true"},
        {"status.relativePaths", "true"},
    };
    // The settings add up and are in force together for the second reading. With "false" as the
    // external diff, a program that only fails, a diff that called it could not come out the same.
    for (const auto& [name, value] : hostile)
        sandbox.git(repo, {"config", name, value});
    EXPECT_EQ(everything(repo, commit), plain);
}
