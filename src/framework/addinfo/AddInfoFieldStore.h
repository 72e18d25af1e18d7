#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace vcrm {

class Connection;
struct RowConflict;

// The characters a text value of an additional field holds.
inline constexpr int kAddInfoTextSize = 250;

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

    // The rights of the logged-in user (administrators: all).
    static RightsOf CurrentUserRights();

    // Throws Error for a table name that is no plain "cm_..." name. Without
    // a subject-type table the store writes but does not load.
    AddInfoFieldStore(Connection& connection, const QString& infoTable, const QString& subjTypeLinkTable,
                      int sectionCode, RightsOf rights);

    // The fields of record `subjId` of subject type `subjType`: the types it
    // has a shown value row for, then the section's types for its subject
    // type (or for all types) that it has no row for, each type once,
    // ordered by column and row.
    std::vector<AddInfoField> load(qint64 subjId, int subjType) const;

    // The value column of a data type ("StringValue", ...).
    static QString valueColumn(int fieldDataType);

    // One type of this section as a field without row or value, with the
    // user's right; nothing for a type of another section or none at all.
    std::optional<AddInfoField> typeField(int typeId) const;
    // The section's types the user may write that record `subjId` has no
    // value row of (other than row `keepRowId`), by name: what the value
    // dialog offers (a record holds one row per type).
    std::vector<AddInfoField> writableTypes(qint64 subjId, qint64 keepRowId) const;
    // Whether record `subjId` has a value row of the type other than `rowId`.
    bool typeUsed(int typeId, qint64 subjId, qint64 rowId) const;

    // A value the user changed in a record's edit form: the field as it was
    // read (its row and value) and the value he gave.
    struct ChangedValue
    {
        AddInfoField field;
        QVariant value;
        QVariant stored; // with a conflict: the value stored now (Null: none)
        bool conflicting = false;
    };
    // Writes the changed values of record `subjId` inside the transaction
    // open now (the record's), each only over the value it was read with: an
    // existing row where it still holds that value, a row read as absent
    // where no other row of its type came meanwhile. Refused as
    // checkFieldWritable refuses.
    // Each change's field comes back as written (the row of an inserted
    // value). False when some value was changed meanwhile: those changes are
    // marked conflicting with the row and value stored now, and `conflict`
    // says who (for the record writer's question); what was written then is
    // for the caller to roll back.
    bool writeChanged(qint64 subjId, std::vector<ChangedValue>& changes, RowConflict& conflict);
    // Throws Error when the user may not write the field
    // (asked now), or, for an existing row, the type the row has now, or when
    // the row is not one of record `subjId`.
    void checkFieldWritable(AddInfoField& field, qint64 subjId) const;
    // Deletes value row `rowId` of record `subjId`; refused as
    // checkFieldWritable refuses.
    void remove(qint64 rowId, qint64 subjId);
    // The user's right on a type, 0 to 3.
    int rightsOf(int typeId) const { return m_rights ? m_rights(typeId) : 3; }

private:
    // The type of a stored row of the record; throws Error when there is none.
    int storedType(qint64 rowId, qint64 subjId) const;
    void checkWritable(int typeId, const QString& name) const;
    // Inserts the field's value as a new row unless one of its type came
    // meanwhile; the field gets the row either way, false for one found.
    bool insertUnlessPresent(AddInfoField& field, qint64 subjId, const QVariant& value);

    Connection& m_connection; // not owned
    QString m_infoTable;
    QString m_linkTable;
    int m_sectionCode = 0;
    RightsOf m_rights;
};

} // namespace vcrm
