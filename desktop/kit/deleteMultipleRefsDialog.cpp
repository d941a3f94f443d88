#include "desktop/kit/deleteMultipleRefsDialog.h"

#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"

namespace vantor::desktop {

using namespace glimra::ui;

DeleteMultipleRefsDialog::DeleteMultipleRefsDialog(Window* parent, std::string message)
    : Dialog(parent, centredDialogRect(parent, 400, 160), "Delete", 0)
    , m_message(std::move(message))
{
    prepareDialogFrame(*this);
    buildContent();
}

DeleteMultipleRefsDialog::~DeleteMultipleRefsDialog() = default;

void DeleteMultipleRefsDialog::buildContent()
{
    auto column = makeDialogColumn(0);
    column->addWidget(makeDialogText(m_message, 400, 13, currentPalette()[11]), fixedItem());
    addDialogButtons(*column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); } },
            { "Delete", makeDangerButtonStyle(), [this] { accept(); } } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
