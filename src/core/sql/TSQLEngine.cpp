/*
 * Assembles a select statement from switchable tables, joins, fields, conditions and orders, and
 * lays out matching grid columns. Each read renders the items in use at that moment, so callers
 * change the switches first and then ask for the text. GetParams collects the values for the same
 * conditions and has to be called with the switches unchanged, or text and values will not match.
 * A condition can land either inside the from clause or in the WHERE, and narrowsInPlace decides
 * which.
 */
#include "core/sql/TSQLEngine.h"

#include "platform/i18n/TranslateText.h"
#include "core/sql/ISQLGrid.h"
#include "platform/util/Error.h"
#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace vcrm {

namespace {

// The untranslated names, in the same order as DataTypeNames. Translation starts from these each
// time, so it can be repeated after a language change without translating a translation.
const char* const kDataTypeSources[12] = {
    "String", "Integer", "Float", "Date/Time", "Date", "Time", "Boolean", "Large text",
    "Bannary object", "System dictionary", "User dictionary", "Custom SQL lookup"};

const QString kLineBreak = QStringLiteral("\r\n");
const QString kLineBreakTab = QStringLiteral("\r\n\t");

} // namespace

QString DataTypeNames[12] = {
    QStringLiteral("String"),         QStringLiteral("Integer"),
    QStringLiteral("Float"),          QStringLiteral("Date/Time"),
    QStringLiteral("Date"),           QStringLiteral("Time"),
    QStringLiteral("Boolean"),        QStringLiteral("Large text"),
    QStringLiteral("Bannary object"), QStringLiteral("System dictionary"),
    QStringLiteral("User dictionary"), QStringLiteral("Custom SQL lookup")};

void TranslateAddInfoTypeNames()
{
    for (int i = 0; i < 12; ++i)
        DataTypeNames[i] = TranslateText(QString::fromLatin1(kDataTypeSources[i]));
}

TSQLEngine::TSQLEngine(Connection* connection)
    : m_connection(connection)
    , m_from(std::make_unique<TSQLFrom>(this))
    , m_joins(std::make_unique<TSQLJoins>(this))
    , m_conditions(std::make_unique<TSQLConditions>(this))
    , m_orders(std::make_unique<TSQLOrders>(this))
{
}

// Lets text be built without a connection, using the engine's own dialect.
const SqlDialect& TSQLEngine::Dialect() const
{
    return m_connection ? m_connection->dialect() : m_dialect;
}

// Members go in reverse order: orders, conditions, joins, from.
TSQLEngine::~TSQLEngine() = default;

Connection& TSQLEngine::GetConnection() const
{
    if (!m_connection)
        throw Error(QStringLiteral("The SQL builder has no database connection"));
    return *m_connection;
}

// Visits the fields of the from items before those of the joins. That order decides which field
// FindField returns for a repeated alias and how grid columns are laid out.
template <class F>
void TSQLEngine::forEachFields(F f) const
{
    for (const auto& item : *m_from)
        f(item->Fields);
    for (const auto& item : *m_joins)
        f(item->Fields);
}

QString TSQLEngine::GetFieldsText(const TSQLFields& Fields) const
{
    QString text;
    for (const auto& field : Fields) {
        if (!field->IsUsed())
            continue;
        // The comma is tied to text already written, not to the position in the list, so unused
        // fields leave no stray commas.
        if (!text.isEmpty())
            text += u',';
        text += kLineBreakTab + field->GetText();
    }
    return text;
}

namespace {

template <class Collection, class Engine>
QString collectionFieldsText(const Collection& items, const Engine& engine)
{
    QString text;
    for (const auto& item : items) {
        const QString fields = engine.GetFieldsText(item->Fields);
        // An item may have no field in use, so a comma is added only when there is text on both
        // sides.
        if (!text.isEmpty() && !fields.isEmpty())
            text += u',';
        text += fields;
    }
    return text;
}

} // namespace

QString TSQLEngine::GetFromFieldsText() const
{
    return collectionFieldsText(*m_from, *this);
}

QString TSQLEngine::GetJoinFieldsText() const
{
    return collectionFieldsText(*m_joins, *this);
}

QString TSQLEngine::GetSelectList() const
{
    QString text = GetFromFieldsText();
    const QString joins = GetJoinFieldsText();
    if (!text.isEmpty() && !joins.isEmpty())
        text += u',';
    return QStringLiteral("select ") + text + joins;
}

// Joins are nested in parentheses, each wrapping what stands before it. Table T with joins J1 and
// J2 gives "from ((T J1) J2)". The joins are rendered first because their number sets how many
// parentheses open ahead of the tables.
QString TSQLEngine::GetFromClause() const
{
    QString joinText;
    int joinCount = 0;
    for (const auto& join : *m_joins) {
        if (!join->IsUsed())
            continue;
        joinText += kLineBreak + join->GetText() + u')';
        ++joinCount;
    }
    QString tables;
    for (const auto& item : *m_from) {
        if (!item->IsUsed())
            continue;
        if (!tables.isEmpty())
            tables += u',';
        tables = kLineBreakTab + tables + narrowedText(*item);
    }
    return kLineBreak + QStringLiteral("from ") + QString(joinCount, u'(') + tables + joinText;
}

namespace {

// The texts of the items in use, each on its own indented line, after a
// clause keyword; empty when none is in use.
template <class Collection>
QString clauseText(const Collection& items, const QString& separator, const QString& keyword)
{
    QString text;
    for (const auto& item : items) {
        if (!item->IsUsed())
            continue;
        if (!text.isEmpty())
            text += separator;
        text += kLineBreakTab + item->GetText();
    }
    return text.isEmpty() ? QString() : kLineBreak + keyword + text;
}

} // namespace

// Both narrowedText and GetWhereClause ask this, so a condition in use is written in exactly one
// of the two places. A change to the test must keep serving both, or a condition could be lost or
// doubled.
bool TSQLEngine::narrowsInPlace(const TSQLConditionItem& Condition) const
{
    // only a table of the from clause in use; any other stays in the WHERE
    if (!Condition.Narrows)
        return false;
    // a right join would bring back, null-extended, the rows narrowed away
    for (const auto& join : *m_joins) {
        if (join->JoinKind == jkRightOuter && join->IsUsed())
            return false;
    }
    for (const auto& item : *m_from) {
        // Compared by address, so Narrows has to point at the item in this engine's own from
        // collection.
        if (item.get() == Condition.Narrows)
            return item->IsUsed();
    }
    return false;
}

// With the condition "x = 1", an item whose text and name are both T becomes "(select * from T
// where (x = 1)) as T". Keeping the item's name lets fields and joins go on referring to T.x.
// Several conditions are joined with "and".
QString TSQLEngine::narrowedText(const TSQLFromItem& Item) const
{
    QString conditions;
    for (const auto& condition : *m_conditions) {
        if (condition->Narrows != &Item || !condition->IsUsed() || !narrowsInPlace(*condition))
            continue;
        if (!conditions.isEmpty())
            conditions += QStringLiteral(" and ");
        conditions += condition->GetText();
    }
    if (conditions.isEmpty())
        return Item.GetText();
    return QStringLiteral("(select * from ") + Item.GetText() + QStringLiteral(" where ") + conditions
           + QStringLiteral(") as ") + Item.GetName();
}

QString TSQLEngine::GetWhereClause() const
{
    QString text;
    for (const auto& condition : *m_conditions) {
        if (!condition->IsUsed() || narrowsInPlace(*condition))
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(" and ");
        text += kLineBreakTab + condition->GetText();
    }
    return text.isEmpty() ? QString() : kLineBreak + QStringLiteral("where ") + text;
}

// Counts conditions that narrow a table in place as well, so this can be true while GetWhereClause
// is empty.
bool TSQLEngine::HasConditionsInUse() const
{
    for (const auto& condition : *m_conditions) {
        if (condition->IsUsed())
            return true;
    }
    return false;
}

QString TSQLEngine::GetOrderByClause() const
{
    return clauseText(*m_orders, QStringLiteral(","), QStringLiteral("order by "));
}

void TSQLEngine::checkStatement(const QString& selectList) const
{
    bool anyTable = false;
    for (const auto& item : *m_from)
        anyTable = anyTable || item->IsUsed();
    if (!anyTable)
        throw Error(TranslateText(QStringLiteral("msgSQLEngineNoTables")));
    // GetSelectList gives the bare keyword when no field is in use, which is what this comparison
    // detects.
    if (selectList.trimmed() == u"select")
        throw Error(TranslateText(QStringLiteral("msgSQLEngineNoFields")));
}

QString TSQLEngine::GetSQL() const
{
    const QString select = GetSelectList();
    const QString from = GetFromClause();
    checkStatement(select);
    return select + from + GetWhereClause() + GetOrderByClause();
}

// Takes in the conditions moved into the from clause too, since their parameters stand in the text
// as well. Two conditions may share a parameter name if its values agree; otherwise
// AppendSQLParams throws.
TSQLParamList TSQLEngine::GetParams() const
{
    TSQLParamList params;
    for (const auto& condition : *m_conditions) {
        if (condition->IsUsed())
            AppendSQLParams(params, condition->Params);
    }
    return params;
}

// Calls ResetFields before rendering, so unlike GetSQL it changes the fields, and they stay that
// way afterwards.
QString TSQLEngine::GetSQLWithoutOrder()
{
    ResetFields();
    const QString select = GetSelectList();
    const QString from = GetFromClause();
    checkStatement(select);
    return select + from + GetWhereClause();
}

QString TSQLEngine::GetGridSQL(const ISQLGrid& Grid)
{
    // The fields must be switched to suit the grid before the text is built, because GetSQL reads
    // their state.
    EnableGridFields(Grid);
    return GetSQL();
}

TSQLFieldItem* TSQLEngine::FindField(const QString& Alias) const
{
    TSQLFieldItem* found = nullptr;
    forEachFields([&](const TSQLFields& fields) {
        if (!found)
            found = fields.FindByAlias(Alias);
    });
    return found;
}

// Tells whether a column's value is something other than a plain column of its own from item. In
// table T, "T.Name" and "Name" give false, while "upper(T.Name)" and "U.Name" give true. Any field
// of a join gives true, and an unknown alias gives false.
bool TSQLEngine::IsShownOnly(const QString& Alias) const
{
    // "Table.Column" or a bare "Column": what the row holds as it is stored
    static const QRegularExpression kColumn(QStringLiteral("^\\s*(?:(\\w+)\\.)?\\w+\\s*$"));
    for (const auto& item : *m_from) {
        if (const TSQLFieldItem* field = item->Fields.FindByAlias(Alias)) {
            const QRegularExpressionMatch column = kColumn.match(field->Expression);
            return !column.hasMatch()
                || (column.hasCaptured(1) && column.captured(1).compare(item->GetName(), Qt::CaseInsensitive) != 0);
        }
    }
    for (const auto& item : *m_joins) {
        if (item->Fields.FindByAlias(Alias))
            return true;
    }
    return false;
}

int TSQLEngine::GetMaxGroupIndex() const
{
    // Starts at -1, so without grouped fields the group loop in CreateGridColumns does not run.
    int result = -1;
    forEachFields([&](const TSQLFields& fields) { result = qMax(result, fields.GetMaxGroupIndex()); });
    return result;
}

// An item's dependency on itself does not count, nor does one held by an item not in use. The
// search covers tables, joins, conditions and orders, not the fields inside them.
bool TSQLEngine::IsReferenced(const TSQLBaseItem* Item) const
{
    const auto dependsOn = [Item](const auto& collection) {
        for (const auto& other : collection) {
            if (other.get() != Item && other->Dependencies.contains(Item) && other->IsUsed())
                return true;
        }
        return false;
    };
    return dependsOn(*m_from) || dependsOn(*m_joins) || dependsOn(*m_conditions)
           || dependsOn(*m_orders);
}

void TSQLEngine::EnableGridFields(const ISQLGrid& Grid)
{
    forEachFields([&](TSQLFields& fields) { fields.EnableGridFields(Grid); });
}

void TSQLEngine::ResetFields()
{
    forEachFields([](TSQLFields& fields) { fields.ResetFields(); });
}

void TSQLEngine::CreateGridColumns(ISQLGrid& Grid)
{
    // Old columns go first, so calling this again does not double them. With a highest group index
    // of 1, the passes run for 0, 1 and then -1, which puts the group columns ahead of the rest.
    Grid.RemoveAllColumns();
    const int maxGroup = GetMaxGroupIndex();
    for (int group = 0; group <= maxGroup; ++group)
        CreateGroupColumns(Grid, group);
    CreateGroupColumns(Grid, -1);
}

// One pass over the fields for a single group index, with from fields ahead of join fields within
// it.
void TSQLEngine::CreateGroupColumns(ISQLGrid& Grid, int GroupIndex)
{
    forEachFields([&](TSQLFields& fields) {
        fields.CreateColumns(Grid, GroupIndex);
    });
}

} // namespace vcrm
