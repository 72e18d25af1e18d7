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
// allocations. A large list's blocks are mapped in huge pages: memory the
// process has never used costs a fault per page on first touch, and with
// ordinary pages those faults were most of the time a first reading of
// 100,000 rows took.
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
    int count() const { return int(m_rows.size()) + m_tail; }

    QVariant* row(int index) { return cellsAt(index); }
    const QVariant* row(int index) const { return cellsAt(index); }
    quint64 rowId(int index) const
    {
        const int dense = int(m_rows.size());
        return index < dense ? m_rows[size_t(index)].id : m_tailFirstId + quint64(index - dense);
    }

    // Rows whose values are not in memory yet (a partly loaded result):
    // row() is null for them until values are attached; the values stay
    // owned by whoever attached them. Placeholders at the end cost next to
    // nothing each (a million of them a few kilobytes) until rows move:
    // inserting, removing or reordering rows turns them into ordinary rows.
    void appendPlaceholders(int count);
    void attach(int index, QVariant* cells);
    void detach(int index);

    // A new row of Nulls at the end or at `index`; returns its values.
    QVariant* appendRow();
    QVariant* insertRow(int index);
    void removeRow(int index);
    // Moves a row (values and id) to position `to`.
    void moveRow(int from, int to);
    // Puts the rows in this order of their current positions (a permutation).
    void reorder(const std::vector<int>& order);

    // Takes every row of `other` (of this width, wholly in memory, left
    // empty) without copying a value; the rows get serial numbers that go on
    // from this store's.
    void takeRows(RowStore& other);

    // The index of the row with this serial number, or -1; `hint` is tried first.
    int indexOfId(quint64 id, int hint = -1) const;

private:
    struct Row
    {
        QVariant* cells = nullptr; // m_width values inside one of m_blocks
        quint64 id = 0;
    };
    // Storage for the values of many rows; a row's values are constructed
    // when the row is carved from it, so the untouched end of the last block
    // costs no memory.
    class Block
    {
    public:
        Block(size_t cells, bool hugePages);
        ~Block();
        Block(Block&& other) noexcept;
        Block& operator=(Block&& other) noexcept;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        size_t capacity() const { return m_capacity; }
        bool fits(int width) const { return m_used + size_t(width) <= m_capacity; }
        // The next `width` values, constructed as Nulls.
        QVariant* carve(int width);

    private:
        void release() noexcept;

        QVariant* m_cells = nullptr;
        size_t m_capacity = 0; // values
        size_t m_used = 0;     // values constructed
        size_t m_mapped = 0;   // bytes mapped, 0 when from the heap
    };
    static constexpr int kBlockRows = 256;
    static constexpr int kChunkRows = 256;
    Row makeRow();
    Block newBlock() const;
    QVariant* cellsAt(int index) const
    {
        const int dense = int(m_rows.size());
        if (index < dense)
            return m_rows[size_t(index)].cells;
        const size_t at = size_t(index - dense);
        const size_t chunk = at / kChunkRows;
        return chunk < m_tailChunks.size() && m_tailChunks[chunk] ? m_tailChunks[chunk][at % kChunkRows] : nullptr;
    }
    // Makes the placeholder tail ordinary rows (before rows move).
    void densify();

    std::vector<Row> m_rows;
    std::vector<Block> m_blocks;   // owned storage of the rows
    std::vector<QVariant*> m_free; // arrays of removed rows, reused
    int m_width = 0;
    quint64 m_nextId = 1;
    // Placeholder rows after m_rows: how many, the serial number of the
    // first (the others follow it), and the values attached to them, in
    // chunks of kChunkRows made when a row of the chunk gets values.
    int m_tail = 0;
    quint64 m_tailFirstId = 0;
    std::vector<std::unique_ptr<QVariant*[]>> m_tailChunks;
};

// Hands the memory of `rows` rows just freed back to the system when they
// were many (a large list's), when the event loop next runs.
void giveBackFreedRows(int rows);

} // namespace vcrm
