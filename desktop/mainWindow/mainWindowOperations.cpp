// The git operations that pages ask for: working-tree changes, stashes,
// conflicted files, and the interactive rebase with its sequencer actions.
// Each runs through one of the window's runners; when it ends, every view of
// the repository reads it again (refreshAfterOperation), the sidebar's
// operations included.

#include "desktop/mainWindow/mainWindow.h"

#include "desktop/commands/gitRepoCommitCommand.h"
#include "desktop/commands/gitRepoCommandRunner.h"
#include "desktop/commands/gitRepoInteractiveRebaseCommand.h"
#include "desktop/commands/gitRepoRemovePathsCommand.h"
#include "desktop/commands/gitRepoRevertPathsCommand.h"
#include "desktop/commands/gitRepoSequencerActionCommand.h"
#include "desktop/commands/gitRepoStageFileCommand.h"
#include "desktop/commands/gitRepoStagePathsCommand.h"
#include "desktop/commands/gitRepoStashActionCommand.h"
#include "desktop/commands/gitRepoStashCommand.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/mainWindow/pageStack.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "desktop/commands/rebaseState.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/toaster.h"

#include <boost/asio/post.hpp>

namespace vantor::desktop {

namespace {

// Requests from pages and commands take one path: check the runner and the open repository, build
// a git command, and run it with callbacks that reload what it changed. Most end in
// refreshAfterOperation, which reloads visible pages and marks hidden ones stale, to catch up when
// they show. The rebase needs more than one run, so flags in the window remember whether it is
// followed, whether git is working on it and whether an abort was asked for. A state read on a
// worker and handed back to the UI executor then tells a pause from an end, and toasts report it.
std::string stashRef(int index) { return "stash@{" + std::to_string(index) + "}"; }

} // namespace

// [SECTION] After every operation

void MainWindow::refreshAfterOperation(const glimra::ui::Widget* reloadedByCaller)
{
    allowStoppedGitAgain();
    // The history page's snapshot feeds the sidebar's refs, counts and banner:
    // it reads the repository again whether or not it shows.
    refreshHistory();
    // A page the caller has already reloaded is passed over, so it is not read twice for one
    // operation.
    if (m_pages.conflictResolutionPage && m_pages.conflictResolutionPage != reloadedByCaller
        && m_pages.conflictResolutionPage->isVisible())
        reloadConflictPage(); // pointed at the repository again whenever it is shown
    // Takes the stale flag by reference, to set the window's own member. After staging from the
    // changes page with the stashes hidden, for example, the changes page is skipped as the
    // caller's, m_stashesStale becomes true, and catchUpStashesPage reloads the list the next time
    // it shows.
    const auto reloadOrMarkStale = [reloadedByCaller](glimra::ui::Widget* page, bool& stale, auto reload) {
        if (!page || page == reloadedByCaller)
            return;
        if (page->isVisible())
            reload();
        else
            stale = true;
    };
    reloadOrMarkStale(m_pages.changesPage, m_changesStale, [this] { reloadChanges(false); });
    reloadOrMarkStale(m_pages.stashesPage, m_stashesStale, [this] { reloadStashes(); });
}

// [SECTION] Stashes

void MainWindow::onStashActionRequested(StashAction action, int index, std::string stashId)
{
    if (!m_stashRunner || !m_openRepository)
        return;
    // Only a drop asks first; any answer other than 1 leaves the stash alone.
    if (action == StashAction::drop) {
        const int answer = glimra::ui::MessageBox::showModal(this, "Drop stash?",
                                                             "Drop " + stashRef(index) + "? This cannot be undone.",
                                                             glimra::ui::MessageBox::Buttons::YesNo);
        if (answer != 1)
            return;
    }
    // Set after the question, so a cancelled drop leaves the page usable.
    setStashesBusy(true);
    // Positions shift when a stash goes: once stash@{0} is dropped, the old stash@{1} takes its
    // name. The id therefore travels with the position. The success callback is null because the
    // one with the status has work to do after a failure too.
    m_stashRunner->run(
        makeGitRepoStashActionCommand(action, stashRef(index), std::move(stashId)), *m_openRepository, nullptr,
        [this](TaskStatus status) {
            setStashesBusy(false);
            // The page enables its actions when this list arrives; after a
            // refusal it also shows that the list on screen was out of date.
            reloadStashes();
            // After a failure only the stash list is read again; the other views have nothing new
            // to show. The stashes page is named as already reloaded by the call above.
            if (status == TaskStatus::succeeded)
                refreshAfterOperation(m_pages.stashesPage);
        },
        false);
}

void MainWindow::startStash()
{
    if (!m_stashRunner || !m_openRepository)
        return;
    // No value means the question was cancelled; an empty message still goes ahead.
    std::optional<std::string> message = askStashMessage();
    if (!message)
        return;
    // Copied, since m_openRepository may change before the command ends.
    const std::filesystem::path repository = *m_openRepository;
    m_stashRunner->run(
        makeGitRepoStashCommand(std::move(*message)), repository,
        [this, repository] {
            // Points the page at the repository instead of just reloading it, because the command
            // can be started while that page is hidden and has not caught up with this repository
            // yet.
            pointStashesAt(repository);
            refreshAfterOperation(m_pages.stashesPage);
        },
        nullptr, false);
}

// [SECTION] Conflicted files

void MainWindow::onStageResolvedFile(std::filesystem::path path, std::optional<std::string> content)
{
    if (!m_conflictRunner || !m_openRepository)
        return;
    // With content, that text is what gets staged for the path; without it, the path alone is
    // passed. An empty string counts as content.
    auto command = content ? makeGitRepoStageFileCommand(path.string(), std::move(*content))
                           : makeGitRepoStageFileCommand(path.string());
    m_conflictRunner->run(std::move(command), *m_openRepository, [this] { reloadAfterConflictChange(); }, nullptr, true);
}

// Settles a conflict by staging the removal of the file, then reloads the same way as a resolved
// file.
void MainWindow::onRemoveConflictedFile(std::filesystem::path path)
{
    if (!m_conflictRunner || !m_openRepository)
        return;
    m_conflictRunner->run(makeGitRepoStageFileRemovalCommand(path.string()), *m_openRepository,
                          [this] { reloadAfterConflictChange(); }, nullptr, true);
}

// Reloads the conflict page itself and names it to the refresh, which then leaves it out.
void MainWindow::reloadAfterConflictChange()
{
    reloadConflictPage();
    refreshAfterOperation(m_pages.conflictResolutionPage);
}

// [SECTION] Working-tree changes

void MainWindow::runChangesOperation(std::unique_ptr<IGitRepoCommand> command, std::function<void()> onSucceeded)
{
    // Shared by both callbacks, which outlive this call: the first sets it on success, and the
    // last reads it to know whether a reload is under way.
    auto succeeded = std::make_shared<bool>(false);
    setChangesBusy(true);
    // Callers have checked the runner and the repository; neither is tested again here.
    m_changesRunner->run(
        std::move(command), *m_openRepository,
        [this, succeeded, onSucceeded = std::move(onSucceeded)] {
            *succeeded = true;
            if (onSucceeded)
                onSucceeded();
            reloadChanges(true); // clears the busy mark once the changes are loaded
            refreshAfterOperation(m_pages.changesPage);
        },
        [this, succeeded] {
            // A failed run starts no reload that would clear the busy mark, so it is cleared here.
            // After a success it must stay until the new changes are loaded.
            if (!*succeeded)
                setChangesBusy(false);
        },
        false);
}

void MainWindow::onChangesStageRequested(std::vector<std::string> paths, bool unstage)
{
    // An empty selection returns before the page is marked busy or git is started.
    if (!m_changesRunner || !m_openRepository || paths.empty())
        return;
    runChangesOperation(unstage ? makeGitRepoUnstagePathsCommand(std::move(paths))
                                : makeGitRepoStagePathsCommand(std::move(paths)));
}

void MainWindow::onChangesRevertRequested(std::vector<std::string> paths)
{
    if (!m_changesRunner || !m_openRepository || paths.empty())
        return;
    runChangesOperation(makeGitRepoRevertPathsCommand(std::move(paths)));
}

void MainWindow::onChangesDeleteRequested(std::vector<std::string> paths)
{
    if (!m_changesRunner || !m_openRepository || paths.empty())
        return;
    runChangesOperation(makeGitRepoRemovePathsCommand(std::move(paths)));
}

void MainWindow::onChangesCommitRequested(std::string message, bool amend)
{
    if (!m_changesRunner || !m_openRepository)
        return;
    // The message is copied because both the command and the draft callback need it. The callback
    // runs only on success, so a failed commit keeps its draft, and it holds the repository
    // committed to, even if another is opened meanwhile.
    runChangesOperation(makeGitRepoCommitCommand(message, amend),
                        [this, repository = *m_openRepository, message] { forgetCommitDraft(repository, message); });
}

// [SECTION] Interactive rebase

void MainWindow::showRebaseOrConflictPage(glimra::ui::Widget* page)
{
    // The rebase and conflict pages take each other's place, so showing one always hides the
    // other.
    glimra::ui::Widget* other = page == m_pages.interactiveRebasePage ? m_pages.conflictResolutionPage
                                                                       : m_pages.interactiveRebasePage;
    if (m_homeStack)
        m_homeStack->setVisible(false);
    hideToolbarTabs();
    if (other)
        other->setVisible(false);
    // The page must not be null; the callers test theirs before they get here.
    page->setVisible(true);
}

void MainWindow::showInteractiveRebase(RebasePlan plan)
{
    if (!m_pages.interactiveRebasePage)
        return;
    // A new plan ends any rebase that was being followed: the sidebar's banner must stop
    // offering the rebase page too, or the two would disagree about the flow.
    deactivateRebasePage();
    // This only displays the plan; git runs once onStartRebase is called.
    showRebaseOrConflictPage(m_pages.interactiveRebasePage);
    showRebasePlan(std::move(plan));
}

void MainWindow::onStartRebase(RebasePlan plan)
{
    if (!m_conflictRunner || !m_openRepository)
        return;
    m_rebasePageActive = true;
    m_rebaseAbortRequested = false;
    // Forgets the last rebase's stop, so the first conflict of this one is announced.
    m_notifiedConflictStop.clear();
    sidebarSetRebasePageActive(true);
    const std::filesystem::path repository = *m_openRepository;
    // Set before the run starts: refreshRebaseState returns at once while it is true, so no
    // half-done state is shown.
    m_rebaseCommandRunning = true;
    m_conflictRunner->run(
        makeGitRepoInteractiveRebaseCommand(std::move(plan)), repository, nullptr,
        [this, repository](TaskStatus status) {
            if (status == TaskStatus::succeeded) {
                // Cleared before the refresh, or refreshRebaseState would still ignore the
                // repository and the finished rebase would go unreported.
                m_rebaseCommandRunning = false;
                refreshAfterOperation();
                return;
            }
            // git stops with a non-zero exit at a conflict, leaving the rebase in progress: that
            // is a pause the refresh reports. Without a rebase in progress git refused to start,
            // which must not read as a rebase that completed: until the state is read, refreshes
            // still treat the command as running.
            readRebaseStateThen(repository, [this](RebaseState state) {
                m_rebaseCommandRunning = false;
                if (!state.inProgress) {
                    // Must come before the refresh below. With the page still active,
                    // showRebaseState would find no rebase in progress and report "All commits
                    // applied" for one that never started.
                    deactivateRebasePage();
                    showOperationResult(OperationResultKind::failed,
                                        "The rebase could not start; nothing was changed. See the log for git's reason.");
                }
                refreshAfterOperation();
            });
        },
        true);
}

void MainWindow::onRebaseSequencerAction(SequencerAction action)
{
    if (!m_conflictRunner || !m_openRepository)
        return;
    // Remembered because the repository looks alike after an abort and after completion: no rebase
    // is in progress. showRebaseState tells them apart by this flag.
    if (action == SequencerAction::abort)
        m_rebaseAbortRequested = true;
    m_rebaseCommandRunning = true;
    // The callback sits in the slot that runs after failures too: a Continue that meets the next
    // conflict exits non-zero, and its pause still has to be shown.
    m_conflictRunner->run(makeGitRepoSequencerActionCommand(SequencerState::rebase, action), *m_openRepository, nullptr,
                          [this] {
                              m_rebaseCommandRunning = false;
                              refreshAfterOperation();
                          },
                          true);
}

void MainWindow::refreshRebaseState()
{
    // While git works on the rebase, what the repository shows is half done; the
    // command's end refreshes again.
    if (!m_rebasePageActive || !m_pages.interactiveRebasePage || !m_openRepository || m_rebaseCommandRunning)
        return;
    // Numbers the reads so that only the newest counts. If reads 4 and 5 are both on their way,
    // the result of 4 finds the counter at 5 and is dropped.
    const std::uint64_t read = ++m_rebaseStateRead;
    readRebaseStateThen(*m_openRepository, [this, read, repository = *m_openRepository](RebaseState state) {
        // A newer refresh is on its way, or what this one asked about has changed meanwhile.
        if (read != m_rebaseStateRead || !m_rebasePageActive || m_rebaseCommandRunning || m_openRepository != repository)
            return;
        showRebaseState(std::move(state));
    });
}

// Reads the state on a worker, so the window does not wait for it, and runs the continuation on
// the UI executor, where it may touch widgets.
void MainWindow::readRebaseStateThen(std::filesystem::path repository, std::function<void(RebaseState)> then)
{
    boost::asio::post(m_nextWorkerExecutor(), [repository = std::move(repository), then = std::move(then),
                                               alive = std::weak_ptr<bool>(m_alive), ui = m_uiExecutor]() mutable {
        RebaseState state = readRebaseState(repository);
        boost::asio::post(ui, [state = std::move(state), then = std::move(then), alive]() mutable {
            // The continuation holds the window's pointer, so it is dropped once the window's
            // alive token is gone.
            if (!alive.expired())
                then(std::move(state));
        });
    });
}

void MainWindow::showRebaseState(RebaseState state)
{
    if (state.inProgress) {
        // The count comes from the history page, not from the state just read.
        const int conflicts = historyConflictCount();
        if (conflicts <= 0) {
            // With no conflicts left the stop is forgotten. Otherwise the toast appears once for
            // each stop: several refreshes at one stoppedSha with 2 conflicts say "2 conflict(s)
            // to resolve" a single time, and a stop at another commit speaks again.
            m_notifiedConflictStop.clear();
        } else if (m_notifiedConflictStop != state.stoppedSha) {
            m_notifiedConflictStop = state.stoppedSha;
            showOperationResult(OperationResultKind::paused,
                                std::to_string(conflicts) + " conflict(s) to resolve, then Continue");
        }
        showRebaseRunning(std::move(state), conflicts);
        return;
    }
    // Read and reset in one step, so the next rebase to end is not taken for an aborted one.
    const bool aborted = std::exchange(m_rebaseAbortRequested, false);
    m_notifiedConflictStop.clear();
    // Ends the following before any page changes, so later refreshes do not report the same end
    // again.
    deactivateRebasePage();
    if (aborted) {
        showOperationResult(OperationResultKind::aborted, "Returned to the pre-rebase state");
        showRepositoryView();
        return;
    }
    // Neither in progress nor aborted means completed; a rebase that failed to start has been
    // deactivated before it could get here.
    showRebaseOrConflictPage(m_pages.interactiveRebasePage);
    showRebaseCompleted();
    showOperationResult(OperationResultKind::complete, "All commits applied");
}

void MainWindow::showRebasePage()
{
    if (!m_pages.interactiveRebasePage)
        return;
    // The page shows at once, and its content follows when the state read comes back.
    showRebaseOrConflictPage(m_pages.interactiveRebasePage);
    refreshRebaseState();
}

void MainWindow::onRebasePageRequested()
{
    if (!m_pages.interactiveRebasePage)
        return;
    // Set before the page is shown, since refreshRebaseState reads nothing while it is false. This
    // is also how a rebase not started through onStartRebase comes to be followed.
    m_rebasePageActive = true;
    sidebarSetRebasePageActive(true);
    showRebasePage();
}

// The window's flag and the sidebar's change together here, so the banner and the page agree on
// whether a rebase is followed.
void MainWindow::deactivateRebasePage()
{
    m_rebasePageActive = false;
    sidebarSetRebasePageActive(false);
}

void MainWindow::showConflictResolution()
{
    if (!m_pages.conflictResolutionPage || !m_openRepository)
        return;
    showRebaseOrConflictPage(m_pages.conflictResolutionPage);
    // The label follows the flow the page belongs to: "Rebase" while one is followed, otherwise
    // "Repository".
    pointConflictPageAt(*m_openRepository, m_rebasePageActive ? "Rebase" : "Repository");
}

void MainWindow::showOperationResult(OperationResultKind kind, std::string message)
{
    struct Look {
        const char* title;
        const char* icon;
        std::size_t paletteEntry;
        std::int64_t durationMs;
    };
    // Indexed by the numeric value of OperationResultKind, so the rows must keep the enum's order
    // and a new kind needs its row at the same position. Durations are in milliseconds: a failure
    // stays longest, 8 seconds, and a pause 6.
    static constexpr Look looks[] = {
        { "Rebase paused", "warning.svg", 19, 6000 },
        { "Rebase complete", "success.svg", 18, 4000 },
        { "Rebase aborted", "warning.svg", 19, 4000 },
        { "Rebase failed", "error.svg", 17, 8000 },
    };
    const Look& look = looks[static_cast<std::size_t>(kind)];
    glimra::ui::ToastOptions toast;
    toast.title = look.title;
    toast.message = std::move(message);
    // The tint is taken from the palette in force when the toast is made, so the icon matches the
    // current colours.
    toast.icon = loadTintedSvgIcon(assetsDir() / look.icon, currentPalette()[look.paletteEntry], 10);
    toast.durationMs = look.durationMs;
    toaster().show(std::move(toast));
}

} // namespace vantor::desktop
