/*
 * Builds statements with TSQLEngine, runs them on a temporary database filled with fixed rows and
 * compares the ids and values that come back. SetUp inserts the rows, companyEngine() puts the
 * company table and its additional fields into an engine, and rows() executes the text together
 * with its bound values. The current user is global state that decides which additional fields and
 * section rights an engine gets, so a test that depends on it calls login() before building one.
 * Conditions can be changed afterwards, because text and parameters are asked for again before
 * each run.
 */
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/db/Connection.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// One statement per entry; neighbouring literals without a comma between them join into one. Rows
// come after those their ids refer to, so the order matters where the schema checks references.
// The ids are fixed because the tests expect them by number.
const char* const kRows[] = {
    "insert into cm_Contact (id, Name, IsAdmin) values (1, 'Admin', 1), (15, 'User', 0), (16, 'Other', 0)",
    "insert into cm_Group (id, Name) values (7, 'Sales')",
    "insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7)",
    "insert into cm_CompanyType (id, Name) values (1, 'Client'), (2, 'Partner')",
    "insert into cm_Country (id, Name) values (3, 'Norway')",
    "insert into cm_Company (id, Name, CompanyType_id) values (100, 'Alpha', 1), (101, 'Beta', 2), (102, 'Gamma', 1)",
    "insert into cm_CustomDictionary (id, Name) values (1, 'Sizes')",
    "insert into cm_CustomDictionaryValue (id, CustomDictionary_id, DictionaryValue) values (9, 1, 'Large')",
    // section 1 (companies): A string, B integer (not readable by user 15),
    // C user dictionary, D float that applies to partners only, E system
    // dictionary (countries), and one field of another section.
    "insert into cm_AddInfoType (id, Name, Code, DataType, FieldDataType, CustomDictionary_id, "
    "SystemDictionary, IsDefault) values "
    "(101, 'A', 'It''s A', 1, 1, null, null, 1), (102, 'B', 'B', 1, 2, null, null, 1), "
    "(103, 'C', 'C', 1, 5, 1, null, 0), (104, 'D', 'D', 1, 3, null, null, 0), "
    "(105, 'E', '#ET#E', 1, 6, null, 3, 1), (106, 'Other', 'O', 2, 1, null, null, 1)",
    "insert into cm_AddInfoCompanyType (AddInfoType_id, SubjType_id) values (103, 1), (104, 2)",
    // user 15 reads A himself, C and E through his group; B only with CanRead 0
    "insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
    "(101, 15, null, 1, 0), (102, 15, null, 0, 1), (103, null, 7, 1, 0), (105, null, 7, 1, 1)",
    "insert into cm_CompanyInfo (Subj_id, InfoType_id, StringValue, IntValue, DictValue_id, FloatValue) values "
    "(100, 101, 'alpha text', null, null, null), (100, 102, null, 42, null, null), "
    "(100, 103, null, null, 9, null), (101, 104, null, null, null, 2.5), (100, 105, null, 3, null, null)",
    // companies 100 readable by user 15 himself, 101 through his group
    "insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
    "(100, 15, null, 1, 1), (101, null, 7, 1, 0), (102, 16, null, 1, 1), (102, 15, null, 0, 1)",
};

class SqlEngineDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sql : kRows)
            m_connection.execute(QString::fromLatin1(sql));
    }
    void TearDown() override
    {
        // These globals outlive the fixture object. Without the reset, a test that does not log in
        // would run as the user of the test before it.
        CurrentUserID = 0;
        CurrentUserIsAdmin = false;
    }

    void login(int id, bool admin)
    {
        CurrentUserID = id;
        CurrentUserIsAdmin = admin;
    }

    // Runs the statement with its parameters' values and returns its rows,
    // each as name=value pairs.
    QList<QVariantMap> rows(const QString& sql, const TSQLParamList& params = {})
    {
        QSqlQuery query(m_connection.database());
        // EXPECT is used because the fatal ASSERT macros need a function returning void. After a
        // failure the function goes on, and the caller gets an empty list along with the reported
        // error.
        EXPECT_TRUE(query.prepare(sql)) << qPrintable(query.lastError().text()) << "\n" << qPrintable(sql);
        // Parameter names are kept without the colon that the placeholder in the text has:
        // FilterName is bound to :FilterName.
        for (const auto& [name, value] : params)
            query.bindValue(u':' + name, value);
        EXPECT_TRUE(query.exec()) << qPrintable(query.lastError().text()) << "\n" << qPrintable(sql);
        QList<QVariantMap> result;
        while (query.next()) {
            // Keyed by column name, so two columns sharing a name would leave just the later
            // value. Lookups are case-sensitive and must spell the alias as the statement does.
            QVariantMap row;
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), query.value(i));
            result << row;
        }
        return result;
    }

    // The company list with the additional fields of the companies section.
    TSQLFromItem* companyEngine(TSQLEngine& engine, int subjTypeId)
    {
        TSQLFromItem* company = engine.From().AddTable(QStringLiteral("cm_Company"), QString(), true);
        company->Fields.AddField(QStringLiteral("cm_Company.id"), QStringLiteral("id"), QString(), dtInteger,
                                 ffAlwaysSelected, -1, true, false);
        company->Fields.AddAddInfoFields(1, QStringLiteral("cm_CompanyInfo"), QStringLiteral("cm_Company"),
                                         QStringLiteral("cm_AddInfoCompanyType"), subjTypeId);
        // The fixed order lets tests take rows by position, with company 100 first, and compare id
        // lists directly.
        engine.Orders().AddOrder(QStringLiteral("cm_Company.id"), 0, true, false);
        return company;
    }

    test::TempDatabase m_database; // the program's schema
    // Must stay declared after m_database: members are initialised in declaration order, and this
    // reference is taken from that object.
    Connection& m_connection = m_database.connection();
};

// Lists the fields in the order they were added. The id has no caption and appears as "id=", while
// an additional field reads like "AddInfo1=A".
QStringList aliases(const TSQLFields& fields)
{
    QStringList out;
    for (const auto& f : fields)
        out << f->Alias + u'=' + f->Caption;
    return out;
}

} // namespace

TEST_F(SqlEngineDatabase, AddInfoFieldsNumberingFollowsApplicabilityAndRights)
{
    struct Case { const char* name; int user; bool admin; int subjType; QStringList expected; };
    // A field takes the next number if it applies to the company type, even when the user may not
    // read it. For user 15 and every type, B and D use up 2 and 4 unseen, so E is AddInfo5. For
    // clients (type 1), D applies to type 2 alone and is not counted, so E becomes AddInfo4, while
    // the unreadable B still holds 2.
    const Case cases[] = {
        {"user, every type", 15, false, -1,
         {QStringLiteral("id="), QStringLiteral("AddInfo1=A"), QStringLiteral("AddInfo3=C"),
          QStringLiteral("AddInfo5=E")}},
        {"user, clients: D does not apply and takes no number", 15, false, 1,
         {QStringLiteral("id="), QStringLiteral("AddInfo1=A"), QStringLiteral("AddInfo3=C"),
          QStringLiteral("AddInfo4=E")}},
        {"administrator reads all", 1, true, -1,
         {QStringLiteral("id="), QStringLiteral("AddInfo1=A"), QStringLiteral("AddInfo2=B"),
          QStringLiteral("AddInfo3=C"), QStringLiteral("AddInfo4=D"), QStringLiteral("AddInfo5=E")}},
        {"user without any right sees none but the numbers go on", 16, false, 2,
         {QStringLiteral("id=")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before companyEngine(): the field list is checked without generating a
        // statement, so the user's rights have already taken effect when the fields are added.
        login(c.user, c.admin);
        TSQLEngine engine(&m_connection);
        TSQLFromItem* company = companyEngine(engine, c.subjType);
        EXPECT_EQ(aliases(company->Fields), c.expected);
    }
}

TEST_F(SqlEngineDatabase, AddInfoColumnsReadTheirValues)
{
    login(1, true);
    TSQLEngine engine(&m_connection);
    TSQLFromItem* company = companyEngine(engine, -1);
    company->Fields.SetAllEnabled(true);
    // The lower-case name finds AddInfo3, so the lookup ignores case.
    const TSQLFieldItem* dict = engine.FindField(QStringLiteral("addinfo3"));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->DataType, dtUserDictionary);
    EXPECT_EQ(dict->DictionaryId, 1);
    EXPECT_EQ(dict->AddInfoTypeId, 103);
    EXPECT_TRUE(dict->Flags & ffGridColumn);
    EXPECT_TRUE(dict->Flags & ffFilter);
    // This 3 is the number of the system dictionary in the field's definition. The 3 expected from
    // the id expression further down is Norway's id, stored as the company's value; the two merely
    // coincide.
    EXPECT_EQ(engine.FindField(QStringLiteral("AddInfo5"))->DictionaryId, 3);
    EXPECT_EQ(engine.FindField(QStringLiteral("AddInfo4"))->DataType, dtFloat);

    const QList<QVariantMap> result = rows(engine.GetSQL());
    // Company 102 has no additional values at all and must still be listed.
    ASSERT_EQ(result.size(), 3);
    const QVariantMap& alpha = result.at(0);
    EXPECT_EQ(alpha.value(QStringLiteral("AddInfo1")).toString(), QStringLiteral("alpha text")); // code with a quote
    EXPECT_EQ(alpha.value(QStringLiteral("AddInfo2")).toInt(), 42);
    EXPECT_EQ(alpha.value(QStringLiteral("AddInfo3")).toString(), QStringLiteral("Large"));
    EXPECT_EQ(alpha.value(QStringLiteral("AddInfo5")).toString(), QStringLiteral("Norway")); // code like a placeholder
    // Company 100 has no value row for D, which gives null rather than a missing column or zero.
    // The 2.5 belongs to company 101.
    EXPECT_TRUE(alpha.value(QStringLiteral("AddInfo4")).isNull());
    EXPECT_DOUBLE_EQ(result.at(1).value(QStringLiteral("AddInfo4")).toDouble(), 2.5);

    // the id expressions yield the referenced rows' ids
    QSqlQuery ids(m_connection.database());
    // The expressions refer to the current company row, so they work in a plain select from
    // cm_Company, outside the engine's own statement.
    ASSERT_TRUE(ids.exec(QStringLiteral("select ") + dict->IdExpression + QStringLiteral(", ")
                         + engine.FindField(QStringLiteral("AddInfo5"))->IdExpression
                         + QStringLiteral(" from cm_Company where id = 100")))
        << qPrintable(ids.lastError().text());
    ASSERT_TRUE(ids.next());
    EXPECT_EQ(ids.value(0).toInt(), 9);
    EXPECT_EQ(ids.value(1).toInt(), 3);
}

TEST_F(SqlEngineDatabase, ReadRightsCondition)
{
    {
        // Nobody logs in here; the contact id passed as an argument decides whose rights apply.
        TSQLEngine engine(&m_connection);
        EXPECT_EQ(engine.Conditions().AddRights(QStringLiteral("cm_Company"), QStringLiteral("id"),
                                                QStringLiteral("cm_admCompanyRight"), 1, false, true),
                  nullptr); // an administrator is not narrowed
        // An empty table name also yields null, and the count below confirms that neither call
        // left a condition behind.
        EXPECT_EQ(engine.Conditions().AddRights(QString(), QStringLiteral("id"),
                                                QStringLiteral("cm_admCompanyRight"), 15, false, true),
                  nullptr);
        EXPECT_EQ(engine.Conditions().Count(), 0);
    }
    struct Case { int contact; QList<int> ids; };
    // Contact 15 reads 100 by his own row and 101 through group 7; his row for 102 has CanRead 0
    // and grants nothing. Contact 16 reads 102 alone. Contact 99 has no rows, and his condition
    // must then match no company instead of being dropped.
    const Case cases[] = {{15, {100, 101}}, {16, {102}}, {99, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact);
        TSQLEngine engine(&m_connection);
        companyEngine(engine, -1);
        TSQLConditionItem* rights = engine.Conditions().AddRights(
            QStringLiteral("cm_Company"), QStringLiteral("id"), QStringLiteral("cm_admCompanyRight"),
            c.contact, false, true);
        ASSERT_NE(rights, nullptr);
        EXPECT_FALSE(rights->Text.contains(u'#'));
        // This searches the whole text for the digits, so a contact id added to the cases must not
        // occur inside another number of the statement.
        EXPECT_FALSE(engine.GetSQL().contains(QString::number(c.contact))); // bound, not written
        QList<int> ids;
        for (const QVariantMap& row : rows(engine.GetSQL(), engine.GetParams()))
            ids << row.value(QStringLiteral("id")).toInt();
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(SqlEngineDatabase, ErrorsReachTheCaller)
{
    // Adding a table needs no connection, but the additional fields are defined in the database,
    // so adding them without one throws.
    TSQLEngine noConnection;
    TSQLFromItem* t = noConnection.From().AddTable(QStringLiteral("cm_Company"), QString(), true);
    EXPECT_THROW(t->Fields.AddAddInfoFields(1, QStringLiteral("cm_CompanyInfo"), QStringLiteral("cm_Company"),
                                            QStringLiteral("cm_AddInfoCompanyType"), -1),
                 Error);
    TSQLEngine engine(&m_connection);
    TSQLFromItem* c = engine.From().AddTable(QStringLiteral("cm_Company"), QString(), true);
    // A failing query must surface as an Error, not pass for a section that has no additional
    // fields.
    EXPECT_THROW(c->Fields.AddAddInfoFields(1, QStringLiteral("cm_CompanyInfo"), QStringLiteral("cm_Company"),
                                            QStringLiteral("cm_NoSuchTable"), 1),
                 Error);
    EXPECT_THROW(c->Fields.AddAddInfoSystemDictField(QStringLiteral("cm_CompanyInfo"), QStringLiteral("X"),
                                                     QStringLiteral("cm_Company"), QStringLiteral("a"),
                                                     QString(), true, false, 999),
                 Error); // unknown dictionary
}

TEST_F(SqlEngineDatabase, SectionAddersTakeTheirTablesFromTheSectionTable)
{
    // Fills the section table that the section adders and FindSection() look in, so it has to run
    // first.
    InitSections();
    struct Case { const char* name; int user; bool admin; int section; int columns; bool rights; };
    // User 15 reads A, C and E of section 1, hence 3 columns, and the administrator all 5. Section
    // 2 has one field that user 15 has no right to, so it gives 0 columns but still a rights
    // condition. An unknown section adds nothing and does not throw.
    const Case cases[] = {
        {"companies, user", 15, false, 1, 3, true},
        {"companies, administrator", 1, true, 1, 5, false},
        {"contacts: the other section's one field", 15, false, 2, 0, true},
        {"change log: no values, no rights table", 15, false, 13, 0, false},
        {"unknown section", 15, false, 99, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        TSQLEngine engine(&m_connection);
        // The company table serves every case, even for other sections, because these statements
        // are never run; just the counts and the condition's text are examined.
        TSQLFromItem* from = engine.From().AddTable(QStringLiteral("cm_Company"), QString(), true);
        from->Fields.AddSectionAddInfoFields(c.section, -1);
        EXPECT_EQ(from->Fields.Count(), c.columns);
        TSQLConditionItem* rights = engine.Conditions().AddSectionRights(c.section, QString(), QStringLiteral("id"));
        EXPECT_EQ(rights != nullptr, c.rights);
        if (rights) {
            // The condition arrives switched off, so a list stays unnarrowed until its caller
            // enables it, as is done after the loop.
            EXPECT_FALSE(rights->Enabled);
            EXPECT_FALSE(rights->Always);
            EXPECT_TRUE(rights->Text.trimmed().startsWith(QStringLiteral("( ") + FindSection(c.section).TableName
                                                          + QStringLiteral(".id in")));
        }
    }
    // the rights of the user's section as the list reads them
    login(15, false);
    TSQLEngine engine(&m_connection);
    companyEngine(engine, -1);
    engine.Conditions().AddSectionRights(1, QString(), QStringLiteral("id"))->Enabled = true;
    QList<int> ids;
    for (const QVariantMap& row : rows(engine.GetSQL(), engine.GetParams()))
        ids << row.value(QStringLiteral("id")).toInt();
    EXPECT_EQ(ids, (QList<int>{100, 101}));
}

TEST_F(SqlEngineDatabase, TheStatementCarriesTheValuesOfTheConditionsInUse)
{
    InitSections();
    login(15, false);
    TSQLEngine engine(&m_connection);
    companyEngine(engine, -1);
    TSQLConditionItem* rights = engine.Conditions().AddSectionRights(1, QString(), QStringLiteral("id"));
    ASSERT_NE(rights, nullptr);
    rights->Enabled = true;
    // a filter whose value would end the text if it were written into it
    TSQLConditionItem* filter = engine.Conditions().AddCondition(
        TSQLBoundText{QStringLiteral("cm_Company.Name <> :FilterName"),
                      {{QStringLiteral("FilterName"), QStringLiteral("Beta' or '1' = '1")}}},
        true, false);
    // Text and values are generated anew on each call, so the changes made to the conditions
    // between calls show in the result.
    const auto ids = [&] {
        QList<int> out;
        for (const QVariantMap& row : rows(engine.GetSQL(), engine.GetParams()))
            out << row.value(QStringLiteral("id")).toInt();
        return out;
    };
    // Bound as a value, the whole string is a name no company has, so the <> comparison drops
    // nothing and both readable companies remain.
    EXPECT_EQ(ids(), (QList<int>{100, 101}));
    filter->Params = {{QStringLiteral("FilterName"), QStringLiteral("Beta")}};
    // Beta is company 101, so replacing the value alone, with the text untouched, leaves 100.
    EXPECT_EQ(ids(), (QList<int>{100}));
    // a condition switched off takes its values with it
    filter->Enabled = false;
    // The one value left is the contact of the rights condition.
    EXPECT_EQ(engine.GetParams().size(), 1);
    EXPECT_EQ(ids(), (QList<int>{100, 101}));
    // one name with two values cannot be one statement
    filter->Enabled = true;
    // The rights condition already binds this name to 15. Giving it 16 here makes the two
    // conflict, and GetParams() must throw rather than pick one.
    filter->Params = {{kRightsContactParam, 16}};
    EXPECT_THROW(engine.GetParams(), Error);
}

// Conditions on the main table's rows alone narrow it ahead of its joins;
// the others, on a joined table's columns, still narrow the whole: the rows
// and the joined columns are those of every condition in the WHERE.
TEST_F(SqlEngineDatabase, ConditionsNarrowingTheMainTableKeepTheRowsOfTheJoinedConditions)
{
    TSQLEngine engine(&m_connection);
    TSQLFromItem* company = companyEngine(engine, -1);
    TSQLJoinItem* type = engine.Joins().AddJoin(QStringLiteral("cm_CompanyType"), QStringLiteral("Type"), jkLeftOuter,
                                                QStringLiteral("Type.id = cm_Company.CompanyType_id"), true);
    type->Fields.AddField(QStringLiteral("Type.Name"), QStringLiteral("typename"), QString(), dtString,
                          ffAlwaysSelected, -1, true, false);
    TSQLConditionItem* rights = engine.Conditions().AddRights(
        QStringLiteral("cm_Company"), QStringLiteral("id"), QStringLiteral("cm_admCompanyRight"), 15, true, false);
    ASSERT_NE(rights, nullptr);
    // Marks the rights as concerning the company's own rows, which allows them to be applied
    // before the joins.
    rights->Narrows = company;
    TSQLConditionItem* typeName = engine.Conditions().AddCondition(
        TSQLBoundText{QStringLiteral("Type.Name = :TypeName"), {}}, true, false);
    const struct
    {
        const char* name;
        bool rights;
        const TSQLFromItem* typeNarrows; // a join is no table of the from clause: its condition stays
        quint8 join;
        const char* type;
        QStringList expected; // id:type
    } cases[] = {
        {"rights and a client", true, nullptr, jkLeftOuter, "Client", {"100:Client"}},
        {"rights and a partner", true, nullptr, jkLeftOuter, "Partner", {"101:Partner"}},
        {"clients without rights", false, nullptr, jkLeftOuter, "Client", {"100:Client", "102:Client"}},
        {"a join's condition marked as narrowing it", true, type, jkLeftOuter, "Client", {"100:Client"}},
        // a right join keeps the type without companies the user reads; the
        // rights in the WHERE still take it away
        {"a right join", true, nullptr, jkRightOuter, "Supplier", {}},
    };
    // No company has this type, so only a right join can bring it into the rows.
    m_connection.execute(QStringLiteral("insert into cm_CompanyType (id, Name) values (4, 'Supplier')"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one engine, so each must set the join kind, the rights switch, the
        // narrowing and the type name, or it would inherit them from the case before.
        type->JoinKind = c.join;
        rights->Enabled = c.rights;
        typeName->Narrows = c.typeNarrows;
        typeName->Params = {{QStringLiteral("TypeName"), QString::fromLatin1(c.type)}};
        QStringList listed;
        for (const QVariantMap& row : rows(engine.GetSQL(), engine.GetParams()))
            listed << row.value(QStringLiteral("id")).toString() + u':'
                          + row.value(QStringLiteral("typename")).toString();
        // If the rights were applied only ahead of the right join, the last case would list
        // ":Supplier", a type row with a null company id.
        EXPECT_EQ(listed, c.expected);
    }
}
