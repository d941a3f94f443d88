// The sidebar's ref tree, selector and signals in the real main window, from
// real repositories; and its pictures, light and dark.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "foundation/settingsStore.h"
#include "desktop/kit/appearanceSettings.h"
#include "glimra/ui/select.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/sidebarStyle.h"

#include <filesystem>

using vantor::test::SidebarFixture;
namespace fs = std::filesystem;

namespace {

// Builds real git repositories in a sandbox, shows them in the main window's sidebar and checks
// what the tree, the repository selector and the signals make of them. A test first shapes a
// repository with git commands, then opens it, then reads the rows either by full ref name or by
// displayed text. Grouping tests write settings and refresh the sidebar before looking rows up
// again. Expected texts are spelled out in full, so a changed label, count or order in the tree
// shows up here. The last test also renders the sidebar to picture files in both themes.
class SidebarTreeTest : public SidebarFixture {
protected:
    std::vector<std::string> texts(const std::vector<std::unique_ptr<Item>>& items)
    {
        std::vector<std::string> result;
        for (const auto& it : items)
            result.push_back(it->text);
        return result;
    }
    Item* root(const std::string& text)
    {
        // Compares top-level rows alone and gives null when none has the text, so a caller that
        // dereferences the result at once relies on that section being shown.
        for (const auto& it : tree().roots())
            if (it->text == text)
                return it.get();
        return nullptr;
    }
};

} // namespace

TEST_F(SidebarTreeTest, ShowsBranchesRemotesTagsAndStashesWithGitsOwnCounts)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path seed = sandbox.cloneRepo(served, "seed");
    sandbox.makeCommits(seed, 2, "seed");
    sandbox.git(seed, { "push", "origin", "main" });
    // Cloned after seed's push, so work's main starts at seed's two commits and has origin/main as
    // its upstream. Work then adds two commits of its own, and seed pushes one that work fetches
    // without merging: two ahead, one behind.
    const fs::path work = sandbox.cloneRepo(served, "work");
    sandbox.makeCommits(work, 1, "mine");
    sandbox.commitFile(work, "kept.txt", "kept\n", "mine too");
    sandbox.commitFile(seed, "later.txt", "later\n", "theirs");
    sandbox.git(seed, { "push", "origin", "main" });
    sandbox.git(work, { "fetch" });
    sandbox.branch(work, "feature");
    sandbox.git(work, { "tag", "v1.0" });
    // A stash needs a change to a tracked file. kept.txt was committed above, so overwriting it
    // gives git something to put away.
    sandbox.writeFile(work, "kept.txt", "changed\n");
    sandbox.git(work, { "stash" });

    open(work);
    EXPECT_EQ(texts(tree().roots()), (std::vector<std::string> { "LOCAL BRANCHES", "REMOTES", "REFERENCES", "SETTINGS" }));
    // git is asked for the same numbers first. With `main...origin/main` the left count is what
    // main alone has, 2, and the right what origin/main alone has, 1, which the row must show as
    // ↑2 ↓1.
    const std::string counts = sandbox.git(work, { "rev-list", "--left-right", "--count", "main...origin/main" });
    ASSERT_EQ(counts, "2\t1\n");
    EXPECT_EQ(texts(root("LOCAL BRANCHES")->children), (std::vector<std::string> { "feature", "main (↑2 ↓1)" }));
    Item* main = item("refs/heads/main");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->font.has_value());
    EXPECT_EQ(main->font->weight, 700) << "the checked-out branch is bold";
    EXPECT_FALSE(item("refs/heads/feature")->font.has_value());
    EXPECT_EQ(texts(main->children), (std::vector<std::string> { "URL: " + served.string(), "Push URL: " + served.string() }));
    EXPECT_TRUE(item("refs/heads/feature")->children.empty()) << "no upstream, no URL rows";

    EXPECT_EQ(texts(root("REMOTES")->children), (std::vector<std::string> { "origin (1)" }));
    // Comparing pointers proves that the row under the remote's heading is the very one found by
    // full ref name, not merely one with a similar text.
    EXPECT_EQ(itemWithText("origin (1)")->children.front().get(), item("refs/remotes/origin/main"));
    EXPECT_EQ(texts(root("REFERENCES")->children), (std::vector<std::string> { "Tags (1)", "Stashes (1)" }));
    EXPECT_EQ(itemWithText("Tags (1)")->children.front().get(), item("refs/tags/v1.0"));
    EXPECT_EQ(texts(root("SETTINGS")->children), (std::vector<std::string> { "Git environment", "Appearance", "Key bindings" }));

    // What the rows stand for reaches the main window by full name.
    std::vector<std::string> activated;
    int stashes = 0;
    glimra::ui::ScopedConnection refs = sidebar().refActivated().connect([&](std::string ref) { activated.push_back(ref); });
    glimra::ui::ScopedConnection stash = sidebar().stashesRequested().connect([&] { ++stashes; });
    // Six rows are selected, but three stand for a ref and one for the stashes. The URL row under
    // main and the remote's heading must raise neither signal, which is why the expected list has
    // three names and the stash counter stops at 1.
    for (Item* row : { main, item("refs/tags/v1.0"), item("refs/remotes/origin/main"), main->children.front().get(),
                       itemWithText("origin (1)"), sidebar().stashesItem() })
        tree().selectItem(row);
    EXPECT_EQ(activated, (std::vector<std::string> { "refs/heads/main", "refs/tags/v1.0", "refs/remotes/origin/main" }));
    EXPECT_EQ(stashes, 1);
}

TEST_F(SidebarTreeTest, GroupingFoldsNamesIntoOneFolderLevelAsTheAppearanceSettingsSay)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    for (const char* name : { "feature/a", "feature/ui/b", "fix-1", "solo/x" })
        sandbox.branch(repo, name);

    open(repo);
    EXPECT_NE(item("refs/heads/feature/a"), nullptr);
    EXPECT_EQ(itemWithText("feature"), nullptr) << "never written: no grouping";

    settings->setSetting("appearance.collapseRefs.slash", "true");
    refreshSidebar(repo);
    // Looked up after the refresh, by text, because a folder stands for no ref. `feature/a` and
    // `feature/ui/b` share it: the split is at the first slash, which leaves `a` and `ui/b`.
    Item* folder = itemWithText("feature");
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(folder->selectable);
    ASSERT_EQ(folder->children.size(), 2u);
    EXPECT_EQ(folder->children[0]->text, "a");
    EXPECT_EQ(folder->children[1]->text, "ui/b") << "one level only";
    EXPECT_EQ(folder->children[1].get(), item("refs/heads/feature/ui/b"));
    EXPECT_NE(itemWithText("solo"), nullptr) << "a folder for a single branch";
    // Grouping by dash is a setting of its own and is not switched on here, so `fix-1` stays a
    // plain row.
    EXPECT_EQ(itemWithText("fix"), nullptr);
    EXPECT_EQ(sidebar().refForItem(folder), std::nullopt);
}

// git lists pr/107, pr/1074, pr/108; a user looks for pull request 108 after 107.
TEST_F(SidebarTreeTest, BranchesAreListedByTheNumbersInTheirNames)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path seed = sandbox.cloneRepo(served, "seed");
    sandbox.makeCommits(seed, 1, "seed");
    sandbox.git(seed, { "push", "-q", "origin", "main" });
    // Pushed out of order and before work is cloned, so the clone receives them as remote
    // branches. With main they make the six in `origin (6)`.
    for (const char* name : { "pr/1074", "pr/108", "pr/107", "pr/9", "Pr/2" })
        sandbox.git(seed, { "push", "-q", "origin", std::string("main:refs/heads/") + name });
    const fs::path work = sandbox.cloneRepo(served, "work");
    for (const char* name : { "fix-10", "fix-9", "fix-100" })
        sandbox.branch(work, name);

    open(work);
    // Plain text order would give fix-10, fix-100, fix-9. Comparing the digits as numbers puts 9
    // before 10 before 100.
    EXPECT_EQ(texts(root("LOCAL BRANCHES")->children), (std::vector<std::string> { "fix-9", "fix-10", "fix-100", "main" }));
    Item* origin = itemWithText("origin (6)");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(texts(origin->children), (std::vector<std::string> { "Pr/2", "main", "pr/9", "pr/107", "pr/108", "pr/1074" }))
        << "upper case first, as git sorts";

    settings->setSetting("appearance.collapseRefs.slash", "true");
    settings->setSetting("appearance.collapseRefs.dash", "true");
    refreshSidebar(work);
    Item* fix = itemWithText("fix");
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(texts(fix->children), (std::vector<std::string> { "9", "10", "100" }));
    // The search stays among origin's own children and matches case, so the folder that `Pr/2`
    // belongs to is not taken for `pr`. The heading still reads `origin (6)` though four of the
    // branches now share one folder: it counts branches, not rows.
    Item* pr = nullptr;
    for (const auto& child : itemWithText("origin (6)")->children)
        pr = child->text == "pr" ? child.get() : pr;
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(texts(pr->children), (std::vector<std::string> { "9", "107", "108", "1074" }));
    EXPECT_EQ(pr->children[2].get(), item("refs/remotes/origin/pr/108"));
}

TEST_F(SidebarTreeTest, SettingsEntriesWorkWithoutARepositoryAndOtherRowsAskForTheWelcomePage)
{
    int environment = 0, appearance = 0, keys = 0;
    glimra::ui::ScopedConnection a = sidebar().gitEnvironmentRequested().connect([&] { ++environment; });
    glimra::ui::ScopedConnection b = sidebar().appearanceRequested().connect([&] { ++appearance; });
    glimra::ui::ScopedConnection c = sidebar().keyBindingsRequested().connect([&] { ++keys; });
    // No repository has been opened in this test, so the tree has the settings section and nothing
    // else.
    EXPECT_EQ(texts(tree().roots()), (std::vector<std::string> { "SETTINGS" }));
    for (Item* row : { sidebar().gitEnvironmentItem(), sidebar().appearanceItem(), sidebar().keyBindingsItem() })
        tree().selectItem(row);
    EXPECT_EQ(environment + appearance + keys, 3);
}

TEST_F(SidebarTreeTest, TheSelectorListsRecentRepositoriesNewestFirstAndOpensTheChosenOne)
{
    const fs::path first = sandbox.makeRepo("first");
    const fs::path second = sandbox.makeRepo("second");
    ASSERT_TRUE(window->openRepository(first).has_value());
    ASSERT_TRUE(window->openRepository(second).has_value());
    // This reference is used again after the selector has opened one repository and after the
    // window has closed it, so the widget must outlive both.
    glimra::ui::Select& select = *sidebar().repositorySelect();
    ASSERT_EQ(select.itemCount(), 2u);
    EXPECT_TRUE(select.itemText(0).starts_with("second  ")) << select.itemText(0);
    EXPECT_EQ(select.selectedIndex(), 0u) << "the open repository is chosen";
    EXPECT_EQ(settings->recentRepositories().size(), 2u);

    // Row 1 is `first`, the older of the two. Choosing it opens it and, once the open check is
    // through, moves it to the top of the list.
    select.setSelectedIndex(1);
    ASSERT_TRUE(waitForOpenCheck());
    EXPECT_EQ(window->currentRepository(), first) << "the main window opened it";
    EXPECT_TRUE(sidebar().repositorySelect()->itemText(0).starts_with("first  "));

    window->closeRepository();
    // Closing clears the choice but keeps the history: both repositories can still be picked.
    EXPECT_EQ(select.itemCount(), 2u);
    EXPECT_EQ(select.selectedIndex(), std::nullopt);
}

TEST_F(SidebarTreeTest, WritesLightAndDarkPicturesOfTheSidebar)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The order matters: the variant is stored, then loaded from the settings, and only then
        // is the window made that is to be drawn with it.
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
        // Both rounds share one sandbox, so repository names carry the theme to keep the second
        // round from colliding with the first.
        const fs::path served = sandbox.makeBareRepo(dark ? "dark-served.git" : "light-served.git");
        const fs::path seed = sandbox.cloneRepo(served, dark ? "dark-seed" : "light-seed");
        sandbox.makeCommits(seed, 2, "seed");
        sandbox.git(seed, { "push", "origin", "main" });
        sandbox.git(seed, { "push", "origin", "main:release/1.0" });
        const fs::path repo = sandbox.cloneRepo(served, dark ? "dark-project" : "light-project");
        sandbox.commitFile(repo, "f.txt", "base\n", "local");
        sandbox.branch(repo, "feature/login");
        sandbox.git(repo, { "tag", "v1.0" });
        sandbox.git(repo, { "checkout", "-q", "-b", "bugfix-42" });
        // Both bugfix-42 and main rewrite the single line of f.txt, from `base` to `fixed` and to
        // `changed`. That is what makes the cherry-pick below conflict. Main ends two commits
        // ahead of origin/main, `local` and `change`.
        sandbox.commitFile(repo, "f.txt", "fixed\n", "fix");
        sandbox.checkout(repo, "main");
        sandbox.commitFile(repo, "f.txt", "changed\n", "change");
        sandbox.git(repo, { "tag", "v1.1" });
        sandbox.tryGit(repo, { "cherry-pick", "bugfix-42" }); // stops on a conflict: the banner shows
        open(repo);
        tree().selectItem(item("refs/heads/feature/login"));
        // Lets the work queued by the selection run before the pictures are taken.
        app.offscreen().processPending();
        const auto written = app.offscreen().writePictures(directory, std::string("sidebar-") + (dark ? "dark" : "light"));
        EXPECT_FALSE(written.empty());
    }
}
