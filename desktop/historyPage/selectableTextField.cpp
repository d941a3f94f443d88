/*
 * Turns an ordinary text field into a selectable label: editing and Tab focus are switched off,
 * the unwanted parts are given transparent colours, and a context menu acts on the field's own
 * selection.
 */
#include "desktop/historyPage/selectableTextField.h"

#include "desktop/historyPage/commitCellPainting.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "glimra/ui/application.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/font.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textFieldStyle.h"

#include <algorithm>

namespace vantor::desktop {

std::unique_ptr<glimra::ui::TextField> makeSelectableTextField(const std::string& text, std::uint32_t colour,
    const glimra::ui::Font& font)
{
    const std::uint32_t selection = withAlpha(currentPalette()[15], 100);
    auto style = std::make_shared<glimra::ui::TextFieldStyle>(0x00000000, colour, selection, 0x00000000, 0x00000000,
        0x00000000, 0.0f, 0.0f, 0.0f, font);
    auto field = std::make_unique<glimra::ui::TextField>(text, style, 1024);
    field->setReadOnly(true);
    field->setFocusable(false);
    // Measured with the same font the style draws with, so that the size fits the text.
    field->setPreferredSize(measureTextSize(text, font));
    // The caret rests at the start: text wider than the field shows its
    // beginning, which in right-to-left text is at the right.
    field->setCursorPosition(0);

    auto menu = std::make_unique<glimra::ui::Menu>();
    // The menu's actions keep this raw pointer. It stays valid when the unique_ptr is returned, as
    // the field itself does not move, and the menu is handed to the field it points at.
    glimra::ui::TextField* plain = field.get();
    menu->addAction("Select All", [plain] { plain->setSelection(0, plain->text().size()); });
    menu->addSeparator();
    menu->addAction("Copy", [plain] {
        // The anchor lies after the end in a selection made backwards: anchor 7 and end 2 copy the
        // 5 bytes from offset 2. With nothing selected the clipboard keeps what it holds.
        const std::size_t from = std::min(plain->selectionAnchor(), plain->selectionEnd());
        const std::size_t to = std::max(plain->selectionAnchor(), plain->selectionEnd());
        const std::string selected = plain->text().substr(from, to - from);
        auto* app = glimra::ui::Application::instance();
        if (!selected.empty() && app && app->clipboard())
            app->clipboard()->setText(selected);
    });
    field->setContextMenu(std::move(menu));
    return field;
}

} // namespace vantor::desktop
