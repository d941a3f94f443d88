// A file whose mode changed and nothing else ("chmod +x"), in the real main
// window: git's diff of it holds the mode lines alone, and the pane says what
// changed where it said "No changes for this file", on either side of the
// index, moved too, and picked in the working tree.

#include "tests/desktop/changes/changesFixture.h"

#include "tests/support/widgetSearch.h"

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ChangesPageModeChangeTest : public vantor::test::ChangesFixture {
protected:
    std::vector<std::string> paneTextsNow()
    {
        std::vector<std::string> texts;
        for (auto* label : vantor::testing::allWidgets<glimra::ui::Label>(page().diffBody()))
            texts.push_back(label->text());
        return texts;
    }

    /** Waits until the pane says `texts`, label by label, and nothing else; whether it came to. */
    bool paneSays(const std::vector<std::string>& texts)
    {
        return runUntil([&] { return paneTextsNow() == texts; });
    }

    static void setExecutable(const fs::path& file, bool executable)
    {
        fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
            executable ? fs::perm_options::add : fs::perm_options::remove);
    }
};

TEST_F(ChangesPageModeChangeTest, AModeChangedAloneSaysTheModesOnEitherSideOfTheIndexAndMoved)
{
    const std::string unchanged = "Its content is unchanged";
    const std::string madeExecutable = "Mode changed 100644 \u2192 100755";
    const fs::path repo = sandbox.makeRepo("modes");
    sandbox.writeFile(repo, "tool.sh", "echo tool\n");
    sandbox.writeFile(repo, "staged.sh", "echo staged\n");
    sandbox.writeFile(repo, "run.sh", "echo run\n");
    setExecutable(repo / "run.sh", true);
    sandbox.writeFile(repo, "old.sh", "echo old\n");
    sandbox.commitAll(repo, "scripts");

    setExecutable(repo / "tool.sh", true);
    setExecutable(repo / "staged.sh", true);
    sandbox.git(repo, { "add", "staged.sh" });
    setExecutable(repo / "run.sh", false);
    sandbox.git(repo, { "mv", "old.sh", "moved.sh" });
    setExecutable(repo / "moved.sh", true);
    sandbox.git(repo, { "add", "moved.sh" });
    ASSERT_EQ(sandbox.git(repo, { "diff", "--numstat" }), "0\t0\trun.sh\n0\t0\ttool.sh\n");
    openOnChanges(repo);

    struct Case {
        const char* path;
        bool staged;
        std::string row;
        std::vector<std::string> pane;
    };
    const Case cases[] = {
        { "tool.sh", false, "M  tool.sh", { madeExecutable, unchanged } },
        { "run.sh", false, "M  run.sh", { "Mode changed 100755 \u2192 100644", unchanged } },
        { "staged.sh", true, "M  staged.sh", { madeExecutable, unchanged } },
        { "moved.sh", true, "R  old.sh \u2192 moved.sh", { "Moved from old.sh", madeExecutable, unchanged } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        glimra::ui::TreeView* list = c.staged ? page().stagedList() : page().unstagedList();
        ASSERT_NE(list, nullptr);
        Item* row = listRow(list, c.path);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text, c.row);
        clickRow(*list, row);
        EXPECT_TRUE(paneSays(c.pane)) << testing::PrintToString(paneTextsNow());
        EXPECT_EQ(diffShownNow(), nullptr) << "no rows to show";
    }

    // Picked in the working tree, the unstaged side of a file says the same.
    Item* item = treeItem("tool.sh");
    ASSERT_NE(item, nullptr);
    page().tree()->selectItem(item);
    EXPECT_TRUE(paneSays({ madeExecutable, unchanged })) << testing::PrintToString(paneTextsNow());
}

TEST_F(ChangesPageModeChangeTest, WritesLightAndDarkPicturesOfAModeChange)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-mode" : "light-mode");
        sandbox.commitFile(repo, "tool.sh", "echo tool\n", "base");
        setExecutable(repo / "tool.sh", true);
        openOnChanges(repo);
        Item* row = listRow(page().unstagedList(), "tool.sh");
        ASSERT_NE(row, nullptr);
        clickRow(*page().unstagedList(), row);
        ASSERT_TRUE(paneSays({ "Mode changed 100644 \u2192 100755", "Its content is unchanged" }));
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("changesPage-modeChange-") + (dark ? "dark" : "light")).empty());
    }
}

} // namespace
