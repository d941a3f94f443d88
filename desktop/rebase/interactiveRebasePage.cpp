/*
 * Shows one interactive rebase from plan to finish, building its widgets anew from the page's
 * state whenever that state or the order or actions of the plan change. In Editing, the row
 * controls write into m_plan and post a rebuild; startRebase checks the plan, records its subjects
 * and actions by commit id, and emits startRequested. The page does not run the rebase:
 * showRunning and showCompleted are called from outside to move it on, and its footer buttons
 * report back through signals. Both later states draw the same progress list from m_rebaseState,
 * while the completion text still counts m_plan.
 */
#include "desktop/rebase/interactiveRebasePage.h"

#include "common/textHelpers.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/fittedScrollPane.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/page.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/application.h"
#include "glimra/ui/badge.h"
#include "glimra/ui/button.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/select.h"
#include "glimra/ui/textChangedEvent.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/window.h"

#include <array>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// These heights serve both as layout basis and in the sum that sizes the scrolled list, so the two
// always agree. A plain row needs 8 + 30 + 8 = 46 of its 56; a reword row adds a gap of 6 and a
// field of 30, which makes 82 of 96.
constexpr std::int32_t rebaseEditRowHeight = 56;
constexpr std::int32_t rebaseRewordRowHeight = 96;
constexpr std::int32_t rebaseProgressRowHeight = 44;
// The order matters: buildRow preselects an entry by the numeric value of the action, and
// setStepAction turns the chosen index back into an action through this array. Both agree only
// while each action stands at the index equal to its value.
constexpr std::array<RebaseAction, 6> rebaseSelectableActions = { RebaseAction::pick, RebaseAction::reword, RebaseAction::edit,
    RebaseAction::squash, RebaseAction::fixup, RebaseAction::drop };

/** 32 for the list's padding, the rows, and 8 between each two. */
std::int32_t rebaseStepListHeight(std::int32_t rowsHeight, std::size_t rows)
{
    // Three rows of 56 give 32 + 168 + 16 = 216. The test on rows keeps the unsigned rows - 1 from
    // wrapping when the list is empty.
    return 32 + rowsHeight + (rows > 1 ? std::int32_t(rows - 1) * 8 : 0);
}

// An id shorter than seven characters is returned whole.
std::string rebaseShortId(const std::string& id) { return id.substr(0, 7); }

std::unique_ptr<FlexLayout> makeRebasePaddedLayout(FlexDirection direction, AlignItems align, std::int32_t gap,
    std::int32_t vertical, std::int32_t horizontal)
{
    auto layout = makeFlexLayout(direction, align, gap);
    layout->setPadding(vertical, horizontal, vertical, horizontal);
    return layout;
}

/** The footer strip: page colour, a line above, a row of items. */
std::unique_ptr<Panel> makeRebaseFooterPanel(std::unique_ptr<FlexLayout>& layout)
{
    // The layout goes back to the caller unattached: each footer builder first adds its items and
    // then sets it on the panel.
    const Palette& p = currentPalette();
    auto panel = std::make_unique<Panel>(p[4], p[9], Panel::Top);
    layout = makeRebasePaddedLayout(FlexDirection::Row, AlignItems::Center, 10, 0, 20);
    return panel;
}

std::unique_ptr<PushButton> sequencerButton(const std::string& label, int kind, SequencerAction action,
    Signal<SequencerAction>& signal, int width)
{
    auto button = makeButton(label, kind, width);
    // The signal is captured by reference, so it must outlive the button; the callers pass a
    // signal of the page that holds the button.
    button->clicked.connect([&signal, action](ButtonClickEvent&) { signal.emit(action); });
    return button;
}

// An empty widget that, added with spacerItem, takes up the free width between the status text and
// the buttons.
std::unique_ptr<Widget> makeRebaseSpacer() { return std::make_unique<Widget>(); }

// In a column the basis is the height; with neither grow nor shrink, a row keeps it whatever room
// there is.
FlexItem rebaseRowItem(std::int32_t height) { return { .grow = 0, .shrink = 0, .basis = height, .alignSelf = AlignSelf::Stretch }; }

} // namespace

std::unique_ptr<Label> makeRowLabel(const std::string& text, std::uint32_t color, float size, bool bold)
{
    return makeStyledLabel(text, color, uiFont(bold ? 700 : 400, size));
}

std::unique_ptr<Select> makeSelect(const char* placeholder, std::shared_ptr<SelectStyle> style)
{
    return std::make_unique<Select>(placeholder, std::move(style));
}

std::string rebasePlanSummaryText(const RebasePlan& plan)
{
    const RebasePlanCounts counts = plan.counts();
    std::string text = countedNoun(plan.steps.size(), "commit", "commits");
    // Counts of zero are left out. With one drop, one squash and one fixup the text gains " · 1
    // dropped · 2 combined", as squash and fixup are added together.
    const auto add = [&text](int count, const char* what) {
        if (count > 0)
            text += " \u00b7 " + std::to_string(count) + what;
    };
    add(counts.drop, " dropped");
    add(counts.squash + counts.fixup, " combined");
    add(counts.reword, " reworded");
    add(counts.edit, " to edit");
    if (counts.reordered)
        text += " \u00b7 reordered";
    return text;
}

InteractiveRebasePage::InteractiveRebasePage()
{
    rebuild();
}

InteractiveRebasePage::~InteractiveRebasePage() = default;

// [SECTION] State changes

void InteractiveRebasePage::setCommits(RebasePlan plan)
{
    // State and plan are set before rebuild, which reads both. The maps hold what an earlier
    // startRebase recorded and would otherwise override the actions of commits with the same ids.
    m_state = Editing;
    m_plan = std::move(plan);
    m_plannedSubjects.clear();
    m_plannedActions.clear();
    rebuild();
    repaint();
    if (isVisible())
        focusStepList();
}

void InteractiveRebasePage::showRunning(RebaseState state, int conflictCount)
{
    m_state = Running;
    // m_plan and the planned maps stay untouched: the progress rows look commits up in the maps,
    // and showCompleted later builds its list from the plan.
    m_rebaseState = std::move(state);
    m_conflictCount = conflictCount;
    rebuild();
    repaint();
    // Focus comes after rebuild because the pane it goes to has just been created; a hidden page
    // waits for setVisible instead.
    if (isVisible())
        focusStepList();
}

void InteractiveRebasePage::showCompleted()
{
    m_state = Completed;
    m_conflictCount = 0;
    // The final list comes from the plan, not from the last reported state, so it holds each
    // planned step in plan order, dropped ones included, all marked done.
    RebaseState done;
    for (const RebasePlanStep& step : m_plan.steps) {
        // A reworded commit is listed under its new message; without one, or with another action,
        // the original subject stays.
        const bool newWording = step.action == RebaseAction::reword && step.newMessage;
        done.steps.push_back({ step.action, step.commitId, newWording ? *step.newMessage : step.subject,
            RebaseStepStatus::done });
    }
    m_rebaseState = std::move(done);
    rebuild();
    repaint();
    if (isVisible())
        focusStepList();
}

void InteractiveRebasePage::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (visible)
        focusStepList();
}

void InteractiveRebasePage::focusStepList()
{
    // The pane is null while a rebuild is under way, and a page not yet in a window has nowhere to
    // take the focus.
    if (m_stepListPane && window())
        m_stepListPane->scrollView()->setFocus(true);
}

void InteractiveRebasePage::repaint()
{
    if (window())
        update();
}

std::string InteractiveRebasePage::statusText() const
{
    switch (m_state) {
    case Editing:
        // A plan error takes precedence over the "No changes" text, and both over the summary.
        if (auto error = m_plan.validate())
            return *error;
        return m_plan.isUnchanged() ? "No changes \u2014 nothing to rebase" : planSummaryText();
    case Running: return runningStatusText();
    case Completed: return completedText();
    }
    return {};
}

// [SECTION] Building

void InteractiveRebasePage::rebuild()
{
    // m_stepListPane does not own the pane, so it is cleared before clearChildren destroys the
    // widgets; buildStepList or buildProgressList sets it again. No other pointer to a child may
    // be kept across a rebuild.
    m_stepListPane = nullptr;
    setLayout(nullptr);
    clearChildren();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    layout->addWidget(buildBreadcrumb(), rebaseRowItem(52));
    layout->addWidget(buildBody(), fillStretchItem());
    setLayout(std::move(layout));
    relayout();
}

std::unique_ptr<Widget> InteractiveRebasePage::buildBreadcrumb()
{
    const Palette& p = currentPalette();
    // Indexed by the numeric value of m_state, so the titles must stand in the order Editing,
    // Running, Completed.
    static constexpr std::array<const char*, 3> titles = { "Edit commits", "Rebasing", "Rebase complete" };
    auto bar = std::make_unique<Panel>(p[4], p[9], Panel::Bottom);
    auto layout = makeRebasePaddedLayout(FlexDirection::Row, AlignItems::Center, 0, 0, 20);
    layout->addWidget(makeBreadcrumb("Repository", titles[std::size_t(m_state)], [this] { closeRequested.emit(); }),
        spacerItem());
    bar->setLayout(std::move(layout));
    return bar;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildBody()
{
    auto body = std::make_unique<Panel>(currentPalette()[4], 0, 0);
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    // Running and Completed share the progress list, since showRunning and showCompleted both fill
    // m_rebaseState before rebuilding.
    layout->addWidget(m_state == Editing ? buildStepList() : buildProgressList(), fillStretchItem());
    std::unique_ptr<Widget> footer = m_state == Editing ? buildFooter()
        : m_state == Running                            ? buildRunningFooter()
                                                        : buildCompletedFooter();
    layout->addWidget(std::move(footer), rebaseRowItem(56));
    body->setLayout(std::move(layout));
    return body;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildStepList()
{
    auto list = std::make_unique<Widget>();
    auto layout = makeRebasePaddedLayout(FlexDirection::Column, AlignItems::Stretch, 8, 16, 16);
    std::int32_t rowsHeight = 0;
    for (std::size_t i = 0; i < m_plan.steps.size(); ++i) {
        // The same height goes into the sum and into the row's layout item. Three steps with one
        // reword give 56 + 96 + 56 = 208, and a list height of 32 + 208 + 16 = 256.
        const std::int32_t height = m_plan.steps[i].action == RebaseAction::reword ? rebaseRewordRowHeight : rebaseEditRowHeight;
        rowsHeight += height;
        layout->addWidget(buildRow(i), rebaseRowItem(height));
    }
    list->setLayout(std::move(layout));
    auto pane = std::make_unique<FittedScrollPane>(std::move(list), rebaseStepListHeight(rowsHeight, m_plan.steps.size()));
    // Taken before the pane is handed to the widget tree, which owns it from then on;
    // focusStepList reaches the scroll view through this pointer.
    m_stepListPane = pane.get();
    return pane;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildRow(std::size_t index)
{
    const Palette& p = currentPalette();
    // The reference serves only while the row is built. The handlers below capture the index
    // instead, because moving steps changes what a reference into the vector stands for; the
    // rebuild after a move creates rows with fresh indices.
    const RebasePlanStep& step = m_plan.steps[index];
    auto row = std::make_unique<RoundPanel>(p[0], p[9], 8.0f, 1.0f);
    // Centred: the row is a little taller than its lines, and they should not cling to its top.
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 6, JustifyContent::Center);
    column->setPadding(8, 12, 8, 12);

    auto line = std::make_unique<Widget>();
    auto lineLayout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    auto up = makeButton("\u2191", SecondaryButton, 0);
    // The first row cannot move up, which also keeps index - 1 in the handler from wrapping; the
    // last row is barred from moving down in the same way.
    up->setEnabled(index > 0);
    up->clicked.connect([this, index](ButtonClickEvent&) { moveStep(index, index - 1); });
    lineLayout->addWidget(std::move(up), fixedItem());
    auto down = makeButton("\u2193", SecondaryButton, 0);
    down->setEnabled(index + 1 < m_plan.steps.size());
    down->clicked.connect([this, index](ButtonClickEvent&) { moveStep(index, index + 1); });
    lineLayout->addWidget(std::move(down), fixedItem());

    auto select = makeSelect("", makeCompactSelectStyle(p));
    for (RebaseAction action : rebaseSelectableActions)
        select->addItem(std::string(rebaseActionWord(action)));
    const auto code = static_cast<std::int32_t>(step.action);
    // An action outside the selectable ones leaves the select without a choice instead of showing
    // a wrong one.
    if (code >= 0 && code < std::int32_t(rebaseSelectableActions.size()))
        select->setSelectedIndex(std::size_t(code));
    // Connected after the initial selection, so filling the control does not call setStepAction.
    select->selectionChanged.connect([this, index](std::optional<std::size_t> selection) { setStepAction(index, selection); });
    select->setPreferredSize({ 96, 26 });
    lineLayout->addWidget(std::move(select), fixedBasisItem(96));

    lineLayout->addWidget(makeBadgeLabel(rebaseShortId(step.commitId)), fixedItem());
    lineLayout->addWidget(makeRowLabel(step.subject, step.action == RebaseAction::drop ? p[13] : p[12], 12.5f, false),
        spacerItem());
    line->setLayout(std::move(lineLayout));
    column->addWidget(std::move(line), rebaseRowItem(30));

    if (step.action == RebaseAction::reword) {
        // A message already typed survives rebuilds through newMessage; the subject is only the
        // starting text.
        auto field = std::make_unique<TextField>(step.newMessage.value_or(step.subject), nullptr, 1024);
        TextField* plain = field.get();
        // The raw pointer remains good after the field is moved into the column, as the handler
        // hangs on the field's own signal and goes with it.
        field->textChanged.connect([this, index, plain](TextChangedEvent&) { setStepMessage(index, plain->text()); });
        column->addWidget(std::move(field), rebaseRowItem(30));
    }
    row->setLayout(std::move(column));
    return row;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildProgressList()
{
    auto list = std::make_unique<Widget>();
    auto layout = makeRebasePaddedLayout(FlexDirection::Column, AlignItems::Stretch, 8, 16, 16);
    for (const RebaseStateStep& step : m_rebaseState.steps)
        layout->addWidget(buildProgressRow(step), rebaseRowItem(rebaseProgressRowHeight));
    list->setLayout(std::move(layout));
    const std::size_t rows = m_rebaseState.steps.size();
    // All progress rows are equally high, so a product replaces the running sum: four rows give 32
    // + 176 + 24 = 232.
    auto pane = std::make_unique<FittedScrollPane>(std::move(list),
        rebaseStepListHeight(std::int32_t(rows) * rebaseProgressRowHeight, rows));
    m_stepListPane = pane.get();
    return pane;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildProgressRow(const RebaseStateStep& step)
{
    const Palette& p = currentPalette();
    // The two lookups have opposite priorities: the action recorded from the plan wins over the
    // one in the state, while the planned subject only fills in for an empty one.
    const RebaseAction action = displayedAction(step.commitId, step.action);
    const std::string subject = step.subject.empty() ? plannedSubject(step.commitId) : step.subject;
    const bool stopped = step.status == RebaseStepStatus::stopped;
    const bool pending = step.status == RebaseStepStatus::pending;

    const char* icon = "\u25cb";
    std::uint32_t iconColor = p[13];
    // Drop is tested first, so a dropped step shows the dash whatever its status. Of the rest, a
    // stopped step gets the triangle, a pending one keeps the circle, and any other status gets
    // the tick.
    if (action == RebaseAction::drop) {
        icon = "\u2014";
    } else if (stopped) {
        icon = "\u25b8";
        iconColor = p[15];
    } else if (!pending) {
        icon = "\u2713";
        iconColor = p[18];
    }
    const std::uint32_t subjectColor = action == RebaseAction::drop || pending ? p[13] : p[12];

    auto row = std::make_unique<RoundPanel>(stopped ? p[2] : p[0], p[9], 8.0f, 1.0f);
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    layout->setPadding(8, 12, 8, 12);
    layout->addWidget(makeRowLabel(icon, iconColor, 13, true), fixedBasisItem(16));
    layout->addWidget(makeRowLabel(std::string(rebaseActionWord(action)), iconColor, 11.5f, false), fixedBasisItem(56));
    layout->addWidget(makeBadgeLabel(rebaseShortId(step.commitId)), fixedItem());
    layout->addWidget(makeRowLabel(subject, subjectColor, 12.5f, stopped), spacerItem());
    row->setLayout(std::move(layout));
    return row;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildFooter()
{
    const Palette& p = currentPalette();
    std::unique_ptr<FlexLayout> layout;
    auto footer = makeRebaseFooterPanel(layout);
    const std::optional<std::string> error = m_plan.validate();
    const bool unchanged = m_plan.isUnchanged();
    // The text may shrink but not grow: a long message gives way in a narrow window while the
    // buttons keep their size.
    layout->addWidget(makeRowLabel(statusText(), error ? p[17] : p[13], 11.5f, false), { .grow = 0, .shrink = 1 });
    layout->addWidget(makeRebaseSpacer(), spacerItem());
    auto cancel = makeButton("Cancel", SecondaryButton, 84);
    cancel->clicked.connect([this](ButtonClickEvent&) { closeRequested.emit(); });
    layout->addWidget(std::move(cancel), fixedItem());
    auto start = makeButton("Start rebase", PrimaryButton, 130);
    // An invalid plan and an unchanged one both block the start; startRebase repeats the test.
    start->setEnabled(!error && !unchanged);
    start->clicked.connect([this](ButtonClickEvent&) { startRebase(); });
    layout->addWidget(std::move(start), fixedItem());
    footer->setLayout(std::move(layout));
    return footer;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildRunningFooter()
{
    const Palette& p = currentPalette();
    std::unique_ptr<FlexLayout> layout;
    auto footer = makeRebaseFooterPanel(layout);
    const bool conflicts = m_conflictCount > 0;
    // Either condition alone colours the status as an alarm, but only conflicts bring up the
    // Resolve button below.
    const bool alarming = conflicts || !m_rebaseState.unreadable.empty();
    auto status = makeRowLabel(runningStatusText(), alarming ? p[17] : p[13], 11.5f, false);
    status->setTooltip(status->text()); // a narrow window cuts a long reason
    layout->addWidget(std::move(status), { .grow = 0, .shrink = 1 });
    layout->addWidget(makeRebaseSpacer(), spacerItem());
    if (conflicts) {
        auto resolve = makeButton("Resolve", PrimaryButton, 100);
        resolve->clicked.connect([this](ButtonClickEvent&) { resolveRequested.emit(); });
        layout->addWidget(std::move(resolve), fixedItem());
    }
    layout->addWidget(sequencerButton("Abort", SecondaryButton, SequencerAction::abort, sequencerActionRequested, 84), fixedItem());
    layout->addWidget(sequencerButton("Skip", SecondaryButton, SequencerAction::skip, sequencerActionRequested, 84), fixedItem());
    // While Resolve is shown it is the primary button and Continue steps back, so the footer has
    // one primary button at a time.
    layout->addWidget(sequencerButton("Continue", conflicts ? SecondaryButton : PrimaryButton,
                          SequencerAction::continueOperation, sequencerActionRequested, 110),
        fixedItem());
    footer->setLayout(std::move(layout));
    return footer;
}

std::unique_ptr<Widget> InteractiveRebasePage::buildCompletedFooter()
{
    std::unique_ptr<FlexLayout> layout;
    auto footer = makeRebaseFooterPanel(layout);
    layout->addWidget(makeRowLabel(completedText(), currentPalette()[18], 11.5f, false), { .grow = 0, .shrink = 1 });
    layout->addWidget(makeRebaseSpacer(), spacerItem());
    auto finish = makeButton("Finish", PrimaryButton, 110);
    // Finish, Cancel and the breadcrumb all emit closeRequested; the page does not close itself.
    finish->clicked.connect([this](ButtonClickEvent&) { closeRequested.emit(); });
    layout->addWidget(std::move(finish), fixedItem());
    footer->setLayout(std::move(layout));
    return footer;
}

// [SECTION] Texts

std::string InteractiveRebasePage::planSummaryText() const { return rebasePlanSummaryText(m_plan); }

std::string InteractiveRebasePage::runningStatusText() const
{
    // The steps shown lack what could not be read: say so before anything that counts them.
    if (!m_rebaseState.unreadable.empty())
        return "Could not read git's rebase state: " + m_rebaseState.unreadable;
    // Conflicts outrank the progress count, because they are what has to be dealt with before
    // Continue.
    if (m_conflictCount > 0)
        return std::to_string(m_conflictCount) + " conflict(s) \u2014 resolve, then Continue";
    std::string text = "Applied " + std::to_string(countKeptRebaseSteps(m_rebaseState)) + " of "
        + std::to_string(m_rebaseState.steps.size());
    // Only the first stopped step decides. If its action is edit, the text asks to amend and names
    // the commit; a stop at another action, or no stopped step, ends in "paused".
    for (const RebaseStateStep& step : m_rebaseState.steps) {
        if (step.status != RebaseStepStatus::stopped)
            continue;
        if (step.action == RebaseAction::edit)
            return text + " \u00b7 stopped to edit " + rebaseShortId(step.commitId) + " \u2014 amend, then Continue";
        break;
    }
    return text + " \u00b7 paused";
}

std::string InteractiveRebasePage::completedText() const
{
    // Only drops are subtracted, so squashed and fixed-up commits count as applied: five steps
    // with one drop and one squash read "4 commit(s) applied, 1 dropped". The size is made signed
    // before the subtraction.
    const RebasePlanCounts counts = m_plan.counts();
    std::string text = "Rebase complete \u2014 " + std::to_string(std::int64_t(m_plan.steps.size()) - counts.drop)
        + " commit(s) applied";
    if (counts.drop > 0)
        text += ", " + std::to_string(counts.drop) + " dropped";
    return text;
}

RebaseAction InteractiveRebasePage::displayedAction(const std::string& commitId, RebaseAction fallback) const
{
    // The map is empty until startRebase fills it, and setCommits empties it again; the action
    // from the state is used then, as it is for a commit the plan did not hold.
    const auto found = m_plannedActions.find(commitId);
    return found == m_plannedActions.end() ? fallback : found->second;
}

std::string InteractiveRebasePage::plannedSubject(const std::string& commitId) const
{
    // An unknown commit gives an empty subject, and its row then shows just the action and the
    // short id.
    const auto found = m_plannedSubjects.find(commitId);
    return found == m_plannedSubjects.end() ? std::string() : found->second;
}

// [SECTION] Editing

void InteractiveRebasePage::setStepAction(std::size_t row, std::optional<std::size_t> selection)
{
    // A cleared selection, an index past the list and a row the plan no longer has are all
    // ignored.
    if (!selection || *selection >= rebaseSelectableActions.size() || row >= m_plan.steps.size())
        return;
    RebasePlanStep& step = m_plan.steps[row];
    const RebaseAction action = rebaseSelectableActions[*selection];
    // Choosing the current action again changes nothing and so costs no rebuild.
    if (action == step.action)
        return;
    step.action = action;
    if (action == RebaseAction::reword) {
        // Switching to reword starts from the subject. Switching away drops the typed message, so
        // a later return to reword starts from the subject again.
        if (!step.newMessage)
            step.newMessage = step.subject;
    } else {
        step.newMessage.reset();
    }
    // The row height and the message field depend on the action, so the list must be built anew,
    // but not from inside the select's own signal.
    scheduleRebuild();
}

void InteractiveRebasePage::setStepMessage(std::size_t row, std::string text)
{
    // No rebuild here: it would destroy the field being typed in. A cleared field is stored as an
    // empty message, which differs from having none.
    if (row < m_plan.steps.size())
        m_plan.steps[row].newMessage = std::move(text);
}

void InteractiveRebasePage::moveStep(std::size_t from, std::size_t to)
{
    m_plan.moveStep(from, to);
    scheduleRebuild();
}

void InteractiveRebasePage::scheduleRebuild()
{
    // Called from handlers of widgets that a rebuild destroys, so the work is posted to run after
    // the handler has returned. Without an application object nothing is posted and the old
    // widgets stay.
    auto* app = glimra::ui::Application::instance();
    if (!app)
        return;
    // The page may be gone when the posted call runs. The weak pointer does not keep m_alive in
    // being and is tested before this is used.
    app->post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            applyRebuild();
    });
}

void InteractiveRebasePage::applyRebuild()
{
    // Unlike the state changes above, a rebuild after an edit does not move the focus to the list.
    rebuild();
    repaint();
}

void InteractiveRebasePage::startRebase()
{
    // Checked again because typing a message changes the plan without rebuilding the footer, so
    // the button's enabled state can be older than the plan.
    if (m_plan.validate() || m_plan.isUnchanged())
        return;
    // Cleared first because emplace keeps an existing entry: values from an earlier start would
    // win over the present ones.
    m_plannedSubjects.clear();
    m_plannedActions.clear();
    for (const RebasePlanStep& step : m_plan.steps) {
        m_plannedSubjects.emplace(step.commitId, step.subject);
        m_plannedActions.emplace(step.commitId, step.action);
    }
    // Emitted last, so that the maps are ready if a listener calls showRunning at once. The page
    // itself stays in Editing until that call.
    startRequested.emit(m_plan);
}

} // namespace vantor::desktop
