/*
 * Fills a popup with rows that ask the combo box for their count, height and painting through
 * callbacks, so no matches are copied here and new ones need only refreshRows. A pressed row goes
 * through pickRow to the box, which selects the item and closes the list. After close() m_comboBox
 * is null, which the callbacks check before use.
 */
#include "glimra/ui/comboBoxDropdown.h"

#include "glimra/ui/comboBox.h"
#include "glimra/ui/dropdownItems.h"
#include "glimra/ui/scrollView.h"

namespace glimra::ui {

ComboBoxDropdown::ComboBoxDropdown(ComboBox* owner, int height)
    : Popup(owner, owner ? owner->width() : 0, height)
    , m_comboBox(owner)
{
    m_rows = DropdownItems::fill(*this,
        {
            .rowHeight = [this] { return m_comboBox && m_comboBox->style() ? m_comboBox->style()->itemHeight : 0; },
            .rowCount = [this] { return m_comboBox ? m_comboBox->filteredIndices().size() : 0; },
            .paintRows =
                [this](gfx::Canvas* canvas, float width, std::optional<std::size_t> marked) {
                    if (m_comboBox && m_comboBox->style())
                        m_comboBox->style()->paintDropdownItems(
                            m_comboBox->items(), m_comboBox->filteredIndices(), canvas, width, marked);
                },
            .pressRow =
                [this](std::optional<std::size_t> row, MouseButtonPressEvent& event) {
                    if (!row)
                        return; // below the last suggestion: the list stays open
                    event.accept();
                    pickRow(*row);
                },
        });
}

ComboBoxDropdown::~ComboBoxDropdown() = default;

ScrollView* ComboBoxDropdown::scrollView() const { return m_rows->scrollView(); }

std::optional<std::size_t> ComboBoxDropdown::highlightedIndex() const { return m_rows->markedRow(); }

void ComboBoxDropdown::setHighlightedIndex(std::optional<std::size_t> index) { m_rows->setMarkedRow(index); }

void ComboBoxDropdown::ensureRowVisible(std::size_t row) { m_rows->ensureRowVisible(row); }

void ComboBoxDropdown::refreshRows()
{
    if (!m_comboBox || !m_comboBox->style())
        return;
    m_rows->fitRows();
    scrollView()->setScrollPosition(0, 0);
    // A row number names a different item once the matches have changed, so the old mark is
    // dropped.
    m_rows->setMarkedRow(std::nullopt);
    update();
}

void ComboBoxDropdown::pickRow(std::size_t row)
{
    // Turns a position among the matches into an item index: with matches {2, 5}, row 1 picks item
    // 5.
    if (m_comboBox && row < m_comboBox->filteredIndices().size())
        m_comboBox->pickItem(m_comboBox->filteredIndices()[row]);
}

void ComboBoxDropdown::close()
{
    // The pointer is cleared before the box is told, because the box's closeDropdown may call
    // close() here again. That inner call finds null and goes straight to Popup::close instead of
    // looping.
    if (ComboBox* box = std::exchange(m_comboBox, nullptr))
        box->closeDropdown();
    Popup::close();
}

void ComboBoxDropdown::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_comboBox && m_comboBox->style())
        m_comboBox->style()->paintDropdown(canvas, float(width()), float(height()));
}

} // namespace glimra::ui
