// A file whose kind changed, in the real main window: a symbolic link
// replaced by a file, or a file by a link. git diffs it as the removal of the
// one and the addition of the other; the row's diff shows both, says what
// changed, and counts what it shows, on either side of the index, and staging
// or unstaging it moves the whole change and loses none of it.

#include "tests/desktop/changes/changesFixture.h"

#include "tests/support/widgetSearch.h"

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ChangesPageTypeChangeTest : public vantor::test::ChangesFixture {
protected:
    /** The texts the shown viewer's rows give the old side and the new side of its changes. */
    struct ShownLines {
        std::vector<std::string> removed;
        std::vector<std::string> added;
    };
    static ShownLines shownLines(const vantor::diff::DiffViewerWidget& viewer)
    {
        ShownLines lines;
        for (const vantor::diff::DiffRow& row : viewer.rows()) {
            if (row.kind != vantor::diff::DiffRow::Change)
                continue;
            if (row.hasOld)
                lines.removed.push_back(row.oldText);
            if (row.hasNew)
                lines.added.push_back(row.newText);
        }
        return lines;
    }

    bool paneSaysNow(const std::string& text)
    {
        for (auto* label : vantor::testing::allWidgets<glimra::ui::Label>(page().diffBody()))
            if (label->text() == text)
                return true;
        return false;
    }

    /** git's entry for `path` in the index: "<mode> <id> <stage>\t<path>\n". */
    std::string indexEntry(const fs::path& repo, const std::string& path)
    {
        return sandbox.git(repo, { "ls-files", "--stage", "--", path });
    }

    /** Picks the row of `path` in the list of `staged` side and waits for its diff, with the notice above it. */
    const vantor::diff::DiffViewerWidget* open(const std::string& path, bool staged, const std::string& typeChange)
    {
        glimra::ui::TreeView* list = staged ? page().stagedList() : page().unstagedList();
        Item* row = listRow(list, path);
        EXPECT_NE(row, nullptr) << path;
        if (!row)
            return nullptr;
        clickRow(*list, row);
        const vantor::diff::DiffViewerWidget* viewer = nullptr;
        EXPECT_TRUE(runUntil([&] {
            viewer = diffShownNow();
            return viewer && viewer->diff().newPath == path && page().currentDiffStaged() == staged
                && paneSaysNow(typeChange);
        })) << (staged ? "staged " : "unstaged ") << path;
        return viewer;
    }
};

TEST_F(ChangesPageTypeChangeTest, TheRowOfATypeChangeOpensWhatWasRemovedAndWhatWasAddedAndStagesWhole)
{
    struct Case {
        const char* what;
        bool linkFirst; // committed as a link, then replaced by a file; else the reverse
        std::vector<std::string> removed;
        std::vector<std::string> added;
        std::string typeChange;
        std::string modes;
    };
    const std::string toFile = "Type changed: symbolic link \u2192 file";
    const std::string toLink = "Type changed: file \u2192 symbolic link";
    const Case cases[] = {
        { "link to file", true, { "target" }, { "one", "two", "three" }, toFile, "mode 120000 \u2192 100644" },
        { "file to link", false, { "one", "two", "three" }, { "target" }, toLink, "mode 100644 \u2192 120000" },
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path repo = sandbox.makeRepo("typechange-" + std::to_string(++made));
        sandbox.writeFile(repo, "target", "what the link names\n");
        const auto putLink = [&] { fs::create_symlink("target", repo / "link1"); };
        const auto putFile = [&] { sandbox.writeFile(repo, "link1", "one\ntwo\nthree\n"); };
        c.linkFirst ? putLink() : putFile();
        sandbox.commitAll(repo, "base");
        const std::string committed = indexEntry(repo, "link1");
        fs::remove(repo / "link1");
        c.linkFirst ? putFile() : putLink();
        ASSERT_EQ(sandbox.git(repo, { "diff", "--numstat" }),
            std::to_string(c.added.size()) + "\t" + std::to_string(c.removed.size()) + "\tlink1\n");
        const std::string counts = "   +" + std::to_string(c.added.size()) + " \u2212" + std::to_string(c.removed.size());
        openOnChanges(repo);

        ASSERT_NE(listRow(page().unstagedList(), "link1"), nullptr);
        EXPECT_EQ(listRow(page().unstagedList(), "link1")->text, "T  link1" + counts);
        const auto* unstaged = open("link1", false, c.typeChange);
        ASSERT_NE(unstaged, nullptr);
        EXPECT_TRUE(paneSaysNow(c.modes));
        EXPECT_EQ(shownLines(*unstaged).removed, c.removed) << "the row counts " << counts;
        EXPECT_EQ(shownLines(*unstaged).added, c.added) << "the row counts " << counts;

        // Ticked, the whole change goes to the index, and the staged row opens the same.
        clickCheckBox(treeItem("link1"));
        waitForOperation();
        EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-status" }), "T\tlink1\n");
        EXPECT_EQ(sandbox.git(repo, { "diff", "--name-only" }), "") << "nothing of the change left unstaged";
        EXPECT_EQ(page().unstagedList(), nullptr);
        ASSERT_NE(listRow(page().stagedList(), "link1"), nullptr);
        EXPECT_EQ(listRow(page().stagedList(), "link1")->text, "T  link1" + counts);
        const auto* staged = open("link1", true, c.typeChange);
        ASSERT_NE(staged, nullptr);
        EXPECT_TRUE(paneSaysNow(c.modes));
        EXPECT_EQ(shownLines(*staged).removed, c.removed);
        EXPECT_EQ(shownLines(*staged).added, c.added);

        // Unstaged, the index holds the committed entry again and the working tree keeps the change.
        glimra::ui::Button* unstage = button("Unstage selected");
        ASSERT_NE(unstage, nullptr);
        click(centreOf(*unstage));
        waitForOperation();
        EXPECT_EQ(indexEntry(repo, "link1"), committed);
        EXPECT_EQ(fs::is_symlink(repo / "link1"), !c.linkFirst);
        if (c.linkFirst) {
            EXPECT_EQ(sandbox.readFile(repo, "link1"), "one\ntwo\nthree\n");
        } else {
            EXPECT_EQ(fs::read_symlink(repo / "link1"), "target");
        }
        ASSERT_NE(listRow(page().unstagedList(), "link1"), nullptr);
        EXPECT_EQ(listRow(page().unstagedList(), "link1")->text, "T  link1" + counts);
    }
}

// The executable bit is no type change: its diff says the modes above its rows, and nothing of a type.
TEST_F(ChangesPageTypeChangeTest, AFileMadeExecutableIsNoTypeChange)
{
    const fs::path repo = sandbox.makeRepo("mode");
    sandbox.commitFile(repo, "run.sh", "echo\n", "base");
    fs::permissions(repo / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
    sandbox.writeFile(repo, "run.sh", "echo\nexit\n");
    ASSERT_EQ(sandbox.git(repo, { "diff", "--raw" }).substr(0, 15), ":100644 100755 ");
    openOnChanges(repo);

    Item* row = listRow(page().unstagedList(), "run.sh");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "M  run.sh   +1 \u22120");
    clickRow(*page().unstagedList(), row);
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "run.sh"; }));
    EXPECT_EQ(shownLines(*shownDiff()).added, std::vector<std::string> { "exit" });
    std::vector<std::string> notice;
    for (auto* label : vantor::testing::allWidgets<glimra::ui::Label>(page().diffBody()))
        notice.push_back(label->text());
    EXPECT_EQ(notice, std::vector<std::string> { "Mode changed 100644 \u2192 100755" }) << "above the rows";
}

TEST_F(ChangesPageTypeChangeTest, WritesLightAndDarkPicturesOfATypeChange)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-typechange" : "light-typechange");
        sandbox.writeFile(repo, "target", "what the link names\n");
        fs::create_symlink("target", repo / "link1");
        sandbox.commitAll(repo, "base");
        fs::remove(repo / "link1");
        sandbox.writeFile(repo, "link1", "one\ntwo\nthree\n");
        openOnChanges(repo);
        ASSERT_NE(open("link1", false, "Type changed: symbolic link \u2192 file"), nullptr);
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, std::string("changesPage-typeChange-") + (dark ? "dark" : "light")).empty());
    }
}

} // namespace
