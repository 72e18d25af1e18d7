#include "platform/data/RowStore.h"

namespace vcrm {

RowStore::RowStore(int width)
    : m_width(width)
{
}

void RowStore::reset(int width)
{
    m_rows.clear();
    m_width = width;
}

RowStore::Row RowStore::makeRow()
{
    return Row{std::make_unique<QVariant[]>(size_t(m_width)), m_nextId++};
}

QVariant* RowStore::appendRow()
{
    m_rows.push_back(makeRow());
    return m_rows.back().cells.get();
}

QVariant* RowStore::insertRow(int index)
{
    auto it = m_rows.insert(m_rows.begin() + index, makeRow());
    return it->cells.get();
}

void RowStore::removeRow(int index)
{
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

} // namespace vcrm
