/*
 * Implements the columns of the select list: their text, their tie to grid columns, and the
 * sub-selects that read additional-information values. The methods that add such columns fill an
 * SQL template through expandAddInfo and end in AddField; AddAddInfoFields drives them from the
 * rows of cm_AddInfoType, after testing whether a field applies and may be read. Which columns a
 * statement reads is then switched through Enabled: EnableGridFields sets it from the visible grid
 * columns, ResetFields from the flags, and each overwrites what was there. A grid column is
 * matched to its item by its tag, so columns must be created or linked before EnableGridFields can
 * find them.
 */
#include "core/sql/TSQLFields.h"

#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/sql/ISQLGrid.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/db/Connection.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/Error.h"

#include <memory>

namespace vcrm {

namespace {

// Sub-selects of the additional-information columns: the columns and the rest
// of a first-row select (the dialect writes "top 1" or "limit 1").
const char kValueColumns[] = "#ValuesTableName#.#ValueFieldName#";
// The where clause refers to the outer statement's row through #SubjectTableName#.id, so the
// subject must be given by the name it bears in that statement, which is its alias if it has one.
const char kValueRest[] =
    "from (#ValuesTableName##ET#  inner join cm_AddInfoType   on cm_AddInfoType.id = "
    "#ValuesTableName#.InfoType_id)#ET#  where (#ValuesTableName#.Subj_id = #SubjectTableName#.id) "
    "and (cm_AddInfoType.Code = #ValueCode#)";
const char kUserDictColumns[] = "cm_CustomDictionaryValue.#DictionaryField#";
// Here the value row points to the dictionary row by DictValue_id, and the dictionary table is
// fixed.
const char kUserDictRest[] =
    "from ((#ValuesTableName##ET#  inner join cm_AddInfoType on cm_AddInfoType.id = "
    "#ValuesTableName#.InfoType_id)#ET#  inner join cm_CustomDictionaryValue on "
    "cm_CustomDictionaryValue.id = #ValuesTableName#.DictValue_id)#ET#  where "
    "(#ValuesTableName#.Subj_id = #SubjectTableName#.id) and (cm_AddInfoType.Code = #ValueCode#)";
const char kSystemDictColumns[] = "#DictionaryTableName#.#DictionaryField#";
// A system dictionary has its own table, and the value row keeps the id of the dictionary row in
// IntValue.
const char kSystemDictRest[] =
    "from ((#ValuesTableName##ET#  inner join cm_AddInfoType on cm_AddInfoType.id = "
    "#ValuesTableName#.InfoType_id)#ET#  inner join #DictionaryTableName# on "
    "#DictionaryTableName#.id = #ValuesTableName#.IntValue)#ET#  where "
    "(#ValuesTableName#.Subj_id = #SubjectTableName#.id) and (cm_AddInfoType.Code = #ValueCode#)";

// Two parallel lists: names[i] is replaced by values[i]. Fill them through add, which keeps them
// the same length.
struct Placeholders
{
    QStringList names;
    QStringList values;
    void add(const char* name, const QString& value)
    {
        names << QString::fromLatin1(name);
        values << value;
    }
};

// The template with its placeholders filled. The field's code goes in last, as
// a quoted literal, so a code that happens to look like a placeholder stays
// the code.
QString expandAddInfo(const SqlDialect& dialect, const char* columns, const char* rest,
                      Placeholders names, const QString& code)
{
    // The names came in by value, so these additions stay out of the caller's set, which
    // addDictField copies for two expansions.
    names.add("#ET#", QString::fromLatin1(SqlLineBreakTab));
    names.add("#E#", QString::fromLatin1(SqlLineBreak));
    names.add("#T#", QString::fromLatin1(SqlTab));
    // The parentheses make the select a single value that can stand in a select list. Where a
    // record has several value rows for one field, the first-row select keeps it to one; the
    // templates give no order, so which one is not fixed.
    const QString text = QStringLiteral("( ")
                         + dialect.selectFirstRow(QString::fromLatin1(columns), QString::fromLatin1(rest))
                         + QStringLiteral(" )");
    // #ValueCode# is not among the names here and passes through this step untouched, ready for
    // the second replacement.
    const QString filled = ReplaceStrings(text, names.names, names.values);
    return ReplaceStrings(filled, {QStringLiteral("#ValueCode#")}, {dialect.stringLiteral(code)});
}

// A dictionary column: the template's #DictionaryField# is the shown column
// for the expression and "id" for the id expression.
TSQLFieldItem* addDictField(TSQLFields& fields, const char* columns, const char* rest,
                            const Placeholders& names, const QString& shownField, quint8 DataType,
                            const QString& Code, const QString& Alias, const QString& Caption,
                            bool Enabled, bool Always, int DictionaryRef)
{
    // Both expansions start from the same names and differ in the column read: for a dictionary
    // table D the shown text selects D.Name and the id text D.id, through the same joins and
    // conditions.
    Placeholders id = names, shown = names;
    id.add("#DictionaryField#", QStringLiteral("id"));
    shown.add("#DictionaryField#", shownField);
    const SqlDialect& dialect = fields.Engine()->Dialect();
    TSQLFieldItem* item =
        fields.AddField(expandAddInfo(dialect, columns, rest, shown, Code), Alias, Caption, DataType,
                        ffGridColumn | ffFilter, -1, Enabled, Always, DictionaryRef);
    // AddField has no argument for the id expression, so it is set on the finished item.
    item->IdExpression = expandAddInfo(dialect, columns, rest, id, Code);
    return item;
}

// A small read on the data layer, every row fetched at once: on a server it
// runs as the connection's cached prepared statement (one round trip once
// prepared), and a caller may run another read per row meanwhile.
std::unique_ptr<SqlQuery> openQuery(Connection& connection, const QString& sql,
                                    std::initializer_list<std::pair<const char*, QVariant>> params)
{
    // The text is set first because the values are assigned to parameters it names, and the query
    // is opened once all of them are set. The caller owns the result and must keep it alive while
    // reading rows.
    auto query = std::make_unique<SqlQuery>(&connection);
    query->setSql(sql);
    for (const auto& [name, value] : params)
        query->paramByName(QString::fromLatin1(name)).setValue(value);
    query->open();
    return query;
}

} // namespace

// ---- TSQLFieldItem ----------------------------------------------------------

QString TSQLFieldItem::GetText() const
{
    // Only the alias is quoted. Expression is written as it stands, so it must already be SQL that
    // the engine's dialect accepts.
    if (Alias.isEmpty())
        return Expression;
    return Expression + QStringLiteral(" as ") + Engine()->Dialect().quoteName(Alias);
}

// Compares addresses, so two items with the same alias are still told apart.
bool TSQLFieldItem::OwnsColumn(const ISQLGrid& grid, int column) const
{
    return grid.ColumnTag(column) == this;
}

// The tag is the bare address of this item, so the item must outlive the link. Unlinking clears
// the tag whichever item it held; OwnsColumn tells beforehand whether it is this one.
void TSQLFieldItem::LinkColumn(ISQLGrid& grid, int column, bool link)
{
    grid.SetColumnTag(column, link ? this : nullptr);
}

// An item may own several grid columns; one visible column is enough, and a hidden one does not
// end the search.
bool TSQLFieldItem::HasVisibleColumn(const ISQLGrid& grid) const
{
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        if (OwnsColumn(grid, i) && grid.ColumnVisible(i))
            return true;
    }
    return false;
}

// Dates with and without a time share one class, and so do numbers and dictionary columns.
// dtString and any value not listed fall through to Mask.
TSQLColumnClass TSQLFieldItem::GetColumnClass() const
{
    switch (DataType) {
    case dtDateTime:
    case dtDate:
        return TSQLColumnClass::Date;
    case dtTime:
        return TSQLColumnClass::Time;
    case dtBoolean:
        return TSQLColumnClass::Check;
    case dtLargeText:
        return TSQLColumnClass::Memo;
    case dtBinary:
        return TSQLColumnClass::Blob;
    case dtInteger:
    case dtFloat:
    case dtSystemDictionary:
    case dtUserDictionary:
    case dtCustomLookup:
        return TSQLColumnClass::Calc;
    default:
        return TSQLColumnClass::Mask;
    }
}

int TSQLFieldItem::GetColumnWidth() const
{
    return DataType == dtBoolean ? 40 : 100;
}

void TSQLFieldItem::CreateColumn(ISQLGrid& grid)
{
    if (!(Flags & ffGridColumn))
        return;
    TSQLColumnInfo column;
    column.ColumnClass = GetColumnClass();
    column.Caption = StripTrailingColons(Caption);
    // Visibility is copied once. Afterwards the grid holds the current state, and EnableGridFields
    // carries it back into Enabled.
    column.Visible = Enabled;
    column.Width = GetColumnWidth();
    // The alias is also the name GetText gives the result column, which is how grid column and
    // data are matched.
    column.FieldName = Alias;
    column.Tag = this;
    grid.CreateColumn(column);
}

// ---- TSQLFields -------------------------------------------------------------

TSQLFieldItem* TSQLFields::FindByAlias(const QString& alias) const
{
    // The first match in collection order wins if an alias occurs twice. An empty alias finds the
    // first column that has none.
    for (const auto& field : *this) {
        if (field->Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

int TSQLFields::GetMaxGroupIndex() const
{
    // Starts at -1, the index of a column without a group, so an empty collection gives the same
    // answer as one without groups. Indexes 0, 2 and -1 give 2.
    int result = -1;
    for (const auto& field : *this)
        result = qMax(result, field->GroupIndex);
    return result;
}

// Always and the ffAlwaysSelected flag are separate: Always goes to the base item, while
// EnableGridFields looks at Flags alone. IdExpression and AddInfoTypeId keep their defaults here
// and are set by the callers that need them.
TSQLFieldItem* TSQLFields::AddField(const QString& Expression, const QString& Alias,
                                    const QString& Caption, quint8 DataType, quint8 Flags,
                                    int GroupIndex, bool Enabled, bool Always, int DictionaryId,
                                    int RefSection)
{
    TSQLFieldItem* item = AddWith(Enabled, Always, {});
    item->Expression = Expression;
    item->Alias = Alias;
    item->Caption = Caption;
    item->DataType = DataType;
    item->Flags = Flags;
    item->GroupIndex = GroupIndex;
    item->DictionaryId = DictionaryId;
    item->RefSection = RefSection;
    return item;
}

// With ValuesTable "v", ValueField "IntValue" and SubjectTable "c", the sub-select reads
// v.IntValue where v.Subj_id = c.id. The flags leave out ffDefaultSelected, so ResetFields
// switches the column off.
TSQLFieldItem* TSQLFields::AddAddInfoValueField(const QString& ValuesTable, const QString& ValueField,
                                                const QString& Code, const QString& SubjectTable,
                                                const QString& Alias, const QString& Caption,
                                                quint8 DataType, bool Enabled, bool Always)
{
    Placeholders p;
    p.add("#ValuesTableName#", ValuesTable);
    p.add("#ValueFieldName#", ValueField);
    p.add("#SubjectTableName#", SubjectTable);
    const QString expression = expandAddInfo(Engine()->Dialect(), kValueColumns, kValueRest, p, Code);
    return AddField(expression, Alias, Caption, DataType, ffGridColumn | ffFilter, -1, Enabled, Always);
}

// DictionaryRef does not enter the SQL; it is only kept as the item's DictionaryId. The value row
// alone leads to the dictionary row.
TSQLFieldItem* TSQLFields::AddAddInfoUserDictField(const QString& ValuesTable, const QString& Code,
                                                   const QString& SubjectTable, const QString& Alias,
                                                   const QString& Caption, bool Enabled, bool Always,
                                                   int DictionaryRef)
{
    Placeholders p;
    p.add("#ValuesTableName#", ValuesTable);
    p.add("#SubjectTableName#", SubjectTable);
    return addDictField(*this, kUserDictColumns, kUserDictRest, p, QStringLiteral("DictionaryValue"),
                        dtUserDictionary, Code, Alias, Caption, Enabled, Always, DictionaryRef);
}

TSQLFieldItem* TSQLFields::AddAddInfoSystemDictField(const QString& ValuesTable, const QString& Code,
                                                     const QString& SubjectTable, const QString& Alias,
                                                     const QString& Caption, bool Enabled, bool Always,
                                                     int DictionaryRef)
{
    Placeholders p;
    p.add("#ValuesTableName#", ValuesTable);
    p.add("#SubjectTableName#", SubjectTable);
    // Unlike for a user dictionary, DictionaryRef shapes the SQL here, since it selects the table
    // to join.
    p.add("#DictionaryTableName#", GetDictionaryTableName(DictionaryRef));
    return addDictField(*this, kSystemDictColumns, kSystemDictRest, p, QStringLiteral("Name"),
                        dtSystemDictionary, Code, Alias, Caption, Enabled, Always, DictionaryRef);
}

void TSQLFields::AddAddInfoFields(int DataType, const QString& ValuesTable, const QString& SubjectTable,
                                  const QString& TypeTable, int SubjTypeId)
{
    const std::unique_ptr<SqlQuery> types = openQuery(
        Engine()->GetConnection(),
        QStringLiteral("select id, Code, Name, FieldDataType, IsDefault, CustomDictionary_id, "
                       "SystemDictionary from cm_AddInfoType where DataType = :DataType"),
        {{"DataType", DataType}});
    // Counts the fields that apply, not the columns made. If the first field is readable, the
    // second does not apply, the third is unreadable and the fourth is readable, the columns are
    // AddInfo1 and AddInfo3.
    int n = 1;
    for (SqlQuery& type = *types; !type.eof(); type.next()) {
        const auto value = [&type](const char* name) { return type.fieldByName(QString::fromLatin1(name)).value(); };
        const int id = value("id").toInt();
        // A default field applies to every subject type, and the short circuit spares it the query
        // on the binding table.
        const bool applies = value("IsDefault").toInt() == 1 || AddInfoTypeApplies(id, TypeTable, SubjTypeId);
        if (!applies)
            continue; // takes no number
        // An unreadable field still takes its number, so a field keeps its alias
        // whoever reads the section.
        const QString alias = QStringLiteral("AddInfo%1").arg(n++);
        // The administrator must be let through here: CanReadAddInfoType judges by the rights rows
        // alone and would treat him like any other contact. This also saves a query per field.
        if (!CurrentUserIsAdmin && !CanReadAddInfoType(id, CurrentUserID))
            continue;
        const QString code = value("Code").toString();
        const QString caption = value("Name").toString();
        // Field data types 1 to 4 read a value column; 5 and 6 a dictionary.
        static const struct { const char* column; quint8 type; } kValueKinds[] = {
            {"StringValue", dtString}, {"IntValue", dtInteger}, {"FloatValue", dtFloat},
            {"DateValue", dtDate}};
        const int fieldDataType = value("FieldDataType").toInt();
        // Stays null for a field data type outside 1 to 6: no column is added, but the number is
        // already taken.
        TSQLFieldItem* field = nullptr;
        if (fieldDataType >= 1 && fieldDataType <= 4) {
            // Types count from 1 and the array from 0, so type 3 takes entry 2, FloatValue with
            // dtFloat.
            const auto& kind = kValueKinds[fieldDataType - 1];
            // Each kind is added with Enabled and Always false, so its grid column starts hidden
            // and is read once the user shows it and EnableGridFields runs.
            field = AddAddInfoValueField(ValuesTable, QString::fromLatin1(kind.column), code,
                                         SubjectTable, alias, caption, kind.type, false, false);
        } else if (fieldDataType == 5) {
            field = AddAddInfoUserDictField(ValuesTable, code, SubjectTable, alias, caption, false,
                                            false, value("CustomDictionary_id").toInt());
        } else if (fieldDataType == 6) {
            field = AddAddInfoSystemDictField(ValuesTable, code, SubjectTable, alias, caption, false,
                                              false, value("SystemDictionary").toInt());
        }
        if (field)
            field->AddInfoTypeId = id;
    }
}

void TSQLFields::AddSectionAddInfoFields(int SectionId, int SubjTypeId)
{
    const TSectionInfo section = FindSection(SectionId);
    // the tables come from the section table only; an unknown section or one
    // without values has nothing to add
    if (section.Code == 0 || section.AddInfoTable.isEmpty() || section.AddInfoTypeTable.isEmpty())
        return;
    // The subject is the section's table under its own name, so a statement using these columns
    // must not give that table a different alias.
    AddAddInfoFields(section.Code, section.AddInfoTable, section.TableName, section.AddInfoTypeTable,
                     SubjTypeId);
}

bool TSQLFields::AddInfoTypeApplies(int TypeId, const QString& TypeTable, int SubjTypeId) const
{
    // -1 stands for all subject types, so the binding table is not asked.
    if (SubjTypeId == -1)
        return true;
    // TypeTable is the section's binding table, named in code.
    const std::unique_ptr<SqlQuery> query =
        openQuery(Engine()->GetConnection(),
                  Engine()->Dialect().selectFirstRow(
                      QStringLiteral("id"),
                      QStringLiteral("from ") + TypeTable
                          + QStringLiteral(" where AddInfoType_id = :TypeId and SubjType_id = :SubjTypeId")),
                  {{"TypeId", TypeId}, {"SubjTypeId", SubjTypeId}});
    // One binding row settles the question, hence the first-row select; its content is not read.
    return !query->isEmpty();
}

bool TSQLFields::CanReadAddInfoType(int TypeId, int ContactId) const
{
    // IsAdmin is passed as false so that the condition text is never empty. An empty one would
    // leave the statement below ending in "and".
    const TSQLBoundText readable = RightsCondition(QStringLiteral("cm_AddInfoType.id"),
                                                   QStringLiteral("cm_admAddInfoTypeRight"), ContactId, false);
    SqlQuery query(&Engine()->GetConnection());
    query.setSql(QStringLiteral("select cm_AddInfoType.id from cm_AddInfoType where (cm_AddInfoType.id = :TypeId) and ")
                 + readable.Text);
    query.paramByName(QStringLiteral("TypeId")).setValue(TypeId);
    // Binds the contact under kRightsContactParam, a different name from TypeId, so the two values
    // do not collide.
    BindSQLParams(query, readable.Params);
    query.open();
    return !query.isEmpty();
}

void TSQLFields::EnableGridFields(const ISQLGrid& grid)
{
    for (const auto& field : *this) {
        // Replaces the old state entirely. Flags 10 (ffGridColumn and ffFilter) with a hidden
        // column gives false; flags 3 (ffAlwaysSelected and ffGridColumn) gives true even when
        // hidden.
        field->Enabled = ((field->Flags & ffGridColumn) && field->HasVisibleColumn(grid))
                         || (field->Flags & ffAlwaysSelected);
    }
}

void TSQLFields::ResetFields()
{
    // Only ffDefaultSelected counts here: a column with flags 3 is switched off, although
    // EnableGridFields would keep it on.
    for (const auto& field : *this)
        field->Enabled = (field->Flags & ffDefaultSelected) != 0;
}

void TSQLFields::CreateColumns(ISQLGrid& grid, int groupIndex)
{
    // Columns come out in collection order within one group, so a caller makes one call per group
    // index, and one with -1 for the ungrouped columns. CreateColumn passes over items without
    // ffGridColumn.
    for (const auto& field : *this) {
        if (field->GroupIndex == groupIndex)
            field->CreateColumn(grid);
    }
}

} // namespace vcrm
