/*
 * Reads and writes a record's additional values, each a row of the section's value table whose
 * kind is given by cm_AddInfoType. load gives one entry per type: those with a row bring its
 * value, those without have rowId 0. writeChanged takes changed entries back, inserts the absent
 * rows and writes the others only over the value that was read; a conflict is returned for the
 * caller to show, while a refusal is thrown as an Error. Rights are asked per type, again at the
 * time of writing or deleting. Table names are put into the statements as text after checkedTable,
 * values are bound as parameters.
 */
#include "framework/addinfo/AddInfoFieldStore.h"

#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmModify.h"
#include "platform/data/MemTable.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <tuple>

namespace vcrm {

namespace {

// A table name cannot be bound as a parameter, so it is held to a narrow pattern before it becomes
// part of a statement: cm_ and at least one letter, digit or underscore. cm_Info1 passes; cm_
// alone or a name with a blank is refused.
QString checkedTable(const QString& table)
{
    static const QRegularExpression name(QStringLiteral("^cm_[A-Za-z0-9_]+$"));
    if (!name.match(table).hasMatch())
        throw Error(QStringLiteral("Not a table of additional information: ") + table);
    return table;
}

// The types with a shown value row of the record, with their values.
const char kRowsSql[] =
    "SELECT #SUBJINFO#.id AS Info_id, cm_AddInfoType.id, cm_AddInfoType.CustomDictionary_id, "
    "cm_AddInfoType.Name, cm_AddInfoType.FieldDataType, cm_AddInfoType.Code, cm_AddInfoType.XPos, "
    "cm_AddInfoType.YPos, cm_AddInfoType.SystemDictionary, #SUBJINFO#.StringValue, #SUBJINFO#.FloatValue, "
    "#SUBJINFO#.IntValue, #SUBJINFO#.DateValue, #SUBJINFO#.DictValue_id "
    "FROM cm_AddInfoType INNER JOIN #SUBJINFO# ON #SUBJINFO#.InfoType_id = cm_AddInfoType.id "
    "WHERE #SUBJINFO#.Subj_id = :Subj_id AND (#SUBJINFO#.ShowInEdit <> 0 OR #SUBJINFO#.ShowInEdit IS NULL)";

// The section's types for the record's subject type (or for all types) that
// have no row of the record at all, shown or not: no type gets a second row.
const char kTypesSql[] =
    "SELECT DISTINCT cm_AddInfoType.id, cm_AddInfoType.CustomDictionary_id, "
    "cm_AddInfoType.Name, cm_AddInfoType.FieldDataType, cm_AddInfoType.Code, cm_AddInfoType.XPos, "
    "cm_AddInfoType.YPos, cm_AddInfoType.SystemDictionary "
    "FROM cm_AddInfoType LEFT OUTER JOIN #SUBJINFOTYPE# ON cm_AddInfoType.id = #SUBJINFOTYPE#.AddInfoType_id "
    "WHERE (#SUBJINFOTYPE#.SubjType_id = :SubjType OR cm_AddInfoType.IsDefault = 1) "
    "AND cm_AddInfoType.DataType = :Section "
    "AND cm_AddInfoType.id NOT IN (SELECT InfoType_id FROM #SUBJINFO# WHERE Subj_id = :Subj_id "
    "AND InfoType_id IS NOT NULL)";

// An empty column becomes an invalid QVariant, the form in which the rest of the store takes "no
// value".
QVariant nullable(const Field& f)
{
    return f.isNull() ? QVariant() : f.value();
}

} // namespace

// The link table may be empty, since load alone needs it and checks for it; the value table has to
// pass in any case. The connection is kept by reference and has to outlive the store.
AddInfoFieldStore::AddInfoFieldStore(Connection& connection, const QString& infoTable,
                                     const QString& subjTypeLinkTable, int sectionCode, RightsOf rights)
    : m_connection(connection)
    , m_infoTable(checkedTable(infoTable))
    , m_linkTable(subjTypeLinkTable.isEmpty() ? QString() : checkedTable(subjTypeLinkTable))
    , m_sectionCode(sectionCode)
    , m_rights(std::move(rights))
{
}

// Gives the column that holds the value for a FieldDataType; 2 and 6 share IntValue. An unknown
// code gives an empty name: load then leaves the value unset and writeChanged passes over the
// change. valueFieldType and setValueParam have to agree with this table when a code is added.
QString AddInfoFieldStore::valueColumn(int fieldDataType)
{
    switch (fieldDataType) {
    case 1: return QStringLiteral("StringValue");
    case 2: return QStringLiteral("IntValue");
    case 3: return QStringLiteral("FloatValue");
    case 4: return QStringLiteral("DateValue");
    case 5: return QStringLiteral("DictValue_id");
    case 6: return QStringLiteral("IntValue");
    default: return {};
    }
}

std::vector<AddInfoField> AddInfoFieldStore::load(qint64 subjId, int subjType) const
{
    if (m_linkTable.isEmpty())
        throw Error(QStringLiteral("No subject-type table for the additional fields of section %1").arg(m_sectionCode));
    std::vector<AddInfoField> fields;
    // Shared by both reads below, so a type met in the first is not added again by the second.
    std::set<int> seen;
    const auto read = [&](const char* statement, bool withValues) {
        QString sql = QString::fromLatin1(statement);
        // The closing # keeps the two marks apart: #SUBJINFO# does not occur within
        // #SUBJINFOTYPE#, so neither replacement damages the other.
        sql.replace(QLatin1String("#SUBJINFOTYPE#"), m_linkTable);
        sql.replace(QLatin1String("#SUBJINFO#"), m_infoTable);
        SqlQuery q(&m_connection);
        q.setSql(sql);
        q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
        // The statement for existing rows has :Subj_id alone; these two parameters occur only in
        // the one for missing types.
        if (!withValues) {
            q.paramByName(QStringLiteral("SubjType")).setAsInteger(subjType);
            q.paramByName(QStringLiteral("Section")).setAsInteger(m_sectionCode);
        }
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            AddInfoField f;
            // In both statements id is the type's id; the value row's own id comes as Info_id.
            f.typeId = static_cast<int>(q.fieldByName(QStringLiteral("id")).asInteger());
            if (!seen.insert(f.typeId).second)
                continue; // one editor per type, even where old data holds two rows
            f.name = q.fieldByName(QStringLiteral("Name")).asString();
            f.code = q.fieldByName(QStringLiteral("Code")).asString();
            f.fieldDataType = static_cast<int>(q.fieldByName(QStringLiteral("FieldDataType")).asInteger());
            // A column of 0 or less becomes 1, so such fields sort among those of the first
            // column; YPos is taken as it is.
            f.xPos = std::max<int>(1, static_cast<int>(q.fieldByName(QStringLiteral("XPos")).asInteger()));
            f.yPos = static_cast<int>(q.fieldByName(QStringLiteral("YPos")).asInteger());
            f.customDictionary = static_cast<int>(q.fieldByName(QStringLiteral("CustomDictionary_id")).asInteger());
            f.systemDictionary = static_cast<int>(q.fieldByName(QStringLiteral("SystemDictionary")).asInteger());
            if (withValues) {
                // Set for existing rows only. Later rowId decides between an insert and a compared
                // update, so it has to be the id of the value row and not that of the type.
                f.rowId = q.fieldByName(QStringLiteral("Info_id")).asInteger();
                const QString column = valueColumn(f.fieldDataType);
                if (!column.isEmpty())
                    f.value = nullable(q.fieldByName(column));
            }
            // Without a rights function the entry gets 3, the level CurrentUserRights gives an
            // administrator.
            f.rights = m_rights ? m_rights(f.typeId) : 3;
            fields.push_back(std::move(f));
        }
    };
    // Existing values are read first, and the stable sort keeps them ahead of missing types at the
    // same position.
    read(kRowsSql, true);
    read(kTypesSql, false);
    // by column, then row (a missing column counts as the first)
    std::stable_sort(fields.begin(), fields.end(), [](const AddInfoField& a, const AddInfoField& b) {
        // The positions (2,1), (1,5) and (1,2) come out as (1,2), (1,5), (2,1): down one column,
        // then on to the next.
        return std::tie(a.xPos, a.yPos) < std::tie(b.xPos, b.yPos);
    });
    return fields;
}

namespace {

// Sets a value parameter the way its column stores it: Null for an empty
// value (a text field keeps an empty text).
void setValueParam(Param& p, int fieldDataType, const QVariant& value)
{
    if (!value.isValid() || value.isNull()
        || (value.typeId() == QMetaType::QString && value.toString().isEmpty() && fieldDataType != 1))
        p.setNull();
    else if (fieldDataType == 1)
        p.setAsString(value.toString());
    else if (fieldDataType == 3)
        p.setAsFloat(value.toDouble());
    else if (fieldDataType == 4)
        p.setAsDateTime(value.toDateTime());
    else
        p.setAsInteger(value.toLongLong());
}

} // namespace

// Describes a type apart from any record, so neither row id nor value is filled in. A type of
// another section is treated like an unknown one and gives nullopt.
std::optional<AddInfoField> AddInfoFieldStore::typeField(int typeId) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("SELECT id, Name, Code, FieldDataType, XPos, YPos, CustomDictionary_id, SystemDictionary "
                            "FROM cm_AddInfoType WHERE id = :id AND DataType = :Section"));
    q.paramByName(QStringLiteral("id")).setAsInteger(typeId);
    q.paramByName(QStringLiteral("Section")).setAsInteger(m_sectionCode);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    AddInfoField f;
    f.typeId = typeId;
    f.name = q.fieldByName(QStringLiteral("Name")).asString();
    f.code = q.fieldByName(QStringLiteral("Code")).asString();
    f.fieldDataType = static_cast<int>(q.fieldByName(QStringLiteral("FieldDataType")).asInteger());
    f.xPos = std::max<int>(1, static_cast<int>(q.fieldByName(QStringLiteral("XPos")).asInteger()));
    f.yPos = static_cast<int>(q.fieldByName(QStringLiteral("YPos")).asInteger());
    f.customDictionary = static_cast<int>(q.fieldByName(QStringLiteral("CustomDictionary_id")).asInteger());
    f.systemDictionary = static_cast<int>(q.fieldByName(QStringLiteral("SystemDictionary")).asInteger());
    f.rights = rightsOf(typeId);
    return f;
}

// Lists the types a record's row may be given: those the record has no row for, and the type of
// the row keepRowId itself, so that an editor of that row can still offer its present type. With
// row 7 of type A and row 8 of type B, keeping 7 offers A but not B.
std::vector<AddInfoField> AddInfoFieldStore::writableTypes(qint64 subjId, qint64 keepRowId) const
{
    SqlQuery q(&m_connection);
    // The test for NULL matters: in SQL, NOT IN over a list holding a NULL is true for no value,
    // so a single row without a type would empty the whole result.
    q.setSql(QStringLiteral("SELECT id FROM cm_AddInfoType WHERE DataType = :Section AND id NOT IN "
                            "(SELECT InfoType_id FROM ")
             + m_infoTable
             + QStringLiteral(" WHERE Subj_id = :Subj_id AND id <> :Keep AND InfoType_id IS NOT NULL) ORDER BY Name, id"));
    q.paramByName(QStringLiteral("Section")).setAsInteger(m_sectionCode);
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    q.paramByName(QStringLiteral("Keep")).setAsInteger(keepRowId);
    q.open();
    std::vector<AddInfoField> types;
    for (q.first(); !q.eof(); q.next()) {
        // A query for each type, as typeField also asks the user's right on it. A type deleted
        // between the two reads gives no value and is left out.
        std::optional<AddInfoField> f = typeField(static_cast<int>(q.fieldByName(QStringLiteral("id")).asInteger()));
        if (f && f->canWrite())
            types.push_back(std::move(*f));
    }
    return types;
}

// Tells whether another row of the record already has this type. The row being edited is left out
// by its id, so keeping its type is no duplicate.
bool AddInfoFieldStore::typeUsed(int typeId, qint64 subjId, qint64 rowId) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("SELECT id FROM ") + m_infoTable
             + QStringLiteral(" WHERE Subj_id = :Subj_id AND InfoType_id = :Type AND id <> :id"));
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    q.paramByName(QStringLiteral("Type")).setAsInteger(typeId);
    q.paramByName(QStringLiteral("id")).setAsInteger(rowId);
    q.open();
    return !q.isEmpty();
}

// Asks for the row by its id and its record together, so a row id belonging to another record
// counts as not found and throws.
int AddInfoFieldStore::storedType(qint64 rowId, qint64 subjId) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("SELECT InfoType_id FROM ") + m_infoTable
             + QStringLiteral(" WHERE id = :id AND Subj_id = :Subj_id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(rowId);
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    q.open();
    if (q.isEmpty())
        throw Error(TranslateText(QStringLiteral("msgAddInfoRowNotFound")));
    return static_cast<int>(q.fieldByName(QStringLiteral("InfoType_id")).asInteger());
}

void AddInfoFieldStore::checkWritable(int typeId, const QString& name) const
{
    // Levels from 2 upwards may write: 1 is refused, 2 and 3 pass. The name serves only the
    // message.
    if (rightsOf(typeId) < 2)
        throw Error(TranslateText(QStringLiteral("msgCantWriteAttribute"), name));
}

AddInfoFieldStore::RightsOf AddInfoFieldStore::CurrentUserRights()
{
    // The function looks up the user at each call and not when it is made, so a store kept for
    // long answers for the user of the moment.
    return [](int typeId) {
        // Comes before the test for dmAdmin, so an administrator needs no rights module.
        if (CurrentUserIsAdmin)
            return 3;
        if (!dmAdmin)
            throw Error(QStringLiteral("The rights module is not created"));
        return dmAdmin->GetRights(QStringLiteral("cm_admAddInfoTypeRight"), typeId, CurrentUserID);
    };
}

// Throws unless the user may write the entry's type and, where a row exists, also the type that
// row has in the database now. Turning a row of type 4 into type 9 thus needs the right on both.
void AddInfoFieldStore::checkFieldWritable(AddInfoField& field, qint64 subjId) const
{
    field.rights = rightsOf(field.typeId); // asked now, not when the field was read
    checkWritable(field.typeId, field.name);
    if (field.rowId != 0) {
        const int stored = storedType(field.rowId, subjId);
        if (stored != field.typeId)
            checkWritable(stored, field.name); // a row of a type he may not write stays as it is
    }
}

namespace {

// Gives the local field the kind its value column has. Codes 2, 5 and 6 are whole numbers; an
// unknown code would end there too, but writeChanged has skipped it by then.
FieldType valueFieldType(int fieldDataType)
{
    switch (fieldDataType) {
    case 1: return FieldType::String;
    case 3: return FieldType::Float;
    case 4: return FieldType::DateTime;
    default: return FieldType::Integer;
    }
}

void setFieldValue(Field& f, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        f.clear();
    else
        f.setValue(value);
}

} // namespace

// True when this call inserted the row with the value. False when the record already had a row of
// the type: its value is left untouched, but field.rowId now points to it, so that the caller can
// go on with a compared update.
bool AddInfoFieldStore::insertUnlessPresent(AddInfoField& field, qint64 subjId, const QVariant& value)
{
    // The caller has already ruled out a type without a value column; an empty name here would
    // break the statement.
    const QString column = valueColumn(field.fieldDataType);
    SqlQuery q(&m_connection);
    // the unique index on the record and type turns away a row someone else
    // inserted since the form was read, without an error that would end the
    // record's transaction on a server
    q.setSql(QStringLiteral("INSERT INTO ") + m_infoTable + QStringLiteral(" (Subj_id, InfoType_id, ") + column
             + QStringLiteral(") VALUES (:Subj_id, :InfoType_id, :AValue) ON CONFLICT (Subj_id, InfoType_id) DO NOTHING")
             + m_connection.dialect().returningIdentity(QStringLiteral("id")));
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    q.paramByName(QStringLiteral("InfoType_id")).setAsInteger(field.typeId);
    setValueParam(q.paramByName(QStringLiteral("AValue")), field.fieldDataType, value);
    // An insert turned away by ON CONFLICT DO NOTHING affects no row, so 0 means that the row was
    // there before.
    if (q.execSql() > 0) {
        field.rowId = m_connection.lastInsertId();
        return true;
    }
    // Finds the row that stood in the way. Should it be gone again by now, there is nothing to
    // insert into or compare with, and the save ends with an error.
    SqlQuery found(&m_connection);
    found.setSql(QStringLiteral("SELECT id FROM ") + m_infoTable
                 + QStringLiteral(" WHERE Subj_id = :Subj_id AND InfoType_id = :InfoType_id"));
    found.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    found.paramByName(QStringLiteral("InfoType_id")).setAsInteger(field.typeId);
    found.open();
    if (found.isEmpty())
        throw Error(TranslateText(QStringLiteral("msgAddInfoRowNotFound")));
    field.rowId = found.fieldByName(QStringLiteral("id")).asInteger();
    return false;
}

// True when no change met a conflict. A conflict does not stop the loop, so one call gathers them
// all: each such change is marked and gets the stored value, and its name is added to the
// conflict. Values already written are not taken back here; that is left to the caller's
// transaction.
bool AddInfoFieldStore::writeChanged(qint64 subjId, std::vector<ChangedValue>& changes, RowConflict& conflict)
{
    if (!dmModify)
        throw Error(QStringLiteral("The additional values have no record writer"));
    // a text longer than its column is refused before anything is written,
    // as the record's own texts are, and named as the card shows it: a
    // script's or a preset value can be longer than the box lets one type
    for (const ChangedValue& change : changes)
        if (change.field.fieldDataType == 1 && change.value.isValid() && !change.value.isNull())
            dmModify->CheckTextLength(m_infoTable, valueColumn(1), change.value.toString(), change.field.name);
    bool clean = true;
    for (ChangedValue& change : changes) {
        AddInfoField& field = change.field;
        // Stands before any write of this entry, and inside the loop, so a refusal can come after
        // earlier entries were written.
        checkFieldWritable(field, subjId);
        const QString column = valueColumn(field.fieldDataType);
        if (column.isEmpty())
            continue;
        // a row read as absent: the value goes over nothing (Null), also
        // into a row someone else has inserted meanwhile
        QVariant read = field.value;
        // Say the user enters 5 in a field that had no row. Normally the insert stores it. If
        // someone else's row is there by now, the update expects it to be empty: an empty one
        // takes the 5, one holding 7 is a conflict.
        if (field.rowId == 0) {
            if (insertUnlessPresent(field, subjId, change.value)) {
                field.value = change.value;
                continue;
            }
            read = QVariant();
        }
        // the record writer's own comparison: the column is written only
        // where the row still holds the value read
        MemTable row;
        // A table of one row, with just the id and the value column, stands in for a record so
        // that the writer can treat the value like a record's own column.
        row.createDataSet({FieldDef{QStringLiteral("id"), FieldType::Integer},
                           FieldDef{column, valueFieldType(field.fieldDataType)}});
        row.append();
        row.fieldByName(QStringLiteral("id")).setAsInteger(field.rowId);
        Field& value = row.fieldByName(column);
        setFieldValue(value, read);
        // The value read is posted before the new one is set in an edit. That is how the row
        // carries both, the old one to compare with and the new one to write; set within a single
        // edit, the value read would be lost.
        row.post();
        // Added to the tag by OR, so other bits in it are kept.
        value.setTag(value.tag() | kWrittenFieldTag);
        row.edit();
        setFieldValue(value, change.value);
        RowConflict found;
        if (dmModify->WriteRowChanges(m_infoTable, row, found)) {
            // The entry now holds what is stored, so a further save from the same form compares
            // with this value and not with the older one.
            field.value = change.value;
            continue;
        }
        clean = false;
        change.conflicting = true;
        // The row has a single value column, so the first of the current values is the one in
        // question. A deleted row gives an empty value.
        change.stored = found.deleted || found.current.isEmpty() ? QVariant() : found.current.first();
        if (found.deleted)
            field.rowId = 0; // deleted meanwhile: his value would go into a new row
        conflict.fields.append(field.name);
        // The first conflict that knows its modifier supplies name and time for the whole report;
        // later ones add only their field names.
        if (conflict.modifierId.isNull() && !found.modifierId.isNull()) {
            conflict.modifierId = found.modifierId;
            conflict.modifiedAt = found.modifiedAt;
        }
    }
    return clean;
}

// Deletes a value row whatever it holds now: unlike writeChanged, it makes no comparison with a
// value read earlier.
void AddInfoFieldStore::remove(qint64 rowId, qint64 subjId)
{
    // The right is asked for the type the row has in the database, not for one the caller names. A
    // missing row already ends here with an error.
    const int type = storedType(rowId, subjId);
    const std::optional<AddInfoField> f = typeField(type);
    // A type that typeField does not find in this section has no name to show, so the message
    // carries its number.
    checkWritable(type, f ? f->name : QString::number(type));
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("DELETE FROM ") + m_infoTable + QStringLiteral(" WHERE id = :id AND Subj_id = :Subj_id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(rowId);
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
    q.execSql();
}

} // namespace vcrm
