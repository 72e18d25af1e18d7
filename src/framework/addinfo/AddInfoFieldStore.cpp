#include "framework/addinfo/AddInfoFieldStore.h"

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

QVariant nullable(const Field& f)
{
    return f.isNull() ? QVariant() : f.value();
}

} // namespace

AddInfoFieldStore::AddInfoFieldStore(Connection& connection, const QString& infoTable,
                                     const QString& subjTypeLinkTable, int sectionCode, RightsOf rights)
    : m_connection(connection)
    , m_infoTable(checkedTable(infoTable))
    , m_linkTable(checkedTable(subjTypeLinkTable))
    , m_sectionCode(sectionCode)
    , m_rights(std::move(rights))
{
}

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
    std::vector<AddInfoField> fields;
    std::set<int> seen;
    const auto read = [&](const char* statement, bool withValues) {
        QString sql = QString::fromLatin1(statement);
        sql.replace(QLatin1String("#SUBJINFOTYPE#"), m_linkTable);
        sql.replace(QLatin1String("#SUBJINFO#"), m_infoTable);
        SqlQuery q(&m_connection);
        q.setSql(sql);
        q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
        if (!withValues) {
            q.paramByName(QStringLiteral("SubjType")).setAsInteger(subjType);
            q.paramByName(QStringLiteral("Section")).setAsInteger(m_sectionCode);
        }
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            AddInfoField f;
            f.typeId = static_cast<int>(q.fieldByName(QStringLiteral("id")).asInteger());
            if (!seen.insert(f.typeId).second)
                continue; // one editor per type, even where old data holds two rows
            f.name = q.fieldByName(QStringLiteral("Name")).asString();
            f.code = q.fieldByName(QStringLiteral("Code")).asString();
            f.fieldDataType = static_cast<int>(q.fieldByName(QStringLiteral("FieldDataType")).asInteger());
            f.xPos = std::max<int>(1, static_cast<int>(q.fieldByName(QStringLiteral("XPos")).asInteger()));
            f.yPos = static_cast<int>(q.fieldByName(QStringLiteral("YPos")).asInteger());
            f.customDictionary = static_cast<int>(q.fieldByName(QStringLiteral("CustomDictionary_id")).asInteger());
            f.systemDictionary = static_cast<int>(q.fieldByName(QStringLiteral("SystemDictionary")).asInteger());
            if (withValues) {
                f.rowId = q.fieldByName(QStringLiteral("Info_id")).asInteger();
                const QString column = valueColumn(f.fieldDataType);
                if (!column.isEmpty())
                    f.value = nullable(q.fieldByName(column));
            }
            f.rights = m_rights ? m_rights(f.typeId) : 3;
            fields.push_back(std::move(f));
        }
    };
    read(kRowsSql, true);
    read(kTypesSql, false);
    // by column, then row (a missing column counts as the first)
    std::stable_sort(fields.begin(), fields.end(), [](const AddInfoField& a, const AddInfoField& b) {
        return std::tie(a.xPos, a.yPos) < std::tie(b.xPos, b.yPos);
    });
    return fields;
}

void AddInfoFieldStore::write(AddInfoField& field, qint64 subjId, const QVariant& value)
{
    if (!field.canWrite())
        throw Error(TranslateText(QStringLiteral("msgCantWriteAttribute")).arg(field.name));
    const QString column = valueColumn(field.fieldDataType);
    if (column.isEmpty())
        return;
    SqlQuery q(&m_connection);
    if (field.rowId != 0) {
        q.setSql(QStringLiteral("UPDATE ") + m_infoTable + QStringLiteral(" SET ") + column
                 + QStringLiteral(" = :AValue WHERE id = :id"));
        q.paramByName(QStringLiteral("id")).setAsInteger(field.rowId);
    } else {
        q.setSql(QStringLiteral("INSERT INTO ") + m_infoTable + QStringLiteral(" (Subj_id, InfoType_id, ") + column
                 + QStringLiteral(") VALUES (:Subj_id, :InfoType_id, :AValue)")
                 + m_connection.dialect().returningIdentity(QStringLiteral("id")));
        q.paramByName(QStringLiteral("Subj_id")).setAsInteger(subjId);
        q.paramByName(QStringLiteral("InfoType_id")).setAsInteger(field.typeId);
    }
    Param& p = q.paramByName(QStringLiteral("AValue"));
    if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()
                                               && field.fieldDataType != 1))
        p.setNull();
    else if (field.fieldDataType == 1)
        p.setAsString(value.toString());
    else if (field.fieldDataType == 3)
        p.setAsFloat(value.toDouble());
    else if (field.fieldDataType == 4)
        p.setAsDateTime(value.toDateTime());
    else
        p.setAsInteger(value.toLongLong());
    q.execSql();
    if (field.rowId == 0)
        field.rowId = m_connection.lastInsertId(); // the next save updates this row
    field.value = value;
}

} // namespace vcrm
