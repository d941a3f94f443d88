/*
 * Joins a text field, a filter and a popup list into one control. Typing reaches onTextChanged,
 * which rebuilds m_filteredIndices and then opens, refreshes or closes the list; picking a row
 * ends in pickItem, which writes the text back. The popup reads m_filteredIndices live, so it must
 * be filled before the list is opened or refreshed. Keys go into the field through forwardToField
 * and may come back to keyPressEvent, where m_forwardingKey tells a returned key from a new one.
 */
#include "glimra/ui/comboBox.h"

#include "glimra/ui/comboBoxDropdown.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/dropdownPlacement.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textFieldStyle.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/window.h"

#include <cctype>
#include <cmath>

namespace glimra::ui {

namespace {

constexpr std::size_t fieldMaxLength = 1024;
constexpr int unstyledButtonWidth = 32;

// The inner field keeps the transparent look its box gives it, also across a
// colour-mode switch (the box is told first, then its children).
class ComboBoxField : public TextField {
public:
    explicit ComboBoxField(ComboBox& box)
        : TextField(std::string {}, box.fieldStyle(), fieldMaxLength)
        , m_box(box)
    {
    }
    void themeChanged() override
    {
        // The order matters: the box's style is set last, over whatever the base call has chosen.
        TextField::themeChanged();
        setStyle(m_box.fieldStyle());
    }

private:
    ComboBox& m_box;
};

} // namespace

bool containsIgnoringCase(const std::string& item, const std::string& query)
{
    if (query.empty() || query.size() > item.size())
        return false;
    // The cast is needed where char is signed: bytes of non-ASCII text are negative there, and
    // std::tolower is undefined for negative values other than EOF.
    const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    // For an item of 5 bytes and a query of 2 the last start is 3, so item[start + i] stays in
    // range.
    for (std::size_t start = 0; start + query.size() <= item.size(); ++start) {
        std::size_t i = 0;
        while (i < query.size() && lower(item[start + i]) == lower(query[i]))
            ++i;
        if (i == query.size())
            return true;
    }
    return false;
}

ComboBox::ComboBox(const Rect& geometry, std::string placeholder, Filter filter, std::shared_ptr<ComboBoxStyle> style)
    : Control(geometry)
    , m_placeholder(std::move(placeholder))
    , m_filter(filter ? std::move(filter) : Filter(containsIgnoringCase))
    , m_style(style ? std::move(style) : currentTheme()->comboBoxStyle())
{
    init();
}

ComboBox::ComboBox(std::string placeholder, Filter filter, std::shared_ptr<ComboBoxStyle> style)
    : ComboBox(Rect {}, std::move(placeholder), std::move(filter), std::move(style))
{
}

ComboBox::ComboBox(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::string placeholder,
    Filter filter, std::shared_ptr<ComboBoxStyle> style)
    : ComboBox(Rect::fromXYWH(x, y, width, height), std::move(placeholder), std::move(filter), std::move(style))
{
}

ComboBox::~ComboBox()
{
    // Closing an open list makes it drop its pointer to this box; the popup is then destroyed
    // while the box's members still exist.
    closeDropdown();
    m_dropdown.reset();
}

void ComboBox::init()
{
    // The field's constructor calls fieldStyle() on this box, so m_style must be set before init()
    // runs.
    m_field = addChild(std::make_unique<ComboBoxField>(*this));
    m_field->textChanged.connect([this](TextChangedEvent& event) { onTextChanged(event.newText()); });
    // Not accepted: the field still places its caret.
    m_field->mousePressed.connect([this](MouseButtonPressEvent&) { setFocus(true); });
    layoutField();
}

std::shared_ptr<TextFieldStyle> ComboBox::fieldStyle() const
{
    const float padding = m_style ? m_style->paddingX : 8;
    const Font font = m_style ? m_style->font : Font("", 400, 0, 14);
    const gfx::Color text = m_style ? m_style->text : 0xff000000;
    // The box paints the frame; the field paints only text, selection and caret.
    return std::make_shared<TextFieldStyle>(0, text, 0xff0078d7, text, 0, 0, 0.0f, 0.0f, padding, font);
}

int ComboBox::buttonWidth() const
{
    return m_style ? int(std::trunc(m_style->buttonWidth)) : unstyledButtonWidth;
}

void ComboBox::layoutField()
{
    // A box 200 wide with a button of 32 leaves the field 168. A box narrower than its button
    // gives a field of width 0, not a negative one.
    if (m_field)
        m_field->setGeometry({ 0, 0, std::max(0, width() - buttonWidth()), height() });
}

// [SECTION] Items and text

void ComboBox::addItem(const std::string& text) { m_items.push_back(text); }

void ComboBox::removeItem(std::size_t index)
{
    if (index >= m_items.size())
        return;
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    // Keeps the current index on the same item: with item 3 current, removing item 1 makes it 2.
    // Removing the current item itself leaves none current.
    if (m_currentIndex == index)
        m_currentIndex.reset();
    else if (m_currentIndex && *m_currentIndex > index)
        --*m_currentIndex;
    // The list names items by index: drop the removed one and renumber the rest.
    std::erase(m_filteredIndices, index);
    // Matches {0, 2, 5} without item 2 become {0, 4}.
    for (auto& filtered : m_filteredIndices) {
        if (filtered > index)
            --filtered;
    }
    if (!m_open)
        return;
    if (m_filteredIndices.empty())
        closeDropdown();
    else if (m_dropdown)
        m_dropdown->refreshRows();
}

void ComboBox::clearItems()
{
    // The lists are emptied before the popup closes, so nothing can read an index to a vanished
    // item. The typed text stays.
    m_items.clear();
    m_filteredIndices.clear();
    m_currentIndex.reset();
    closeDropdown();
}

void ComboBox::setFilter(Filter filter) { m_filter = filter ? std::move(filter) : Filter(containsIgnoringCase); }

const std::string& ComboBox::text() const
{
    static const std::string none;
    return m_field ? m_field->text() : none;
}

void ComboBox::setText(std::string text)
{
    if (!m_field)
        return;
    // While the flag is up onTextChanged returns at once, so the text of a picked item does not
    // filter the items and open the list again.
    m_suppressTextChanged = true;
    m_field->setText(std::move(text));
    m_field->setCursorPosition(m_field->text().size());
    m_suppressTextChanged = false;
}

void ComboBox::setPlaceholder(std::string placeholder)
{
    m_placeholder = std::move(placeholder);
    update();
}

void ComboBox::setStyle(std::shared_ptr<ComboBoxStyle> style)
{
    m_style = std::move(style);
    layoutField();
    update();
}

// [SECTION] The list

void ComboBox::onTextChanged(const std::string& newText)
{
    if (m_suppressTextChanged)
        return;
    // Emptying the field closes the list without asking the filter, so typing never hands a custom
    // filter an empty query.
    if (!newText.empty()) {
        applyFilter(newText);
        return;
    }
    m_filteredIndices.clear();
    closeDropdown();
}

void ComboBox::applyFilter(const std::string& query)
{
    m_filteredIndices.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_filter(m_items[i], query))
            m_filteredIndices.push_back(i);
    }
    showFiltered();
}

void ComboBox::showFiltered()
{
    if (m_filteredIndices.empty()) {
        closeDropdown();
        return;
    }
    // Without a window or a style the matches are kept, but no list is shown.
    if (!window() || !m_style)
        return;
    if (m_open && m_dropdown)
        m_dropdown->refreshRows();
    else
        openDropdown();
}

void ComboBox::showAllItems()
{
    // Bypasses m_filter: every item becomes a match, whatever the field holds.
    m_filteredIndices.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_filteredIndices.push_back(i);
    if (m_open && m_dropdown)
        m_dropdown->refreshRows();
    else
        openDropdown();
}

void ComboBox::openDropdown()
{
    Window* window = this->window();
    if (!window || !m_style || m_filteredIndices.empty())
        return;
    // The room on the screen above and below it: the list never runs off it.
    const int top = windowPosition().y;
    const Rect area = window->popupArea();
    // With an area from 0 to 1000 and a box 30 high at 900, there is room for 70 below and 900
    // above.
    const DropdownPlacement placement = placeDropdown(m_style->itemHeight, m_style->maxVisibleItems,
        m_filteredIndices.size(), area.bottom - (top + height()), top - area.top);
    m_open = true;
    // The assignment below builds the new popup before it frees the old one; the reset keeps the
    // two from existing side by side.
    m_dropdown.reset();
    m_dropdown = std::make_unique<ComboBoxDropdown>(this, placement.height);
    m_dropdown->placeNearAnchor(placement.above ? 2 : 0);
    window->openPopup(m_dropdown.get());
    m_dropdown->keyPressed.connect([this](KeyPressEvent& event) { onDropdownKeyPress(event); });
    setFocus(true);
    update();
}

void ComboBox::closeDropdown()
{
    if (!m_open)
        return;
    // The flag falls before the popup closes, because ComboBoxDropdown::close calls this method
    // again and that second call must return at once. The popup object itself is kept until the
    // next opening or the destructor, so a close that starts in one of its own handlers does not
    // destroy it there.
    m_open = false;
    if (m_dropdown)
        m_dropdown->close();
    update();
}

void ComboBox::toggleDropdown()
{
    if (m_open) {
        // Closing with the button discards the typed text, unlike Escape, which keeps it.
        setText({});
        m_filteredIndices.clear();
        closeDropdown();
    } else {
        showAllItems();
    }
    setFocus(true);
}

void ComboBox::pickItem(std::size_t index)
{
    if (index >= m_items.size())
        return;
    // The index, the text and the closed list are all in place before the signal goes out, so
    // slots read the new state.
    m_currentIndex = index;
    setText(m_items[index]);
    closeDropdown();
    setFocus(true);
    // A slot may destroy this box, so after the emit no member is touched until the guard has been
    // asked.
    GuardScope guard(*this);
    itemSelected.emit(index);
    if (!guard.widgetDestroyed())
        update();
}

// [SECTION] Keys

void ComboBox::forwardToField(KeyPressEvent& event)
{
    if (!m_field)
        return;
    // Marks the key as already on its way through the field. If it climbs back to keyPressEvent it
    // is stopped there; without the flag it would be sent into the field again and again.
    m_forwardingKey = true;
    GuardScope guard(*this);
    m_field->dispatchKeyPress(event.key(), event.modifiers(), event.text());
    // Handling the key may destroy the box, and then the flag is gone as well.
    if (!guard.widgetDestroyed())
        m_forwardingKey = false;
}

void ComboBox::onDropdownKeyPress(KeyPressEvent& event)
{
    if (!m_dropdown || !m_open)
        return;
    // Accepted up front, so keys that the field does not use also count as handled while the list
    // is open.
    event.accept();
    const std::size_t count = m_filteredIndices.size();
    const auto highlighted = m_dropdown->highlightedIndex();
    std::size_t row = 0;
    switch (event.key()) {
    case Key::Enter:
        if (highlighted && *highlighted < count)
            pickItem(m_filteredIndices[*highlighted]);
        return;
    case Key::Escape:
        closeDropdown(); // the typed text stays
        return;
    case Key::Up:
        // With 4 rows, Up from row 0 stays there, while Down from row 3 goes to 0. With nothing
        // highlighted both start at row 0.
        row = (highlighted && *highlighted > 0) ? *highlighted - 1 : 0;
        break;
    case Key::Down:
        row = (highlighted && count > 0 && *highlighted < count - 1) ? *highlighted + 1 : 0; // wraps to the first
        break;
    default:
        forwardToField(event); // typing goes on while the list is open, and refilters it
        return;
    }
    // Only Up and Down arrive here; the other keys have returned above.
    m_dropdown->setHighlightedIndex(row);
    m_dropdown->ensureRowVisible(row);
}

void ComboBox::keyPressEvent(KeyPressEvent& event)
{
    if (!m_field)
        return;
    if (m_forwardingKey) {
        // The field left the key: stop its walk here and let the outer call
        // decide, so our ancestors see it once (Tab still moves the focus).
        m_fieldLeftKey = true;
        event.accept();
        return;
    }
    // Cleared for each new key. If it is set after the forwarding, the field declined the key, and
    // the event stays unaccepted so that ancestors can use it.
    m_fieldLeftKey = false;
    GuardScope guard(*this);
    forwardToField(event);
    if (!guard.widgetDestroyed() && !m_fieldLeftKey)
        event.accept();
}

// [SECTION] Widget operations

void ComboBox::setGeometry(const Rect& rect)
{
    Control::setGeometry(rect);
    layoutField();
}

void ComboBox::setFocus(bool focus)
{
    Control::setFocus(focus);
    if (m_field)
        m_field->setCaretForced(focus);
}

// The field's own themeChanged asks fieldStyle(), which reads m_style, so the new style has to be
// in place by then.
void ComboBox::themeChanged() { m_style = currentTheme()->comboBoxStyle(); }

void ComboBox::paint(gfx::Canvas* canvas, const Rect&)
{
    if (!m_style)
        return;
    ComboBoxLook look;
    look.size = size();
    look.focused = hasFocus();
    look.open = m_open;
    // The look holds views into the field's text and m_placeholder, not copies, so it must not
    // outlive this call.
    look.text = text();
    look.placeholder = m_placeholder;
    m_style->paint(look, canvas);
}

void ComboBox::mousePressEvent(MouseButtonPressEvent& event)
{
    event.accept();
    toggleDropdown();
}

} // namespace glimra::ui
