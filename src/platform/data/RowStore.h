#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace vcrm {

// The rows of a dataset: one array of values per row and a serial number that
// identifies the row for bookmarks. Rows are plain values (no object per row),
// so a 100,000-row list costs little more than the values themselves.
class RowStore
{
public:
    explicit RowStore(int width = 0);
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    // Empties the store and sets the number of values per row.
    void reset(int width);
    void reserve(int rows) { m_rows.reserve(size_t(rows)); }

    int width() const { return m_width; }
    int count() const { return int(m_rows.size()); }

    QVariant* row(int index) { return m_rows[size_t(index)].cells.get(); }
    const QVariant* row(int index) const { return m_rows[size_t(index)].cells.get(); }
    quint64 rowId(int index) const { return m_rows[size_t(index)].id; }

    // A new row of Nulls at the end or at `index`; returns its values.
    QVariant* appendRow();
    QVariant* insertRow(int index);
    void removeRow(int index);

    // The index of the row with this serial number, or -1; `hint` is tried first.
    int indexOfId(quint64 id, int hint = -1) const;

private:
    struct Row
    {
        std::unique_ptr<QVariant[]> cells; // owned, m_width values
        quint64 id = 0;
    };
    Row makeRow();

    std::vector<Row> m_rows;
    int m_width = 0;
    quint64 m_nextId = 1;
};

} // namespace vcrm
