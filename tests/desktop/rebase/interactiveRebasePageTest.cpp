// The interactive rebase page inside the real main window: a plan edited on
// the page like a user does, started, and followed through git's stops to its
// end, with git's history checked afterwards.

#include "tests/desktop/mainWindow/mainWindowFixture.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/palette.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/rebase/interactiveRebasePage.h"
#include "desktop/sidebar/sidebarController.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"

#include "tests/support/fifoWatchdog.h"
#include "tests/support/paintedButtonLabel.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using namespace vantor::desktop;
using vantor::test::findButton;
using vantor::test::findWidgets;
using vantor::test::showsLabel;

namespace {

const std::string combineError =
    "The first commit cannot be squashed or fixed up \u2014 there is nothing before it to combine into.";

class InteractiveRebasePageTest : public vantor::test::MainWindowFixture {
protected:
    InteractiveRebasePage& page() { return *static_cast<InteractiveRebasePage*>(window->pages().interactiveRebasePage); }

    /** A repository with "base" and then one commit per subject, each writing its own file. */
    fs::path makeHistory(const std::vector<std::string>& subjects)
    {
        const fs::path repo = sandbox.makeRepo("project");
        base = sandbox.commitFile(repo, "base.txt", "base\n", "base");
        ids.clear();
        for (const std::string& subject : subjects)
            ids.push_back(sandbox.commitFile(repo, subject + ".txt", subject + "\n", subject));
        return repo;
    }

    /** The plan the history page hands over: the commits after `base`, oldest first, all picks. */
    RebasePlan planOfHistory(const std::vector<std::string>& subjects)
    {
        RebasePlan plan;
        plan.onto = base;
        for (std::size_t i = 0; i < ids.size(); ++i)
            plan.steps.push_back({ ids[i], subjects[i], RebaseAction::pick, std::nullopt, i });
        return plan;
    }

    /** The action select of plan row `row`. */
    glimra::ui::Select& actionSelect(std::size_t row)
    {
        auto selects = findWidgets<glimra::ui::Select>(page());
        EXPECT_GT(selects.size(), row);
        return *selects.at(row);
    }

    /** Picks an action in row `row`'s select, then lets the posted rebuild run. */
    void chooseAction(std::size_t row, RebaseAction action)
    {
        actionSelect(row).setSelectedIndex(static_cast<std::size_t>(action));
        app.offscreen().processPending();
    }

    /** The nth button (in row order) labelled `text`. */
    glimra::ui::Button* nthButton(const std::string& text, std::size_t n)
    {
        auto buttons = findWidgets<glimra::ui::Button>(page(), [&](glimra::ui::Button& b) { return b.text() == text; });
        return n < buttons.size() ? buttons[n] : nullptr;
    }

    void clickButton(glimra::ui::Button* button)
    {
        ASSERT_NE(button, nullptr);
        click(centreOf(*button));
        app.offscreen().processPending();
    }

    std::string footerColorOf(const std::string& text)
    {
        for (glimra::ui::Label* label : findWidgets<glimra::ui::Label>(page())) {
            if (label->text() == text)
                return label->style()->color == currentPalette()[17] ? "danger" : "plain";
        }
        return "missing";
    }

    /**
     * Opens `repo` and waits for its first load, as a user sees the history
     * before planning a rebase: a load landing after a rebase began would
     * count as that rebase's own refresh in finishTasksAndRefresh.
     */
    bool openAndLoad(const fs::path& repo)
    {
        return window->openRepository(repo).has_value()
            && runUntil([&] { return window->pages().historyPage->snapshot().loaded; });
    }

    /** Waits for the git operations on the open repository to end, then refreshes the rebase state as a reload does. */
    void finishTasksAndRefresh()
    {
        // The rebase runs as a background task, which the visible task list leaves out. Its end
        // reads the history again, which tells the window what git left: wait for that too.
        int snapshots = 0;
        glimra::ui::ScopedConnection counting(window->pages().historyPage->snapshotChanged.connect([&] { ++snapshots; }));
        ASSERT_TRUE(runUntil([&] {
            return !window->taskRegistry().hasRunningTaskFor(*window->currentRepository()) && snapshots > 0;
        }));
        // A rebase that git left stopped reads git's state on a worker before the window takes it as over.
        ASSERT_TRUE(drainWorkers());
        window->refreshRebaseState();
        ASSERT_TRUE(drainWorkers()); // the state is read on a worker
    }

    /** "subject|body" of every commit after `base`, newest first. */
    std::vector<std::string> messagesAfterBase(const fs::path& repo)
    {
        std::vector<std::string> lines;
        const std::string out = sandbox.git(repo, { "log", "--format=%s|%b%x00", base + "..HEAD" });
        for (std::size_t start = 0; start < out.size();) {
            std::size_t end = out.find('\0', start);
            if (end == std::string::npos)
                break;
            std::string entry = out.substr(start, end - start);
            while (!entry.empty() && (entry.front() == '\n'))
                entry.erase(0, 1);
            while (!entry.empty() && (entry.back() == '\n'))
                entry.pop_back();
            lines.push_back(entry);
            start = end + 1;
        }
        return lines;
    }

    std::vector<std::string> toasts()
    {
        std::vector<std::string> lines;
        for (const auto& toast : window->toaster().toasts())
            lines.push_back(toast->title() + ": " + toast->message());
        return lines;
    }

    std::string base;
    std::vector<std::string> ids;
};

} // namespace

TEST_F(InteractiveRebasePageTest, APlanEditedOnThePageGivesTheHistoryItDescribes)
{
    const std::vector<std::string> subjects = { "one", "two", "three", "four", "five" };
    const fs::path repo = makeHistory(subjects);
    ASSERT_TRUE(openAndLoad(repo));
    window->showInteractiveRebase(planOfHistory(subjects));
    ASSERT_TRUE(page().isVisible());
    EXPECT_TRUE(showsLabel(page(), "Edit commits"));
    EXPECT_EQ(page().statusText(), "No changes \u2014 nothing to rebase");
    EXPECT_FALSE(nthButton("Start rebase", 0)->isEnabled());

    // "five" moves to the front, one row per click.
    for (std::size_t row = 4; row > 0; --row)
        clickButton(nthButton("\u2191", row));
    EXPECT_EQ(page().plan().steps[0].commitId, ids[4]);
    EXPECT_EQ(page().statusText(), "5 commits \u00b7 reordered");

    // "two" (now row 2) gets a new message, "three" is squashed into it, "four" is dropped.
    chooseAction(2, RebaseAction::reword);
    auto fields = findWidgets<glimra::ui::TextField>(page());
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->text(), "two") << "the message starts as the subject";
    click(centreOf(*fields[0]));
    key(Key::Character, KeyModifier::Control, "a");
    key(Key::Character, KeyModifier::None, "Two and three, reworded");
    EXPECT_EQ(page().plan().steps[2].newMessage, "Two and three, reworded");
    chooseAction(3, RebaseAction::squash);
    chooseAction(4, RebaseAction::drop);
    EXPECT_EQ(page().statusText(), "5 commits \u00b7 1 dropped \u00b7 1 combined \u00b7 1 reworded \u00b7 reordered");
    ASSERT_TRUE(nthButton("Start rebase", 0)->isEnabled());

    clickButton(nthButton("Start rebase", 0));
    EXPECT_TRUE(window->isRebasePageActive());
    finishTasksAndRefresh();

    EXPECT_EQ(page().state(), InteractiveRebasePage::Completed);
    EXPECT_EQ(page().statusText(), "Rebase complete \u2014 4 commit(s) applied, 1 dropped");
    EXPECT_TRUE(showsLabel(page(), "Rebase complete"));
    EXPECT_EQ(toasts().back(), "Rebase complete: All commits applied");
    EXPECT_EQ(messagesAfterBase(repo), (std::vector<std::string> { "Two and three, reworded|", "one|", "five|" }));
    for (const char* file : { "one.txt", "two.txt", "three.txt", "five.txt" })
        EXPECT_TRUE(fs::exists(repo / file)) << file;
    EXPECT_FALSE(fs::exists(repo / "four.txt")) << "the dropped commit's file is gone";
    EXPECT_FALSE(fs::exists(repo / ".git" / "vantor-rebase-msgs")) << "no message files are left behind";

    ASSERT_NE(nthButton("Finish", 0), nullptr);
    advance(40); // a tick of the toaster
    EXPECT_FALSE(window->toaster().contains(centreOf(*nthButton("Finish", 0)))) << "the toast leaves the footer free";
    // The breadcrumb's back link closes the page as well as "Finish" does.
    clickButton(nthButton("\u2190  Repository", 0));
    EXPECT_FALSE(page().isVisible());
    EXPECT_FALSE(window->isRebasePageActive());
}

TEST_F(InteractiveRebasePageTest, EditingGuardsThePlanAndSaysWhatItWillDo)
{
    const std::vector<std::string> subjects = { "one", "two", "three" };
    const fs::path repo = makeHistory(subjects);
    ASSERT_TRUE(openAndLoad(repo));
    window->showInteractiveRebase(planOfHistory(subjects));

    EXPECT_FALSE(nthButton("\u2191", 0)->isEnabled()) << "the first row cannot move up";
    EXPECT_TRUE(nthButton("\u2191", 2)->isEnabled());
    EXPECT_FALSE(nthButton("\u2193", 2)->isEnabled()) << "the last row cannot move down";

    struct Case {
        const char* name;
        std::vector<RebaseAction> actions;
        std::string status;
        bool startable;
    };
    using A = RebaseAction;
    const Case cases[] = {
        { "fixup first", { A::fixup, A::pick, A::pick }, combineError, false },
        { "squash after only drops", { A::drop, A::squash, A::pick }, combineError, false },
        { "all picks again", { A::pick, A::pick, A::pick }, "No changes \u2014 nothing to rebase", false },
        { "edit and fixup", { A::edit, A::fixup, A::pick }, "3 commits \u00b7 1 combined \u00b7 1 to edit", true },
        { "everything dropped", { A::drop, A::drop, A::drop }, "3 commits \u00b7 3 dropped", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t row = 0; row < c.actions.size(); ++row)
            chooseAction(row, c.actions[row]);
        EXPECT_EQ(page().statusText(), c.status);
        EXPECT_EQ(footerColorOf(c.status), c.status == combineError ? "danger" : "plain");
        EXPECT_EQ(nthButton("Start rebase", 0)->isEnabled(), c.startable);
    }

    // Reword grows its row by a message field; pick takes it away and forgets the message.
    chooseAction(1, A::reword);
    ASSERT_EQ(findWidgets<glimra::ui::TextField>(page()).size(), 1u);
    findWidgets<glimra::ui::TextField>(page())[0]->setText("changed");
    chooseAction(1, A::pick);
    EXPECT_TRUE(findWidgets<glimra::ui::TextField>(page()).empty());
    EXPECT_FALSE(page().plan().steps[1].newMessage.has_value());
    chooseAction(1, A::reword);
    EXPECT_EQ(page().plan().steps[1].newMessage, "two") << "seeded from the subject again";

    // Moving down and back up restores the first order.
    for (std::size_t row = 0; row < 3; ++row)
        chooseAction(row, A::pick);
    clickButton(nthButton("\u2193", 0));
    EXPECT_EQ(page().statusText(), "3 commits \u00b7 reordered");
    clickButton(nthButton("\u2191", 1));
    EXPECT_EQ(page().statusText(), "No changes \u2014 nothing to rebase");

    // An edit closes the page before its posted rebuild runs: nothing breaks, nothing runs.
    actionSelect(0).setSelectedIndex(static_cast<std::size_t>(A::drop));
    clickButton(nthButton("Cancel", 0));
    EXPECT_FALSE(page().isVisible());
    EXPECT_TRUE(window->taskRegistry().tasks().empty());
    EXPECT_EQ(sandbox.headId(repo), ids.back());
}

// A plan of one commit counts it in the singular, where it read "1 commits".
TEST_F(InteractiveRebasePageTest, APlanOfOneCommitSaysSo)
{
    const fs::path repo = makeHistory({ "one" });
    ASSERT_TRUE(openAndLoad(repo));
    window->showInteractiveRebase(planOfHistory({ "one" }));
    chooseAction(0, RebaseAction::edit);
    EXPECT_EQ(page().statusText(), "1 commit \u00b7 1 to edit");
    chooseAction(0, RebaseAction::drop);
    EXPECT_EQ(page().statusText(), "1 commit \u00b7 1 dropped");
}

TEST_F(InteractiveRebasePageTest, ARebaseThatStopsToEditIsFollowedToItsEnd)
{
    const std::vector<std::string> subjects = { "one", "two", "three" };
    const fs::path repo = makeHistory(subjects);
    ASSERT_TRUE(openAndLoad(repo));
    window->showInteractiveRebase(planOfHistory(subjects));
    chooseAction(1, RebaseAction::edit);
    clickButton(nthButton("Start rebase", 0));
    finishTasksAndRefresh();

    ASSERT_EQ(page().state(), InteractiveRebasePage::Running);
    EXPECT_TRUE(showsLabel(page(), "Rebasing"));
    EXPECT_EQ(page().statusText(), "Applied 2 of 3 \u00b7 stopped to edit " + ids[1].substr(0, 7) + " \u2014 amend, then Continue");
    EXPECT_EQ(nthButton("Resolve", 0), nullptr) << "no conflicts, nothing to resolve";
    ASSERT_EQ(page().rebaseState().steps.size(), 3u);
    EXPECT_EQ(page().rebaseState().steps[1].status, RebaseStepStatus::stopped);

    // The user amends the stopped commit, then continues from the page.
    sandbox.writeFile(repo, "two.txt", "two, amended\n");
    sandbox.git(repo, { "commit", "-q", "-a", "--amend", "-m", "two, amended" });
    clickButton(nthButton("Continue", 0));
    finishTasksAndRefresh();

    EXPECT_EQ(page().state(), InteractiveRebasePage::Completed);
    EXPECT_EQ(page().statusText(), "Rebase complete \u2014 3 commit(s) applied");
    EXPECT_EQ(messagesAfterBase(repo), (std::vector<std::string> { "three|", "two, amended|", "one|" }));
    EXPECT_EQ(sandbox.readFile(repo, "two.txt"), "two, amended\n");
}

TEST_F(InteractiveRebasePageTest, AConflictStopEndsBySkipOrByAbort)
{
    struct Case {
        const char* button;
        std::vector<std::string> messages; // after the rebase, newest first
        bool completes;
    };
    const Case cases[] = {
        { "Skip", { "note|" }, true },
        { "Abort", { "note|", "second edit|", "first edit|" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        makeWindow();
        // Both commits change the same line: put in the other order, the second meets a conflict.
        const fs::path repo = sandbox.makeRepo(std::string("conflict-") + c.button);
        base = sandbox.commitFile(repo, "shared.txt", "start\n", "base");
        ids = { sandbox.commitFile(repo, "shared.txt", "first\n", "first edit"),
            sandbox.commitFile(repo, "shared.txt", "second\n", "second edit"),
            sandbox.commitFile(repo, "note.txt", "note\n", "note") };
        const std::string before = sandbox.headId(repo);
        ASSERT_TRUE(openAndLoad(repo));
        window->showInteractiveRebase(planOfHistory({ "first edit", "second edit", "note" }));
        chooseAction(0, RebaseAction::drop); // "second edit" then applies onto "start": a conflict
        clickButton(nthButton("Start rebase", 0));
        finishTasksAndRefresh();

        ASSERT_EQ(page().state(), InteractiveRebasePage::Running);
        ASSERT_EQ(page().rebaseState().steps.size(), 3u);
        EXPECT_EQ(page().rebaseState().steps[1].status, RebaseStepStatus::stopped) << "stopped at the conflict";
        EXPECT_EQ(page().rebaseState().steps[2].status, RebaseStepStatus::pending);
        // The conflict count comes from the repository's snapshot; without one the stop reads as a pause.
        if (page().conflictCount() > 0)
            EXPECT_EQ(page().statusText(), std::to_string(page().conflictCount()) + " conflict(s) \u2014 resolve, then Continue");
        else
            EXPECT_EQ(page().statusText(), "Applied 2 of 3 \u00b7 paused");
        advance(40); // a tick of the toaster: "Rebase paused", when shown, leaves the footer free
        for (const char* footer : { "Abort", "Skip", "Continue" })
            EXPECT_FALSE(window->toaster().contains(centreOf(*nthButton(footer, 0)))) << footer;
        clickButton(nthButton(c.button, 0));
        finishTasksAndRefresh();

        EXPECT_FALSE(fs::exists(repo / ".git" / "rebase-merge"));
        if (c.completes) {
            EXPECT_EQ(page().state(), InteractiveRebasePage::Completed);
            EXPECT_EQ(toasts().back(), "Rebase complete: All commits applied");
        } else {
            EXPECT_FALSE(page().isVisible()) << "back to the repository view";
            EXPECT_EQ(toasts().back(), "Rebase aborted: Returned to the pre-rebase state");
            EXPECT_EQ(sandbox.headId(repo), before);
        }
        EXPECT_EQ(messagesAfterBase(repo), c.messages);
        EXPECT_FALSE(window->isRebasePageActive());
    }
}

TEST_F(InteractiveRebasePageTest, WritesLightAndDarkPicturesOfThePlanAndOfARunningRebase)
{
    const fs::path directory = fs::current_path() / "pictures";
    const std::vector<std::string> subjects = { "Add the login form", "Fix typo in README", "Validate the e-mail field",
        "WIP: try another layout", "Remember the last user" };
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-project" : "light-project");
        base = sandbox.commitFile(repo, "base.txt", "base\n", "base");
        ids.clear();
        for (std::size_t i = 0; i < subjects.size(); ++i)
            ids.push_back(sandbox.commitFile(repo, "file" + std::to_string(i) + ".txt", subjects[i] + "\n", subjects[i]));
        ASSERT_TRUE(openAndLoad(repo));
        window->showInteractiveRebase(planOfHistory(subjects));
        chooseAction(1, RebaseAction::fixup);
        chooseAction(2, RebaseAction::reword);
        chooseAction(3, RebaseAction::drop);
        chooseAction(4, RebaseAction::edit);
        const std::string shade = dark ? "dark" : "light";
        auto written = app.offscreen().writePictures(directory, "rebase-plan-" + shade);
        ASSERT_FALSE(written.empty());

        clickButton(nthButton("Start rebase", 0));
        finishTasksAndRefresh();
        ASSERT_EQ(page().state(), InteractiveRebasePage::Running);
        const auto running = app.offscreen().writePictures(directory, "rebase-running-" + shade);
        written.insert(written.end(), running.begin(), running.end());
        for (const auto& file : written)
            std::cout << "picture: " << file.string() << '\n';
        sandbox.git(repo, { "rebase", "--abort" });
    }
}

// The move-up and move-down buttons, 30 pixels wide, read "…" and "…": their
// style's padding left less room than the arrows take. In pictures of the
// window as it opens on a 1440 x 900 screen and on an 800 x 600 one, light
// and dark, every button of the plan that shows shows its label whole.
TEST_F(InteractiveRebasePageTest, ThePlansButtonsShowTheirLabelsWholeInPicturesOfTheWindow)
{
    const std::vector<std::string> subjects = { "one", "two", "three" };
    const fs::path repo = makeHistory(subjects);
    for (const glimra::ui::Size screen : { glimra::ui::Size { 1440, 900 }, glimra::ui::Size { 800, 600 } }) {
        for (bool dark : { false, true }) {
            makeWindowOnScreen(screen, 28, dark);
            const std::string name = "rebase-plan-buttons-" + std::to_string(window->width()) + "x"
                + std::to_string(window->height()) + (dark ? "-dark" : "-light");
            SCOPED_TRACE(name);
            ASSERT_TRUE(openAndLoad(repo));
            window->showInteractiveRebase(planOfHistory(subjects));
            app.offscreen().processPending();
            const glimra::gfx::Bitmap picture = native().picture();
            const fs::path file = fs::current_path() / "pictures" / (name + ".png");
            fs::create_directories(file.parent_path());
            EXPECT_TRUE(picture.writePng(file.string()));
            std::cout << "picture: " << file.string() << '\n';
            int arrows = 0;
            for (auto* button : findWidgets<glimra::ui::PushButton>(page())) {
                if (vantor::test::shownRect(*button).size() != button->size())
                    continue; // scrolled out of the window
                arrows += button->text() == "\u2191" || button->text() == "\u2193";
                EXPECT_EQ(vantor::testing::labelShortfall(picture, *button), "");
            }
            EXPECT_EQ(arrows, 6) << "an up and a down arrow on each row of the plan";
        }
    }
}

TEST_F(InteractiveRebasePageTest, AStopWithConflictsOffersResolveAndMakesContinueSecondary)
{
    const std::vector<std::string> subjects = { "one", "two", "three" };
    const fs::path repo = makeHistory(subjects);
    ASSERT_TRUE(openAndLoad(repo));
    window->showInteractiveRebase(planOfHistory(subjects));
    chooseAction(2, RebaseAction::drop);
    int resolves = 0;
    std::vector<SequencerAction> actions;
    page().resolveRequested.connect([&] { ++resolves; });
    page().sequencerActionRequested.connect([&](SequencerAction action) { actions.push_back(action); });
    clickButton(nthButton("Start rebase", 0)); // the page remembers the plan's subjects and actions
    ASSERT_TRUE(runUntil([&] { return !window->taskRegistry().hasRunningTaskFor(repo); }));
    // The history read after the rebase tells the page it completed; only then is the page handed a stop.
    ASSERT_TRUE(runUntil([&] { return page().state() == InteractiveRebasePage::Completed; }));

    // What the main window hands over when git stopped at "two" with two conflicted paths.
    RebaseState state;
    state.inProgress = true;
    state.stoppedSha = ids[1];
    state.steps = { { RebaseAction::pick, ids[0], "", RebaseStepStatus::done },
        { RebaseAction::pick, ids[1], "", RebaseStepStatus::stopped },
        { RebaseAction::pick, ids[2], "", RebaseStepStatus::pending } }; // git's word; the plan said drop
    page().showRunning(state, 2);
    app.offscreen().processPending();

    EXPECT_EQ(page().statusText(), "2 conflict(s) \u2014 resolve, then Continue");
    EXPECT_EQ(footerColorOf(page().statusText()), "danger");
    ASSERT_NE(nthButton("Resolve", 0), nullptr);
    const auto primary = makeButtonStyle(PrimaryButton);
    EXPECT_NE(static_cast<glimra::ui::PushButton*>(nthButton("Continue", 0))->style()->background, primary->background)
        << "with conflicts left, Continue is not the suggested step";
    EXPECT_TRUE(showsLabel(page(), "one")) << "subjects come from the plan where git's lines carry none";
    EXPECT_TRUE(showsLabel(page(), "drop")) << "the action planned, not git's word";

    // Resolve last: it takes the window to the conflict page, away from this one.
    advance(40); // a tick of the toaster: "Rebase complete" moves off the footer's buttons
    clickButton(nthButton("Skip", 0));
    clickButton(nthButton("Abort", 0));
    clickButton(nthButton("Resolve", 0));
    EXPECT_EQ(resolves, 1);
    EXPECT_EQ(actions, (std::vector<SequencerAction> { SequencerAction::skip, SequencerAction::abort }));
}

// A FIFO where git keeps the steps a stopped rebase has done: a reader that
// opens it waits for a writer for ever. The window reads git's state off the UI
// thread and without waiting; the page says what it could not read, when the
// sidebar's link is clicked and again when a command has ended.
TEST_F(InteractiveRebasePageTest, ARebaseStateFileThatIsAFifoNeitherFreezesTheWindowNorGoesUnsaid)
{
    const std::vector<std::string> subjects = { "one", "two", "three" };
    const fs::path repo = makeHistory(subjects);
    const fs::path plan = sandbox.path("plan");
    std::ofstream(plan) << "pick " << ids[0] << "\nedit " << ids[1] << "\npick " << ids[2] << "\n";
    sandbox.git(repo, { "rebase", "-i", base }, { "GIT_SEQUENCE_EDITOR=cp '" + plan.string() + "'" });
    const fs::path state = repo / ".git" / "rebase-merge";
    ASSERT_TRUE(fs::is_regular_file(state / "done")) << "git stopped at the edit";
    fs::remove(state / "done");
    ASSERT_EQ(::mkfifo((state / "done").c_str(), 0600), 0);
    vantor::testing::FifoWatchdog watchdog(state / "done"); // a reader that waits is let go after 10 s

    ASSERT_TRUE(openAndLoad(repo));
    glimra::ui::Button* link = nullptr;
    ASSERT_TRUE(runUntil([&] {
        link = findButton(*window->sidebarController()->bannerContent(), "Rebase in progress");
        return link != nullptr;
    }));
    click(centreOf(*link));
    bool ran = false;
    app.post([&ran] { ran = true; });
    app.offscreen().processPending();
    EXPECT_TRUE(ran) << "the window stopped at the click";
    const std::string said = "Could not read git's rebase state: done is a FIFO, not a regular file";
    ASSERT_TRUE(runUntil([&] { return page().isVisible() && page().statusText() == said; })) << page().statusText();
    EXPECT_EQ(footerColorOf(said), "danger");
    ASSERT_EQ(page().rebaseState().steps.size(), 1u) << "the step still to do is read";

    // A command that ends reads git's state again: a todo changed meanwhile shows, the FIFO is told again.
    std::ofstream(state / "git-rebase-todo") << "pick " << ids[2] << "\nexec true\npick " << ids[2] << "\n";
    sandbox.writeFile(repo, "new.txt", "new\n");
    window->onChangesStageRequested({ "new.txt" }, false);
    // A refresh the changed files start may show the new todo before the command ends: wait for the end too.
    ASSERT_TRUE(runUntil([&] {
        return !window->taskRegistry().hasRunningTaskFor(*window->currentRepository()) && page().rebaseState().steps.size() == 2;
    })) << page().statusText();
    ASSERT_TRUE(drainWorkers()); // the read the command's end started
    EXPECT_EQ(page().rebaseState().steps.size(), 2u);
    EXPECT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "new.txt\n");
    EXPECT_EQ(page().statusText(), said);
    EXPECT_FALSE(watchdog.fired()) << "something waited in opening the FIFO";
}
