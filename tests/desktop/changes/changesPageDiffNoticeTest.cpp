// The diff pane's notices in the real main window: a file or a diff too
// large to read is not shown until asked, and says how large it is; a binary
// file says, in git's words, that it changed and how large it is; a file git
// does not track yet says so above its lines. The lists say a file is too
// large to count beside its name. Lowered limits let a few KiB stand for the
// real sizes.

#include "tests/desktop/changes/changesFixture.h"

#include "common/isolatedName.h"
#include "desktop/kit/diffNotice.h"
#include "desktop/loader/gitRepoLoaderHelpers.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/support/widgetSearch.h"

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vantor::desktop::DiffLimits;

std::string numberedLines(int count, const std::string& word)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + " " + std::to_string(i) + "\n";
    return text;
}

class ChangesPageDiffNoticeTest : public vantor::test::ChangesFixture {
protected:
    /** What the pane says, label by label, once it says something other than that it is loading. */
    std::vector<std::string> paneTexts()
    {
        std::vector<std::string> texts;
        runUntil([&] {
            texts.clear();
            for (auto* label : vantor::testing::allWidgets<glimra::ui::Label>(page().diffBody()))
                texts.push_back(label->text());
            return !texts.empty();
        });
        return texts;
    }
    bool paneSaysNow(const std::string& text)
    {
        for (auto* label : vantor::testing::allWidgets<glimra::ui::Label>(page().diffBody()))
            if (label->text() == text)
                return true;
        return false;
    }
    /** Whether the pane says `text`, waiting for it to. */
    bool paneSays(const std::string& text)
    {
        return runUntil([&] { return paneSaysNow(text); });
    }
    void pickUnstaged(const std::string& path)
    {
        Item* row = listRow(page().unstagedList(), path);
        ASSERT_NE(row, nullptr) << path;
        clickRow(*page().unstagedList(), row);
    }
    /** Picks a file in the working tree, where files git does not track are listed. */
    void pickInTree(const std::string& path)
    {
        Item* item = treeItem(path);
        ASSERT_NE(item, nullptr) << path;
        page().tree()->selectItem(item);
    }
    glimra::ui::Button* showAnyway() { return button("Show diff anyway", page().diffBody()); }
    void clickButton(glimra::ui::Button* target)
    {
        app.offscreen().processPending();
        const auto at = target->windowPosition();
        click({ at.x + target->width() / 2, at.y + target->height() / 2 });
    }

    // 2 KiB stands for a file too large to diff, 60 lines for a diff too long to read.
    static constexpr DiffLimits readable { 2048, 64 * 1024, 60, 1u << 20 };
    static constexpr DiffLimits requested { 1u << 30, 64 * 1024, 150, 64 * 1024 };
};

TEST_F(ChangesPageDiffNoticeTest, ALargeFileSaysItsSizesAndShowsItsDiffOnlyWhenAsked)
{
    const fs::path repo = sandbox.makeRepo("large");
    const std::string old = numberedLines(10, "old");
    sandbox.commitFile(repo, "big.txt", old, "base");
    sandbox.commitFile(repo, "small.txt", "one\n", "small");
    const std::string big = numberedLines(400, "new");
    sandbox.writeFile(repo, "big.txt", big);
    sandbox.writeFile(repo, "small.txt", "two\n");
    openOnChanges(repo);
    page().setDiffLimits(readable, requested);

    pickUnstaged("big.txt");
    ASSERT_TRUE(paneSays("This file is large (" + vantor::desktop::byteSizeText(big.size()) + "), so its diff is not shown"))
        << testing::PrintToString(paneTexts());
    EXPECT_TRUE(paneSays(std::to_string(old.size()) + " bytes before, " + vantor::desktop::byteSizeText(big.size()) + " after"));
    ASSERT_NE(showAnyway(), nullptr);
    clickButton(showAnyway());
    ASSERT_TRUE(runUntil([&] { return shownDiff() && !shownDiff()->rows().empty(); }));
    // Cut at its 150 lines, it says so above them.
    const auto texts = paneTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.front().starts_with("Showing the first 150 lines of this diff (")) << texts.front();

    // Another file, then back: the large one is asked for again.
    pickUnstaged("small.txt");
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "small.txt"; }));
    pickUnstaged("big.txt");
    EXPECT_TRUE(paneSays("This file is large (" + vantor::desktop::byteSizeText(big.size()) + "), so its diff is not shown"));
}

// Past the limit a file's diff is read for (a few MiB), git would read the
// whole file to count its lines: its rows say its size instead, at the real
// limits, and no numstat run of the page is given it.
TEST_F(ChangesPageDiffNoticeTest, AFileTooLargeToReadIsListedWithItsSizeAndTheOthersWithTheirCounts)
{
    const fs::path repo = sandbox.makeRepo("large");
    sandbox.commitFile(repo, "big.txt", "small at first\n", "base");
    sandbox.commitFile(repo, "small.txt", "one\n", "small");
    const std::string big = numberedLines(500'000, "line"); // some 5.5 MiB, past the 4 MiB a diff is read for
    ASSERT_GT(big.size(), vantor::desktop::readableDiffLimits.fileBytes);
    sandbox.writeFile(repo, "big.txt", big);
    sandbox.writeFile(repo, "small.txt", "two\n");
    sandbox.writeFile(repo, "data.csv", big + big);
    sandbox.git(repo, { "add", "data.csv" });
    const std::string smallCounts = gitLines(repo, { "diff", "--numstat", "--", "small.txt" });
    const fs::path trace = sandbox.path("git-trace");
    vantor::testing::ScopedEnvironment tracing("GIT_TRACE", trace.string());

    openOnChanges(repo);
    const std::string bigSize = vantor::desktop::largeFileText(big.size());
    ASSERT_NE(listRow(page().unstagedList(), "big.txt"), nullptr);
    ASSERT_NE(listRow(page().stagedList(), "data.csv"), nullptr);
    EXPECT_EQ(listRow(page().unstagedList(), "big.txt")->text, "M  big.txt   " + bigSize);
    EXPECT_EQ(listRow(page().stagedList(), "data.csv")->text,
        "A  data.csv   " + vantor::desktop::largeFileText(2 * big.size()));
    // The file beside it counted as git counts it.
    EXPECT_EQ(smallCounts, "1\t1\tsmall.txt\n");
    EXPECT_EQ(listRow(page().unstagedList(), "small.txt")->text, "M  small.txt   +1 \u22121");
    ASSERT_NE(page().treeItemOf("big.txt"), nullptr);
    EXPECT_EQ(page().treeItemOf("big.txt")->text, "M  big.txt   " + bigSize);
    const auto counts = vantor::testing::gitRunsTraced(trace, "diff-files --numstat");
    const auto stagedCounts = vantor::testing::gitRunsTraced(trace, "diff-index --cached --numstat");
    ASSERT_FALSE(counts.empty());
    ASSERT_FALSE(stagedCounts.empty());
    for (const std::string& run : counts)
        EXPECT_NE(run.find(":(exclude,literal)big.txt"), std::string::npos) << run;
    for (const std::string& run : stagedCounts)
        EXPECT_NE(run.find(":(exclude,literal)data.csv"), std::string::npos) << run;

    // Picked, it says what its row says.
    pickUnstaged("big.txt");
    EXPECT_TRUE(paneSays("This file is large (" + vantor::desktop::byteSizeText(big.size()) + "), so its diff is not shown"))
        << testing::PrintToString(paneTexts());
}

// More files past the limit than their exclusions fit in one command line,
// so that the index's counts are read in pieces: a file moved into another
// folder among them counts what the move changed, as git pairs it, where its
// row said that its every line was added.
TEST_F(ChangesPageDiffNoticeTest, AStagedMoveAmongManyLargeFilesCountsWhatTheMoveChanged)
{
    // Paths of some 3.9 KiB, nested as deep as a path goes: a few dozen of them pass the pathspecs one run is given.
    std::string folder;
    while (folder.size() < 3800) {
        folder.append(200, 'd');
        folder += '/';
    }
    const std::size_t count = vantor::desktop::pathspecBytesPerRun / folder.size() + 8;
    const fs::path repo = sandbox.makeRepo("moved");
    const std::string guide = numberedLines(10, "guide");
    sandbox.writeFile(repo, "docs/guide.txt", guide);
    // Edited, they sort between the move's two names, more of them than one piece holds.
    const auto edited = [&](std::size_t i) { return "media/" + folder + std::to_string(i); };
    for (std::size_t i = 0; i < count; ++i)
        sandbox.writeFile(repo, edited(i), "small\n");
    sandbox.commitAll(repo, "base");
    fs::create_directory(repo / "notes");
    sandbox.git(repo, { "mv", "docs/guide.txt", "notes/guide.txt" });
    sandbox.writeFile(repo, "notes/guide.txt", guide + "moved\n");
    for (std::size_t i = 0; i < count; ++i) {
        sandbox.writeFile(repo, edited(i), "small\nedited\n");
        sandbox.writeFile(repo, "assets/" + folder + std::to_string(i), numberedLines(400, "asset"));
    }
    sandbox.git(repo, { "add", "-A" });
    ASSERT_EQ(sandbox.git(repo, { "diff", "--cached", "-M", "--numstat", "--", "docs/guide.txt", "notes/guide.txt" }),
        "1\t0\t{docs => notes}/guide.txt\n");

    page().setDiffLimits(readable, requested);
    openOnChanges(repo);
    Item* row = listRow(page().stagedList(), "notes/guide.txt");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "R  docs/guide.txt \u2192 notes/guide.txt   +1 \u22120");
}

// A file moved and not changed: its row counts no line, and its diff, git's
// header of the move alone, says where it came from and that its content is
// unchanged, where the pane said it had no changes, or showed it added whole.
TEST_F(ChangesPageDiffNoticeTest, AMoveThatChangedNoLineSaysWhereTheFileCameFrom)
{
    const fs::path repo = sandbox.makeRepo("moved");
    sandbox.commitFile(repo, "notes.txt", numberedLines(200, "note"), "base");
    fs::create_directory(repo / "docs");
    sandbox.git(repo, { "mv", "notes.txt", "docs/notes.txt" });
    openOnChanges(repo);

    Item* row = listRow(page().stagedList(), "docs/notes.txt");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "R  notes.txt \u2192 docs/notes.txt");
    clickRow(*page().stagedList(), row);
    ASSERT_TRUE(paneSays("Moved from notes.txt")) << testing::PrintToString(paneTexts());
    EXPECT_TRUE(paneSaysNow("Its content is unchanged"));
    EXPECT_EQ(diffShownNow(), nullptr);
}

TEST_F(ChangesPageDiffNoticeTest, ALongDiffSaysHowLongAndShowsItWhenAsked)
{
    const fs::path repo = sandbox.makeRepo("long");
    sandbox.commitFile(repo, "long.txt", numberedLines(40, "a"), "base");
    sandbox.writeFile(repo, "long.txt", numberedLines(40, "b"));
    openOnChanges(repo);
    page().setDiffLimits(readable, requested);
    const std::string whole = sandbox.git(repo, { "diff", "--", "long.txt" });
    const auto lines = std::ranges::count(whole, '\n');

    pickUnstaged("long.txt");
    ASSERT_TRUE(paneSays("This diff is large (" + vantor::desktop::byteSizeText(whole.size()) + ", "
        + std::to_string(lines) + " lines)")) << testing::PrintToString(paneTexts());
    EXPECT_EQ(diffShownNow(), nullptr) << "no rows until asked";
    clickButton(showAnyway());
    ASSERT_TRUE(runUntil([&] { return shownDiff() && !shownDiff()->diff().hunks.empty(); }));
    EXPECT_EQ(shownDiff()->diff().hunks[0].lines.size(), 80u) << "every line: 40 removed, 40 added";
    EXPECT_EQ(showAnyway(), nullptr);
}

TEST_F(ChangesPageDiffNoticeTest, ABinaryFileSaysInGitsWordsThatItChangedAndHowLarge)
{
    const fs::path repo = sandbox.makeRepo("binary");
    sandbox.commitFile(repo, "image.bin", std::string("\x01\0before", 8), "base");
    sandbox.writeFile(repo, "image.bin", std::string("\x01\0after and more", 16));
    openOnChanges(repo);

    pickUnstaged("image.bin");
    ASSERT_TRUE(paneSays("Binary files a/image.bin and b/image.bin differ")) << testing::PrintToString(paneTexts());
    EXPECT_TRUE(paneSays("8 bytes before, 16 bytes after"));
    EXPECT_FALSE(paneSaysNow("No changes for this file"));
}

// A binary file named in French or in Persian: the pane names it as the user
// does, not in git's octal escapes, and its rows in the lists and in the tree
// say that it is binary where a text file's rows count its lines.
TEST_F(ChangesPageDiffNoticeTest, ABinaryFileIsNamedAsTheUserNamesItAndItsRowsSayItIsBinary)
{
    const fs::path repo = sandbox.makeRepo("binary-names");
    const std::string french = "caf\xC3\xA9.png";
    const std::string persian = "\xD8\xAA\xD8\xB5\xD9\x88\xDB\x8C\xD8\xB1.png"; // تصویر.png, "picture"
    for (const std::string& name : { french, persian })
        sandbox.writeFile(repo, name, std::string("\x01\0before", 8));
    sandbox.commitAll(repo, "pictures");
    for (const std::string& name : { french, persian })
        sandbox.writeFile(repo, name, std::string("\x01\0after and more", 16));
    sandbox.git(repo, { "add", "--", persian });
    openOnChanges(repo);

    struct Case {
        const std::string& name;
        glimra::ui::TreeView* list;
    };
    for (const Case& c : { Case { french, page().unstagedList() }, Case { persian, page().stagedList() } }) {
        SCOPED_TRACE(c.name);
        const std::string row = "M  " + vantor::isolatedName(c.name) + "   binary";
        Item* listed = listRow(c.list, c.name);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->text, row);
        ASSERT_NE(treeItem(c.name), nullptr);
        EXPECT_EQ(treeItem(c.name)->text, row);
        clickRow(*c.list, listed);
        EXPECT_TRUE(paneSays("Binary files " + vantor::isolatedName("a/" + c.name) + " and "
            + vantor::isolatedName("b/" + c.name) + " differ")) << testing::PrintToString(paneTexts());
        EXPECT_TRUE(paneSays("8 bytes before, 16 bytes after"));
    }
}

TEST_F(ChangesPageDiffNoticeTest, AnUntrackedFileSaysItIsNewAboveItsLines)
{
    const fs::path repo = sandbox.makeRepo("untracked");
    sandbox.commitFile(repo, "a.txt", "a\n", "base");
    sandbox.writeFile(repo, "notes.txt", "first\nsecond\n");
    sandbox.writeFile(repo, "empty.txt", "");
    sandbox.writeFile(repo, "blob.bin", std::string("\x01\0\x02", 3));
    openOnChanges(repo);

    pickInTree("notes.txt");
    ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "notes.txt"; }));
    EXPECT_TRUE(paneSays("New file, not yet tracked"));
    EXPECT_EQ(shownDiff()->rows().size(), 3u) << "a hunk header and the two added lines";

    pickInTree("empty.txt");
    EXPECT_TRUE(paneSays("The file is empty"));
    EXPECT_TRUE(paneSays("New file, not yet tracked"));

    pickInTree("blob.bin");
    EXPECT_TRUE(paneSays("Binary files /dev/null and b/blob.bin differ")) << testing::PrintToString(paneTexts());
    EXPECT_TRUE(paneSays("New file, not yet tracked"));
    EXPECT_TRUE(paneSays("3 bytes"));
}

TEST_F(ChangesPageDiffNoticeTest, WritesLightAndDarkPicturesOfTheNotices)
{
    const fs::path directory = fs::current_path() / "pictures";
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-notices" : "light-notices");
        sandbox.commitFile(repo, "big.txt", numberedLines(10, "old"), "base");
        sandbox.writeFile(repo, "big.txt", numberedLines(400, "new"));
        sandbox.writeFile(repo, "notes.txt", "first\nsecond\n");
        openOnChanges(repo);
        page().setDiffLimits(readable, requested);
        const std::string theme = dark ? "dark" : "light";
        pickUnstaged("big.txt");
        ASSERT_TRUE(runUntil([&] { return showAnyway() != nullptr; }));
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, "changesPage-largeFile-" + theme).empty());
        pickInTree("notes.txt");
        ASSERT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "notes.txt"; }));
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(directory, "changesPage-untracked-" + theme).empty());
    }
}

} // namespace
