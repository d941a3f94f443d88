#pragma once

#include "glimra/ui/dialog.h"

#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

/**
 * "Authentication Required": asks for a user name and a password for what the
 * caller names (an operation's title or a clone URL). The password field
 * shows bullets and gives nothing to the clipboard. The credentials live only
 * in the two fields and in the strings the accessors return; nothing is
 * stored, checked or logged. exec returns 1 for Sign In (also with empty fields).
 */
class CredentialDialog : public glimra::ui::Dialog {
public:
    CredentialDialog(glimra::ui::Window* parent, const std::string& credentialsFor);
    ~CredentialDialog() override;

    /** Exactly as typed; "" when the field does not exist. */
    std::string username() const;
    std::string password() const;

    glimra::ui::TextField* usernameField() const { return m_usernameField; }
    glimra::ui::TextField* passwordField() const { return m_passwordField; }

private:
    void buildContent();

    std::string m_credentialsFor;
    glimra::ui::TextField* m_usernameField = nullptr;
    glimra::ui::TextField* m_passwordField = nullptr;
};

} // namespace vantor::desktop
