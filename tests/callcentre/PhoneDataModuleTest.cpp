/*
 * Tests the phone module against a real database: how a number is reduced to digits, which stored
 * row a written or calling number matches, and how the old phone columns move into the phone
 * tables. Rows are seeded and read back with plain SQL, while the writes under test go through the
 * module or its dataset. The digits from GetOptimizedPhone, stored beside the text, tie these
 * parts together, as they are what the lookups compare. Table and link field names come from the
 * module by kind, so the same helpers serve contacts and companies.
 */
#include "core/CoreDataFixture.h"

#include "callcentre/TdmCallCenter.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"

#include <QSqlQuery>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

// The phone module over a fresh database with the program's schema, written
// through the record writer as the program writes (change log on).
class PhoneModule : public CoreDataFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the module and the inserts need its database. The
        // rows are the parents that the tests name by id: types 1 and 2, contacts 5 and 6, company
        // 8.
        CoreDataFixture::SetUp();
        m_module = std::make_unique<TdmCallCenter>();
        db().execute(QStringLiteral("INSERT INTO cm_PhoneType (id, Name) VALUES (1, 'Work'), (2, 'Mobile')"));
        db().execute(QStringLiteral("INSERT INTO cm_Contact (id, Name) VALUES (5, 'Anna'), (6, 'Boris')"));
        db().execute(QStringLiteral("INSERT INTO cm_Company (id, Name) VALUES (8, 'Acme')"));
    }
    void TearDown() override
    {
        // The module is released before the base fixture takes down the database it works on.
        m_module.reset();
        CoreDataFixture::TearDown();
    }
    TdmCallCenter& module() { return *m_module; }

    // Inserts directly, past the module's matching, so a test can set up rows whose digits
    // overlap. A failed ASSERT leaves only this helper, not the calling test.
    void addPhone(int kind, qint64 subject, const QString& phone, const QVariant& type)
    {
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("INSERT INTO ") + TdmCallCenter::PhoneTable(kind) + QStringLiteral(" (")
                  + TdmCallCenter::LinkField(kind) + QStringLiteral(", Phone, PhoneType_id, OptimizedPhone) VALUES (?, ?, ?, ?)"));
        q.addBindValue(subject);
        q.addBindValue(phone);
        q.addBindValue(type);
        q.addBindValue(TdmCallCenter::GetOptimizedPhone(phone));
        ASSERT_TRUE(q.exec());
    }
    // "Phone|type|digits" per row of the subject, in id order; type "-" for Null.
    QStringList phones(int kind, qint64 subject)
    {
        QSqlQuery q(db().database());
        // Table and column names cannot be bound as parameters, so they are joined into the text;
        // the subject is bound.
        q.prepare(QStringLiteral("SELECT Phone, PhoneType_id, OptimizedPhone FROM ") + TdmCallCenter::PhoneTable(kind)
                  + QStringLiteral(" WHERE ") + TdmCallCenter::LinkField(kind) + QStringLiteral(" = ? ORDER BY id"));
        q.addBindValue(subject);
        EXPECT_TRUE(q.exec());
        QStringList rows;
        while (q.next())
            rows.append(QString(q.value(0).toString() + u'|'
                                + (q.value(1).isNull() ? QStringLiteral("-") : q.value(1).toString()) + u'|'
                                + q.value(2).toString()));
        return rows;
    }
    QVariantMap values(int kind, qint64 subject, const QString& phone, const QVariant& type,
                       const QString& oldPhone = QString())
    {
        QVariantMap v{{TdmCallCenter::LinkField(kind), subject},
                      {QStringLiteral("Phone"), phone},
                      {QStringLiteral("PhoneType_id"), type},
                      {QStringLiteral("OptimizedPhone"), TdmCallCenter::GetOptimizedPhone(phone)}};
        // Without an old number the key is left out altogether rather than passed as an empty
        // text.
        if (!oldPhone.isEmpty())
            v.insert(QStringLiteral("OldPhone"), oldPhone);
        return v;
    }

private:
    std::unique_ptr<TdmCallCenter> m_module;
};

TEST(PhoneDigits, OnlyTheDigitsInTheirOrder)
{
    struct Case { const char* in; const char* digits; };
    // A marker does not always cut: "ext. 12, room 3" keeps 123 in spite of its "ext." and comma,
    // while "555-12-34, 7" ends at the comma and gives 5551234.
    const Case cases[] = {
        {"+7 (495) 123-45-67", "74951234567"}, {"204", "204"}, {"ext. 12, room 3", "123"},
        // an extension after the number is no part of it
        {"+7 (812) 555-01-99 доб. 123", "78125550199"}, {"8 812 555 01 99 Доб.123", "88125550199"},
        {"+1 555 123 4567 ext. 89", "15551234567"}, {"555-1234 x12", "5551234"}, {"555-12-34#7", "5551234"},
        {"555-12-34, 7", "5551234"},
        {"no digits at all", ""}, {"", ""}, {"\xd9\xa3\xd9\xa4", ""}, // Arabic-Indic digits are not '0'-'9'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TdmCallCenter::GetOptimizedPhone(QString::fromUtf8(c.in)), QString::fromLatin1(c.digits));
    }
}

// How one write lands, for the call registration (by digits, type kept) and
// the card (by text, type set, the old number naming the row).
struct WriteCase
{
    const char* name;
    QStringList stored;            // the contact's rows before: "Phone|type"
    bool registration;             // call registration, else a card
    QString phone;
    QVariant type;
    QString oldPhone;
    QStringList expected;          // "Phone|type|digits" after
    bool written;                  // an id came back
};

// Expected rows are in id order, so an updated row keeps its place and an added one comes last.
// For example, 4951234567 ends 74951234567 and also equals the digits of "495-123-45-67"; the
// equal row wins, and only its type goes from 1 to 2. With the old number 222-22-22, the second
// row itself becomes 333-33-33, and no third row appears.
const WriteCase kWrites[] = {
    {"an inner number never takes over a longer one", {"+7 495 123-4204|1"}, true, "204", 2, {},
     {"+7 495 123-4204|1|74951234204", "204|2|204"}, true},
    {"the same digits find the row, which keeps its text and type", {"+7 (495) 123-45-67|1"}, true, "74951234567", 2,
     {}, {"+7 (495) 123-45-67|1|74951234567"}, true},
    {"a caller without the country code finds the row that ends with his digits", {"+7 (495) 123-45-67|1"}, true,
     "4951234567", 2, {}, {"+7 (495) 123-45-67|1|74951234567"}, true},
    {"the same digits win over a row that only ends with them", {"+7 (495) 123-45-67|1", "495-123-45-67|1"}, false,
     "495 123 45 67", 2, {}, {"+7 (495) 123-45-67|1|74951234567", "495-123-45-67|2|4951234567"}, true},
    {"a card sets the type of the row with the same digits", {"+7 (495) 123-45-67|1"}, false, "7-495-123-4567 ", 2, {},
     {"+7 (495) 123-45-67|2|74951234567"}, true},
    {"a card's changed number updates the row of the old one", {"111-11-11|1", "222-22-22|1"}, false, "333-33-33", 2,
     "222-22-22", {"111-11-11|1|1111111", "333-33-33|2|3333333"}, true},
    {"an old number that is gone adds a row", {"111-11-11|1"}, false, "333-33-33", 1, "999",
     {"111-11-11|1|1111111", "333-33-33|1|3333333"}, true},
    {"a text without digits is never written", {"111-11-11|1"}, false, "n/a", 1, {}, {"111-11-11|1|1111111"}, false},
    {"a type of 0 is stored as Null", {}, false, "555", 0, {}, {"555|-|555"}, true},
    {"a negative type too", {}, true, "556", -3, {}, {"556|-|556"}, true},
};

TEST_F(PhoneModule, WritesFollowTheMatchingRules)
{
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so rows of the case before can neither match nor
        // show up in the result.
        db().execute(QStringLiteral("DELETE FROM cm_ContactPhone"));
        for (const QString& row : c.stored)
            addPhone(TdmCallCenter::Contact, 5, row.section(u'|', 0, 0), row.section(u'|', 1, 1).toInt());
        // The two flags are opposites here: a card passes true and false, a call registration
        // false and true.
        const qint64 id = module().WritePhone(TdmCallCenter::Contact, values(TdmCallCenter::Contact, 5, c.phone, c.type, c.oldPhone),
                                              !c.registration, c.registration);
        // An update returns a positive id just as an insert does; only the text without digits
        // gives none.
        EXPECT_EQ(id > 0, c.written) << id;
        EXPECT_EQ(phones(TdmCallCenter::Contact, 5), c.expected);
        EXPECT_TRUE(phones(TdmCallCenter::Contact, 6).isEmpty()) << "another contact's phones are never touched";
    }
}

TEST_F(PhoneModule, FindsTheSubjectsRowByItsDigitsOrTheirEnd)
{
    addPhone(TdmCallCenter::Contact, 5, QStringLiteral("+7 495 1234204"), 1);
    addPhone(TdmCallCenter::Contact, 6, QStringLiteral("204"), 1);
    // The digits of this text are 501, by which it is found below, although % and _ are wildcards
    // in an SQL LIKE.
    addPhone(TdmCallCenter::Company, 8, QStringLiteral("50%_1"), 1);
    // In these calls false goes with text as a person writes it and true with bare digits; both
    // forms must lead to the same row.
    EXPECT_GT(module().FindPhoneID(TdmCallCenter::Contact, 5, false, QStringLiteral("+7 (495) 123-42-04")), 0);
    EXPECT_GT(module().FindPhoneID(TdmCallCenter::Contact, 5, true, QStringLiteral("74951234204")), 0);
    EXPECT_GT(module().FindPhoneID(TdmCallCenter::Contact, 5, true, QStringLiteral("1234204")), 0) << "its end";
    // Contact 6 does have a 204, so -1 also shows that the search stays within the given subject.
    EXPECT_EQ(module().FindPhoneID(TdmCallCenter::Contact, 5, true, QStringLiteral("204")), -1) << "inner: itself only";
    // Only the end of a number counts: 149512342041 holds 4951234204 in its middle and still does
    // not match.
    EXPECT_EQ(module().FindPhoneID(TdmCallCenter::Contact, 5, true, QStringLiteral("149512342041")), -1);
    EXPECT_EQ(module().FindPhoneID(TdmCallCenter::Contact, 5, true, QStringLiteral("%204")), -1) << "no pattern";
    EXPECT_EQ(module().FindPhoneID(TdmCallCenter::Contact, 5, false, QStringLiteral("no digits")), -1);
    EXPECT_GT(module().FindPhoneID(TdmCallCenter::Company, 8, false, QStringLiteral("501")), 0);
    EXPECT_TRUE(module().PhoneTypeExists(2));
    EXPECT_FALSE(module().PhoneTypeExists(3));
}

// Callers write their numbers with or without the national prefix (7, 8,
// +7) and stored numbers may carry an extension: the last ten digits decide
// when both have ten.
TEST_F(PhoneModule, ACallerIsFoundWhateverPrefixEitherNumberIsWrittenWith)
{
    // Two more contacts let each stored spelling belong to a different person, so a wrong match
    // shows up as a wrong name.
    db().execute(QStringLiteral("INSERT INTO cm_Contact (id, Name) VALUES (7, 'Vera'), (9, 'Gleb')"));
    addPhone(TdmCallCenter::Contact, 5, QStringLiteral("+7 (495) 123-45-67"), 1);
    addPhone(TdmCallCenter::Contact, 6, QStringLiteral("8 (495) 765-43-21"), 1);
    addPhone(TdmCallCenter::Contact, 7, QStringLiteral("8-916-000-11-22"), 2);
    addPhone(TdmCallCenter::Contact, 9, QStringLiteral("+7 (812) 555-01-99 доб. 123"), 1);
    addPhone(TdmCallCenter::Company, 8, QStringLiteral("204"), 1);
    struct Case
    {
        const char* caller;
        int kind;
        const char* found; // names, ";"-separated
    };
    // 84951234567 and the stored 74951234567 differ in the first digit but share the last ten,
    // 4951234567, so Anna is found. Gleb's extension is dropped on storing, which leaves
    // 78125550199; the caller's "8 812 555-01-99 ext. 5" becomes 88125550199 and shares 8125550199
    // with it. 74951234568 differs in its last digit and finds nobody.
    const Case cases[] = {
        {"84951234567", TdmCallCenter::Contact, "Anna"},
        {"+74957654321", TdmCallCenter::Contact, "Boris"},
        {"+7(916)000-11-22", TdmCallCenter::Contact, "Vera"},
        {"78125550199", TdmCallCenter::Contact, "Gleb"},
        {"8 812 555-01-99 ext. 5", TdmCallCenter::Contact, "Gleb"},
        {"4951234567", TdmCallCenter::Contact, "Anna"},
        {"1234567", TdmCallCenter::Contact, "Anna"}, // a local number: the end of the stored one
        {"74951234568", TdmCallCenter::Contact, ""},
        {"204", TdmCallCenter::Company, "Acme"},
        {"1204", TdmCallCenter::Company, ""}, // an inner number matches itself only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller);
        SqlQuery query(&db());
        // This only prepares the query; the loop below opens it. Joining all the names means that
        // an extra or repeated subject fails the comparison, not just a missing one.
        ASSERT_TRUE(module().PrepareSubjectsByPhone(query, c.kind, QString::fromUtf8(c.caller)));
        QStringList names;
        for (query.open(); !query.eof(); query.next())
            names << query.fieldByName(QStringLiteral("Name")).asString();
        EXPECT_EQ(names.join(u';'), QString::fromUtf8(c.found));
    }
}

TEST_F(PhoneModule, TheCardsDatasetsRecomputeTheDigitsAndWriteThroughTheRecordWriter)
{
    // The dataset must be opened for the company before a row can be appended to it.
    module().OpenPhones(TdmCallCenter::Company, 8);
    ClientDataSet& data = module().cdCompanyPhone();
    data.append();
    data.fieldByName(QStringLiteral("Company_id")).setValue(8);
    data.fieldByName(QStringLiteral("Phone")).setValue(QStringLiteral("(812) 000-11-22"));
    // A wrong value on purpose: post() must replace it with the digits of Phone, 8120001122.
    data.fieldByName(QStringLiteral("OptimizedPhone")).setValue(QStringLiteral("stale"));
    data.post();
    EXPECT_EQ(phones(TdmCallCenter::Company, 8), QStringList{QStringLiteral("(812) 000-11-22|-|8120001122")});
    // The change log entry shows that the post went through the record writer and not straight to
    // the table.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_CompanyPhone'")), 1);
    // Deleting takes effect in the table at once, with no post() after it.
    data.deleteRecord();
    EXPECT_TRUE(phones(TdmCallCenter::Company, 8).isEmpty());
}

TEST_F(PhoneModule, MigrationTwiceAddsNoDuplicatesAndReportsItsProgress)
{
    // Phone4 comes without a type. Its digits, 812222, match the row added below, so that row
    // keeps its text "(812)222" while its type goes from 1 to Null.
    db().execute(QStringLiteral("UPDATE cm_Contact SET Phone1 = '+7 495 111-11-11', PhoneType1_id = 1, "
                                "Phone2 = '1111111', PhoneType2_id = 2, Phone4 = '(812) 222' WHERE id = 5"));
    // 'none' has no digits and must leave no row; 300 has no type and is stored with Null.
    db().execute(QStringLiteral("UPDATE cm_Contact SET Phone3 = 'none', Phone1 = '300' WHERE id = 6"));
    db().execute(QStringLiteral("UPDATE cm_Company SET Phone1 = '+1 555 0100', PhoneType1_id = 2, Phone3 = '1-555-0100', PhoneType3_id = 1 WHERE id = 8"));
    // a row the contact had already: the migrated number with its digits updates it
    addPhone(TdmCallCenter::Contact, 5, QStringLiteral("(812)222"), 1);
    QList<std::tuple<QString, int, int>> progress;
    module().setProgress([&](const QString& text, int count, int position) { progress.append({text, count, position}); });

    // The old columns are still the source in the second run, which must find the rows of the
    // first and end in the same state. That is why both runs share their expectations.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        progress.clear();
        EXPECT_TRUE(module().OptimizePhoneNumbers());
        // Phone2's digits end Phone1's: the same number without its codes,
        // which updates that row (its type overwritten) instead of adding one
        EXPECT_EQ(phones(TdmCallCenter::Contact, 5),
                  (QStringList{QStringLiteral("(812)222|-|812222"), QStringLiteral("+7 495 111-11-11|2|74951111111")}));
        EXPECT_EQ(phones(TdmCallCenter::Contact, 6), QStringList{QStringLiteral("300|-|300")});
        // Phone3 has Phone1's digits: one row, first spelling, the later type
        EXPECT_EQ(phones(TdmCallCenter::Company, 8), QStringList{QStringLiteral("+1 555 0100|1|15550100")});
        ASSERT_FALSE(progress.isEmpty());
        // Each tuple is text, count, position. A stage is announced with 0, 0 before its rows; two
        // contacts then lead to 2, 2 and one company to 1, 1. The empty text at the end clears the
        // status.
        EXPECT_EQ(progress.first(), std::make_tuple(QStringLiteral("Optimizing contacts phone numbers"), 0, 0));
        EXPECT_TRUE(progress.contains(std::make_tuple(QStringLiteral("Optimizing contacts phone numbers"), 2, 2)));
        EXPECT_TRUE(progress.contains(std::make_tuple(QStringLiteral("Optimizing companies phone numbers"), 1, 1)));
        EXPECT_EQ(progress.last(), std::make_tuple(QString(), 0, 0));
    }
}

TEST_F(PhoneModule, AFailingRowStopsTheMigrationAndClearsTheStatus)
{
    // Contact 5 has no phone row yet, so the migration has to insert one, and that insert is what
    // gets refused.
    db().execute(QStringLiteral("UPDATE cm_Contact SET Phone1 = '12345' WHERE id = 5"));
    refuseNewRows(db(), QStringLiteral("cm_ContactPhone"), QStringLiteral("no_phones"), QStringLiteral("refused"));
    QList<QString> texts;
    module().setProgress([&](const QString& text, int, int) { texts.append(text); });
    // The error must reach the caller, and the status must be cleared on this path too, as the
    // empty last text shows.
    EXPECT_THROW(module().MigratePhones(TdmCallCenter::Contact), Error);
    // An ASSERT, because last() on an empty list is not allowed.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QString());
}

} // namespace
} // namespace vcrm::test
