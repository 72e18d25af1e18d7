#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace vcrm {

// Prepared statements of one connection kept for reuse, keyed by their SQL
// text: preparing costs about as much as running a small statement, and the
// program runs the same few texts (the record writer's insert, the change-log
// row, BEGIN and COMMIT) over and over.
//
// A statement handed out is the caller's until release(); while it is out (it
// may still be stepping) a second acquire of the same text prepares one of
// its own. Released statements are reset with their bindings cleared. The
// cache holds at most `capacity` statements, dropping the least recently used
// idle one; clear() finalizes them all (before the connection closes).
class StatementCache
{
public:
    static constexpr int kDefaultCapacity = 64;

    explicit StatementCache(int capacity = kDefaultCapacity);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement that starts at `offset` of `text` on `db`, ready to bind
    // and step; `*tail` gets the offset after it. Returns the result code of
    // preparing; `*stmt` is null on failure and for a text of blanks and
    // comments only.
    int acquire(sqlite3* db, const QByteArray& text, int offset, sqlite3_stmt** stmt, int* tail);
    // Hands a statement back: kept for the next acquire, or finalized when
    // the cache does not hold it.
    void release(sqlite3_stmt* stmt);
    // Finalizes every statement held; statements still out are finalized
    // when released.
    void clear();
    int size() const { return int(m_entries.size()); }

private:
    struct Key
    {
        QByteArray text;
        int offset = 0;
        bool operator==(const Key& other) const { return offset == other.offset && text == other.text; }
        friend size_t qHash(const Key& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.offset); }
    };
    struct Entry
    {
        sqlite3_stmt* stmt = nullptr; // owned
        int tail = 0;
        bool out = false;
        std::uint64_t lastUse = 0;
    };

    bool makeRoom();

    int m_capacity;
    sqlite3* m_db = nullptr; // not owned: the handle the statements belong to
    QHash<Key, Entry> m_entries;
    QHash<sqlite3_stmt*, Key> m_keys; // the key of each cached statement
    std::uint64_t m_clock = 0;
};

} // namespace vcrm
