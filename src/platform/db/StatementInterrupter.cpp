#include "platform/db/StatementInterrupter.h"

#include "platform/db/Connection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace vcrm {

StatementInterrupter::StatementInterrupter(const Connection& connection)
    : m_connection(connection)
    , m_sqlite(connection.handle())
{
    // the cancel object and the socket are taken now, in the statement's
    // thread: libpq makes them from the session, which only that thread may
    // touch. The socket is our own descriptor of it, so that a session closed
    // meanwhile never leaves us another file under the same number.
    if (pg_conn* conn = connection.pgHandle()) {
        if (PGcancel* cancel = PQgetCancel(conn))
            m_cancel = std::shared_ptr<PGcancel>(cancel, PQfreeCancel);
        if (const int socket = PQsocket(conn); socket >= 0)
            m_socket = ::dup(socket);
    }
}

StatementInterrupter::~StatementInterrupter()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void StatementInterrupter::interrupt()
{
    m_requested.store(true);
    if (m_sqlite) {
        sqlite3_interrupt(m_sqlite);
        return;
    }
    // The server answers the running statement with an error. The request
    // goes through the postmaster, which may be as silent as the session: it
    // is sent from a thread of its own, never awaited here.
    if (m_cancel) {
        std::thread([cancel = m_cancel] {
            char message[256];
            PQcancel(cancel.get(), message, int(sizeof message));
        }).detach();
    }
    // A silent server would answer neither: the session is shut as well, so
    // that the statement fails at once, and not opened again for it.
    m_connection.stopReopening();
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

} // namespace vcrm
