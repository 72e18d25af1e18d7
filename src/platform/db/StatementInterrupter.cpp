#include "platform/db/StatementInterrupter.h"

#include "platform/db/Connection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace vcrm {

StatementInterrupter::StatementInterrupter(const Connection& connection)
    : m_sqlite(connection.handle())
{
    // the cancel object is made now, in the statement's thread: libpq makes
    // it from the session, which only that thread may touch
    if (pg_conn* conn = connection.pgHandle())
        m_cancel = PQgetCancel(conn);
}

StatementInterrupter::~StatementInterrupter()
{
    if (m_cancel)
        PQfreeCancel(m_cancel);
}

void StatementInterrupter::interrupt()
{
    m_requested.store(true);
    if (m_sqlite) {
        sqlite3_interrupt(m_sqlite);
    } else if (m_cancel) {
        // the server answers the running statement with an error; a request
        // that cannot be sent leaves the statement to finish
        char message[256];
        PQcancel(m_cancel, message, int(sizeof message));
    }
}

} // namespace vcrm
