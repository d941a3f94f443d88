/*
 * Lays one text field over the whole popup and hands the popup's own key presses to it. The owner
 * sets onClosed after construction; closing uses it up, and destruction drops it without a call.
 */
#include "desktop/kit/branchRenamePopup.h"

#include "desktop/kit/styleMakers.h"
#include "glimra/ui/textField.h"

#include <algorithm>

namespace vantor::desktop {

using namespace glimra::ui;

BranchRenamePopup::BranchRenamePopup(Widget* anchor, int width, int height, const std::string& text)
    : Popup(anchor, std::max(width, 0), std::max(height, 0))
{
    auto field = std::make_unique<TextField>(text, makeTextFieldStyle(), 1024);
    field->setGeometry({ 0, 0, std::max(width, 0), std::max(height, 0) });
    field->setSelection(0, field->text().size());
    field->setCaretForced(true);
    m_textField = addChild(std::move(field));
}

BranchRenamePopup::~BranchRenamePopup() { onClosed = nullptr; }

void BranchRenamePopup::popupAt(Point point) { move(point); }

void BranchRenamePopup::close()
{
    // Emptied before the call, so a callback that calls close again cannot run a second time.
    if (auto closed = std::exchange(onClosed, nullptr))
        closed();
    Popup::close();
}

void BranchRenamePopup::keyPressEvent(KeyPressEvent& event)
{
    if (!m_textField || m_forwardingKey)
        return; // a key bubbling back from the field
    m_forwardingKey = true;
    const bool accepted = m_textField->dispatchKeyPress(event.key(), event.modifiers(), event.text());
    m_forwardingKey = false;
    if (accepted)
        event.accept();
}

} // namespace vantor::desktop
