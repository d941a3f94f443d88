#pragma once

// InteractiveRebasePage: the full-window page on which the user edits the plan
// of an interactive rebase, starts it, follows it through git's stops and sees
// how it ended. It runs no git: it emits the plan, the sequencer actions and
// the wishes to close or to resolve conflicts, and the main window feeds it
// git's progress through showRunning and showCompleted.
//
// Three states, each rebuilding the whole content when entered:
//   0 editing   one editable row per plan step; "Cancel", "Start rebase"
//   1 running   one row per step of git's state; "Resolve", "Abort", "Skip", "Continue"
//   2 completed one row per plan step, all applied; "Finish"
// A row edit never rebuilds inside the handler of the row's own widget: the
// rebuild is posted to the UI thread and skipped once the page is gone.
//
// UI thread only.

#include "desktop/commands/rebasePlan.h"
#include "desktop/commands/rebaseState.h"
#include "desktop/commands/sequencerAction.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace glimra::ui {
class Label;
class PushButton;
class Select;
class SelectStyle;
}

namespace vantor::desktop {

class FittedScrollPane;

class InteractiveRebasePage : public glimra::ui::Widget {
public:
    enum State : std::int32_t { Editing = 0, Running = 1, Completed = 2 };

    /** An empty plan in the editing state: "Edit commits", no rows, "No changes — nothing to rebase". */
    InteractiveRebasePage();
    ~InteractiveRebasePage() override;

    /** Edits `plan` from now on (editing state); forgets what the last run remembered. */
    void setCommits(RebasePlan plan);
    /** git stopped or is on its way: its state and the number of conflicted paths. */
    void showRunning(RebaseState state, int conflictCount);
    /** The rebase is over: every plan step shows as applied, drops as dropped. */
    void showCompleted();

    void setVisible(bool visible) override;

    State state() const { return m_state; }
    const RebasePlan& plan() const { return m_plan; }
    const RebaseState& rebaseState() const { return m_rebaseState; }
    int conflictCount() const { return m_conflictCount; }
    /** The footer's status text as shown now. */
    std::string statusText() const;
    /** The scrolling list of the current content; null before the first build. */
    FittedScrollPane* stepListPane() const { return m_stepListPane; }

    glimra::ui::Signal<> closeRequested;
    glimra::ui::Signal<RebasePlan> startRequested;
    glimra::ui::Signal<SequencerAction> sequencerActionRequested;
    glimra::ui::Signal<> resolveRequested;

private:
    void rebuild();
    std::unique_ptr<glimra::ui::Widget> buildBreadcrumb();
    std::unique_ptr<glimra::ui::Widget> buildBody();
    std::unique_ptr<glimra::ui::Widget> buildStepList();
    std::unique_ptr<glimra::ui::Widget> buildRow(std::size_t index);
    std::unique_ptr<glimra::ui::Widget> buildProgressList();
    std::unique_ptr<glimra::ui::Widget> buildProgressRow(const RebaseStateStep& step);
    std::unique_ptr<glimra::ui::Widget> buildFooter();
    std::unique_ptr<glimra::ui::Widget> buildRunningFooter();
    std::unique_ptr<glimra::ui::Widget> buildCompletedFooter();
    std::string planSummaryText() const;
    std::string runningStatusText() const;
    std::string completedText() const;
    RebaseAction displayedAction(const std::string& commitId, RebaseAction fallback) const;
    std::string plannedSubject(const std::string& commitId) const;
    void setStepAction(std::size_t row, std::optional<std::size_t> selection);
    void setStepMessage(std::size_t row, std::string text);
    void moveStep(std::size_t from, std::size_t to);
    void scheduleRebuild();
    void applyRebuild();
    void startRebase();
    void focusStepList();
    void repaint();

    State m_state = Editing;
    RebasePlan m_plan;
    RebaseState m_rebaseState;
    std::unordered_map<std::string, std::string> m_plannedSubjects;
    std::unordered_map<std::string, RebaseAction> m_plannedActions;
    int m_conflictCount = 0;
    FittedScrollPane* m_stepListPane = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/** "6 commits · 1 dropped · 2 combined · reordered": the plan's steps and what changes. */
std::string rebasePlanSummaryText(const RebasePlan& plan);

/** A label in the UI family at that size, bold or regular, in that colour. */
std::unique_ptr<glimra::ui::Label> makeRowLabel(const std::string& text, std::uint32_t color, float size, bool bold);

/** An empty select with that placeholder and style. */
std::unique_ptr<glimra::ui::Select> makeSelect(const char* placeholder, std::shared_ptr<glimra::ui::SelectStyle> style);

} // namespace vantor::desktop
