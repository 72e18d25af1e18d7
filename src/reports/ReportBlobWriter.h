#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace vcrm {

class ClientDataSet;
class Connection;
class SqlQuery;

// One blob column of a report (its template or its filter set), read when its
// editor opens and written back through the record writer: only over what was
// read, a newer value of another user is asked about.
class ReportBlobWriter
{
public:
    enum class Outcome
    {
        Saved,       // his value is stored
        TookStored,  // he took the stored value instead: Stored() holds it
        KeptEditing, // he went back to editing: nothing stored
        Gone,        // another user deleted the report: he was told, nothing stored, and the lists drop it
    };

    // Column is a column name of cm_Report ("Body", "FilterSet").
    ReportBlobWriter(Connection& connection, const QString& Column);
    ~ReportBlobWriter();

    // Reads the report's column; throws Error when the report does not exist.
    void Read(qint64 ReportId);
    // The value as last read or saved.
    QByteArray Stored() const;
    Outcome Save(const QByteArray& Value);

private:
    QString m_column;
    std::unique_ptr<SqlQuery> m_query;
    std::unique_ptr<ClientDataSet> m_data;
    qint64 m_reportId = 0;
};

} // namespace vcrm
