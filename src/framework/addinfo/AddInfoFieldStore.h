#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace vcrm {

class Connection;

// One additional field of a record as its edit form shows it.
struct AddInfoField
{
    int typeId = 0;
    qint64 rowId = 0; // the record's value row; 0 while it has none
    QString name;     // the type's caption
    QString code;
    int fieldDataType = 0; // 1 string, 2 integer, 3 float, 4 date, 5 lookup, 6 system lookup
    int xPos = 1;
    int yPos = 0;
    int customDictionary = 0;
    int systemDictionary = 0;
    QVariant value; // as stored in the type's value column
    int rights = 3; // 0 none, 1 read, 2 write, 3 read and write
    bool canRead() const { return rights == 1 || rights == 3; }
    bool canWrite() const { return rights >= 2; }
};

// The additional fields of a section's records and their values: which types
// apply to a record, and writing a value, over the section's value table and
// type-binding table.
class AddInfoFieldStore
{
public:
    // The user's right on a type (cm_admAddInfoTypeRight), 0 to 3.
    using RightsOf = std::function<int(int typeId)>;

    // Throws Error for a table name that is no plain "cm_..." name.
    AddInfoFieldStore(Connection& connection, const QString& infoTable, const QString& subjTypeLinkTable,
                      int sectionCode, RightsOf rights);

    // The fields of record `subjId` of subject type `subjType`: the types it
    // has a shown value row for, then the section's types for its subject
    // type (or for all types) that it has no row for, each type once,
    // ordered by column and row.
    std::vector<AddInfoField> load(qint64 subjId, int subjType) const;

    // The value column of a data type ("StringValue", ...).
    static QString valueColumn(int fieldDataType);

    // Writes `value` into the field's row, inserting the row when the field
    // has none yet and keeping its id. Throws Error when the user may not
    // write the field: every write, the form's and the script's, comes here.
    void write(AddInfoField& field, qint64 subjId, const QVariant& value);

private:
    Connection& m_connection; // not owned
    QString m_infoTable;
    QString m_linkTable;
    int m_sectionCode = 0;
    RightsOf m_rights;
};

} // namespace vcrm
