// The commit card: message, "Amend previous commit" and the commit button.
// It exists while something is staged and stays through the reloads meanwhile;
// what the user wrote and ticked also lives in the page's draft of the
// repository, for the card built after a rebuild.

#include "desktop/changes/changesPage.h"

#include "common/isolatedName.h"
#include "desktop/changes/changesPageSupport.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/lineCountsText.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/textChangedEvent.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

/** What the card says of the staged files' lines, binary files told apart. */
LineTotalsText stagedTotals(const std::vector<WorkingFileChange>& files)
{
    int added = 0, removed = 0;
    std::size_t binary = 0;
    for (const WorkingFileChange& change : files) {
        added += change.added;
        removed += change.removed;
        binary += change.binary ? 1 : 0;
    }
    return lineTotalsText(added, removed, binary, files.size());
}

std::string stagedSummary(const std::vector<WorkingFileChange>& files)
{
    return std::to_string(files.size()) + " staged \u00B7";
}

} // namespace

std::unique_ptr<Widget> ChangesPage::buildCommitCard()
{
    const Palette& p = currentPalette();
    const LineTotalsText totals = m_countsKnown ? stagedTotals(m_workingChanges.staged) : LineTotalsText {};

    auto card = makeChangesCard();
    auto layout = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 10);
    layout->setPadding(12, 16, 16, 16);

    auto header = makeHeaderRowLayout();
    header->addWidget(makeTextLabel("Commit message", p[11], 12.0f, true), fixedItem());
    m_commitStagedLabel = header->addWidget(makeTextLabel(stagedSummary(m_workingChanges.staged), p[13], 11.0f, false),
        fixedItem());
    m_commitAddedLabel = header->addWidget(makeSmallMonoLabel(totals.added, p[18]), fixedItem());
    m_commitRemovedLabel = header->addWidget(makeSmallMonoLabel(totals.removed, p[17]), fixedItem());
    m_commitBinaryLabel = header->addWidget(makeSmallMonoLabel(totals.binary, p[13]), fixedItem());
    keepWhole(layout->addWidget(widgetWithLayout(std::move(header)), fixedBasisItem(22)));

    const std::string draftKey = m_repoPath.string();
    const CommitDraft draft = m_commitDrafts.contains(draftKey) ? m_commitDrafts.at(draftKey) : CommitDraft {};
    auto message = makeTextField("", makeTextFieldStyle());
    message->setText(draft.message);
    message->textChanged.connect([this, draftKey](TextChangedEvent& event) { m_commitDrafts[draftKey].message = event.newText(); });
    m_commitMessageField = message.get();
    layout->addWidget(std::move(message), fixedBasisItem(34));

    auto amend = makeTogglePill(draft.amend, "Amend previous commit",
        [this, draftKey](bool checked) { m_commitDrafts[draftKey].amend = checked; });
    m_amendToggle = dynamic_cast<CheckBox*>(amend.get());
    layout->addWidget(std::move(amend), fixedBasisItem(24));

    auto buttons = makeHeaderRowLayout();
    buttons->addWidget(std::make_unique<Widget>(), spacerItem());
    auto commit = makeButton(commitButtonText(), PrimaryButton, 0);
    commit->clicked.connect([this](ButtonClickEvent&) { commitClicked(); });
    m_commitButton = commit.get();
    // A branch name longer than the card has room for gives way to "…": the button shrinks, to its least width.
    buttons->addWidget(std::move(commit), { .grow = 0, .shrink = 1 });
    layout->addWidget(widgetWithLayout(std::move(buttons)), fixedBasisItem(30));

    card->setLayout(std::move(layout));
    m_commitCard = card.get();
    return card;
}

void ChangesPage::forgetCommitCard()
{
    m_commitCard = nullptr;
    m_commitMessageField = nullptr;
    m_amendToggle = nullptr;
    m_commitButton = nullptr;
    m_commitStagedLabel = nullptr;
    m_commitAddedLabel = nullptr;
    m_commitRemovedLabel = nullptr;
    m_commitBinaryLabel = nullptr;
}

void ChangesPage::refreshCommitCard()
{
    if (!m_commitCard)
        return;
    setLabelText(*m_commitStagedLabel, stagedSummary(m_workingChanges.staged));
    if (Widget* header = m_commitStagedLabel->parent())
        header->relayout();
    if (m_countsKnown)
        updateCommitCardSums();
    // Whatever the user writes or ticks is kept in the draft: without one, the card's message
    // was committed (and something else has been staged since).
    if (!m_commitDrafts.contains(m_repoPath.string())) {
        m_commitMessageField->setText("");
        if (m_amendToggle)
            m_amendToggle->setChecked(false);
    }
}

std::string ChangesPage::commitButtonText() const
{
    return "Commit to " + (m_branchName.empty() ? std::string("HEAD") : isolatedName(m_branchName));
}

Widget* ChangesPage::commitButton() const
{
    return m_commitButton;
}

void ChangesPage::setBranchName(const std::string& branch)
{
    if (branch == m_branchName)
        return;
    m_branchName = branch;
    if (!m_commitButton)
        return;
    // In place, like the sums: rebuilding the card would take the focus from the message.
    m_commitButton->setText(commitButtonText());
    m_commitButton->setPreferredSize({ m_commitButton->widthForLabel(), m_commitButton->preferredSize().height });
    if (Widget* row = m_commitButton->parent())
        row->relayout();
    relayout(); // a longer name may need a wider main column
}

void ChangesPage::updateCommitCardSums()
{
    if (!m_commitAddedLabel || !m_commitRemovedLabel || !m_commitBinaryLabel)
        return;
    // In place: rebuilding the card would drop the message being typed.
    LineTotalsText totals = stagedTotals(m_workingChanges.staged);
    setLabelText(*m_commitAddedLabel, std::move(totals.added));
    setLabelText(*m_commitRemovedLabel, std::move(totals.removed));
    setLabelText(*m_commitBinaryLabel, std::move(totals.binary));
    if (Widget* header = m_commitAddedLabel->parent())
        header->relayout();
}

void ChangesPage::forgetCommitDraft(const std::filesystem::path& repo, const std::string& message)
{
    // The reload after the commit rebuilds the card from what is left here.
    const auto draft = m_commitDrafts.find(repo.string());
    if (draft != m_commitDrafts.end() && draft->second.message == message)
        m_commitDrafts.erase(draft);
}

void ChangesPage::commitClicked()
{
    // A second click while the commit (or another operation) runs would be refused by the
    // runner as a failed task, whose end would also end the busy state of the one running.
    if (!m_commitMessageField || m_busy)
        return;
    std::string message = m_commitMessageField->text();
    const bool amend = m_amendToggle && m_amendToggle->isChecked();
    if (message.empty() && !amend)
        return;
    commitRequested.emit(std::move(message), amend);
}

} // namespace vantor::desktop
