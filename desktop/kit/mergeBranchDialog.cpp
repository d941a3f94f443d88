/*
 * Builds a modal question with five check boxes for git merge and turns their ticks into
 * MergeOptions. The constructor sizes the window from the question, then fills it; each click on a
 * box afterwards runs updateOptionStates, which decides which boxes may still be ticked. The
 * layouts own the boxes, and the dialog keeps plain pointers to them for reading and enabling.
 */
#include "desktop/kit/mergeBranchDialog.h"

#include "common/isolatedName.h"
#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/flexLayout.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int mergeHeight = 310;

// Called twice with the same names: once to size the window and once for the sentence shown in it.
// Both calls go with mergeHeight, so the space reserved matches the text.
DialogSentence mergeQuestion(const std::string& branch, const std::string& target)
{
    return { "Merge branch '" + isolatedName(branch) + "' into '" + isolatedName(target) + "'?" };
}

bool isTicked(const CheckBox* box) { return box && box->isChecked(); }

void enable(CheckBox* box, bool enabled)
{
    if (box)
        box->setEnabled(enabled);
}

} // namespace

MergeBranchDialog::MergeBranchDialog(Window* parent, const std::string& branch, const std::string& target)
    : Dialog(parent, centredDialogRect(parent, 420, mergeHeight, mergeQuestion(branch, target)), "Merge Branch", 0)
{
    prepareDialogFrame(*this);
    buildContent(branch, target);
}

MergeBranchDialog::~MergeBranchDialog() = default;

MergeOptions MergeBranchDialog::options() const
{
    // The values are matched by position, so their order must follow the fields of MergeOptions. A
    // box that was not built reads as unticked.
    return { isTicked(m_noCommitBox), isTicked(m_squashBox), isTicked(m_allowUnrelatedHistoriesBox),
        isTicked(m_ffBox), isTicked(m_ffOnlyBox) };
}

void MergeBranchDialog::buildContent(const std::string& branch, const std::string& target)
{
    const Palette& p = currentPalette();
    auto column = makeDialogColumn(0);
    column->addWidget(makeDialogSentence(mergeQuestion(branch, target), p[11], *this, mergeHeight), fixedItem());
    column->addWidget(makeVerticalSpace(20), fixedItem());
    column->addWidget(makeDialogText("Options", 700, 11, p[13]), fixedItem());
    column->addWidget(makeVerticalSpace(6), fixedItem());

    auto group = std::make_unique<Widget>();
    auto boxes = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 4);
    auto addBox = [&](const char* label) {
        auto box = std::make_unique<CheckBox>(label);
        box->clicked.connect([this](ButtonClickEvent&) { updateOptionStates(); });
        return boxes->addWidget(std::move(box), fixedBasisItem(22));
    };
    m_noCommitBox = addBox("--no-commit");
    m_squashBox = addBox("--squash");
    m_allowUnrelatedHistoriesBox = addBox("--allow-unrelated-histories");
    m_ffBox = addBox("--ff");
    m_ffOnlyBox = addBox("--ff-only");
    group->setLayout(std::move(boxes));
    // 126 is five boxes of 22 and the four gaps of 4 between them (110 + 16). Another box needs 26
    // more here, and room in mergeHeight.
    column->addWidget(std::move(group), { .grow = 0, .shrink = 0, .basis = 126, .alignSelf = AlignSelf::Stretch });

    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Merge", makePrimaryButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

void MergeBranchDialog::updateOptionStates()
{
    // A box's own tick is not part of its own condition, so the ticked one stays enabled and can
    // be unticked. With "--squash" ticked, noSquash is false and both ff boxes go grey, while
    // "--squash" still sees noFf and noFfOnly true.
    const bool noSquash = !isTicked(m_squashBox);
    const bool noFf = !isTicked(m_ffBox);
    const bool noFfOnly = !isTicked(m_ffOnlyBox);
    enable(m_ffBox, noSquash && noFfOnly);
    enable(m_ffOnlyBox, noSquash && noFf);
    enable(m_squashBox, noFf && noFfOnly);
}

} // namespace vantor::desktop
