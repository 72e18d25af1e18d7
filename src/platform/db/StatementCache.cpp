#include "platform/db/StatementCache.h"

#include "platform/db/SqliteLockWait.h"

#include <sqlite3.h>

namespace vcrm {

StatementCache::StatementCache(int capacity)
    : m_capacity(capacity)
{
}

StatementCache::~StatementCache()
{
    clear();
}

int StatementCache::acquire(sqlite3* db, const QByteArray& text, int offset, sqlite3_stmt** stmt, int* tail)
{
    *stmt = nullptr;
    // nothing starts on a handle whose statement waits for the file's lock
    // further down the stack (SqliteLockWait.h): this throws Error then
    SqliteLockWait::refuseWhileWaiting(db);
    if (db != m_db) { // statements belong to the handle that prepared them
        clear();
        m_db = db;
    }
    Key key{text, offset};
    const auto found = m_entries.find(key);
    if (found != m_entries.end() && !found->out) {
        found->out = true;
        found->lastUse = ++m_clock;
        *stmt = found->stmt;
        *tail = found->tail;
        return SQLITE_OK;
    }
    const char* start = text.constData() + offset;
    const char* end = nullptr;
    const int rc = sqlite3_prepare_v3(db, start, int(text.size() - offset), SQLITE_PREPARE_PERSISTENT, stmt, &end);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        return rc;
    }
    *tail = int(end - text.constData());
    // a second user of a text whose statement is out gets one of its own,
    // finalized when released
    if (*stmt && found == m_entries.end() && makeRoom()) {
        m_entries.insert(key, Entry{*stmt, *tail, true, ++m_clock});
        m_keys.insert(*stmt, key);
    }
    return SQLITE_OK;
}

bool StatementCache::makeRoom()
{
    if (m_capacity <= 0)
        return false;
    if (m_entries.size() < m_capacity)
        return true;
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->out && (oldest == m_entries.end() || it->lastUse < oldest->lastUse))
            oldest = it;
    }
    if (oldest == m_entries.end())
        return false; // every statement is out
    m_keys.remove(oldest->stmt);
    sqlite3_finalize(oldest->stmt);
    m_entries.erase(oldest);
    return true;
}

void StatementCache::release(sqlite3_stmt* stmt)
{
    if (!stmt)
        return;
    const auto key = m_keys.constFind(stmt);
    if (key == m_keys.constEnd()) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_entries[*key].out = false;
}

void StatementCache::clear()
{
    // a statement still out is forgotten here and finalized by release()
    for (const Entry& entry : std::as_const(m_entries)) {
        if (!entry.out)
            sqlite3_finalize(entry.stmt);
    }
    m_entries.clear();
    m_keys.clear();
    m_db = nullptr;
}

} // namespace vcrm
