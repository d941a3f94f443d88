/*
 * Asks for a key's passphrase in a column of sentence, password field and two buttons. The
 * constructor works out the window rectangle and prepares the frame before it adds the content.
 * The buttons end the dialog through accept or reject, and the typed text stays in the field,
 * where passphrase() reads it.
 */
#include "desktop/settings/passphraseDialog.h"

#include "common/isolatedName.h"
#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

constexpr int passphraseHeight = 196;

// The constructor sizes the window with this sentence and buildContent shows it, so a change of
// wording here reaches both.
DialogSentence passphrasePrompt(const std::string& keyPath)
{
    return { "Enter the passphrase of " + isolatedName(keyPath) + " to add it to ssh-agent.", 400, 12 };
}

} // namespace

PassphraseDialog::PassphraseDialog(Window* parent, const std::string& keyPath)
    : Dialog(parent, centredDialogRect(parent, 420, passphraseHeight, passphrasePrompt(keyPath)), "Unlock SSH Key", 0)
{
    prepareDialogFrame(*this);
    buildContent(keyPath);
}

PassphraseDialog::~PassphraseDialog() = default;

// Empty when nothing was typed as well as when there is no field.
std::string PassphraseDialog::passphrase() const { return m_field ? m_field->text() : std::string(); }

void PassphraseDialog::buildContent(const std::string& keyPath)
{
    const Palette& p = currentPalette();
    auto column = makeDialogColumn(12);
    column->addWidget(makeDialogSentence(passphrasePrompt(keyPath), p[12], *this, passphraseHeight), fixedItem());
    auto input = std::make_unique<TextField>("", makeTextFieldStyle(), 1024);
    input->setPasswordMode(true);
    // Taken before the move below: the form field receives the ownership, and m_field only points
    // at the input.
    m_field = input.get();
    column->addWidget(makeFormField("Passphrase", "", std::move(input), nullptr),
        { .grow = 0, .shrink = 0, .basis = 58, .alignSelf = AlignSelf::Stretch });
    addDialogButtons(*this, *column,
        { { "Cancel", makeSecondaryButtonStyle(), [this] { reject(); }, DialogButtonRole::cancel },
            { "Unlock", makePrimaryButtonStyle(), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
