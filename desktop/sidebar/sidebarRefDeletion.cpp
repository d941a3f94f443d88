// Deleting local branches (forced only after the unmerged warning),
// remote-tracking branches on their remote and tags, one at a time or several
// after one confirmation, always asked first.

#include "desktop/sidebar/sidebarController.h"

#include "common/ifAlive.h"
#include "common/isolatedName.h"
#include "desktop/commands/gitRepoDeleteBranchCommand.h"
#include "desktop/commands/gitRepoDeleteRemoteBranchCommand.h"
#include "desktop/commands/gitRepoDeleteTagCommand.h"
#include "desktop/commands/gitRepoIsBranchMergedCommand.h"
#include "desktop/kit/deleteBranchDialog.h"
#include "desktop/kit/deleteMultipleRefsDialog.h"
#include "desktop/kit/deleteTagDialog.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Turns one ref of a batch into its command. A local branch is passed `false` where
// `showDeleteBranchDialog` passes `notMerged`, because the batch runs no merged check and so never
// forces. Null means that no command could be built, and `runNextDeletion` then goes on to the
// next ref.
std::unique_ptr<IGitRepoCommand> deletionCommand(const RefName& ref, const std::vector<std::string>& remotes)
{
    switch (ref.kind) {
    case RefKind::localBranch:
        return makeGitRepoDeleteBranchCommand(ref.name, false);
    case RefKind::remoteBranch: {
        auto split = splitRemoteRef(ref.name, remotes);
        // The configured remotes decide where the name divides: with a remote `origin`,
        // `origin/fix/a` becomes `origin` and `fix/a`.
        if (!split)
            return nullptr;
        return makeGitRepoDeleteRemoteBranchCommand(std::move(split->first), std::move(split->second));
    }
    case RefKind::tag:
        return makeGitRepoDeleteTagCommand(ref.name);
    }
    return nullptr;
}

// The separator depends on whether anything has been written yet, so two refs give `a, b` and an
// empty list gives an empty string.
std::string joinedNames(const std::vector<RefName>& refs)
{
    std::string names;
    for (const RefName& ref : refs)
        names += (names.empty() ? "" : ", ") + isolatedName(ref.name);
    return names;
}

} // namespace

// Asks git first whether the branch is merged and opens the dialog only from the success handler,
// so the question can carry the unmerged warning.
void SidebarController::startDeleteBranch(std::string name)
{
    if (!m_currentRepository)
        return;
    // The check answers later: the repository and the answer go with it, so
    // the question and the deletion land where the user asked.
    const std::filesystem::path repository = *m_currentRepository;
    // Shared because the command writes the answer after this function has returned and the
    // handler reads it later still.
    auto merged = std::make_shared<bool>(true);
    auto onSuccess = ifAlive(std::weak_ptr<bool>(m_alive), [this, name, merged, repository] {
        if (isStillOpen(repository, "branch '" + isolatedName(name) + "' was not deleted"))
            showDeleteBranchDialog(name, !*merged, repository);
    });
    m_commandRunner.run(makeGitRepoIsBranchMergedCommand(name, merged), repository, std::move(onSuccess), {}, false);
}

// `notMerged` does two jobs: it selects the warning in the dialog and, once confirmed, is passed
// on as the command's force argument. Whoever confirms has therefore seen the warning before
// anything is forced.
void SidebarController::showDeleteBranchDialog(std::string name, bool notMerged,
                                               const std::filesystem::path& repository)
{
    DeleteBranchDialog dialog(m_window, name, notMerged, m_assetsDir);
    // The repository is checked again because it can change while the dialog is open. A cancelled
    // dialog ends the test early, so no "was not deleted" text is passed on for it.
    if (dialog.exec() != 1 || !isStillOpen(repository, "branch '" + isolatedName(name) + "' was not deleted"))
        return;
    // Built before the next line moves `name` away.
    std::vector<std::string> busy { RefName { RefKind::localBranch, name }.fullName() };
    runOperation(makeGitRepoDeleteBranchCommand(std::move(name), notMerged), std::move(busy), Completion::onFinished);
}

void SidebarController::startDeleteRemoteBranch(std::string remote, std::string branch)
{
    // Made first, as `remote` and `branch` are moved into the command below while the dialog, the
    // message and the busy mark still need the joined name.
    const RefName ref { RefKind::remoteBranch, remote + "/" + branch };
    // Copied before the question, so the later check compares with the repository that was open
    // when the user was asked.
    const std::optional<std::filesystem::path> repository = m_currentRepository;
    DeleteBranchDialog dialog(m_window, ref.name, false, {});
    if (dialog.exec() != 1 || !repository || !isStillOpen(*repository, "branch '" + isolatedName(ref.name) + "' was not deleted"))
        return;
    runOperation(makeGitRepoDeleteRemoteBranchCommand(std::move(remote), std::move(branch)), { ref.fullName() },
                 Completion::onFinished);
}

// Follows the same path as `startDeleteRemoteBranch`: remember the repository, ask, check that it
// is still open, then run. A tag has no merged state to look up.
void SidebarController::startDeleteTag(std::string name)
{
    const std::optional<std::filesystem::path> repository = m_currentRepository;
    DeleteTagDialog dialog(m_window, name);
    if (dialog.exec() != 1 || !repository || !isStillOpen(*repository, "tag '" + isolatedName(name) + "' was not deleted"))
        return;
    std::vector<std::string> busy { RefName { RefKind::tag, name }.fullName() };
    runOperation(makeGitRepoDeleteTagCommand(std::move(name)), std::move(busy), Completion::onFinished);
}

// Sorts the chosen items into three groups, asks once with their counts and hands the refs to
// `runNextDeletion`. The refs are copied out of the items before the dialog opens, so nothing
// afterwards depends on the tree still holding those items.
void SidebarController::startDeleteMultiple(std::vector<Item*> items)
{
    if (!m_currentRepository)
        return;
    const std::vector<std::string> configuredRemotes = remoteNames(m_snapshot);
    std::vector<RefName> locals, remotes, tags;
    for (Item* item : items) {
        // Section headers, folders and URL rows have no ref and are passed over.
        const auto ref = refForItem(item);
        if (!ref)
            continue;
        // Remote branches must be tested before branches: `enterRef` puts them in both sets, so
        // the last test alone would take them for local ones.
        if (isTagItem(item))
            tags.push_back(*ref);
        else if (isRemoteBranchItem(item)) {
            // A name that fits no configured remote is left out here, before the counts in the
            // question are made.
            if (splitRemoteRef(ref->name, configuredRemotes))
                remotes.push_back(*ref);
        } else if (isBranchItem(item))
            locals.push_back(*ref);
    }
    if (locals.empty() && remotes.empty() && tags.empty())
        return;
    // Created before the dialog, which ties the batch to the repository and remotes of the moment
    // the question was asked.
    auto queue = std::make_shared<DeletionQueue>(*m_currentRepository, configuredRemotes);
    DeleteMultipleRefsDialog dialog(m_window, confirmDeleteText({ locals.size(), remotes.size(), tags.size() }));
    if (dialog.exec() != 1)
        return;
    // This fixes the order of deletion: local branches, then remote ones, then tags, each group in
    // the order of the selection.
    for (auto* group : { &locals, &remotes, &tags })
        queue->refs.insert(queue->refs.end(), group->begin(), group->end());
    runNextDeletion(std::move(queue));
}

// The repository takes one ref change at a time, so each deletion starts when
// the one before it has finished, in the confirmed order. Deletions still
// waiting when another repository is opened are dropped: their names belong
// to the repository they were chosen in.
void SidebarController::runNextDeletion(std::shared_ptr<DeletionQueue> queue)
{
    if (queue->refs.empty())
        return;
    // The text names all refs still waiting. With `a` done and `b` and `c` left, it reads `not
    // deleted: b, c`.
    if (!isStillOpen(queue->repository, "not deleted: " + joinedNames(queue->refs)))
        return;
    // A copy, since the erase below destroys the front element.
    const RefName ref = queue->refs.front();
    queue->refs.erase(queue->refs.begin());
    auto command = deletionCommand(ref, queue->remotes);
    if (!command)
        return runNextDeletion(std::move(queue));
    // The callback shares ownership of the queue, which keeps the remaining refs alive between two
    // operations.
    runOperation(std::move(command), { ref.fullName() }, Completion::onFinished,
                 [this, queue] { runNextDeletion(queue); });
}

std::unique_ptr<Menu> SidebarController::buildMultiDeleteContextMenu(std::vector<Item*> items)
{
    auto menu = std::make_unique<Menu>();
    MenuItem* remove = menu->addAction("Delete", {}, {});
    remove->setShortcut({ Key::Delete });
    // The handler keeps raw item pointers, which are good only while the tree stands.
    remove->triggered.connect([this, items = std::move(items)] { startDeleteMultiple(items); });
    return menu;
}

} // namespace vantor::desktop
