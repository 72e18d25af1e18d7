#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace vcrm {

// The rows of a dataset: one array of values per row and a serial number that
// identifies the row for bookmarks. Rows are plain values (no object per row),
// so a 100,000-row list costs little more than the values themselves. The row
// arrays are carved from large blocks, so a scan over one column (Locate,
// filters) walks memory at an even stride instead of chasing scattered small
// allocations.
class RowStore
{
public:
    explicit RowStore(int width = 0);
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    // Empties the store and sets the number of values per row. Serial numbers
    // go on from where they were, so no bookmark of an earlier row matches a
    // later one.
    void reset(int width);
    void reserve(int rows) { m_rows.reserve(size_t(rows)); }

    int width() const { return m_width; }
    int count() const { return int(m_rows.size()); }

    QVariant* row(int index) { return m_rows[size_t(index)].cells; }
    const QVariant* row(int index) const { return m_rows[size_t(index)].cells; }
    quint64 rowId(int index) const { return m_rows[size_t(index)].id; }

    // Rows whose values are not in memory yet (a partly loaded result):
    // row() is null for them until values are attached; the values stay
    // owned by whoever attached them.
    void appendPlaceholders(int count);
    void attach(int index, QVariant* cells) { m_rows[size_t(index)].cells = cells; }
    void detach(int index) { m_rows[size_t(index)].cells = nullptr; }

    // A new row of Nulls at the end or at `index`; returns its values.
    QVariant* appendRow();
    QVariant* insertRow(int index);
    void removeRow(int index);
    // Moves a row (values and id) to position `to`.
    void moveRow(int from, int to);
    // Puts the rows in this order of their current positions (a permutation).
    void reorder(const std::vector<int>& order);

    // The index of the row with this serial number, or -1; `hint` is tried first.
    int indexOfId(quint64 id, int hint = -1) const;

private:
    struct Row
    {
        QVariant* cells = nullptr; // m_width values inside one of m_blocks
        quint64 id = 0;
    };
    static constexpr int kBlockRows = 256;
    Row makeRow();

    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<QVariant[]>> m_blocks; // owned storage of the rows
    std::vector<QVariant*> m_free;                     // arrays of removed rows, reused
    int m_blockUsed = kBlockRows;                      // rows taken from the last block
    int m_width = 0;
    quint64 m_nextId = 1;
};

} // namespace vcrm
