#pragma once

#include "platform/db/PgText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

struct pg_conn;

namespace vcrm {

// A statement prepared on the server, ready to run with its parameters.
struct PgPrepared
{
    struct Column
    {
        QString name; // spelled as the statement or the schema writes it
        unsigned int type = 0; // the server's type id
        int modifier = -1; // the type's modifier (the length of a varchar)
    };
    QByteArray name; // the server's name of the prepared statement
    QStringList parameters; // the name of $1, $2...
    std::vector<Column> columns; // empty for a command
};

// The server-side prepared statements of one connection, keyed by their SQL
// text (":name" parameters), as StatementCache keeps SQLite's: the program
// runs the same few texts over and over, and preparing costs a round trip.
// A parameter whose type the server cannot infer from the statement (":p is
// null") is prepared as text. At most `capacity` statements are kept; the
// least recently used is deallocated to make room.
class PgStatementCache
{
public:
    static constexpr int kDefaultCapacity = 128;

    explicit PgStatementCache(int capacity = kDefaultCapacity);
    PgStatementCache(const PgStatementCache&) = delete;
    PgStatementCache& operator=(const PgStatementCache&) = delete;

    // The statements of a text (split at semicolons), remembered per text.
    const QStringList& statementsOf(const QString& sql);
    // The prepared form of one statement; throws Error with the server's
    // message and the statement when it cannot be prepared.
    std::shared_ptr<const PgPrepared> prepare(pg_conn* conn, const QString& statement, const pg::AnswerWait& wait);
    // Whether prepare() has the statement already (sends nothing for it).
    bool isPrepared(const QString& statement) const { return m_entries.contains(statement); }
    // Forgets every statement without telling the server (its session is
    // gone or going).
    void forget();
    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        std::shared_ptr<const PgPrepared> prepared;
        std::uint64_t lastUse = 0;
    };
    void makeRoom(pg_conn* conn, const pg::AnswerWait& wait);

    int m_capacity;
    QHash<QString, Entry> m_entries;
    QHash<QString, QStringList> m_split;
    std::uint64_t m_clock = 0;
    int m_counter = 0;
};

} // namespace vcrm
