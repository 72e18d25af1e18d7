/*
 * Checks what an installed schema holds and enforces, running the same assertions on SQLite or on
 * the database server as test::onServer() tells. Apart from the installer test, each test declares
 * its own TempDatabase and works through that object's connection, so the rows one test inserts
 * are not counted by another. Expected table names come from kTables, while expected rows,
 * versions and error texts stand in the tests themselves, so a change to the schema scripts has to
 * be matched here. The installer test opens its own SQLite file instead, because it needs a
 * database without the schema.
 */
#include "DbTestUtil.h"

#include "platform/db/SchemaInstaller.h"
#include "platform/db/DataVersion.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "platform/util/Version.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QSqlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::scalar;
using vcrm::test::tryExec;
using vcrm::test::hasTable;
using vcrm::test::RefusesReference;

namespace {

// Every table of the design's schema, by the name the program uses.
const char* const kTables[] = {
    "cm_ABCCalculation", "cm_ABCCompanyValue", "cm_ABCMeasure", "cm_ABCProductValue", "cm_ActivityType",
    "cm_AddInfoCompanyType", "cm_AddInfoContactType", "cm_AddInfoDocumentType", "cm_AddInfoEventType",
    "cm_AddInfoLibraryType", "cm_AddInfoProductInDocumentType", "cm_AddInfoProductInSaleType",
    "cm_AddInfoProductIntegrationType", "cm_AddInfoProductType", "cm_AddInfoSaleType", "cm_AddInfoTaskType",
    "cm_AddInfoType", "cm_admAddInfoTypeRight", "cm_admCompanyRight", "cm_admContactRight", "cm_admDefaultRight",
    "cm_AdmDocumentRight", "cm_admLibraryRight", "cm_admMarketingEventRight", "cm_admMessageRight",
    "cm_admProductRight", "cm_admReportRight", "cm_admSaleRight", "cm_admTaskRight", "cm_AssRoleType",
    "cm_Association", "cm_Bank", "cm_ChangeLog", "cm_ChangeLogAction", "cm_City", "cm_Company", "cm_CompanyActivity",
    "cm_CompanyGroup", "cm_CompanyInGroup", "cm_CompanyInMessage", "cm_CompanyInfo", "cm_CompanyLoyalty",
    "cm_CompanyPhone", "cm_CompanyPlan", "cm_CompanyProductInterest", "cm_CompanySource", "cm_CompanyType",
    "cm_Contact", "cm_ContactDate", "cm_ContactDateType", "cm_ContactInDocumentSignatureType", "cm_ContactInGroup",
    "cm_ContactInMessage", "cm_ContactInSale", "cm_ContactInTask", "cm_ContactInfo", "cm_ContactLoyalty",
    "cm_ContactPhone", "cm_ContactPlan", "cm_ContactProductInterest", "cm_ContactSource", "cm_ContactType",
    "cm_Country", "cm_Currency", "cm_CurrencyRate", "cm_CustomDictionary", "cm_CustomDictionaryValue",
    "cm_Department", "cm_Document", "cm_DocumentGroup", "cm_DocumentInDocument", "cm_DocumentInGroup",
    "cm_DataVersion", "cm_DocumentInMessage", "cm_DocumentInfo", "cm_DocumentSignature", "cm_DocumentSignatureType",
    "cm_DocumentSignatureTypeInDocumentType", "cm_DocumentState", "cm_DocumentType", "cm_EditFormScript",
    "cm_EventInGroup", "cm_EventMember", "cm_EventRole", "cm_EventStage", "cm_EventStageInEvent", "cm_EventState",
    "cm_EventTeam", "cm_EventType", "cm_File", "cm_FileInCompany", "cm_FileInContact", "cm_FileInDocument",
    "cm_FileInLibrary", "cm_FileInMarketingEvent", "cm_FileInProduct", "cm_FileInSale", "cm_FileInTask", "cm_Group",
    "cm_Industry", "cm_Interest", "cm_InterestType", "cm_InvoiceInSale", "cm_InvoicePaymentType", "cm_InvoiceState",
    "cm_InvoiceType", "cm_LibraryGroup", "cm_LibraryInfo", "cm_LibraryItem", "cm_LibraryItemInGroup",
    "cm_LibraryType", "cm_LoyaltyType", "cm_MailAccount", "cm_MailGroup", "cm_MailMessage", "cm_MailMessagePart",
    "cm_MailMessageRecipient", "cm_MailMessageTemplate", "cm_MailMessageTemplateGroup", "cm_MailMessageTemplatePart",
    "cm_MailRule", "cm_MailRuleDetails", "cm_MarketingEvent", "cm_MarketingEventGroup", "cm_MarketingEventInfo",
    "cm_PhoneType", "cm_Plugin", "cm_Position", "cm_PriceType", "cm_PriceTypeInCompany", "cm_Process",
    "cm_ProcessItem", "cm_ProcessItemLink", "cm_Product", "cm_ProductAnalogue", "cm_ProductGroup",
    "cm_ProductInDocument", "cm_ProductInDocumentInfo", "cm_ProductInEvent", "cm_ProductInGroup",
    "cm_ProductInInvoice", "cm_ProductInSale", "cm_ProductInSaleInfo", "cm_ProductInfo", "cm_ProductIntegration",
    "cm_ProductIntegrationInfo", "cm_ProductPrice", "cm_ProductType", "cm_ReceivedMail", "cm_Region", "cm_Report",
    "cm_ReportGroup", "cm_Sale", "cm_SaleInMessage", "cm_SaleInfo", "cm_SaleRole", "cm_SaleStage",
    "cm_SaleStageGroup", "cm_SaleStageInSale", "cm_SaleState", "cm_SaleType", "cm_SectionAction",
    "cm_SectionFilter", "cm_Sections", "cm_Source", "cm_SysInfo", "cm_SysInfoGroup", "cm_Task", "cm_TaskInfo",
    "cm_TaskPriority", "cm_TaskResult", "cm_TaskRole", "cm_TaskState", "cm_TaskType", "cm_Tax", "cm_Unit",
    "cm_Version",
};

} // namespace

// Two checks together make the comparison exact: each listed name must exist, and the count of cm_
// tables must equal the length of the list. An extra table passes the loop but raises the count to
// 178. This holds as long as the names in kTables are distinct.
TEST(Schema, HasEveryTableAndNoOther)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    // Adding a table to the schema means changing kTables and the number 177 here and in both
    // counts below.
    EXPECT_EQ(std::size(kTables), 177u);
    for (const char* table : kTables) {
        SCOPED_TRACE(table);
        // EXPECT rather than ASSERT lets the loop go on, so one run reports every missing table,
        // each with its name from the trace.
        EXPECT_TRUE(hasTable(c, QString::fromLatin1(table)));
    }
    if (test::onServer()) {
        // the server checked every reference row as the keys were added
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                           "current_schema() AND table_name LIKE 'cm\\_%' ESCAPE '\\'")).toInt(),
                  177);
        return;
    }
    // An unescaped underscore in LIKE matches any one character, so the escape is what limits the
    // count to names that begin with a literal cm_.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'cm\\_%' ESCAPE '\\'")).toInt(),
              177);
    EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA foreign_key_check")), QVariant()) << "the reference rows break no key";
}

TEST(Schema, StatesTheEmbeddedTypeAndTheProgramVersion)
{
    test::TempDatabase database;
    QSqlQuery query(database.connection().database());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT version, type FROM cm_Version")));
    // A QSqlQuery stands before its first row after exec, so value() is valid only once next() has
    // returned true.
    ASSERT_TRUE(query.next());
    // The literal fixes the number itself and the next line ties it to the constant. Raising
    // kProgramVersion therefore fails here until this literal is raised too.
    EXPECT_DOUBLE_EQ(query.value(0).toDouble(), 1.0); // the program is 1.0.0
    EXPECT_DOUBLE_EQ(query.value(0).toDouble(), kProgramVersion);
    // a file database states type 1, a server database type 0
    EXPECT_EQ(query.value(1).toInt(), test::onServer() ? 0 : kEmbeddedDatabaseType);
    EXPECT_FALSE(query.next()) << "one row";
    // and the data version of this program, so no upgrade runs at the first login
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT DataVersion FROM cm_DataVersion")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), kDataVersion);
    EXPECT_FALSE(query.next()) << "one row";
}

TEST(Schema, ReferenceRowsTheProgramRelidesOn)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    // Each case is a query giving a single number, so a new requirement on the reference rows
    // needs only one more line in the table.
    struct Case { const char* name; const char* sql; int expected; };
    // BETWEEN includes both ends, so ids 0, 1, 2 and 3 give 4, and switching one of them off gives
    // 3. The folder case also checks placement: a system folder whose parent is not the root with
    // SysCode 25 drops out of the count of 5.
    const Case cases[] = {
        {"logged actions 0-3", "SELECT count(*) FROM cm_ChangeLogAction WHERE id BETWEEN 0 AND 3 AND Enabled = 1", 4},
        {"system parameters", "SELECT count(*) FROM cm_SysInfo WHERE Group_id = (SELECT id FROM cm_SysInfoGroup WHERE IsRoot = 1)", 29},
        {"a default that is off", "SELECT IntValue FROM cm_SysInfo WHERE Code = 'SaveFileHistrory'", 0},
        {"logged sections", "SELECT count(*) FROM cm_Sections WHERE ChangeLog = 1", 14},
        {"one contact group root", "SELECT count(*) FROM cm_Group WHERE IsRoot = 1 AND IsPrivate = 0 AND Owner_id IS NULL", 1},
        {"one report group root", "SELECT count(*) FROM cm_ReportGroup WHERE IsRoot = 1", 1},
        {"one template group root", "SELECT count(*) FROM cm_MailMessageTemplateGroup WHERE IsRoot = 1", 1},
        {"mail system folders", "SELECT count(*) FROM cm_MailGroup WHERE SysCode IN (90, 35, 44, 26, 37) AND Parent_id = "
                                "(SELECT id FROM cm_MailGroup WHERE SysCode = 25 AND IsRoot = 1)", 5},
        {"one base currency", "SELECT count(*) FROM cm_Currency WHERE isDefault = 1", 1},
        {"a start task state", "SELECT count(*) FROM cm_TaskState WHERE isStart = 1", 1},
        {"a finish task state", "SELECT count(*) FROM cm_TaskState WHERE isFinish = 1", 1},
        {"invoice payment amount", "SELECT count(*) FROM cm_AddInfoType WHERE Code = 'PaymentAmount' AND DataType = 12", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(scalar(c, QString::fromLatin1(k.sql)).toInt(), k.expected);
    }
}

// A row that belongs to another goes with it; a plain reference refuses the
// delete of a row still in use.
TEST(Schema, DeleteCascadesToOwnedRowsAndIsRefusedWhileReferenced)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    c.execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('Россия')"));
    // Read straight after its own insert, since the city inserted next would replace it as the
    // connection's last id.
    const qint64 country = c.lastInsertId();
    c.execute(QStringLiteral("INSERT INTO cm_City (Name, Country_id) VALUES ('Москва', %1)").arg(country));
    c.execute(QStringLiteral("INSERT INTO cm_Contact (Name) VALUES ('Иванов')"));
    const qint64 contact = c.lastInsertId();
    // The root group comes with the installed schema, so the test looks up its id instead of
    // inserting one.
    const qint64 group = scalar(c, QStringLiteral("SELECT id FROM cm_Group WHERE IsRoot = 1")).toLongLong();
    c.execute(QStringLiteral("INSERT INTO cm_ContactInGroup (Contact_id, Group_id) VALUES (%1, %2)").arg(contact).arg(group));

    // The city inserted above still points at this country, so the delete must fail. tryExec hands
    // the error back as text, which lets the test go on and check that the row survived.
    EXPECT_THAT(tryExec(c, QStringLiteral("DELETE FROM cm_Country WHERE id = ?"), {country}).toStdString(),
                RefusesReference());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Country")).toInt(), 1);

    // The membership row refers to the contact just as the city refers to the country, but it is
    // owned by the contact: the delete succeeds and takes it along.
    EXPECT_EQ(tryExec(c, QStringLiteral("DELETE FROM cm_Contact WHERE id = ?"), {contact}), QString());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_ContactInGroup")).toInt(), 0);

    // The same key seen from the other side: no country has id 999, so the new city is refused at
    // its insert.
    EXPECT_THAT(tryExec(c, QStringLiteral("INSERT INTO cm_City (Name, Country_id) VALUES ('Нигде', 999)")).toStdString(),
                RefusesReference());
}

TEST(Schema, ProcessLinkUniquenessIsReportedByItsColumns)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    c.execute(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')"));
    c.execute(QStringLiteral("INSERT INTO cm_TaskResult (Name, TaskType_id) VALUES ('Done', 1)"));
    c.execute(QStringLiteral("INSERT INTO cm_Process (Name) VALUES ('Sale')"));
    // The literal ids 1 and 2 in the link statements count on a fresh database numbering these two
    // items from 1.
    c.execute(QStringLiteral("INSERT INTO cm_ProcessItem (Process_id, Name, TaskType_id) VALUES (1, 'A', 1), (1, 'B', 1)"));
    c.execute(QStringLiteral("INSERT INTO cm_ProcessItemLink (StartItem_id, FinishItem_id, TaskResult_id) VALUES (1, 2, 1)"));
    // The finish item differs from the first link (1 instead of 2) while start item 1 and result 1
    // repeat, so only a key on those two columns can refuse the row. PostgreSQL folds unquoted
    // names to lower case and lists the key columns in parentheses; SQLite gives table and column
    // as declared.
    EXPECT_THAT(tryExec(c, QStringLiteral("INSERT INTO cm_ProcessItemLink (StartItem_id, FinishItem_id, TaskResult_id) VALUES (1, 1, 1)"))
                    .toStdString(),
                test::onServer() ? ::testing::HasSubstr("(startitem_id, taskresult_id)")
                                 : ::testing::HasSubstr("cm_ProcessItemLink.StartItem_id, cm_ProcessItemLink.TaskResult_id"));
}

TEST(SchemaInstaller, FailureLeavesTheDatabaseAsItWas)
{
    // Declared before the connection so that it is destroyed after it, when the database file is
    // no longer open.
    test::TempAppDir dir;
    Connection c;
    c.open(QStringLiteral("Provider=SQLite;Data Source=half.db"), OpenMode::CreateIfMissing);
    // a table of the schema already there makes the installation fail part-way
    c.execute(QStringLiteral("CREATE TABLE cm_Report (id INTEGER PRIMARY KEY)"));
    try {
        SchemaInstaller::install(c);
        // FAIL returns from the test without throwing, so the handler below does not catch it and
        // the final count is reached only after a real installation error.
        FAIL() << "installing over an existing table should fail";
    } catch (const Error& e) {
        // The message has to name the script that failed, so moving cm_Report to another script
        // changes the expected text.
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("08_extensions.sql"));
    }
    // The single entry is the cm_Report made above; an INTEGER PRIMARY KEY adds no index of its
    // own. Anything created before the failure and not rolled back would raise the count.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 1);
}

// Names sort in the alphabetical order on both engines by one rule: case
// ignored, Ё beside Е, an accented letter beside its base letter, Latin
// before Cyrillic.
TEST(Schema, NamesSortAlikeOnBothEngines)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    // The column is written in the notation of the schema scripts. PostgreSQL's text type takes no
    // length, so the statement goes through executeSchemaScript and not through execute.
    test::executeSchemaScript(c, QStringLiteral("CREATE TABLE t_Names (id INTEGER PRIMARY KEY, Name TEXT(50) COLLATE UNOCASE);"));
    // Plain code point order would fail this list: Ё comes before А and ё after я there, which
    // would put Ёлкин ahead of Абрамов and ёж behind яковлев. With ё read as е, ёж precedes Ежов
    // as its prefix, and Елисеев precedes Ёлкин because и comes before к.
    const QStringList sorted = {
        QStringLiteral("Andersson"), QStringLiteral("émile"),   QStringLiteral("Eva"),     QStringLiteral("Ökland"),
        QStringLiteral("Ostrovsky"), QStringLiteral("zebra"),   QStringLiteral("Абрамов"), QStringLiteral("ёж"),
        QStringLiteral("Ежов"),      QStringLiteral("Елисеев"), QStringLiteral("Ёлкин"),   QStringLiteral("яковлев"),
    };
    // The indexes are a shuffle of 0 to 11, each used once, beginning with ёж at 7. Rows returned
    // in insertion order therefore cannot pass as sorted.
    for (const int i : {7, 3, 11, 0, 9, 5, 1, 10, 2, 6, 8, 4})
        ASSERT_EQ(tryExec(c, QStringLiteral("INSERT INTO t_Names (Name) VALUES (?)"), {sorted.at(i)}), QString());
    QSqlQuery query(c.database());
    // ORDER BY names no collation, so the order comes from the one declared on the column, as it
    // does for queries on the real tables.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT Name FROM t_Names ORDER BY Name")));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    // Comparing whole lists also catches a lost or repeated row, not just a wrong order.
    EXPECT_EQ(names, sorted);
    // equal without regard to case, as the server's collation is
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM t_Names WHERE Name = 'ЁЖ'")).toInt(), 1);
}
