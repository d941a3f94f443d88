/*
 * Builds small form widgets and hands their ownership to the caller, keeping or giving out plain
 * pointers to the parts that are needed later. For a StatusLine, build creates the row and one
 * style for each kind, and set then switches style and text on the same label. Those pointers hold
 * only while the caller keeps the widget tree.
 */
#include "desktop/startPages/formFields.h"

#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/checkBox.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textField.h"

namespace vantor::desktop {

namespace ui = glimra::ui;

std::unique_ptr<ui::TextField> makeEmptyTextField() { return std::make_unique<ui::TextField>("", nullptr, 1024); }

std::unique_ptr<ui::Widget> makeOptionRow(std::string label, std::string description, bool checked, ui::CheckBox** box)
{
    auto row = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Column, ui::AlignItems::Stretch, 2);
    auto check = std::make_unique<ui::CheckBox>(label);
    check->setChecked(checked);
    // The pointer is handed out before the box moves into the layout; a null `box` means the
    // caller does not want it.
    if (box)
        *box = check.get();
    layout->addWidget(std::move(check), fixedBasisItem(22));
    const ui::Font font = uiFont(400, 11);
    layout->addWidget(makeLabel(std::move(description), std::make_shared<ui::LabelStyle>(currentPalette()[13], font), font),
                      fixedBasisItem(16));
    row->setLayout(std::move(layout));
    return row;
}

StatusLine::StatusLine() = default;
StatusLine::~StatusLine() = default;

std::unique_ptr<ui::Widget> StatusLine::build()
{
    const Palette& palette = currentPalette();
    const ui::Font font = uiFont(400, 11);
    // The Kind values index this array, so a new kind needs a larger array and a style here.
    m_styles[Neutral] = std::make_shared<ui::LabelStyle>(palette[13], font);
    m_styles[Success] = std::make_shared<ui::LabelStyle>(palette[18], font);
    m_styles[Error] = std::make_shared<ui::LabelStyle>(palette[17], font);
    auto row = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 6);
    m_label = layout->addWidget(makeLabel("", m_styles[Neutral], font), spacerItem());
    row->setLayout(std::move(layout));
    m_row = row.get();
    m_kind = Neutral;
    return row;
}

void StatusLine::set(Kind kind, const std::string& text)
{
    if (!m_label)
        return;
    // Reached only once a label exists, so kind() stays Neutral when set is called before build.
    m_kind = kind;
    m_label->setStyle(m_styles[kind]);
    m_label->setText(text);
    // The new text can differ in width, so the row is laid out again before the label repaints.
    m_row->relayout();
    m_label->update();
}

std::string StatusLine::text() const { return m_label ? m_label->text() : std::string(); }

} // namespace vantor::desktop
