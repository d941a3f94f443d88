/*
 * Shows the caller's message over Cancel and Delete and reports the choice through accept() or
 * reject(), without touching any ref. The message is shown as it comes, so isolating the names in
 * it falls to the caller.
 */
#include "desktop/kit/deleteMultipleRefsDialog.h"

#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// The height with a one-line message. The constructor and makeDialogSentence() must be given the
// same value, or the label misjudges the room it has.
constexpr int deleteRefsHeight = 160;

} // namespace

DeleteMultipleRefsDialog::DeleteMultipleRefsDialog(Window* parent, std::string message)
    : Dialog(parent, centredDialogRect(parent, 400, deleteRefsHeight, { message }), "Delete", 0)
    , m_message(std::move(message))
{
    prepareDialogFrame(*this);
    buildContent();
}

DeleteMultipleRefsDialog::~DeleteMultipleRefsDialog() = default;

void DeleteMultipleRefsDialog::buildContent()
{
    auto column = makeDialogColumn(0);
    column->addWidget(makeDialogSentence({ m_message }, currentPalette()[11], *this, deleteRefsHeight), fixedItem());
    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Delete", makeDangerButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
