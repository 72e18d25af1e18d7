#pragma once

#include "platform/data/MemTable.h"

#include <QPointer>

namespace vcrm {

class Param;
class Params;
class SqlQuery;

// An editable in-memory copy of a provider query's rows. Post and Delete
// change only the memory rows; a BeforePost or BeforeDelete handler writes to
// the database (the record writer) and vetoes with Abort when it cannot.
// Without a provider it is a memory table created from field definitions.
class ClientDataSet : public MemTable
{
    Q_OBJECT
public:
    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    SqlQuery* provider() const { return m_provider; }
    void setProvider(SqlQuery* query); // not owned

    // The provider query's parameters; throws Error without a provider.
    Params& params();
    Param& paramByName(const QString& name);

protected:
    void doOpen() override;
    void masterChanged(const DataSet& master) override;

private:
    void copyRowsOf(const DataSet& source);

    QPointer<SqlQuery> m_provider; // not owned
};

} // namespace vcrm
