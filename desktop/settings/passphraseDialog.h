#pragma once

#include "glimra/ui/dialog.h"

#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

/**
 * "Unlock SSH Key": asks for the passphrase of one private key before it is
 * loaded into ssh-agent. The field shows bullets and gives nothing to the
 * clipboard; nothing is stored or logged. exec returns 1 for Unlock, 0 when
 * the user cancels or closes the window.
 */
class PassphraseDialog : public glimra::ui::Dialog {
public:
    PassphraseDialog(glimra::ui::Window* parent, const std::string& keyPath);
    ~PassphraseDialog() override;

    /** Exactly as typed. */
    std::string passphrase() const;
    glimra::ui::TextField* passphraseField() const { return m_field; }

private:
    void buildContent(const std::string& keyPath);

    glimra::ui::TextField* m_field = nullptr;
};

} // namespace vantor::desktop
