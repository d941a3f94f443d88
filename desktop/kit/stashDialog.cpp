/*
 * Builds a modal question with one text field and two buttons. The constructor frames the dialog,
 * then fills it; afterwards the caller reads the typed text through message(), which looks it up
 * in the live field, so the dialog must still exist at that point.
 */
#include "desktop/kit/stashDialog.h"

#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

using namespace glimra::ui;

StashDialog::StashDialog(Window* parent)
    : Dialog(parent, centredDialogRect(parent, 400, 196), "Stash Changes", 0)
{
    prepareDialogFrame(*this);
    buildContent();
}

StashDialog::~StashDialog() = default;

// Gives an empty string while no field has been built.
std::string StashDialog::message() const { return m_messageField ? m_messageField->text() : std::string(); }

void StashDialog::buildContent()
{
    const Palette& p = currentPalette();
    auto column = makeDialogColumn(12);
    column->addWidget(makeDialogText("Save current changes to the stash.", 400, 13, p[12]), fixedItem());
    auto input = std::make_unique<TextField>("", makeTextFieldStyle(), 1024);
    // Taken before the move below empties `input`; the layout owns the field, and this pointer
    // only borrows it.
    m_messageField = input.get();
    column->addWidget(makeFormField("Message", "optional", std::move(input), nullptr),
        { .grow = 0, .shrink = 0, .basis = 58, .alignSelf = AlignSelf::Stretch });
    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Stash Changes", makePrimaryButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
