/*
 * The constructor turns the named parameters into numbered ones, fixes their values as text and
 * prepares the statement on the server. Each run() then sends those same values and hands the
 * result to rawPgRows, so repeated runs carry no parsing or value conversion of parameters. Any
 * failure ends the process.
 */
#pragma once

#include "RawPgRows.h"
#include "RawSqliteRow.h"

#include "core/sql/TSQLBoundText.h"
#include "platform/db/PgText.h"
#include "platform/util/DateTimeUtil.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vcrm::bench {

// The PostgreSQL side of a raw baseline: a statement prepared once on a libpq
// connection of its own, executed with the section's values, every value
// converted.
class RawPgStatement
{
public:
    RawPgStatement(PGconn* conn, const QString& sql, const TSQLParamList& params, const char* name)
        : m_conn(conn), m_name(name)
    {
        QStringList names;
        const QByteArray text = pg::numberParameters(sql, names).toUtf8();
        for (const QString& n : names) {
            // Values are stored in the order of `names`, since libpq matches them to $1, $2 by
            // position; the first match wins, whatever its case.
            for (const auto& p : params)
                if (p.first.compare(n, Qt::CaseInsensitive) == 0) {
                    m_values.push_back(rawBoundText(p.second));
                    break;
                }
        }
        // An unmatched name would shift later values: three names with two matches give 2 != 3 and
        // stop here.
        if (m_values.size() != size_t(names.size())) {
            std::fprintf(stderr, "a parameter of the statement has no value\n");
            std::exit(1);
        }
        // With no types given, the server infers each parameter's type.
        PGresult* prepared = PQprepare(m_conn, m_name.constData(), text.constData(), int(names.size()), nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", PQerrorMessage(m_conn));
            std::exit(1);
        }
        PQclear(prepared);
    }

    RawRows run() const
    {
        // These pointers borrow from m_values, whose zero-terminated text needs no lengths array.
        std::vector<const char*> values;
        for (const QByteArray& v : m_values)
            values.push_back(v.constData());
        // The final 0 asks for text results, which rawPgRows parses.
        PGresult* result = PQexecPrepared(m_conn, m_name.constData(), int(values.size()), values.data(), nullptr,
                                          nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "select failed: %s\n", PQerrorMessage(m_conn));
            std::exit(1);
        }
        RawRows rows = rawPgRows(result);
        PQclear(result);
        return rows;
    }

private:
    // Not closed here, so the caller must keep it open while run() is used.
    PGconn* m_conn;
    QByteArray m_name;
    std::vector<QByteArray> m_values;
};

} // namespace vcrm::bench
