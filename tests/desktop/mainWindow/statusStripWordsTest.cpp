// The words of the history page's status strip, in the real main window on
// the offscreen backend against real repositories: a count of changes reads
// as a person says it, "1 change" and "2 changes".

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/historyPage/historyPage.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One window serves all the cases of a test's table, so the wait below has to tell the repository
// just opened from the one shown before it.
class StatusStripWordsTest : public vantor::test::MainWindowFixture {
protected:
    vantor::desktop::HistoryPage& history() { return *window->pages().historyPage; }

    /** Opens `repo` and waits until the strip shows its status: `changes` counted, `conflicts` apart. */
    void openUntilCounted(const fs::path& repo, int changes, int conflicts)
    {
        // ASSERT_TRUE returns from the function it stands in, which is why this helper returns
        // void.
        ASSERT_TRUE(window->openRepository(repo).has_value());
        ASSERT_TRUE(runUntil([&] {
            // The path keeps a snapshot of the previous repository from passing. A conflict alone
            // makes the tree unclean while adding nothing to the three change counts: for 0
            // changes and 1 conflict, clean must be false, the sum 0 and conflicted 1.
            const auto& shown = history().snapshot();
            return history().statusStrip() && shown.repoPath == repo.string() && shown.clean == (changes + conflicts == 0)
                && shown.added + shown.modified + shown.deleted == changes && shown.conflicted == conflicts;
        }));
    }
};

TEST_F(StatusStripWordsTest, ACountOfChangesTakesItsNounInTheSingularForOneAlone)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        int changes;
        int conflicts;
        std::vector<std::string> words; // of the strip's left end, in order
    };
    const Case cases[] = {
        { "a clean tree", [](const fs::path&) {}, 0, 0, { "Clean tree" } },
        { "one file changed", [&](const fs::path& repo) { sandbox.writeFile(repo, "a.txt", "changed\n"); }, 1, 0,
          { "1 change" } },
        { "a file changed and another added",
          [&](const fs::path& repo) {
              sandbox.writeFile(repo, "a.txt", "changed\n");
              // This file is never added to the index; it counts as a change all the same, making
              // two with the edited one.
              sandbox.writeFile(repo, "b.txt", "new\n");
          },
          2, 0, { "2 changes" } },
        // A conflict is no change the strip counts: it says the conflicts after the branch.
        { "a merge stopped on a conflict",
          [&](const fs::path& repo) {
              // Both branches rewrite the only line of a.txt from the same first commit, so git
              // cannot merge them by itself.
              sandbox.git(repo, { "checkout", "-q", "-b", "topic" });
              sandbox.commitFile(repo, "a.txt", "topic\n", "topic");
              sandbox.git(repo, { "checkout", "-q", "main" });
              sandbox.commitFile(repo, "a.txt", "main\n", "main");
              // git merge exits with a failure status when it stops on a conflict, which is the
              // result wanted here, hence tryGit and not git.
              sandbox.tryGit(repo, { "merge", "topic" });
          },
          0, 1, { "0 changes", "main", "1 with conflicts", "Merge in progress" } },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each case gives it its own folder and a path that differs from the last
        // one shown.
        const fs::path repo = sandbox.makeRepo("project" + std::to_string(number++));
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        c.change(repo);
        openUntilCounted(repo, c.changes, c.conflicts);
        std::vector<std::string> words = vantor::test::labelTexts(*history().statusStrip());
        // Checked before the resize, which would otherwise pad a short list with empty strings.
        // The resize then drops the labels that follow the strip's left end.
        ASSERT_GE(words.size(), c.words.size());
        words.resize(c.words.size());
        EXPECT_EQ(words, c.words);
    }
}

TEST_F(StatusStripWordsTest, WritesLightAndDarkPicturesOfTheStripOfOneChange)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-strip" : "light-strip");
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        sandbox.writeFile(repo, "a.txt", "changed\n");
        openUntilCounted(repo, 1, 0);
        // The change count can be right before the git version and the commit's file list have
        // arrived, and the picture should hold all of them.
        ASSERT_TRUE(runUntil([&] {
            return !history().snapshot().gitVersion.empty() && !history().snapshot().detail.files.empty();
        })) << "the strip's right end, and HEAD's details beside the table";
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("statusStrip-oneChange-") + (dark ? "dark" : "light")).empty());
    }
}

} // namespace
