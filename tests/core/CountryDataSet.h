#pragma once

#include "core/TdmModify.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"

#include <memory>

namespace vcrm::test {

// A client dataset over cm_Country wired to the record writer as the data
// modules wire theirs: Name and Description are written, id is the database's.
class CountryDataSet
{
public:
    explicit CountryDataSet(Connection& connection, const QString& where = QStringLiteral("1 = 1"))
        : m_query(&connection)
    {
        m_query.setSql(QStringLiteral("select id, Name, Description from cm_Country where ") + where
                       + QStringLiteral(" order by id"));
        m_data.setProvider(&m_query);
        m_data.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_Country"), d); });
        m_data.setBeforeDelete([](DataSet& d) {
            dmModify->DeleteRecord(QStringLiteral("cm_Country"), d, QStringLiteral("msgDeleteCountry"));
        });
        m_data.open();
        m_data.fieldByName(QStringLiteral("Name")).setTag(kWrittenFieldTag);
        m_data.fieldByName(QStringLiteral("Description")).setTag(kWrittenFieldTag | 1);
    }

    ClientDataSet& data() { return m_data; }
    Field& field(const char* name) { return m_data.fieldByName(QString::fromLatin1(name)); }

    // Appends and posts one country; throws what the post throws.
    void add(const QString& name, const QVariant& description = QVariant())
    {
        m_data.append();
        field("Name").setValue(name);
        field("Description").setValue(description);
        m_data.post();
    }

private:
    SqlQuery m_query;
    ClientDataSet m_data;
};

} // namespace vcrm::test
