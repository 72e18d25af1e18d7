#include "platform/data/RowStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vcrm {

namespace {

// A store whose blocks hold this much already takes its further blocks in
// huge pages, of this size each; smaller lists (nearly all) stay on the heap.
constexpr size_t kHugeFromBytes = size_t(2) << 20;
constexpr size_t kHugeBlockBytes = size_t(8) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// `bytes` (a multiple of kHugePage) of fresh memory aligned to a huge page,
// advised to be backed by huge pages; nullptr when the system gives none.
void* mapHuge(size_t bytes)
{
    const size_t span = bytes + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const size_t tail = start + span - (aligned + bytes); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, bytes, MADV_HUGEPAGE); // advice only: ordinary pages when refused
    return block;
}
#else
void* mapHuge(size_t)
{
    return nullptr;
}
#endif

} // namespace

RowStore::Block::Block(size_t cells, bool hugePages)
    : m_capacity(cells)
{
    if (hugePages) {
        const size_t bytes = (cells * sizeof(QVariant) + kHugePage - 1) & ~(kHugePage - 1);
        if (void* mapped = mapHuge(bytes)) {
            m_cells = static_cast<QVariant*>(mapped);
            m_mapped = bytes;
            return;
        }
    }
    m_cells = static_cast<QVariant*>(::operator new(cells * sizeof(QVariant), std::align_val_t(alignof(QVariant))));
}

RowStore::Block::~Block()
{
    release();
}

RowStore::Block::Block(Block&& other) noexcept
    : m_cells(std::exchange(other.m_cells, nullptr))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_used(std::exchange(other.m_used, 0))
    , m_mapped(std::exchange(other.m_mapped, 0))
{
}

RowStore::Block& RowStore::Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        release();
        m_cells = std::exchange(other.m_cells, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_used = std::exchange(other.m_used, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void RowStore::Block::release() noexcept
{
    if (!m_cells)
        return;
    std::destroy_n(m_cells, m_used);
#if defined(__linux__)
    if (m_mapped) {
        munmap(m_cells, m_mapped);
        m_cells = nullptr;
        return;
    }
#endif
    ::operator delete(m_cells, std::align_val_t(alignof(QVariant)));
    m_cells = nullptr;
}

QVariant* RowStore::Block::carve(int width)
{
    QVariant* cells = m_cells + m_used;
    std::uninitialized_value_construct_n(cells, size_t(width));
    m_used += size_t(width);
    return cells;
}

RowStore::RowStore(int width)
    : m_width(width)
{
}

void RowStore::reset(int width)
{
    m_rows.clear();
    m_blocks.clear();
    m_free.clear();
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

RowStore::Block RowStore::newBlock() const
{
    const size_t rowBytes = size_t(std::max(m_width, 1)) * sizeof(QVariant);
    size_t held = 0;
    for (const Block& block : m_blocks)
        held += block.capacity() * sizeof(QVariant);
    if (held < kHugeFromBytes)
        return Block(size_t(kBlockRows) * size_t(std::max(m_width, 1)), false);
    return Block(std::max<size_t>(kHugeBlockBytes / rowBytes, kBlockRows) * size_t(std::max(m_width, 1)), true);
}

RowStore::Row RowStore::makeRow()
{
    QVariant* cells = nullptr;
    if (!m_free.empty()) {
        cells = m_free.back();
        m_free.pop_back();
    } else {
        if (m_blocks.empty() || !m_blocks.back().fits(m_width))
            m_blocks.push_back(newBlock());
        cells = m_blocks.back().carve(m_width);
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

namespace {

// A list of this many rows or more gives its memory back to the system when
// its rows are freed.
constexpr int kGiveBackRows = 100000;

} // namespace

// glibc keeps freed small blocks in the process for later use: the rows of a
// closed list of a million records would stay resident for good. A large
// list's rows are freed seldom, so handing the free pages back is cheap, but
// not at once: the pages go back when the event loop next runs. A list
// closed and read again in one go (a reopen, a master record's change) then
// reads into the memory its old rows left instead of faulting in fresh pages
// for every row, and the trim gives back only what stayed free. Without an
// application no loop will run, and the pages go back at once.
void giveBackFreedRows(int rows)
{
#if defined(__GLIBC__)
    if (rows < kGiveBackRows)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        malloc_trim(0);
        return;
    }
    static std::atomic<bool> pending{false};
    if (pending.exchange(true))
        return; // the trim already asked for gives these pages back too
    QMetaObject::invokeMethod(
        app,
        [] {
            pending = false;
            malloc_trim(0);
        },
        Qt::QueuedConnection);
#else
    (void)rows;
#endif
}

} // namespace vcrm
