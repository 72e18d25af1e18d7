#include "platform/data/RowStore.h"

namespace vcrm {

RowStore::RowStore(int width)
    : m_width(width)
{
}

void RowStore::reset(int width)
{
    m_rows.clear();
    m_blocks.clear();
    m_free.clear();
    m_blockUsed = kBlockRows;
    m_width = width;
}

RowStore::Row RowStore::makeRow()
{
    QVariant* cells = nullptr;
    if (!m_free.empty()) {
        cells = m_free.back();
        m_free.pop_back();
    } else {
        if (m_blockUsed == kBlockRows) {
            m_blocks.push_back(std::make_unique<QVariant[]>(size_t(kBlockRows) * size_t(m_width)));
            m_blockUsed = 0;
        }
        cells = m_blocks.back().get() + size_t(m_blockUsed++) * size_t(m_width);
    }
    return Row{cells, m_nextId++};
}

QVariant* RowStore::appendRow()
{
    m_rows.push_back(makeRow());
    return m_rows.back().cells;
}

QVariant* RowStore::insertRow(int index)
{
    auto it = m_rows.insert(m_rows.begin() + index, makeRow());
    return it->cells;
}

void RowStore::appendPlaceholders(int count)
{
    m_rows.reserve(m_rows.size() + size_t(count));
    for (int i = 0; i < count; ++i)
        m_rows.push_back(Row{nullptr, m_nextId++});
}

void RowStore::removeRow(int index)
{
    QVariant* cells = m_rows[size_t(index)].cells;
    if (cells) {
        for (int i = 0; i < m_width; ++i)
            cells[i] = QVariant(); // free the values now; the array is reused
        m_free.push_back(cells);
    }
    m_rows.erase(m_rows.begin() + index);
}

int RowStore::indexOfId(quint64 id, int hint) const
{
    if (hint >= 0 && hint < count() && m_rows[size_t(hint)].id == id)
        return hint;
    for (int i = 0; i < count(); ++i) {
        if (m_rows[size_t(i)].id == id)
            return i;
    }
    return -1;
}

void RowStore::reorder(const std::vector<int>& order)
{
    std::vector<Row> rows;
    rows.reserve(order.size());
    for (int i : order)
        rows.push_back(m_rows[size_t(i)]);
    m_rows = std::move(rows);
}

void RowStore::moveRow(int from, int to)
{
    const Row row = m_rows[size_t(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, row);
}

} // namespace vcrm
