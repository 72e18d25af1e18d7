/*
 * Checks the text of the select statement the engine builds, and how its items and a grid's
 * columns influence each other. Most tests start from DocumentEngine, change flags on a few items
 * and search the text from GetSQL. Whether a table, join or column appears follows from what is in
 * use at that moment, so a flag changed on one item can remove or bring in another. FakeGrid plays
 * the grid: CreateGridColumns fills it, and GetGridSQL reads its visible flags back.
 */
#include "core/sql/ISQLGrid.h"
#include "core/sql/TSQLEngine.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vcrm;

namespace {

// A grid as the builder sees it: columns with a visible flag and a tag.
class FakeGrid : public ISQLGrid
{
public:
    std::vector<TSQLColumnInfo> columns;

    int ColumnCount() const override { return int(columns.size()); }
    // at() throws on a bad index, and a negative one becomes a huge size_t, so a wrong column
    // number fails the test instead of reading past the end.
    bool ColumnVisible(int i) const override { return columns.at(size_t(i)).Visible; }
    TSQLFieldItem* ColumnTag(int i) const override { return columns.at(size_t(i)).Tag; }
    void SetColumnTag(int i, TSQLFieldItem* item) override { columns.at(size_t(i)).Tag = item; }
    void RemoveAllColumns() override { columns.clear(); }
    void CreateColumn(const TSQLColumnInfo& column) override { columns.push_back(column); }

    void setVisible(const QString& fieldName, bool visible)
    {
        for (TSQLColumnInfo& c : columns) {
            if (c.FieldName == fieldName)
                c.Visible = visible;
        }
    }
    QStringList fieldNames() const
    {
        QStringList names;
        for (const TSQLColumnInfo& c : columns)
            names << c.FieldName;
        return names;
    }
};

// The documents list: the statement the builder's description shows.
struct DocumentEngine
{
    // The pointers below come from the Add calls on this engine and are not deleted here; tests
    // use them to change items in place.
    TSQLEngine engine;
    TSQLFromItem* document;
    TSQLJoinItem* creator;
    TSQLJoinItem* modifier;
    TSQLFieldItem* id;
    TSQLFieldItem* creatorName;
    TSQLFieldItem* modifierName;
    TSQLConditionItem* cond1;
    TSQLConditionItem* cond2;
    TSQLOrderItem* order;

    DocumentEngine()
    {
        document = engine.From().AddTable(QStringLiteral("cm_Document"), QString(), false);
        creator = engine.Joins().AddJoin(QStringLiteral("cm_Contact"), QStringLiteral("Creator"), jkLeftOuter,
                                         QStringLiteral("Creator.id = cm_Document.RecordCreator_id"), false);
        modifier = engine.Joins().AddJoin(QStringLiteral("cm_Contact"), QStringLiteral("Modifier"), jkLeftOuter,
                                          QStringLiteral("Modifier.id = cm_Document.RecordModifier_id"), false);
        // Carries no ffGridColumn, so it gets no grid column, yet ffAlwaysSelected keeps it in the
        // grid statement.
        id = document->Fields.AddField(QStringLiteral("cm_Document.id"), QStringLiteral("id"), QStringLiteral("Id"),
                                       dtInteger, ffAlwaysSelected | ffDefaultSelected, -1, true, false);
        creatorName = creator->Fields.AddField(QStringLiteral("Creator.Name"), QStringLiteral("CreatorName"),
                                               QStringLiteral("Created by:"), dtString, ffGridColumn, 1, true, false);
        // Starts disabled, and its group index 0 puts its grid column before CreatorName in group
        // 1 although it is added later. The two colons of the caption check that more than one is
        // trimmed.
        modifierName = modifier->Fields.AddField(QStringLiteral("Modifier.Name"), QStringLiteral("ModifierName"),
                                                 QStringLiteral("Modified by::"), dtString,
                                                 ffGridColumn | ffDefaultSelected, 0, false, false);
        // Depends on modifier, so while this condition is in use the Modifier join stays in the
        // statement even with its column disabled.
        cond1 = engine.Conditions().AddCondition(QStringLiteral("cond1"), true, false, {modifier});
        cond2 = engine.Conditions().AddCondition(QStringLiteral("cond2"), true, false);
        order = engine.Orders().AddOrder(QStringLiteral("cm_Document.Name"), 0, true, false);
    }
};

} // namespace

TEST(SqlEngine, WritesTheStatementLayout)
{
    DocumentEngine d;
    // Two joins are in use, so two parentheses open before the table and each join closes one.
    // Modifier is joined because cond1 needs it, while its disabled column is missing from the
    // select list.
    const QString expected = QStringLiteral(
        "select \r\n\tcm_Document.id as [id],\r\n\tCreator.Name as [CreatorName]"
        "\r\nfrom ((\r\n\tcm_Document as cm_Document"
        "\r\nleft outer join\r\n\t cm_Contact as Creator on Creator.id = cm_Document.RecordCreator_id)"
        "\r\nleft outer join\r\n\t cm_Contact as Modifier on Modifier.id = cm_Document.RecordModifier_id)"
        "\r\nwhere \r\n\t(cond1) and \r\n\t(cond2)"
        "\r\norder by \r\n\tcm_Document.Name asc");
    EXPECT_EQ(d.engine.GetSQL(), expected);
}

// Each case makes its change on a new DocumentEngine, so cases do not affect one another, and then
// searches the statement for fragments rather than comparing it whole.
TEST(SqlEngine, ItemsInUse)
{
    struct Case
    {
        const char* name;
        void (*change)(DocumentEngine&);
        QStringList present;
        QStringList absent;
    };
    // In the first case cond1 is off and one join is left, so the text has a single opening
    // parenthesis and a double one must be absent.
    const Case cases[] = {
        {"a join nothing uses disappears with its parenthesis",
         [](DocumentEngine& d) { d.cond1->Enabled = false; },
         {QStringLiteral("from (\r\n\tcm_Document"), QStringLiteral("Creator")},
         {QStringLiteral("Modifier"), QStringLiteral("((")}},
        {"a join a used condition depends on stays without columns",
         [](DocumentEngine&) {},
         {QStringLiteral("cm_Contact as Modifier")}, {QStringLiteral("Modifier.Name")}},
        {"Always keeps an item whatever its flag",
         [](DocumentEngine& d) { d.cond2->Enabled = false; d.cond2->Always = true; },
         {QStringLiteral("(cond2)")}, {}},
        {"no condition, no where; no order, no order by",
         [](DocumentEngine& d) {
             // Turning off the conditions also frees the Modifier join, which cond1 alone was
             // holding, so its name must vanish together with the where.
             d.engine.Conditions().SetAllEnabled(false);
             d.engine.Orders().SetAllEnabled(false);
         },
         {QStringLiteral("select ")}, {QStringLiteral("where"), QStringLiteral("order by"), QStringLiteral("Modifier")}},
        {"descending order",
         [](DocumentEngine& d) { d.order->Descending = 1; },
         {QStringLiteral("cm_Document.Name desc")}, {QStringLiteral(" asc")}},
        {"a join column in use brings its join",
         [](DocumentEngine& d) { d.cond1->Enabled = false; d.modifierName->Enabled = true; },
         {QStringLiteral("Modifier.Name as [ModifierName]"), QStringLiteral("((")}, {}},
        {"a table with no column in use goes unless Always",
         [](DocumentEngine& d) {
             // id is the table's one column, so without Always the table would drop out once id is
             // disabled. Creator.Name still gives the select list a column, which keeps the
             // statement valid.
             d.document->Always = true;
             d.id->Enabled = false;
             d.engine.From().AddTable(QStringLiteral("cm_Extra"), QStringLiteral("X"), false);
         },
         {QStringLiteral("cm_Document as cm_Document"), QStringLiteral("Creator.Name")},
         {QStringLiteral("cm_Extra"), QStringLiteral("cm_Document.id as")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentEngine d;
        c.change(d);
        const QString sql = d.engine.GetSQL();
        for (const QString& p : c.present)
            EXPECT_TRUE(sql.contains(p)) << qPrintable(p) << "\n" << qPrintable(sql);
        for (const QString& a : c.absent)
            EXPECT_FALSE(sql.contains(a)) << qPrintable(a) << "\n" << qPrintable(sql);
    }
}

// With no joins the from list has no parentheses and its tables are separated by a comma. A column
// with an empty alias is written bare, as A.x, while count(*) with the alias n becomes count(*) as
// [n].
TEST(SqlEngine, SeveralTablesAndUnaliasedColumns)
{
    TSQLEngine engine;
    TSQLFromItem* a = engine.From().AddTable(QStringLiteral("cm_A"), QStringLiteral("A"), false);
    TSQLFromItem* b = engine.From().AddTable(QStringLiteral("cm_B"), QString(), true);
    a->Fields.AddField(QStringLiteral("A.x"), QString(), QString(), dtString, 0, -1, true, false);
    b->Fields.AddField(QStringLiteral("count(*)"), QStringLiteral("n"), QString(), dtInteger, 0, -1, true, false);
    EXPECT_EQ(engine.GetSQL(),
              QStringLiteral("select \r\n\tA.x,\r\n\tcount(*) as [n]\r\nfrom \r\n\t\r\n\tcm_A as A,cm_B as cm_B"));
}

// Lookup goes by alias, ignores case, and reaches the fields of joins, disabled ones included; an
// unknown alias gives null. The highest of the group indexes -1, 1 and 0 is 1.
TEST(SqlEngine, FindsFieldsAndGroupIndexes)
{
    DocumentEngine d;
    EXPECT_EQ(d.engine.FindField(QStringLiteral("CREATORNAME")), d.creatorName);
    EXPECT_EQ(d.engine.FindField(QStringLiteral("modifiername")), d.modifierName);
    EXPECT_EQ(d.engine.FindField(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(d.engine.GetMaxGroupIndex(), 1);
    TSQLEngine empty;
    EXPECT_EQ(empty.GetMaxGroupIndex(), -1);
}

// A column is the row's own when its expression is a plain column of the main table, with or
// without the table name in front. Calculations, subselects and columns of joined tables are shown
// only.
TEST(SqlEngine, TellsTheRowsOwnColumnsFromWhatIsShownBesideThem)
{
    DocumentEngine d;
    TSQLFields& own = d.document->Fields;
    own.AddField(QStringLiteral("cm_Document.Name"), QStringLiteral("Name"), QString(), dtString, 0, -1, true, false);
    own.AddField(QStringLiteral("Number"), QStringLiteral("Number"), QString(), dtString, 0, -1, true, false);
    own.AddField(QStringLiteral("(select count(*) from cm_DocumentLink l where l.Document_id = cm_Document.id)"),
                 QStringLiteral("Links"), QString(), dtInteger, 0, -1, true, false);
    own.AddField(QStringLiteral("cm_Document.Amount * 2"), QStringLiteral("Twice"), QString(), dtFloat, 0, -1, true,
                 false);
    // Sits in the document's own field list but reads from Creator: the expression decides, not
    // the list that holds the field.
    own.AddField(QStringLiteral("Creator.Name"), QStringLiteral("AuthorName"), QString(), dtString, 0, -1, true,
                 false);
    // NAME and modifiername check that case is ignored; modifiername is also disabled, which makes
    // no difference. An unknown alias counts as not shown only.
    const struct
    {
        const char* alias;
        bool shownOnly;
    } cases[] = {
        {"id", false},          {"NAME", false},        {"Number", false},        {"Links", true},
        {"Twice", true},        {"AuthorName", true},   {"CreatorName", true},    {"modifiername", true},
        {"Unknown", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.engine.IsShownOnly(QString::fromLatin1(c.alias)), c.shownOnly) << c.alias;
}

TEST(SqlEngine, RefusesStatementsWithoutColumnsOrTables)
{
    TSQLEngine empty;
    EXPECT_THROW(empty.GetSQL(), Error);

    DocumentEngine d;
    d.engine.From().SetAllEnabled(false);
    // Modifier's column is disabled from the start, so turning off the fields of join 0, Creator,
    // and of the document leaves no column in use.
    d.engine.Joins().GetItem(0)->Fields.SetAllEnabled(false);
    d.engine.From().GetItem(0)->Fields.SetAllEnabled(false);
    d.engine.Conditions().SetAllEnabled(false);
    EXPECT_THROW(d.engine.GetSQL(), Error); // no column and no table in use

    DocumentEngine joinsWithoutTable; // the documents table has no column in use
    // Creator.Name is still in use, so there is a column and a join but no table for the join to
    // attach to.
    joinsWithoutTable.id->Enabled = false;
    EXPECT_THROW(joinsWithoutTable.engine.GetSQL(), Error);

    TSQLEngine noColumns;
    noColumns.From().AddTable(QStringLiteral("cm_A"), QString(), true);
    EXPECT_THROW(noColumns.GetSQL(), Error);

    DocumentEngine unknownJoin;
    // Creator has an enabled column, so the join is in use and its kind has to be written; an
    // unknown kind ends in an error rather than a guess.
    unknownJoin.creator->JoinKind = 7;
    EXPECT_THROW(unknownJoin.engine.GetSQL(), Error);
}

TEST(SqlEngine, DependencyCycleIsAnErrorNotARecursion)
{
    TSQLEngine engine;
    TSQLFromItem* a = engine.From().AddTable(QStringLiteral("cm_A"), QString(), true);
    a->Fields.AddField(QStringLiteral("cm_A.id"), QString(), QString(), dtInteger, 0, -1, true, false);
    TSQLJoinItem* j1 = engine.Joins().AddJoin(QStringLiteral("cm_B"), QString(), jkInner, QStringLiteral("1=1"), false);
    TSQLJoinItem* j2 = engine.Joins().AddJoin(QStringLiteral("cm_C"), QString(), jkInner, QStringLiteral("1=1"), false, {j1});
    // j2 can name j1 when it is added, but the way back has to be appended afterwards, once both
    // exist. This closes the loop j1, j2, j1.
    j1->Dependencies.append(j2);
    EXPECT_THROW(engine.GetSQL(), Error);
    // and the engine recovers once the cycle is broken
    j1->Dependencies.clear();
    EXPECT_FALSE(engine.GetSQL().contains(QStringLiteral("cm_B")));
}

TEST(SqlEngine, GridColumnsAndGridStatement)
{
    DocumentEngine d;
    FakeGrid grid;
    grid.columns.push_back({}); // removed first
    d.engine.CreateGridColumns(grid);
    // group 0, then 1, then -1; only columns with a grid column
    EXPECT_EQ(grid.fieldNames(), (QStringList{QStringLiteral("ModifierName"), QStringLiteral("CreatorName")}));
    const TSQLColumnInfo& modifier = grid.columns.at(0);
    EXPECT_EQ(modifier.Caption, QStringLiteral("Modified by"));
    EXPECT_FALSE(modifier.Visible); // Enabled was False
    EXPECT_EQ(modifier.Tag, d.modifierName);
    EXPECT_EQ(modifier.ColumnClass, TSQLColumnClass::Mask);
    EXPECT_EQ(modifier.Width, 100);
    EXPECT_TRUE(d.modifierName->OwnsColumn(grid, 0));

    // hiding the creator's only column drops its join from the grid statement
    grid.setVisible(QStringLiteral("CreatorName"), false);
    // With cond1 off, the Modifier join too depends on its column being visible.
    d.cond1->Enabled = false;
    const QString sql = d.engine.GetGridSQL(grid);
    EXPECT_FALSE(sql.contains(QStringLiteral("Creator")));
    EXPECT_TRUE(sql.contains(QStringLiteral("cm_Document.id as [id]"))); // always selected
    grid.setVisible(QStringLiteral("ModifierName"), true);
    EXPECT_TRUE(d.engine.GetGridSQL(grid).contains(QStringLiteral("Modifier.Name as [ModifierName]")));

    // The grid column is still visible, so HasVisibleColumn turning false comes from the removed
    // link alone.
    d.modifierName->LinkColumn(grid, 0, false);
    EXPECT_FALSE(d.modifierName->HasVisibleColumn(grid));
}

TEST(SqlEngine, ColumnClassesByDataType)
{
    TSQLEngine engine;
    TSQLFromItem* t = engine.From().AddTable(QStringLiteral("t"), QString(), true);
    struct Case { quint8 type; TSQLColumnClass cls; int width; };
    // Numbers, dictionaries and lookups share Calc, dates with and without a time share Date, and
    // the boolean column alone is narrower, at 40. The plain 12 ends up as a string would: Mask,
    // 100 wide.
    const Case cases[] = {
        {dtString, TSQLColumnClass::Mask, 100},      {dtInteger, TSQLColumnClass::Calc, 100},
        {dtFloat, TSQLColumnClass::Calc, 100},       {dtDateTime, TSQLColumnClass::Date, 100},
        {dtDate, TSQLColumnClass::Date, 100},        {dtTime, TSQLColumnClass::Time, 100},
        {dtBoolean, TSQLColumnClass::Check, 40},     {dtLargeText, TSQLColumnClass::Memo, 100},
        {dtBinary, TSQLColumnClass::Blob, 100},      {dtSystemDictionary, TSQLColumnClass::Calc, 100},
        {dtUserDictionary, TSQLColumnClass::Calc, 100}, {dtCustomLookup, TSQLColumnClass::Calc, 100},
        {12, TSQLColumnClass::Mask, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TSQLFieldItem* f = t->Fields.AddField(QStringLiteral("x"), QStringLiteral("x"), QString(), c.type,
                                              ffGridColumn, -1, true, false);
        EXPECT_EQ(f->GetColumnClass(), c.cls);
        EXPECT_EQ(f->GetColumnWidth(), c.width);
    }
}

// Selection here follows ffDefaultSelected instead of Enabled: ModifierName is disabled yet
// selected, CreatorName is enabled yet left out. The conditions stay and the order by goes.
TEST(SqlEngine, OneRecordStatementUsesDefaultSelectedColumns)
{
    DocumentEngine d;
    const QString sql = d.engine.GetSQLWithoutOrder();
    EXPECT_TRUE(sql.contains(QStringLiteral("cm_Document.id as [id]")));
    EXPECT_TRUE(sql.contains(QStringLiteral("Modifier.Name as [ModifierName]")));
    EXPECT_FALSE(sql.contains(QStringLiteral("CreatorName")));
    EXPECT_FALSE(sql.contains(QStringLiteral("order by")));
    EXPECT_TRUE(sql.contains(QStringLiteral("where")));
}
