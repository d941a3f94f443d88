/*
 * Builds a confirmation whose question names the branch, with a tinted warning panel above the
 * buttons when the branch is not fully merged. The constructor and buildContent() get the question
 * and the nominal height from the same two helpers, so the window and the label in it are sized
 * from the same values. The buttons only accept or reject; deleting is left to the caller.
 */
#include "desktop/kit/deleteBranchDialog.h"

#include "common/isolatedName.h"
#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/iconWidget.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/kit/svgIcons.h"
#include "glimra/ui/flexLayout.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

DialogSentence deleteBranchQuestion(const std::string& branch)
{
    return { "Are you sure you want to delete branch '" + isolatedName(branch) + "'?" };
}

// The height while the question takes one line. The 56 extra pixels are the warning's 16 of space
// and the panel's 40, so a change to either belongs here too.
int deleteBranchHeight(bool notFullyMerged) { return notFullyMerged ? 216 : 160; }

} // namespace

// The base class is initialised first, so `branch` is still whole when the question is built from
// it; only then is it moved into m_branch.
DeleteBranchDialog::DeleteBranchDialog(Window* parent, std::string branch, bool notFullyMerged,
    std::filesystem::path assetsDir)
    : Dialog(parent, centredDialogRect(parent, 400, deleteBranchHeight(notFullyMerged), deleteBranchQuestion(branch)),
          "Delete Branch", 0)
    , m_branch(std::move(branch))
    , m_notFullyMerged(notFullyMerged)
    , m_assetsDir(std::move(assetsDir))
{
    prepareDialogFrame(*this);
    buildContent();
}

DeleteBranchDialog::~DeleteBranchDialog() = default;

void DeleteBranchDialog::buildContent()
{
    auto column = makeDialogColumn(0);
    column->addWidget(makeDialogSentence(deleteBranchQuestion(m_branch), currentPalette()[11], *this,
                          deleteBranchHeight(m_notFullyMerged)),
        fixedItem());
    if (m_notFullyMerged) {
        column->addWidget(makeVerticalSpace(16), fixedItem());
        column->addWidget(makeWarningPanel(), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });
    }
    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Delete", makeDangerButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

std::unique_ptr<Widget> DeleteBranchDialog::makeWarningPanel() const
{
    const std::uint32_t warning = currentPalette()[19];
    // The panel's two colours keep the warning's hue and differ in the alpha byte: 0x1E is 30 of
    // 255, about 12%, and 0x50 is 80, about 31%.
    const std::uint32_t hue = warning & 0x00FFFFFF;
    auto panel = std::make_unique<RoundPanel>(hue | 0x1E000000, hue | 0x50000000, 6.0f, 1.0f);
    // Width 0 will do because the column stretches the panel.
    panel->setPreferredSize({ 0, 40 });
    auto layout = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 8);
    layout->setPadding(10, 10, 10, 10);
    layout->addWidget(std::make_unique<IconWidget>(loadTintedSvgIcon(m_assetsDir / "warning.svg", warning, 16), 16),
        fixedItem());
    layout->addWidget(makeDialogText("This branch is not fully merged.", 700, 13, warning), fixedItem());
    panel->setLayout(std::move(layout));
    return panel;
}

} // namespace vantor::desktop
