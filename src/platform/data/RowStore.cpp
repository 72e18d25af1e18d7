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
    m_tail = 0;
    m_tailChunks.clear();
}

void RowStore::takeRows(RowStore& other)
{
    Q_ASSERT(other.m_width == m_width && other.m_tail == 0);
    reset(m_width);
    m_rows = std::move(other.m_rows);
    m_blocks = std::move(other.m_blocks);
    m_free = std::move(other.m_free);
    m_blockUsed = other.m_blockUsed;
    for (Row& row : m_rows)
        row.id = m_nextId++;
    other.reset(other.m_width);
}

void RowStore::densify()
{
    if (m_tail == 0)
        return;
    std::vector<Row> tail(static_cast<size_t>(m_tail));
    for (size_t i = 0; i < tail.size(); ++i) {
        const size_t chunk = i / kChunkRows;
        tail[i].cells = chunk < m_tailChunks.size() && m_tailChunks[chunk] ? m_tailChunks[chunk][i % kChunkRows] : nullptr;
        tail[i].id = m_tailFirstId + quint64(i);
    }
    m_rows.insert(m_rows.end(), tail.begin(), tail.end());
    m_tail = 0;
    m_tailChunks.clear();
}

void RowStore::attach(int index, QVariant* cells)
{
    const int dense = int(m_rows.size());
    if (index < dense) {
        m_rows[size_t(index)].cells = cells;
        return;
    }
    const size_t at = size_t(index - dense);
    const size_t chunk = at / kChunkRows;
    if (chunk >= m_tailChunks.size())
        m_tailChunks.resize(chunk + 1);
    if (!m_tailChunks[chunk])
        m_tailChunks[chunk] = std::make_unique<QVariant*[]>(kChunkRows); // all null
    m_tailChunks[chunk][at % kChunkRows] = cells;
}

void RowStore::detach(int index)
{
    const int dense = int(m_rows.size());
    if (index < dense) {
        m_rows[size_t(index)].cells = nullptr;
        return;
    }
    const size_t at = size_t(index - dense);
    const size_t chunk = at / kChunkRows;
    if (chunk < m_tailChunks.size() && m_tailChunks[chunk])
        m_tailChunks[chunk][at % kChunkRows] = nullptr;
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
    densify();
    m_rows.push_back(makeRow());
    return m_rows.back().cells;
}

QVariant* RowStore::insertRow(int index)
{
    densify();
    auto it = m_rows.insert(m_rows.begin() + index, makeRow());
    return it->cells;
}

void RowStore::appendPlaceholders(int count)
{
    if (count <= 0)
        return;
    if (m_tail > 0 && m_tailFirstId + quint64(m_tail) != m_nextId)
        densify(); // the tail's serial numbers must run on without a gap
    if (m_tail == 0)
        m_tailFirstId = m_nextId;
    m_tail += count;
    m_nextId += quint64(count);
}

void RowStore::removeRow(int index)
{
    densify();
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
    if (hint >= 0 && hint < count() && rowId(hint) == id)
        return hint;
    if (m_tail > 0 && id >= m_tailFirstId && id - m_tailFirstId < quint64(m_tail))
        return int(m_rows.size()) + int(id - m_tailFirstId);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[size_t(i)].id == id)
            return i;
    }
    return -1;
}

void RowStore::reorder(const std::vector<int>& order)
{
    densify();
    std::vector<Row> rows;
    rows.reserve(order.size());
    for (int i : order)
        rows.push_back(m_rows[size_t(i)]);
    m_rows = std::move(rows);
}

void RowStore::moveRow(int from, int to)
{
    densify();
    const Row row = m_rows[size_t(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, row);
}

} // namespace vcrm
