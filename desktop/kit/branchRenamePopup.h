#pragma once

// BranchRenamePopup: a pre-filled, fully selected text field laid over a tree
// item to rename a branch, edit a remote's URL or name a new branch. Every key
// the window routes to the popup goes to the field, which takes keys without
// having the focus; the owner's handler on the field's key-press signal
// decides what Enter and Escape do.

#include "glimra/ui/popup.h"

#include <functional>
#include <string>

namespace glimra::ui {
class TextField;
}

namespace vantor::desktop {

class BranchRenamePopup : public glimra::ui::Popup {
public:
    /** width x height (negative values become 0) holding the text, selected whole. */
    BranchRenamePopup(glimra::ui::Widget* anchor, int width, int height, const std::string& text);
    ~BranchRenamePopup() override;

    /** Moves the popup's top-left corner to the window point, keeping its size. */
    void popupAt(glimra::ui::Point point);
    glimra::ui::TextField* textField() const { return m_textField; }

    /** Runs once, when the popup closes (not when it is destroyed open). */
    std::function<void()> onClosed;

    void close() override;

protected:
    void keyPressEvent(glimra::ui::KeyPressEvent& event) override;

private:
    glimra::ui::TextField* m_textField = nullptr;
    bool m_forwardingKey = false;
};

} // namespace vantor::desktop
