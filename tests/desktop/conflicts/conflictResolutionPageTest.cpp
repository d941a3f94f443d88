// The conflict resolution page through the real main window on the offscreen
// backend, against a real merge of two branches that stopped with conflicts:
// every resolution is checked in git's index and on disk, byte for byte.

#include "tests/desktop/conflicts/conflictPageFixture.h"

#include "desktop/loader/gitRunWatch.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "glimra/ui/resizablePanel.h"
#include "tests/support/dialogKeys.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/peakMemory.h"
#include "tests/support/process.h"
#include "tests/support/tabbedSource.h"
#include "tests/support/widgetSearch.h"

#include "desktop/kit/diffNotice.h"
#include "glimra/ui/pushButton.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace vantor::test;
using vantor::desktop::MergeFile;

namespace {

class ConflictResolutionPageTest : public ConflictPageFixture { };

std::vector<std::string> listed(const std::vector<MergeFile>& files)
{
    std::vector<std::string> rows;
    for (const MergeFile& file : files)
        rows.push_back(file.path + (file.state == 0 ? " conflict " + std::to_string(file.kind) : " staged"));
    return rows;
}

} // namespace

TEST_F(ConflictResolutionPageTest, ListsEveryEntryAndShowsTheFirstConflictedFile)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);
    EXPECT_EQ(listed(page()->files()),
              (std::vector<std::string> { "a.txt conflict 1", "both.txt conflict 6", "crlf.txt conflict 1",
                                          "gone.txt conflict 4", "image.png conflict 1", "kept.txt conflict 5",
                                          "latin1.txt conflict 1", "z.txt staged" }));
    ASSERT_NE(page()->fileList(), nullptr);
    EXPECT_EQ(page()->fileList()->rows().size(), 8u);
    EXPECT_EQ(page()->selectedPath(), "a.txt");
    EXPECT_EQ(page()->fileList()->selectedIndex(), 0);
    EXPECT_EQ(page()->view()->conflictCount(), 2);
    EXPECT_EQ(barTexts(), (std::vector<std::string> { "← Prev", "Conflict 1 / 2", "Next ›", "Use left", "Use right",
                                                      "All ours", "All theirs", "Mark resolved (2 left)" }));
}

TEST_F(ConflictResolutionPageTest, ResolvesHunkByHunkAndStagesTheComposedBytes)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);

    clickBar("Use left");
    clickBar("Mark resolved (1 left)"); // undecided conflicts left: nothing happens
    clickBar("Next ›");
    clickBar("Use right");
    EXPECT_EQ(barTexts().back(), "Mark resolved");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "a.txt"));
    const std::string expected = "one\nTWO ours\nthree\nfour\nfive\nsix\nseven\nEIGHT theirs\nnine\nten\n";
    EXPECT_EQ(staged(repo, "a.txt"), expected);
    EXPECT_EQ(sandbox.readFile(repo, "a.txt"), expected);
    // The page reloads and moves on to the next conflicted entry after the one resolved.
    waitUntilShown("both.txt");
    EXPECT_EQ(page()->files()[0].state, 1);

    // Added on both sides: one conflict over the whole file.
    clickBar("Use right");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "both.txt"));
    EXPECT_EQ(staged(repo, "both.txt"), "theirs added\n");

    // A CRLF file keeps every CRLF, not only the lines of the conflict.
    pick("crlf.txt");
    clickBar("Use right");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "crlf.txt"));
    EXPECT_EQ(staged(repo, "crlf.txt"), "first\r\nsecond theirs\r\nthird\r\n");
    EXPECT_EQ(sandbox.readFile(repo, "crlf.txt"), "first\r\nsecond theirs\r\nthird\r\n");
}

// git's own C code is indented with tabs: every pane of the three-way view
// draws a tab as the spaces to its next stop of four columns and no control
// character as a box, so tabs.c paints as its twin of spaces; what is staged
// keeps the tabs.
TEST_F(ConflictResolutionPageTest, TheThreeWayViewDrawsTabsAsSpaceAndStagesThemAsTheyWere)
{
    const std::string tabbedTheirs = "static int\tadd(int a,\tint b)\n{\n\tint sum;\t/* the result */\x1b[0m\n\n"
                                     "\tsum = b + a;\t\t/* swapped */\n\tif (sum < 0)\n\t\treturn 0;\f\n"
                                     "\treturn sum;\n}\n";
    const std::string spacedTheirs = "static int  add(int a,  int b)\n{\n    int sum;    /* the result */[0m\n\n"
                                     "    sum = b + a;        /* swapped */\n    if (sum < 0)\n        return 0;\n"
                                     "    return sum;\n}\n";
    const auto repo = makeDivergedRepo({ { "spaces.c", spacedSource.before }, { "tabs.c", tabbedSource.before } },
                                       { { "spaces.c", spacedSource.after }, { "tabs.c", tabbedSource.after } },
                                       { { "spaces.c", spacedTheirs }, { "tabs.c", tabbedTheirs } });
    EXPECT_NE(sandbox.tryGit(repo, { "merge", "--no-edit", "topic" }).exitCode, 0) << "the merge stops with conflicts";
    openPage(repo);

    const auto paint = [&](const std::string& path) {
        pick(path);
        clickBar("Use right"); // the middle pane shows the chosen lines
        app.offscreen().processPending();
        return copyArea(native().picture(), shownArea(*page()->view()));
    };
    const AreaPixels spaced = paint("spaces.c");
    const AreaPixels tabbed = paint("tabs.c");
    EXPECT_EQ(firstDifferentLine(tabbed, spaced), -1) << "the line of pixels that differs";

    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "tabs.c"));
    EXPECT_EQ(staged(repo, "tabs.c"), tabbedTheirs);
}

// Resolved to what HEAD has, a file is no change for git status; it stays in
// the list as resolved and the count keeps it. Once git no longer records the
// resolution (the merge aborted elsewhere), the page lists no such file.
TEST_F(ConflictResolutionPageTest, AFileResolvedToHeadsContentStaysListedAsResolved)
{
    const auto repo = makeDivergedRepo(
        { { "a.txt", "a\n" }, { "b.txt", "b\n" }, { "c.txt", "c\n" } },
        { { "a.txt", "a ours\n" }, { "b.txt", "b ours\n" }, { "c.txt", "c ours\n" } },
        { { "a.txt", "a theirs\n" }, { "b.txt", "b theirs\n" }, { "c.txt", "c theirs\n" } });
    ASSERT_NE(sandbox.tryGit(repo, { "merge", "--no-edit", "topic" }).exitCode, 0);
    openPage(repo);
    ASSERT_EQ(listed(page()->files()),
              (std::vector<std::string> { "a.txt conflict 1", "b.txt conflict 1", "c.txt conflict 1" }));

    clickBar("Use left"); // ours, the one conflict of the file
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "a.txt"));
    EXPECT_EQ(sandbox.git(repo, { "status", "--porcelain", "--", "a.txt" }), "") << "a.txt is as HEAD has it";
    waitUntilShown("b.txt");
    EXPECT_EQ(listed(page()->files()), (std::vector<std::string> { "a.txt staged", "b.txt conflict 1", "c.txt conflict 1" }));
    ASSERT_NE(page()->fileList(), nullptr);
    EXPECT_EQ(page()->fileList()->rows().size(), 3u);

    // The next one the same way, from the list's end: the order stays git's.
    pick("c.txt");
    clickBar("Use left"); // ours, the one conflict of the file
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "c.txt"));
    waitUntilShown("b.txt");
    EXPECT_EQ(listed(page()->files()), (std::vector<std::string> { "a.txt staged", "b.txt conflict 1", "c.txt staged" }));

    // Aborted outside the page: nothing was resolved any more, nothing is listed.
    sandbox.git(repo, { "merge", "--abort" });
    ASSERT_TRUE(window->commandRegistry().invoke("repository.refresh"));
    ASSERT_TRUE(runUntil([&] { return page()->files().empty() && !page()->isLoading(); }))
        << ::testing::PrintToString(listed(page()->files()));
}

TEST_F(ConflictResolutionPageTest, ChoicesSurviveMovingBetweenFiles)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);
    clickBar("Use right"); // a.txt, conflict 1
    pick("crlf.txt");
    pick("a.txt");
    EXPECT_EQ(page()->view()->choices(), (std::vector<int> { 2, 0 }));
    EXPECT_EQ(page()->view()->currentConflict(), 1) << "the first undecided conflict is current";
}

TEST_F(ConflictResolutionPageTest, KeepsOrDeletesTheFileOfAModifyDeleteConflict)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);

    pick("gone.txt"); // deleted by us, changed by them
    EXPECT_EQ(barTexts(), (std::vector<std::string> { "Deleted by us (modified by them)", "Keep file", "Delete file",
                                                      "Mark resolved" }));
    clickBar("Keep file");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "gone.txt"));
    EXPECT_EQ(staged(repo, "gone.txt"), "base\nchanged by them\n");

    pick("kept.txt"); // deleted by them, changed by us
    clickBar("Delete file");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "kept.txt"));
    EXPECT_FALSE(std::filesystem::exists(repo / "kept.txt"));
    EXPECT_EQ(sandbox.git(repo, { "ls-files", "--", "kept.txt" }), "");
}

TEST_F(ConflictResolutionPageTest, ABinaryConflictKeepsOneSideByteForByte)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);

    pick("image.png");
    ASSERT_TRUE(runUntil([&] { return page()->isShowingWholeSides(); }));
    EXPECT_EQ(barTexts(), (std::vector<std::string> { "Not mergeable as text — keep one side whole", "Keep ours",
                                                      "Keep theirs", "Delete file", "Mark resolved" }));
    EXPECT_EQ(barButton("Use left"), nullptr) << "no per-hunk choice for bytes";
    const auto& ours = page()->view()->rows(0);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].text, "Binary file, " + std::to_string(pngOurs.size()) + " bytes");
    EXPECT_EQ(ours[0].lineNumber, 0) << "a description is no line of the file";
    clickBar("Keep theirs");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "image.png"));
    EXPECT_EQ(staged(repo, "image.png"), pngTheirs);
    EXPECT_EQ(sandbox.readFile(repo, "image.png"), pngTheirs);
}

TEST_F(ConflictResolutionPageTest, TextThatIsNotUtf8IsNeverComposedOnlyKeptWhole)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);

    pick("latin1.txt");
    ASSERT_TRUE(runUntil([&] { return page()->isShowingWholeSides(); }));
    clickBar("Keep ours");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "latin1.txt"));
    EXPECT_EQ(staged(repo, "latin1.txt"), "caf\xE9\nours \xE0\n");

    pick("image.png");
    ASSERT_TRUE(runUntil([&] { return page()->isShowingWholeSides(); }));
    clickBar("Delete file");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "image.png"));
    EXPECT_FALSE(std::filesystem::exists(repo / "image.png"));
}

TEST_F(ConflictResolutionPageTest, BackReturnsToTheRepositoryAndTheListCollapses)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);
    page()->toggleFileList();
    EXPECT_TRUE(page()->isFileListCollapsed());
    EXPECT_EQ(page()->fileListPanel()->width(), 44);
    EXPECT_EQ(page()->fileList(), nullptr);
    page()->toggleFileList();
    ASSERT_NE(page()->fileList(), nullptr);
    EXPECT_EQ(page()->fileList()->selectedIndex(), 0) << "the expanded list highlights the selection";

    page()->backRequested.emit();
    app.offscreen().processPending();
    EXPECT_FALSE(page()->isVisible());
    EXPECT_TRUE(window->tabView()->isVisible());
}

TEST_F(ConflictResolutionPageTest, NeverHandsOneFileTextOverUnderAnotherPath)
{
    const auto repo = makeConflictedRepo();
    openPage(repo);
    int requests = 0;
    glimra::ui::ScopedConnection counting = page()->stageResolvedFileRequested.connect(
        [&](std::filesystem::path, std::optional<std::string>) { ++requests; });
    clickBar("All theirs"); // a.txt is fully decided
    page()->selectFile("crlf.txt");
    // crlf.txt's text has not arrived: the view still holds a.txt's resolution.
    page()->markResolved();
    page()->stageAsIs();
    EXPECT_EQ(requests, 0);

    waitUntilShown("crlf.txt");
    page()->selectFile("a.txt");
    page()->selectFile("both.txt"); // a.txt's text, when it comes, is for an older pick
    waitUntilShown("both.txt");
    for (int i = 0; i < 20; ++i)
        app.offscreen().processPending();
    EXPECT_EQ(page()->shownPath(), "both.txt");
    EXPECT_EQ(sandbox.git(repo, { "ls-files", "-u", "--", "a.txt" }).empty(), false) << "a.txt was never staged";
}

// Keeping a file in a modify/delete conflict keeps it, whatever its kept side
// holds: an emptied __init__.py, or only text that looks like conflict markers.
TEST_F(ConflictResolutionPageTest, KeepingAModifyDeleteFileKeepsItEvenEmptyOrAllMarkers)
{
    const std::string markersOnly = "<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n";
    const auto repo = makeDivergedRepo(
        { { "pkg/__init__.py", "VERSION = 1\n" }, { "marks.txt", "base\n" }, { "gone.txt", "base\n" } },
        { { "pkg/__init__.py", std::nullopt }, { "marks.txt", markersOnly }, { "gone.txt", "" } },
        { { "pkg/__init__.py", "" }, // emptied where the other side deleted it
          { "marks.txt", std::nullopt },
          { "gone.txt", std::nullopt } });
    ASSERT_NE(sandbox.tryGit(repo, { "merge", "--no-edit", "topic" }).exitCode, 0);
    openPage(repo);

    pick("pkg/__init__.py"); // deleted by us, emptied by them
    EXPECT_EQ(page()->view()->rows(2)[0].text, "— no lines —") << "an empty kept side is no deletion";
    clickBar("Keep file");
    EXPECT_FALSE(page()->view()->deletionChosen());
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "pkg/__init__.py"));
    EXPECT_TRUE(std::filesystem::exists(repo / "pkg/__init__.py"));
    EXPECT_EQ(staged(repo, "pkg/__init__.py"), "");

    // Our side holds nothing but a conflict-like block: kept as it is, once the user said so.
    pick("marks.txt");
    clickBar("Keep file");
    std::string asked;
    clickBarAnswering("Mark resolved", 1, asked);
    EXPECT_EQ(asked, "Stage with conflict markers?: \"marks.txt\" still holds conflict markers. Stage it as it is?");
    ASSERT_TRUE(waitResolved(repo, "marks.txt"));
    EXPECT_EQ(staged(repo, "marks.txt"), markersOnly);
    EXPECT_EQ(sandbox.readFile(repo, "marks.txt"), markersOnly);

    // Delete still deletes, an empty file too.
    pick("gone.txt");
    clickBar("Delete file");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "gone.txt"));
    EXPECT_FALSE(std::filesystem::exists(repo / "gone.txt"));
    EXPECT_EQ(sandbox.git(repo, { "ls-files", "--", "gone.txt" }), "");
}

// A path whose conflict-marker-size is 10 gets ten-byte markers from git: the
// page reads them as conflicts, and a resolution that still holds a whole
// conflict of any size is staged only after the user agreed.
TEST_F(ConflictResolutionPageTest, ReadsTheMarkerSizeOfThePathAndNeverStagesMarkersUnsaid)
{
    const std::string example = "<<<<<<< HEAD\nmine\n=======\nyours\n>>>>>>> branch\n";
    const auto repo = makeDivergedRepo(
        { { ".gitattributes", "*.md conflict-marker-size=10\n" },
          { "guide.md", "intro\nbase line\noutro\n" },
          { "notes.md", "top\nbase\nbottom\n" } },
        { { "guide.md", "intro\nours line\noutro\n" },
          { "notes.md", "top\n" + example + "bottom\n" } }, // a document about conflicts
        { { "guide.md", "intro\ntheirs line\noutro\n" }, { "notes.md", "top\ntheirs\nbottom\n" } });
    ASSERT_NE(sandbox.tryGit(repo, { "merge", "--no-edit", "topic" }).exitCode, 0);
    ASSERT_NE(sandbox.readFile(repo, "guide.md").find("<<<<<<<<<< HEAD\n"), std::string::npos) << "git wrote ten-byte markers";
    openPage(repo);

    EXPECT_EQ(page()->shownPath(), "guide.md");
    EXPECT_EQ(page()->view()->conflictCount(), 1);
    EXPECT_EQ(barTexts(), (std::vector<std::string> { "← Prev", "Conflict 1 / 1", "Next ›", "Use left", "Use right",
                                                      "Mark resolved (1 left)" }));
    clickBar("Use right");
    clickBar("Mark resolved");
    ASSERT_TRUE(waitResolved(repo, "guide.md"));
    EXPECT_EQ(staged(repo, "guide.md"), "intro\ntheirs line\noutro\n");

    waitUntilShown("notes.md");
    ASSERT_EQ(page()->view()->conflictCount(), 1) << "the seven-byte block is our side's text";
    clickBar("Use left");
    std::string asked;
    clickBarAnswering("Mark resolved", 2, asked);
    EXPECT_EQ(asked, "Stage with conflict markers?: \"notes.md\" still holds conflict markers. Stage it as it is?");
    for (int i = 0; i < 20; ++i)
        app.offscreen().processPending();
    EXPECT_NE(sandbox.git(repo, { "ls-files", "-u", "--", "notes.md" }), "") << "No stages nothing";

    clickBarAnswering("Mark resolved", 1, asked);
    ASSERT_TRUE(waitResolved(repo, "notes.md"));
    EXPECT_EQ(staged(repo, "notes.md"), "top\n" + example + "bottom\n");
}

// "Stage with conflict markers?" answers the keyboard as its buttons: Return
// (the keypad's Enter too) as Yes, which stages the file as it is, and
// Escape as its close button, which stages nothing.
TEST_F(ConflictResolutionPageTest, TheMarkersQuestionStagesOnReturnAndNothingOnEscape)
{
    const std::string example = "<<<<<<< HEAD\nmine\n=======\nyours\n>>>>>>> branch\n";
    const std::string files[] = { "a.md", "b.md", "c.md" }; // one a key of dialogKeys
    FileChanges base { { ".gitattributes", "*.md conflict-marker-size=10\n" } };
    FileChanges ours;
    FileChanges theirs;
    for (const std::string& file : files) {
        base.push_back({ file, "top\nbase\nbottom\n" });
        ours.push_back({ file, "top\n" + example + "bottom\n" });
        theirs.push_back({ file, "top\ntheirs\nbottom\n" });
    }
    const auto repo = makeDivergedRepo(base, ours, theirs);
    ASSERT_NE(sandbox.tryGit(repo, { "merge", "--no-edit", "topic" }).exitCode, 0);
    openPage(repo);

    for (std::size_t i = 0; i < std::size(files); ++i) {
        const vantor::testing::DialogKey& key = vantor::testing::dialogKeys[i];
        SCOPED_TRACE(key.what);
        pick(files[i]);
        clickBar("Use left");
        glimra::ui::PushButton* markResolved = barButton("Mark resolved");
        ASSERT_NE(markResolved, nullptr);
        std::string asked;
        app.post([&] {
            auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back());
            ASSERT_NE(box, nullptr);
            asked = box->title();
            vantor::testing::answerWithKey(app.offscreen(), *box, key);
        });
        click(centreOf(*markResolved));
        EXPECT_EQ(asked, "Stage with conflict markers?");
        if (key.confirms) {
            ASSERT_TRUE(waitResolved(repo, files[i]));
            EXPECT_EQ(staged(repo, files[i]), "top\n" + example + "bottom\n");
            continue;
        }
        for (int turn = 0; turn < 20; ++turn)
            app.offscreen().processPending();
        EXPECT_NE(sandbox.git(repo, { "ls-files", "-u", "--", files[i] }), "") << "Escape stages nothing";
    }
}

// A FIFO where git left a conflicted file: reading it would hold a worker for
// ever, and every job queued behind it with it. The page says why the file
// cannot be shown, and the workers go on.
TEST_F(ConflictResolutionPageTest, AConflictedPathThatIsAFifoIsToldAndHoldsNoWorker)
{
    const auto repo = makeConflictedRepo();
    std::filesystem::remove(repo / "a.txt");
    ASSERT_EQ(::mkfifo((repo / "a.txt").c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(repo / "a.txt"); // a reader that waits is let go after 10 s

    ASSERT_TRUE(window->openRepository(repo).has_value());
    window->showConflictResolution();
    ASSERT_TRUE(runUntil([&] { return page()->view() && !page()->view()->failure().empty(); }));
    EXPECT_EQ(page()->selectedPath(), "a.txt") << "the first conflicted file";
    EXPECT_EQ(page()->view()->failure(), "cannot read the file: it is a FIFO, not a regular file");
    EXPECT_EQ(page()->shownPath(), "") << "nothing of it can be marked resolved";

    ASSERT_TRUE(drainWorkers()) << "a worker is held";
    pick("crlf.txt"); // the next file still loads
    EXPECT_EQ(page()->view()->conflictCount(), 1);
    EXPECT_FALSE(watchdog.fired()) << "something waited in opening the FIFO";
}

// The sides of a binary conflict wait on git (the blob of theirs is a FIFO,
// as a side of hundreds of MiB holds git): picking another file shows it and
// ends the git of the file left, whose late failure never lands over it.
TEST_F(ConflictResolutionPageTest, MovingToAnotherFileEndsTheGitOfTheFileLeft)
{
    const auto repo = makeConflictedRepo();
    const std::string theirs = sandbox.revParse(repo, ":3:image.png");
    const std::filesystem::path object = repo / ".git" / "objects" / theirs.substr(0, 2) / theirs.substr(2);
    std::filesystem::remove(object);
    ASSERT_EQ(::mkfifo(object.c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(object, std::chrono::seconds(60));
    openPage(repo);

    vantor::desktop::ConflictFileList* list = page()->fileList();
    const auto& rows = list->rows();
    const auto image = std::ranges::find(rows, "image.png", &vantor::desktop::ConflictFileRow::path);
    ASSERT_NE(image, rows.end());
    click(list->windowPosition()
          + glimra::ui::Point { 40, list->rowRect(static_cast<int>(image - rows.begin())).top + 15 });
    pid_t held = 0;
    ASSERT_TRUE(runUntil([&] {
        for (const auto& run : vantor::desktop::GitRunWatch::running())
            if (vantor::desktop::GitRunWatch::isOf(run, repo) && run.commandLine == "git cat-file blob " + theirs)
                held = run.pid;
        return held != 0;
    })) << "the sides never read the blob";

    pick("crlf.txt");
    EXPECT_TRUE(vantor::testing::processEnds(held, std::chrono::seconds(30))) << "the git of the file left still runs";

    // A reader of the blob still waiting now reads its end, and its sides fail.
    vantor::testing::releaseFifoReaders(object);
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(page()->shownPath(), "crlf.txt");
    EXPECT_EQ(page()->view()->failure(), "");
    EXPECT_EQ(page()->view()->conflictCount(), 1);
}

// A conflicted file of 2 GiB is refused from its size: nothing of it is read,
// so the window's memory stays where it was, and the next file still loads.
TEST_F(ConflictResolutionPageTest, AHugeConflictedFileIsRefusedWithoutReadingIt)
{
    const auto repo = makeConflictedRepo();
    ASSERT_EQ(::truncate((repo / "a.txt").c_str(), off_t(2) << 30), 0); // a hole: no disk, no time to make
    vantor::testing::PeakMemoryWatch memory;
    ASSERT_TRUE(memory.started()) << "the peak resident size cannot be set back here";

    ASSERT_TRUE(window->openRepository(repo).has_value());
    window->showConflictResolution();
    ASSERT_TRUE(runUntil([&] { return page()->view() && !page()->view()->failure().empty(); }));
    EXPECT_EQ(page()->selectedPath(), "a.txt") << "the first conflicted file";
    EXPECT_EQ(page()->view()->failure(), "the file is larger than 16 MiB: too large to resolve here");
    EXPECT_EQ(page()->shownPath(), "") << "nothing of it can be marked resolved";
    EXPECT_LT(memory.growth(), std::size_t(128) << 20) << "bytes the window took on at its peak";

    pick("crlf.txt");
    EXPECT_EQ(page()->view()->conflictCount(), 1);
}

// A conflicted file larger than a person resolves by reading is not read
// into the view unless asked (it says how large it is); asked, it resolves
// as any other. One larger than the page reads at all says it cannot be
// resolved here. Lowered limits let a few KiB stand for the real sizes.
TEST_F(ConflictResolutionPageTest, ALargeConflictedFileIsShownOnlyWhenAsked)
{
    auto numbered = [](int count, const std::string& middle) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line " + std::to_string(i) + "\n" + (i == count / 2 ? middle + "\n" : "");
        return text;
    };
    const fs::path repo = sandbox.makeRepo("large");
    sandbox.writeFile(repo, "big.txt", numbered(200, "base"));
    sandbox.writeFile(repo, "huge.txt", numbered(1000, "base"));
    sandbox.commitAll(repo, "base");
    sandbox.branch(repo, "topic");
    sandbox.writeFile(repo, "big.txt", numbered(200, "ours"));
    sandbox.writeFile(repo, "huge.txt", numbered(1000, "ours"));
    sandbox.commitAll(repo, "ours");
    sandbox.checkout(repo, "topic");
    sandbox.writeFile(repo, "big.txt", numbered(200, "theirs"));
    sandbox.writeFile(repo, "huge.txt", numbered(1000, "theirs"));
    sandbox.commitAll(repo, "theirs");
    sandbox.checkout(repo, "main");
    EXPECT_NE(sandbox.tryGit(repo, { "merge", "--no-edit", "topic" }).exitCode, 0);
    page()->setConflictTextLimits(1024, 6000);

    ASSERT_TRUE(window->openRepository(repo).has_value());
    window->showConflictResolution();
    const std::string notice
        = "This file is large (" + vantor::desktop::byteSizeText(fs::file_size(repo / "big.txt")) + "), so it is not shown";
    ASSERT_TRUE(runUntil([&] { return page()->view()->failure() == notice; })) << page()->view()->failure();
    EXPECT_EQ(page()->selectedPath(), "big.txt");
    EXPECT_EQ(page()->shownPath(), "") << "nothing to mark resolved until it is shown";
    auto* showAnyway = vantor::testing::findWidget<glimra::ui::PushButton>(*page()->view(),
        [](glimra::ui::PushButton& button) { return button.text() == "Show file anyway"; });
    ASSERT_NE(showAnyway, nullptr);
    app.offscreen().processPending();
    click(showAnyway->windowPosition() + glimra::ui::Point { showAnyway->width() / 2, showAnyway->height() / 2 });
    waitUntilShown("big.txt");
    EXPECT_EQ(page()->view()->conflictCount(), 1);
    clickBar("Use left");
    clickBar("Mark resolved");
    // The next file cannot be shown, so the page waits on no shown file: the list says it.
    ASSERT_TRUE(runUntil([&] {
        const auto& files = page()->files();
        const auto entry = std::ranges::find(files, std::string("big.txt"), &MergeFile::path);
        return entry != files.end() && entry->state == 1;
    }));
    EXPECT_EQ(staged(repo, "big.txt"), numbered(200, "ours"));

    // The next one is beyond what the page reads at all.
    ASSERT_TRUE(runUntil([&] {
        return page()->selectedPath() == "huge.txt"
            && page()->view()->failure().find("too large to resolve here") != std::string::npos;
    })) << page()->view()->failure();
    EXPECT_EQ(vantor::testing::findWidget<glimra::ui::PushButton>(*page()->view(),
                  [](glimra::ui::PushButton& button) { return button.text() == "Show file anyway"; }),
        nullptr);
}
