#pragma once

#include <QString>

#include <map>
#include <memory>

namespace vcrm {

class Connection;
class SqlQuery;

// Statements kept by their text, each made the first time it is asked for:
// a writer that runs the same few statements again and again (a receiving
// run's messages, new records' rights) prepares each once. A statement's
// parameters keep the values last set.
class KeptStatements
{
public:
    KeptStatements();
    ~KeptStatements();
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    // The statement of `sql` on `connection`; one an interrupted use left
    // open is closed, so that its rows are never read again.
    SqlQuery& statement(Connection& connection, const QString& sql);

private:
    std::map<QString, std::unique_ptr<SqlQuery>> m_kept;
};

} // namespace vcrm
