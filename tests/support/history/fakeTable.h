#pragma once

// Stand-ins for the UI side of the commit pager, shared by the history tests
// and benchmarks: the UI thread's post queue (run by the calling thread), a
// row widget that records what it was told, and a table that binds the rows
// in view as the virtual table does.

#include "desktop/history/pager/commitPager.h"
#include "glimra/common/signal.h"
#include "glimra/ui/widget.h"
#include "tests/support/testQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantor::testing {

/** The UI thread's post queue, run by the test thread. */
using UiQueue = TestQueue;

/** A row widget that records what the pager told it. */
class RecordingRowWidget : public glimra::ui::Widget {
public:
    RecordingRowWidget(std::vector<int> widths, vantor::desktop::CommitPager::PaintRow paint)
        : widths(std::move(widths))
        , paint(std::move(paint))
    {
    }
    void setRowIndex(std::size_t row) { rowIndex = row; }
    void setColumnWidths(std::vector<int> newWidths)
    {
        if (newWidths != widths) {
            widths = std::move(newWidths);
            ++relayouts;
        }
    }
    void setCommit(std::optional<vantor::desktop::CommitRow> row)
    {
        commit = std::move(row);
        ++commitsSet;
    }

    std::vector<int> widths;
    vantor::desktop::CommitPager::PaintRow paint;
    std::size_t rowIndex = 0;
    int relayouts = 0;
    int commitsSet = 0; // binds, each of which would repaint the row
    std::optional<vantor::desktop::CommitRow> commit;
};

/**
 * Stands in for the virtual table: it shows rows first .. first + visible - 1
 * of the data source and binds, rebinds and releases them as the table does.
 */
class FakeTable {
public:
    struct Column {
        std::string title;
        int width = 0;
    };

    FakeTable(glimra::ui::VirtualTableView::IDataSource* source, std::size_t visible)
        : m_source(source)
        , m_visible(visible)
    {
    }

    glimra::ui::Signal<> columnsChanged;
    std::vector<Column> columnList {{"Graph", 80}, {"Message", 300}, {"Author", 120}, {"Date", 100}};
    const std::vector<Column>& columns() const { return columnList; }

    int relayouts = 0;
    int emptied = 0; // relayouts that left the table without rows
    int rowCountReloads = 0;
    int boundRowWalks = 0; // calls of forEachBoundRow: new labels are compared with the rows shown
    std::size_t knownRowCount = 0;

    void reloadData()
    {
        ++relayouts;
        for (auto& [row, widget] : m_bound)
            release(row, widget);
        m_bound.clear();
        knownRowCount = m_source->rowCount();
        emptied += knownRowCount == 0;
        bindVisible();
    }
    void reloadRowCount()
    {
        ++rowCountReloads;
        std::size_t count = m_source->rowCount();
        if (count == knownRowCount)
            return;
        knownRowCount = count;
        for (auto it = m_bound.begin(); it != m_bound.end();) {
            if (it->first >= count) {
                release(it->first, it->second);
                it = m_bound.erase(it);
            } else {
                ++it;
            }
        }
        bindVisible();
    }
    void rebindRows(std::size_t first, std::size_t last)
    {
        for (auto& [row, widget] : m_bound) {
            if (row >= first && row < last)
                m_source->bindRow(*widget, row);
        }
    }
    void forEachBoundRow(std::function<void(std::size_t, glimra::ui::Widget*)> visit)
    {
        ++boundRowWalks;
        for (auto& [row, widget] : m_bound)
            visit(row, widget);
    }
    void scrollTo(std::size_t first)
    {
        m_first = first;
        for (auto it = m_bound.begin(); it != m_bound.end();) {
            if (it->first < m_first || it->first >= m_first + m_visible) {
                release(it->first, it->second);
                it = m_bound.erase(it);
            } else {
                ++it;
            }
        }
        bindVisible();
    }

    RecordingRowWidget* widgetAt(std::size_t row)
    {
        auto it = m_bound.find(row);
        return it == m_bound.end() ? nullptr : static_cast<RecordingRowWidget*>(it->second);
    }
    std::size_t widgetsMade() const { return m_widgets.size(); }

private:
    void release(std::size_t row, glimra::ui::Widget* widget)
    {
        m_source->releaseRow(*widget, row);
        m_pool.push_back(widget);
    }
    void bindVisible()
    {
        for (std::size_t row = m_first; row < std::min(knownRowCount, m_first + m_visible); ++row) {
            if (m_bound.contains(row))
                continue;
            glimra::ui::Widget* widget = nullptr;
            if (!m_pool.empty()) {
                widget = m_pool.back();
                m_pool.pop_back();
            } else {
                auto made = m_source->createRowWidget();
                if (!made)
                    return;
                widget = made.get();
                m_widgets.push_back(std::move(made));
            }
            m_bound[row] = widget;
            m_source->bindRow(*widget, row);
        }
    }

    glimra::ui::VirtualTableView::IDataSource* m_source;
    std::size_t m_visible;
    std::size_t m_first = 0;
    std::map<std::size_t, glimra::ui::Widget*> m_bound;
    std::vector<glimra::ui::Widget*> m_pool;
    std::vector<std::unique_ptr<glimra::ui::Widget>> m_widgets;
};

} // namespace vantor::testing
