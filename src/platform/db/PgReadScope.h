#pragma once

struct pg_conn;

namespace vcrm::pg {

// Marks the server statements this thread starts while it lives as reads (a
// list's query and the preparing of it). A watched wait of the interface
// thread lets events through (PgText.h), and the work they run may start a
// statement on the connection that waits; libpq takes one statement at a
// time and the waiting caller is half-way through its work, so no statement
// goes to the server while an earlier one awaits its answer. A read first
// waits for that answer in the same way (the same window, the same Cancel),
// keeps it for the earlier caller and then runs. Anything else is refused
// with Error before it is sent, as long as an earlier statement's caller is
// still on the stack: that caller has not seen its answer yet (a save not yet
// marked as saved, a transaction not yet ended), so a write now could save a
// record twice or land in a transaction about to roll back. A wait cancelled
// or given up on fails both. The work let through during a wait starts
// outside the scope.
class ReadScope
{
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    bool m_outer;
};

// Whether a statement of `conn` awaits its answer (or its caller has not
// taken it yet) further down this thread's stack: then nothing but a read
// under a ReadScope may start on it.
bool awaitingAnswer(pg_conn* conn);

} // namespace vcrm::pg
