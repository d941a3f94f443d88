#include "glimra/ui/comboBoxDropdown.h"

#include "glimra/ui/comboBox.h"
#include "glimra/ui/comboBoxDropdownItems.h"
#include "glimra/ui/scrollView.h"

#include <cmath>

namespace glimra::ui {

namespace {
float itemHeightOf(const ComboBox* box) { return box && box->style() ? box->style()->itemHeight : 0; }
} // namespace

ComboBoxDropdown::ComboBoxDropdown(ComboBox* owner, int height, const std::vector<std::size_t>& filteredIndices)
    : Popup(owner, owner ? owner->width() : 0, height)
    , m_comboBox(owner)
{
    const float itemHeight = itemHeightOf(owner);
    auto scrollView = std::make_unique<ScrollView>(Rect { 0, 0, width(), this->height() });
    scrollView->setTakesFocus(false); // the combo box keeps the focus
    scrollView->setScrollStep(int(std::trunc(itemHeight)));
    const int rowsHeight = int(std::trunc(itemHeight * float(filteredIndices.size())));
    auto rows = std::make_unique<ComboBoxDropdownItems>(this, Rect { 0, 0, width(), rowsHeight });
    m_rows = rows.get();
    scrollView->setContent(std::move(rows));
    m_scrollView = addChild(std::move(scrollView));
}

ComboBoxDropdown::~ComboBoxDropdown() = default;

void ComboBoxDropdown::setHighlightedIndex(std::optional<std::size_t> index)
{
    if (index == m_highlightedIndex)
        return;
    m_highlightedIndex = index;
    update();
}

void ComboBoxDropdown::ensureRowVisible(std::size_t row)
{
    if (!m_scrollView || !m_comboBox || !m_comboBox->style())
        return;
    const int itemHeight = int(std::trunc(m_comboBox->style()->itemHeight));
    const int top = int(row) * itemHeight;
    m_scrollView->ensureVisible({ 0, top, 1, top + itemHeight });
}

void ComboBoxDropdown::refreshRows(const std::vector<std::size_t>& filteredIndices)
{
    if (!m_comboBox || !m_comboBox->style() || !m_scrollView || !m_rows)
        return;
    const int rowsHeight = int(std::trunc(m_comboBox->style()->itemHeight * float(filteredIndices.size())));
    m_rows->Widget::setGeometry({ 0, 0, m_rows->width(), rowsHeight });
    m_scrollView->setScrollPosition(0, 0);
    m_highlightedIndex.reset();
    update();
}

void ComboBoxDropdown::pickRow(std::size_t row)
{
    if (m_comboBox && row < m_comboBox->filteredIndices().size())
        m_comboBox->pickItem(m_comboBox->filteredIndices()[row]);
}

void ComboBoxDropdown::close()
{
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
