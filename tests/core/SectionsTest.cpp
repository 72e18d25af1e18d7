/*
 * Checks the section table, the named date periods, and the helpers that move values between
 * fields, parameters, lists and the database. Section and period captions come from the shared
 * Dictionary, so it is loaded before the tables are built, and the sections are built again after
 * a language change. One fixture builds the sections alone; the other adds them to a database
 * fixture whose db() the SQL helpers run against. The group helpers take a section code, and the
 * section's group kind decides whether a link table, a column or nothing is written.
 */
#include "CoreDataFixture.h"
#include "MessageBoxRecorder.h"

#include "core/DataHelpers.h"
#include "core/DatabaseHelpers.h"
#include "core/Sections.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/AppPaths.h"

#include <QFile>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

// Needs no database: the section table is built from the dictionary and looked up in memory.
class SectionTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dictionary has to come first, because InitSections takes the captions in the
        // language current at that moment.
        loadProgramDictionary();
        InitSections();
    }
};

TEST_F(SectionTable, FindSectionFallsBackToTheNoSectionRow)
{
    // Code 6 lies between codes that are in use, 99 above them and -1 below zero, so gaps and both
    // ends fall back to the same row instead of failing.
    for (int code : {6, 99, -1}) {
        SCOPED_TRACE(code);
        const TSectionInfo info = FindSection(code);
        EXPECT_EQ(info.Code, 0);
        EXPECT_EQ(info.Caption, QStringLiteral("_No section_"));
        EXPECT_EQ(info.PluginSectionBit, -1);
    }
    const TSectionInfo documents = FindSection(12);
    EXPECT_EQ(documents.TableName, QStringLiteral("cm_Document"));
    EXPECT_TRUE(documents.RightsBySubjType);
    EXPECT_EQ(documents.PluginSectionBit, 16);
    EXPECT_FALSE(FindSection(1).RightsBySubjType);
    const TSectionInfo marketing = FindSection(7);
    // Group kind 2 keeps membership in a link table, so this row must name both that table and its
    // column for the group.
    EXPECT_EQ(marketing.GroupKind, 2);
    EXPECT_EQ(marketing.EnteringTable, QStringLiteral("cm_EventInGroup"));
    EXPECT_EQ(marketing.GroupsLinkField, QStringLiteral("MarketingGroup_id"));
}

TEST_F(SectionTable, ListsFollowKindsAndCaptionOrder)
{
    TListItems items;
    // The stale entry shows that the code list is emptied before it is filled; if it were kept,
    // the size below would be 12 instead of 11.
    QStringList codes{QStringLiteral("stale")};
    FillSectionList(items, &codes, sectionKinds({1}));
    ASSERT_EQ(items.size(), 11);
    EXPECT_EQ(codes.size(), 11);
    // The comparison is strict, so two sections with the same caption would fail here as well as a
    // wrong order.
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_LT(QString::localeAwareCompare(items[i - 1].Text, items[i].Text), 0);
    // Items and codes run in parallel: the first item carries 13 as its number, and the first code
    // is the same 13 as text.
    EXPECT_EQ(items.first(), (TListItem{QStringLiteral("Change log"), 13}));
    EXPECT_EQ(codes.first(), QStringLiteral("13"));

    // The code list is optional, hence the null. Kind 0 brings in the no-section row, while the
    // report list leaves out the Reports section itself even though its kind is asked for.
    FillReportSectionList(items, nullptr, sectionKinds({0, 1}));
    EXPECT_TRUE(items.contains(TListItem{QStringLiteral("_No section_"), 0}));
    EXPECT_FALSE(items.contains(TListItem{QStringLiteral("Reports"), 8}));

    FillAddInfoSectionList(items, &codes, sectionKinds({2}));
    // The codes arrive in caption order, so they are sorted before the comparison. They sort as
    // text, which for these two-digit codes equals numeric order.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("11"), QStringLiteral("14"), QStringLiteral("16")}));

    // captions follow the interface language, and so does their order
    Dictionary::instance().setLanguage(Dictionary::Russian);
    // Changing the language alone does not touch captions already stored; the table must be built
    // again before the list is filled.
    InitSections();
    FillSectionList(items, nullptr, sectionKinds({1}));
    // The language is shared by the whole process, so it is set back before the check. The items
    // already hold their Russian text, and the next SetUp builds the sections in English again.
    Dictionary::instance().setLanguage(Dictionary::English);
    EXPECT_EQ(items.first().Text, QStringLiteral("Библиотека"));
}

// Passing the reference day in keeps the results independent of the clock. Weeks run from Monday
// to Sunday, so 13 March 2024 lies in the week of 11 to 17 March.
TEST(Periods, DatesAroundAWednesday)
{
    const QDate wednesday(2024, 3, 13);
    struct Case
    {
        int period;
        QDate from, to;
    };
    // Codes 1 to 3 are single days, 4 to 6 weeks, 7 to 9 months and 10 to 12 years. February 2024
    // ends on the 29th, which checks the leap year.
    const Case cases[] = {
        {1, wednesday, wednesday},
        {2, QDate(2024, 3, 12), QDate(2024, 3, 12)},
        {3, QDate(2024, 3, 14), QDate(2024, 3, 14)},
        {4, QDate(2024, 3, 4), QDate(2024, 3, 10)},
        {5, QDate(2024, 3, 11), QDate(2024, 3, 17)},
        {6, QDate(2024, 3, 18), QDate(2024, 3, 24)},
        {7, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {8, QDate(2024, 3, 1), QDate(2024, 3, 31)},
        {9, QDate(2024, 4, 1), QDate(2024, 4, 30)},
        {10, QDate(2023, 1, 1), QDate(2023, 12, 31)},
        {11, QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {12, QDate(2025, 1, 1), QDate(2025, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        QDateTime from, to;
        GetPeriodDates(c.period, from, to, wednesday);
        EXPECT_EQ(from, QDateTime(c.from, QTime(0, 0)));
        // The end is midnight at the start of the last day, not the end of it: the current week
        // gives 17 March 00:00. Code that compares times must allow for that last day itself.
        EXPECT_EQ(to, QDateTime(c.to, QTime(0, 0)));
        // FindPeriod is the inverse: the dates just computed must lead back to the same code, so
        // no two periods may share a range for this day.
        EXPECT_EQ(FindPeriod(from, to, wednesday), c.period);
    }
    // With code 0 the two dates are input as well as output: 5 January 13:30 goes in and 5 January
    // 00:00 comes out.
    QDateTime from(QDate(2024, 1, 5), QTime(13, 30)), to(QDate(2024, 1, 9), QTime(8, 0));
    GetPeriodDates(0, from, to, wednesday);
    EXPECT_EQ(from, QDateTime(QDate(2024, 1, 5), QTime(0, 0))) << "an unknown period keeps the dates, cut to days";
    EXPECT_EQ(to, QDateTime(QDate(2024, 1, 9), QTime(0, 0)));
    // QDateTime takes midnight when the date is valid and the time is not. The range ends one day
    // short of period 5, and a near match must give 0.
    EXPECT_EQ(FindPeriod(QDateTime(QDate(2024, 3, 11), QTime()), QDateTime(QDate(2024, 3, 16), QTime()), wednesday), 0)
        << "Monday to Saturday is no period";

    loadProgramDictionary();
    // The period names are translated into a stored table, so this has to run after the dictionary
    // is loaded and before the list is filled.
    TranslatePeriodNames();
    TListItems items;
    FillPeriodList(items);
    // A fatal check, because items[5] below would read past the end of a shorter list.
    ASSERT_EQ(items.size(), kPeriodCount);
    EXPECT_EQ(items[5], (TListItem{QStringLiteral("Current week"), 5}));
}

TEST(DataHelpers, ParametersAndValues)
{
    // Unassigned and Null both count as no value, but 0 and an empty string are values. Turning
    // empty text into Null is left to SetParamValue below.
    EXPECT_FALSE(HasValue(QVariant()));
    EXPECT_FALSE(HasValue(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(HasValue(QVariant(0)));
    EXPECT_TRUE(HasValue(QVariant(QString())));
    EXPECT_FALSE(NullToUnassigned(QVariant::fromValue(nullptr)).isValid());

    struct Case
    {
        const char* name;
        QVariant value;
        FieldType type;
        QVariant bound; // invalid: Null
    };
    // Empty text and empty blobs are bound as Null, while 0 is kept and widened to a 64-bit
    // integer. The type is set even when the value is Null.
    const Case cases[] = {
        {"empty text is Null", QVariant(QString()), FieldType::String, QVariant()},
        {"integer 0 stays 0", QVariant(0), FieldType::Integer, QVariant(qlonglong(0))},
        {"unassigned is Null", QVariant(), FieldType::Integer, QVariant()},
        {"text", QVariant(QStringLiteral("x")), FieldType::String, QVariant(QStringLiteral("x"))},
        {"empty blob is Null", QVariant(QByteArray()), FieldType::Blob, QVariant()},
        {"blob", QVariant(QByteArray("\x01\x02", 2)), FieldType::Blob, QVariant(QByteArray("\x01\x02", 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Param p(QStringLiteral("p"));
        SetParamValue(p, c.value, c.type);
        // A parameter bound to Null still has a value; hasValue is false just for one that was
        // never bound, as the query below shows.
        EXPECT_TRUE(p.hasValue());
        EXPECT_EQ(p.dataType(), c.type);
        EXPECT_EQ(p.value(), c.bound);
    }

    SqlQuery query;
    query.setSql(QStringLiteral("select :Name, :other"));
    // A name that matches no parameter is passed over without an exception, so a misspelled name
    // shows up as an unbound parameter.
    SetQueryParam(query, QStringLiteral("name"), QStringLiteral("x"), FieldType::String);
    EXPECT_FALSE(query.params().at(0).hasValue()) << "names match in letter case too";
    SetQueryParam(query, QStringLiteral("Name"), QStringLiteral("x"), FieldType::String);
    EXPECT_EQ(query.params().at(0).value(), QVariant(QStringLiteral("x")));
}

TEST(DataHelpers, DataSetFieldValue)
{
    MemTable table;
    // No data set, no rows and a Null field all give an unassigned value, so callers need not test
    // for these cases first.
    EXPECT_FALSE(GetDataSetFieldValue(nullptr, QStringLiteral("a")).isValid());
    table.createDataSet({FieldDef{QStringLiteral("a"), FieldType::Integer}});
    EXPECT_FALSE(GetDataSetFieldValue(&table, QStringLiteral("a")).isValid()) << "no rows";
    table.append();
    table.fieldByName(QStringLiteral("a")).setValue(5);
    // The row is not posted yet, so the value must come from the edit buffer and not from the
    // stored rows.
    EXPECT_EQ(GetDataSetFieldValue(&table, QStringLiteral("a")).toInt(), 5) << "the row being inserted";
    table.post();
    table.edit();
    table.fieldByName(QStringLiteral("a")).clear();
    EXPECT_FALSE(GetDataSetFieldValue(&table, QStringLiteral("a")).isValid());
}

TEST(DataHelpers, AddInfoTypeListLeavesOutLargeTextAndBinary)
{
    TListItems items;
    QStringList codes{QStringLiteral("stale")};
    FillAddInfoTypeList(items, &codes);
    // Codes 7 and 8 are left out, so from there on the position in the list no longer equals the
    // code: position 7 holds type 9. Read the type from the item's Object, not from its index.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("9"),
                                  QStringLiteral("10"), QStringLiteral("11")}));
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.at(7).Object, 9);
    FillAddInfoTypeList(items, nullptr);
    EXPECT_EQ(items.size(), 10);
}

TEST(DataHelpers, DataFieldNameAndReadOnlyClearing)
{
    QObject bound, named, plain;
    // With both properties set, DataField wins over FieldName. An object with neither, or a null
    // pointer, gives an empty name.
    bound.setProperty("DataField", QStringLiteral("Name"));
    bound.setProperty("FieldName", QStringLiteral("Other"));
    named.setProperty("FieldName", QStringLiteral("Code"));
    EXPECT_EQ(GetDataFieldName(&bound), QStringLiteral("Name"));
    EXPECT_EQ(GetDataFieldName(&named), QStringLiteral("Code"));
    EXPECT_EQ(GetDataFieldName(&plain), QString());
    EXPECT_EQ(GetDataFieldName(nullptr), QString());

    MemTable table;
    table.createDataSet({FieldDef{QStringLiteral("a"), FieldType::Integer}, FieldDef{QStringLiteral("b")}});
    table.fieldByName(QStringLiteral("a")).setReadOnly(true);
    table.fieldByName(QStringLiteral("b")).setReadOnly(true);
    ClearFieldsReadOnly(nullptr, table);
    EXPECT_FALSE(table.fieldByName(QStringLiteral("a")).isReadOnly());
    EXPECT_FALSE(table.fieldByName(QStringLiteral("b")).isReadOnly());
}

// Group helpers look their tables up by section code, so the sections are built on top of the
// database setup, after the base class has run.
class DatabaseHelpers : public CoreDataFixture
{
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        InitSections();
    }
};

TEST_F(DatabaseHelpers, ReadOnlyIsClearedOnTheClientDataSetAndItsProvider)
{
    SqlQuery query(&db());
    query.setSql(QStringLiteral("select id, Name from cm_Country"));
    query.open();
    ClientDataSet client;
    client.setProvider(&query);
    client.open();
    // The casts give the list one element type; the two pointer types differ, and the loop could
    // not deduce a common one.
    for (DataSet* d : {static_cast<DataSet*>(&query), static_cast<DataSet*>(&client)})
        d->fieldByName(QStringLiteral("id")).setReadOnly(true);
    // Just the client is passed in, yet the query behind it must be cleared too, because the
    // client takes its rows from that provider.
    ClearFieldsReadOnly(nullptr, client);
    EXPECT_FALSE(client.fieldByName(QStringLiteral("id")).isReadOnly());
    EXPECT_FALSE(query.fieldByName(QStringLiteral("id")).isReadOnly());
}

TEST_F(DatabaseHelpers, SelectTopValueBindsItsValues)
{
    db().execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('b'), ('a'), ('c')"));
    QVariant value;
    // The condition drops 'a' and the order puts 'b' before 'c', so the first row left is 'b'.
    EXPECT_TRUE(SelectTopValue(db(), QStringLiteral("Name"), QStringLiteral("cm_Country"), QStringLiteral("Name <> :skip"),
                               QStringLiteral("Name"), value, {{QStringLiteral("skip"), QStringLiteral("a")}}));
    EXPECT_EQ(value.toString(), QStringLiteral("b"));
    // The value is compared as one whole text and matches no name. Pasted into the statement, its
    // quotes would end the literal and the condition would hold for every row.
    EXPECT_FALSE(SelectTopValue(db(), QStringLiteral("Name"), QStringLiteral("cm_Country"), QStringLiteral("Name = :n"),
                                QString(), value, {{QStringLiteral("n"), QStringLiteral("x' or '1'='1")}}));
    EXPECT_FALSE(value.isValid());
    // A row is found but its column is Null, so the result is true with an unassigned value. Only
    // the return value tells this apart from finding no row.
    EXPECT_TRUE(SelectTopValue(db(), QStringLiteral("Description"), QStringLiteral("cm_Country"), QStringLiteral("1 = 1"),
                               QString(), value));
    EXPECT_FALSE(value.isValid()) << "Null comes back unassigned";
    EXPECT_EQ(GetLastIdentity(db()), scalar(QStringLiteral("select max(id) from cm_Country")).toLongLong());
}

TEST_F(DatabaseHelpers, GroupMembershipByGroupKind)
{
    db().execute(QStringLiteral("INSERT INTO cm_Contact (id, Name) VALUES (1, 'Ann')"));
    db().execute(QStringLiteral("INSERT INTO cm_Group (id, Name) VALUES (10, 'g10'), (11, 'g11')"));
    db().execute(QStringLiteral("INSERT INTO cm_ReportGroup (id, Name) VALUES (20, 'r20'), (21, 'r21')"));
    db().execute(QStringLiteral("INSERT INTO cm_Report (id, Name, Code, ReportGroup_id) VALUES (5, 'rep', 'r', 20)"));

    // kind 2: a link table; a record may be in several groups
    EXPECT_FALSE(IsInGroup(db(), 1, 10, 2));
    EXPECT_EQ(GetRecordGroup(db(), 1, 2), -1);
    PutInGroup(db(), 1, 10, 2);
    // Putting a record into the same group again adds nothing: three calls leave two link rows.
    PutInGroup(db(), 1, 10, 2);
    PutInGroup(db(), 1, 11, 2);
    EXPECT_TRUE(IsInGroup(db(), 1, 10, 2));
    EXPECT_TRUE(IsInGroup(db(), 1, 11, 2));
    EXPECT_EQ(count(QStringLiteral("cm_ContactInGroup")), 2);

    // kind 1: a group column; the record leaves its previous group
    EXPECT_TRUE(IsInGroup(db(), 5, 20, 8));
    // Report 5 was inserted with group 20. Its group is a single column, so writing 21 there is
    // also what takes it out of 20.
    PutInGroup(db(), 5, 21, 8);
    EXPECT_FALSE(IsInGroup(db(), 5, 20, 8));
    EXPECT_EQ(GetRecordGroup(db(), 5, 8), 21);

    // kind 0: sales and tasks have no groups
    PutInGroup(db(), 1, 10, 3);
    EXPECT_FALSE(IsInGroup(db(), 1, 10, 4));
    EXPECT_EQ(GetRecordGroup(db(), 1, 3), -1);
}

TEST_F(DatabaseHelpers, DeleteTreeReportsEachFailureAndGoesOn)
{
    // Root 101 has the children 102 and 103, and 104 hangs below 102. Children must be deleted
    // before their parent, since Parent_id refers to it.
    db().execute(QStringLiteral("INSERT INTO cm_ReportGroup (id, Name, Parent_id) VALUES (101, 'root', NULL), "
                                "(102, 'a', 101), (103, 'b', 101), (104, 'a1', 102)"));
    db().execute(QStringLiteral("INSERT INTO cm_Report (Name, Code, ReportGroup_id) VALUES ('in use', 'u', 103)"));
    // The recorder has to exist before the deletion, which shows a message box for every row it
    // cannot delete.
    MessageBoxRecorder boxes;
    DeleteTreeById(db(), QStringLiteral("cm_ReportGroup"), 101, QStringLiteral("Parent_id"), QStringLiteral("msgDeleteGroup"));
    // b is in use, so b and the root stay; a and its child go
    EXPECT_EQ(column(QStringLiteral("select id from cm_ReportGroup where id > 100 order by id")).join(u','),
              QStringLiteral("101,103"));
    // One box is for 103, which a report still uses, and one for 101, which 103 still names as its
    // parent.
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("msgDeleteGroup"), QStringLiteral("msgDeleteGroup")}));
    QFile log(applicationDir() + QStringLiteral("Logs/ErrorLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_THAT(log.readAll().toStdString(), ::testing::HasSubstr("linked records"));

    // a cycle (each row the other's parent) is walked once and ends; the
    // references keep both rows
    db().execute(QStringLiteral("DELETE FROM cm_Report"));
    db().execute(QStringLiteral("UPDATE cm_ReportGroup SET Parent_id = 103 WHERE id = 101"));
    db().execute(QStringLiteral("UPDATE cm_ReportGroup SET Parent_id = 101 WHERE id = 103"));
    // Without this the two boxes of the first deletion would be counted again below.
    boxes.clear();
    DeleteTreeById(db(), QStringLiteral("cm_ReportGroup"), 101, QStringLiteral("Parent_id"), QStringLiteral("msgDeleteGroup"));
    EXPECT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(count(QStringLiteral("cm_ReportGroup"), QStringLiteral("id > 100")), 2);
}

} // namespace
} // namespace vcrm::test
