/*
 * Asks for a user name and a password in a dialog with two text fields. The constructor sizes and
 * prepares the frame, then buildContent stacks the prompt, the fields and the buttons in a column.
 * The fields belong to the widget tree and the dialog keeps plain pointers to them, so callers
 * must read the entries while the dialog still exists.
 */
#include "desktop/kit/credentialDialog.h"

#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

// The credential dialog's own button styles: Cancel without a focus border,
// Sign In in the text-on-accent colour.
std::shared_ptr<PushButtonStyle> cancelStyle(const Palette& p)
{
    auto style = std::make_shared<PushButtonStyle>(p[3], p[12], p[9], 1.0f, 6.0f, uiFont(700, 12), 12.0f, 20.0f, 8.0f);
    style->hoverBackground = p[6];
    style->pressedBackground = p[7];
    return style;
}

std::shared_ptr<PushButtonStyle> signInStyle(const Palette& p)
{
    auto style
        = std::make_shared<PushButtonStyle>(p[15], p[16], 0x00000000, 0.0f, 6.0f, uiFont(700, 12), 12.0f, 20.0f, 8.0f);
    style->hoverBackground = darkenedColor(p[15]);
    return style;
}

// The pointer is taken before the field's ownership moves into the form row; it stays usable as
// long as the column's widgets live.
TextField* addField(FlexLayout& column, const char* label)
{
    auto input = std::make_unique<TextField>("", makeTextFieldStyle(), 1024);
    TextField* field = input.get();
    column.addWidget(makeFormField(label, "", std::move(input), nullptr),
        { .grow = 0, .shrink = 0, .basis = 58, .alignSelf = AlignSelf::Stretch });
    return field;
}

constexpr int credentialHeight = 252;

// One source for the prompt, so the text used to size the dialog and the text shown in it cannot
// differ.
DialogSentence credentialPrompt(const std::string& credentialsFor)
{
    return { "Enter credentials for: " + credentialsFor, 400, 12 };
}

} // namespace

CredentialDialog::CredentialDialog(Window* parent, const std::string& credentialsFor)
    : Dialog(parent, centredDialogRect(parent, 400, credentialHeight, credentialPrompt(credentialsFor)),
          "Authentication Required", 0)
    , m_credentialsFor(credentialsFor)
{
    prepareDialogFrame(*this);
    buildContent();
}

CredentialDialog::~CredentialDialog() = default;

// Reads the field's present text, whichever button ended the dialog; the caller has to check the
// result of the dialog itself.
std::string CredentialDialog::username() const { return m_usernameField ? m_usernameField->text() : std::string(); }

std::string CredentialDialog::password() const { return m_passwordField ? m_passwordField->text() : std::string(); }

void CredentialDialog::buildContent()
{
    const Palette& p = currentPalette();
    auto column = makeDialogColumn(12);
    column->addWidget(
        makeDialogSentence(credentialPrompt(m_credentialsFor), p[12], *this, credentialHeight), fixedItem());
    m_usernameField = addField(*column, "Username");
    m_passwordField = addField(*column, "Password");
    // Only the second field is switched to password mode; the user name stays readable while it is
    // typed.
    m_passwordField->setPasswordMode(true);
    addDialogButtons(*this, *column,
        { { "Cancel", cancelStyle(p), [this] { reject(); }, DialogButtonRole::cancel },
            { "Sign In", signInStyle(p), [this] { accept(); }, DialogButtonRole::confirm } });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
