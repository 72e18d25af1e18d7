#pragma once

#include <QHash>
#include <QString>

namespace vcrm {
class Connection;
}

namespace vcrm::test {

// How often each statement prepared on a connection has run, by its text, as
// the engine itself counts: SQLite per prepared statement, the server per
// prepared statement of the session (its parameters numbered $1, $2, ...).
// Two snapshots around an action tell what the action sent; a statement the
// data layer prepared and dropped in between is not seen.
class StatementRuns
{
public:
    explicit StatementRuns(Connection& connection);
    // The runs since construction (or the last reset) of the statements whose
    // text contains `fragment`, compared without regard to case or blanks.
    qint64 since(const QString& fragment) const;
    // Every statement that ran since, with its runs.
    QHash<QString, qint64> sinceAll() const;
    void reset();

private:
    QHash<QString, qint64> snapshot() const;

    Connection& m_connection;
    QHash<QString, qint64> m_start;
};

} // namespace vcrm::test
