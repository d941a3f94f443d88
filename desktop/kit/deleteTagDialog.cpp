/*
 * Asks whether to delete one tag and reports the answer through accept() or reject(); the deletion
 * itself is not done here.
 */
#include "desktop/kit/deleteTagDialog.h"

#include "common/isolatedName.h"
#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int deleteTagHeight = 160;

// Called by the constructor to size the window and by buildContent() to fill it, so both wrap the
// same text.
DialogSentence deleteTagQuestion(const std::string& tag)
{
    return { "Are you sure you want to delete tag '" + isolatedName(tag) + "'?" };
}

} // namespace

// The question is built from `tag` in the base initialiser, which runs before the string is moved
// into m_tag.
DeleteTagDialog::DeleteTagDialog(Window* parent, std::string tag)
    : Dialog(parent, centredDialogRect(parent, 400, deleteTagHeight, deleteTagQuestion(tag)), "Delete Tag", 0)
    , m_tag(std::move(tag))
{
    prepareDialogFrame(*this);
    buildContent();
}

DeleteTagDialog::~DeleteTagDialog() = default;

void DeleteTagDialog::buildContent()
{
    auto column = makeDialogColumn(0);
    column->addWidget(
        makeDialogSentence(deleteTagQuestion(m_tag), currentPalette()[11], *this, deleteTagHeight), fixedItem());
    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Delete", makeDangerButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
