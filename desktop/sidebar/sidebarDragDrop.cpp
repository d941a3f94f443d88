// Drag and drop on the ref tree: a branch dropped on the checked-out branch
// merges it, commits dragged from the history onto it are cherry-picked. The
// dialogs open from a posted task, after the drop handler has returned to the
// drag session, never inside it.

#include "desktop/sidebar/sidebarController.h"

#include "common/ifAlive.h"
#include "desktop/commands/gitRepoCherryPickCommand.h"
#include "desktop/commands/gitRepoMergeCommand.h"
#include "desktop/kit/cherryPickDialog.h"
#include "desktop/kit/mergeBranchDialog.h"
#include "glimra/common/logging.h"
#include "glimra/ui/application.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/event.h"

#include <string_view>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// Branches and commits travel through the drag session as prefixed text ("branch:", "tag:",
// "commit:"), and a drag that starts on a tree ref also carries the ref's full name under a second
// type. The drop handler resolves the row under the pointer to a ref, decodes the payload by its
// prefix and posts a merge or cherry-pick. The posted call opens a modal dialog, checks that the
// same repository is still open, and only then hands a git command to runOperation.
constexpr std::string_view textType = "text/plain;charset=utf-8";
// The full name of a dragged ref beside the text payload: the text names a
// branch by its short name, which a local and a remote-tracking branch may share.
constexpr std::string_view fullRefType = "application/x-vantor-ref";

// Empty pieces are dropped, so "a,,b," gives a and b, and an empty input gives an empty list. The
// ids are copied into strings because they must outlive the payload the view points into.
std::vector<std::string> splitCommitIds(std::string_view ids)
{
    std::vector<std::string> result;
    while (!ids.empty()) {
        const auto comma = ids.find(',');
        const std::string_view piece = ids.substr(0, comma);
        if (!piece.empty())
            result.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        ids.remove_prefix(comma + 1);
    }
    return result;
}

} // namespace

void SidebarController::onItemDragStart(Item* item, DragStartEvent& event)
{
    if (!item)
        return;
    // Rows that stand for no ref leave the event unaccepted and without data.
    const auto ref = refForItem(item);
    if (!ref)
        return;
    DataTransfer data;
    data.setText((ref->isBranch() ? "branch:" : "tag:") + ref->name);
    const std::string fullName = ref->fullName();
    data.setData(std::string(fullRefType), DataTransfer::Bytes(fullName.begin(), fullName.end()));
    event.setData(std::move(data));
    event.accept();
}

void SidebarController::onSidebarDragEnter(DragEnterEvent& event)
{
    // Only the presence of text is tested here; what the text means is decided by its prefix at
    // the drop.
    if (std::ranges::find(event.mimeTypes(), textType) == event.mimeTypes().end())
        return;
    event.setDropAccepted(true);
    event.setAcceptedAction(DropAction::Move);
    event.accept();
}

std::optional<RefName> SidebarController::dropTarget(Point point)
{
    Item* item = m_treeView ? m_treeView->itemAt(point) : nullptr;
    if (!item)
        return std::nullopt;
    if (auto ref = refForItem(item))
        return ref;
    // A row that is no ref itself but sits directly under one counts as that ref. Only one level
    // is climbed.
    if (item->parent)
        return refForItem(item->parent);
    return std::nullopt;
}

void SidebarController::onSidebarDrop(DropEvent& event)
{
    const auto target = dropTarget(event.position());
    if (!target)
        return;
    // Only the checked-out branch takes merges and cherry-picks: a tag or a
    // remote-tracking branch of the same name is not it.
    const bool ontoCurrent = target->kind == RefKind::localBranch && target->name == m_snapshot.currentBranch
                             && m_currentRepository.has_value();
    const std::string payload = event.data().text();
    const std::weak_ptr<bool> alive = m_alive;
    auto* app = Application::instance();
    if (payload.starts_with("branch:")) {
        const std::string name = payload.substr(7);
        const DataTransfer::Bytes& full = event.data().data(std::string(fullRefType));
        auto source = refNameFromFullName(std::string_view(reinterpret_cast<const char*>(full.data()), full.size()));
        // The full name is trusted only when it is a branch whose short name matches the text.
        // Otherwise the kind is inferred from the text: a local branch if one has that name, else
        // a remote-tracking one.
        if (!source || !source->isBranch() || source->name != name)
            source = RefName { hasLocalBranchNamed(name) ? RefKind::localBranch : RefKind::remoteBranch, name };
        // Comparing whole refs rejects a branch dropped on itself.
        if (!name.empty() && *source != *target && ontoCurrent && app) {
            // Full names are captured by value, since the event and the tree items may be gone
            // when the task runs.
            app->post(ifAlive(alive, [this, source = source->fullName(), target = target->fullName()] {
                startMergeBranch(source, target);
            }));
        }
    } else if (payload.starts_with("tag:")) {
        glimra::logInfo() << "Tag-on-branch drag: source=" << payload.substr(4) << " target=" << target->name;
    } else if (payload.starts_with("commit:")) {
        std::vector<std::string> commits = splitCommitIds(std::string_view(payload).substr(7));
        if (!commits.empty() && ontoCurrent && app) {
            // The lambda is mutable so that the captured list can be moved out.
            app->post(ifAlive(alive, [this, commits = std::move(commits), branch = target->name]() mutable {
                startCherryPick(std::move(commits), branch);
            }));
        }
    }
    event.setDropAccepted(true);
    event.setAcceptedAction(DropAction::Move);
    event.accept();
}

void SidebarController::startMergeBranch(std::string source, std::string target)
{
    if (!m_currentRepository)
        return;
    const auto shown = [](const std::string& fullName) {
        const auto ref = refNameFromFullName(fullName);
        return ref ? ref->name : fullName;
    };
    // Copied before the dialog, because the open repository can change while exec() runs.
    // Cancelling returns before isStillOpen, so it raises no toast.
    const std::filesystem::path repository = *m_currentRepository;
    MergeBranchDialog dialog(m_window, shown(source), shown(target));
    if (dialog.exec() != 1 || !isStillOpen(repository, shown(source) + " was not merged"))
        return;
    // `target` is copied, not moved, since the same call also uses it as the busy ref.
    runOperation(makeGitRepoMergeCommand(std::move(source), target, dialog.options()), { target },
                 Completion::onFinished);
}

void SidebarController::startCherryPick(std::vector<std::string> commits, std::string branch)
{
    if (!m_currentRepository)
        return;
    const std::filesystem::path repository = *m_currentRepository;
    CherryPickDialog dialog(m_window, commits, branch);
    if (dialog.exec() != 1 || !isStillOpen(repository, "nothing was cherry-picked"))
        return;
    std::vector<std::string> busy;
    // The mark needs a full name: "main" becomes "refs/heads/main". An empty branch marks nothing.
    if (!branch.empty())
        busy.push_back(RefName { RefKind::localBranch, branch }.fullName());
    // The command receives no branch: `branch` serves only the dialog and the busy mark, and the
    // picks land on whatever is checked out.
    runOperation(makeGitRepoCherryPickCommand(std::move(commits)), std::move(busy), Completion::onFinished);
}

} // namespace vantor::desktop
