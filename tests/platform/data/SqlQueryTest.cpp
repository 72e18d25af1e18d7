#include "DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/SqlStatement.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::DataTestDb;

TEST(Params, NamesComeFromTheTextOnceEach)
{
    struct Case { const char* name; const char* sql; QStringList names; };
    const Case cases[] = {
        {"plain", "select * from t where a = :A and b = :b_2", {"A", "b_2"}},
        {"repeated in other case", "where x = :Contact_id or y = :contact_id", {"Contact_id"}},
        {"quoted texts and identifiers", "select ':no', \":no2\", [a:b] from t where c = :yes", {"yes"}},
        {"doubled quote inside a text", "select 'it''s :no' where d = :d", {"d"}},
        {"comments", "select 1 -- :no\n/* :no2 */ where e = :e", {"e"}},
        {"no time literal or cast", "select '10:30', x::int", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Params::namesInSql(QString::fromLatin1(c.sql)), c.names);
    }
}

TEST(Params, DeclaredTypesMapToFieldTypes)
{
    struct Case { const char* declared; FieldType type; int size; };
    const Case cases[] = {
        {"INTEGER", FieldType::Integer, 0}, {"TEXT(50)", FieldType::String, 50}, {"TEXT", FieldType::String, 0},
        {"REAL", FieldType::Float, 0}, {"BLOB", FieldType::Blob, 0}, {"DATETIME", FieldType::DateTime, 0},
        {"DATE", FieldType::Date, 0}, {"BOOLEAN", FieldType::Boolean, 0}, {"MEMO", FieldType::Memo, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        int size = -1;
        EXPECT_EQ(SqlStatement::typeOfDeclared(c.declared, &size), c.type);
        EXPECT_EQ(size, c.size);
    }
}

TEST(SqlQueries, OpenFetchesTypedRowsAndBindsParameters)
{
    DataTestDb db;
    SqlQuery q(db.connection());
    q.setObjectName("qrCompany");
    q.setSql("select id, Name, Rating, IsActive, Founded, count(*) over () as Total from company "
             "where id >= :low or Name = :name order by id");
    q.paramByName("LOW").setAsInteger(2);
    q.paramByName("name").setAsString("Alpha");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName("Name").size(), 40);
    EXPECT_EQ(q.fieldByName("Total").dataType(), FieldType::Integer); // an expression takes its value's type
    EXPECT_EQ(q.fieldByName("Rating").asFloat(), 1.5);
    q.next();
    EXPECT_TRUE(q.fieldByName("Rating").isNull());
    EXPECT_EQ(q.fieldByName("Name").asString(), "beta");
    EXPECT_FALSE(q.canModify());
    EXPECT_THROW(q.edit(), Error);

    // a value with quotes stays a value
    q.setSql("select count(*) as n from company where Name = :name");
    q.paramByName("name").setAsString("x' or '1'='1");
    q.open();
    EXPECT_EQ(q.fieldByName("n").asInteger(), 0);
}

TEST(SqlQueries, CommandsReportRowsAndBlobsRoundTrip)
{
    DataTestDb db;
    SqlQuery cmd(db.connection());
    cmd.setSql("update company set Logo = :logo, Founded = :when where IsActive = :active");
    QByteArray logo("\x00\x01\xfe\xff", 4);
    cmd.paramByName("logo").setAsBlob(logo);
    cmd.paramByName("when").setAsDateTime(QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    cmd.paramByName("active").setAsBoolean(true);
    EXPECT_EQ(cmd.execSql(), 2);

    SqlQuery q(db.connection());
    q.setSql("select Logo, Founded from company where id = 1");
    q.open();
    EXPECT_EQ(q.fieldByName("Logo").dataType(), FieldType::Blob);
    EXPECT_EQ(q.fieldByName("Logo").asBytes(), logo);
    EXPECT_EQ(q.fieldByName("Founded").asString(), "2020-05-06 07:08:09"); // TEXT column: the stored text
    EXPECT_EQ(q.fieldByName("Founded").asDateTime(), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
}

TEST(SqlQueries, FailuresNameTheDataSetAndLeaveItClosed)
{
    DataTestDb db;
    SqlQuery q(db.connection());
    q.setObjectName("qrBroken");
    struct Case { const char* name; const char* sql; QStringList mentions; };
    const Case cases[] = {
        {"parameter without value", "select * from company where id = :id", {"id", "qrBroken"}},
        {"unknown table", "select * from nowhere", {"nowhere", "qrBroken"}},
        {"command opened as query", "delete from contact", {"qrBroken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q.setSql(QString::fromLatin1(c.sql));
        try {
            q.open();
            ADD_FAILURE() << "opened";
        } catch (const DatabaseError& e) {
            // the engine refused it: the user reads words without the
            // statement; the data set and the statement go to the log
            for (const QString& m : c.mentions)
                EXPECT_TRUE(e.detail().contains(m)) << e.detail().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String(c.sql))) << e.message().toStdString();
        } catch (const Error& e) {
            for (const QString& m : c.mentions)
                EXPECT_TRUE(e.message().contains(m)) << e.message().toStdString();
        }
        EXPECT_FALSE(q.isActive());
    }
    q.setSql("select count(*) as n from contact");
    q.open();
    EXPECT_EQ(q.fieldByName("n").asInteger(), 3); // the command never ran
    EXPECT_THROW(q.paramByName("none"), Error);
}

TEST(ClientDataSets, PostChangesMemoryOnlyUnlessAHookWrites)
{
    DataTestDb db;
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name from company order by id");
    ClientDataSet cd;
    cd.setObjectName("cdCompany");
    cd.setProvider(&provider);
    cd.open();
    EXPECT_FALSE(provider.isActive()); // the rows went straight into the client dataset
    cd.edit();
    cd.fieldByName("Name").setAsString("Local");
    cd.post();
    SqlQuery check(db.connection());
    check.setSql("select Name from company where id = 1");
    check.open();
    EXPECT_EQ(check.fieldByName("Name").asString(), "Alpha");

    // the record writer's way: write in BeforePost, store the new id, veto on failure
    SqlQuery insert(db.connection());
    cd.setBeforePost([&](DataSet& d) {
        if (d.state() != DataSet::State::Insert)
            return;
        insert.setSql("insert into company (Name) values (:Name)");
        insert.paramByName("Name").setValue(d.fieldByName("Name").value());
        try {
            insert.execSql();
        } catch (const Error&) {
            throw Abort(); // shown by the writer; the row stays for the user
        }
        d.fieldByName("id").setAsInteger(db.connection()->lastInsertId());
    });
    cd.append();
    cd.fieldByName("Name").setAsString("Delta");
    cd.post();
    EXPECT_EQ(cd.fieldByName("id").asInteger(), 4);
    cd.append(); // Name NULL violates NOT NULL
    EXPECT_THROW(cd.post(), Abort);
    EXPECT_EQ(cd.state(), DataSet::State::Insert);
    EXPECT_TRUE(cd.fieldByName("id").isNull());
    cd.cancel();
    EXPECT_EQ(cd.recordCount(), 4);

    // refresh reads the database again, at the same position
    cd.setRecNo(2);
    cd.refresh();
    EXPECT_EQ(cd.recNo(), 2);
    cd.first();
    EXPECT_EQ(cd.fieldByName("Name").asString(), "Alpha");
}

// A dataset opened for a new row gets the provider's fields without running
// its statement: no parameter needs a value and no row comes; the row
// appended is written as after a plain open, and a command is refused
// without being run.
TEST(ClientDataSets, OpenWithoutRowsHasTheProvidersFieldsAndTakesANewRow)
{
    DataTestDb db;
    SqlQuery plain(db.connection());
    plain.setSql("select * from company where id = 1");
    plain.open();
    SqlQuery provider(db.connection());
    provider.setSql("select * from company where id = :id"); // :id has no value
    ClientDataSet cd;
    cd.setObjectName("cdCompany");
    cd.setProvider(&provider);
    int opened = 0;
    cd.setAfterOpen([&](DataSet&) { ++opened; });
    for (int round = 0; round < 2; ++round) { // the second time from the kept fields
        SCOPED_TRACE(round);
        cd.close();
        cd.openWithoutRows();
        EXPECT_EQ(opened, round + 1);
        EXPECT_TRUE(cd.isActive());
        EXPECT_TRUE(cd.isEmpty());
        ASSERT_EQ(cd.fieldCount(), plain.fieldCount());
        for (int i = 0; i < plain.fieldCount(); ++i) {
            EXPECT_EQ(cd.field(i).fieldName(), plain.field(i).fieldName());
            EXPECT_EQ(cd.field(i).dataType(), plain.field(i).dataType()) << plain.field(i).fieldName().toStdString();
            EXPECT_EQ(cd.field(i).size(), plain.field(i).size()) << plain.field(i).fieldName().toStdString();
        }
    }

    SqlQuery insert(db.connection());
    insert.setSql("insert into company (Name, Rating) values (:Name, :Rating)");
    cd.setBeforePost([&](DataSet& d) {
        insert.paramByName("Name").setValue(d.fieldByName("Name").value());
        insert.paramByName("Rating").setValue(d.fieldByName("Rating").value());
        insert.execSql();
        d.fieldByName("id").setAsInteger(db.connection()->lastInsertId());
    });
    cd.append();
    cd.fieldByName("Name").setAsString("Delta");
    cd.fieldByName("Rating").setAsFloat(2.5);
    cd.post();
    EXPECT_EQ(cd.fieldByName("id").asInteger(), 4);
    EXPECT_EQ(cd.recordCount(), 1);
    SqlQuery check(db.connection());
    check.setSql("select Name, Rating from company where id = 4");
    check.open();
    EXPECT_EQ(check.fieldByName("Name").asString(), "Delta");
    EXPECT_EQ(check.fieldByName("Rating").asFloat(), 2.5);

    // another text brings its own fields
    provider.setSql("select id, Name from contact where Company_id = :company");
    cd.close();
    cd.openWithoutRows();
    ASSERT_EQ(cd.fieldCount(), 2);
    EXPECT_EQ(cd.field(1).fieldName(), "Name");
    EXPECT_EQ(cd.field(1).size(), 40);

    provider.setSql("delete from contact");
    cd.close();
    EXPECT_THROW(cd.openWithoutRows(), Error);
    EXPECT_FALSE(cd.isActive());
    check.setSql("select count(*) as n from contact");
    check.open();
    EXPECT_EQ(check.fieldByName("n").asInteger(), 3);
}

// Texts that repeat down a column are read into one shared string; each row
// must still read back exactly what is stored (an empty text is not Null, a
// long or multi-byte text is whole) and change alone when edited, also after
// the column met so many new texts that it stopped sharing.
TEST(ClientDataSets, RepeatedTextsReadBackAsStoredAndAnEditChangesOneRowOnly)
{
    DataTestDb db;
    test::executeSchemaScript(*db.connection(),
                              QStringLiteral("CREATE TABLE person (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(40));"));
    const QString longText = QString(38, QChar(0x0416)); // 76 bytes in UTF-8
    const QVariantList cycle = {QStringLiteral("Ann"), QString(""), QVariant(), longText, QStringLiteral("Ann")};
    std::vector<QVariant> expected;
    for (int i = 0; i < 480; ++i) {
        // the first rows only repeat; later most rows bring a new text
        const QVariant name = i >= 100 && i % 5 != 0 ? QVariant(QStringLiteral("Name %1").arg(i)) : cycle[i % 5];
        SqlQuery insert(db.connection());
        insert.setSql("insert into person (Name) values (:Name)");
        insert.paramByName("Name").setDataType(FieldType::String);
        insert.paramByName("Name").setValue(name);
        insert.execSql();
        expected.push_back(name);
    }
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name from person order by id");
    ClientDataSet cd;
    cd.setObjectName("cdPerson");
    cd.setProvider(&provider);
    cd.open();
    ASSERT_EQ(cd.recordCount(), int(expected.size()));
    const auto readBack = [&] {
        std::vector<QVariant> names;
        for (cd.first(); !cd.eof(); cd.next())
            names.push_back(cd.fieldByName("Name").value());
        return names;
    };
    const std::vector<QVariant> names = readBack();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i].isNull(), expected[i].isNull());
        EXPECT_EQ(names[i].toString(), expected[i].toString());
    }

    // an edit of one row of a repeated text (early and late in the read)
    for (const int row : {1, 6, 471}) {
        cd.setRecNo(row);
        cd.edit();
        cd.fieldByName("Name").setAsString(QStringLiteral("Edited %1").arg(row));
        cd.post();
        expected[size_t(row - 1)] = QStringLiteral("Edited %1").arg(row);
    }
    const std::vector<QVariant> after = readBack();
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].toString(), expected[i].toString());
    }
}

// The texts of one row that its columns do not share (long ones, and those
// of a column of mostly new texts) lie in one buffer of the row. Each must
// still read back whole and end in a zero, outlive the list that read it, and
// change alone when a kept copy is changed; and read as a shared text reads
// (a byte-order mark first is no part of a text read).
TEST(ClientDataSets, TextsOfOneRowInOneBufferReadBackWholeAndOutliveTheList)
{
    DataTestDb db;
    test::executeSchemaScript(*db.connection(),
                              QStringLiteral("CREATE TABLE note (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                             "A TEXT(200), B TEXT(200), C TEXT(200));"));
    const QString pad = QStringLiteral(" and more words to make a text longer than a column shares");
    const QStringList special = {QString(QChar(0xFEFF)) + QStringLiteral("a byte-order mark first"),
                                 QString(12, QChar(0x0416)) + QStringLiteral(" Cyrillic"),
                                 QString::fromUtf8("four bytes \xF0\x9F\x98\x80 in UTF-8"),
                                 QStringLiteral("x")};
    struct Row
    {
        QVariant a, b, c;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 240; ++i) {
        // column A meets a new text in every row, so it stops sharing; the
        // special texts come after that
        const QString a = i >= 200 ? special[i % special.size()] : QStringLiteral("Name %1").arg(i);
        const QString b = QStringLiteral("Long %1").arg(i) + pad + (i % 2 ? special[i % special.size()] : QString());
        const QVariant c = i % 3 == 0 ? QVariant() : i % 3 == 1 ? QVariant(QString("")) : QVariant(special[i % 4]);
        SqlQuery insert(db.connection());
        insert.setSql("insert into note (A, B, C) values (:A, :B, :C)");
        for (const char* name : {"A", "B", "C"})
            insert.paramByName(name).setDataType(FieldType::String);
        insert.paramByName("A").setValue(a);
        insert.paramByName("B").setValue(b);
        insert.paramByName("C").setValue(c);
        insert.execSql();
        rows.push_back({a, b, c});
    }
    SqlQuery provider(db.connection());
    provider.setSql("select id, A, B, C from note order by id");
    ClientDataSet cd;
    cd.setObjectName("cdNote");
    cd.setProvider(&provider);
    cd.open();
    ASSERT_EQ(cd.recordCount(), int(rows.size()));
    QString keptA, keptB;
    for (cd.first(); !cd.eof(); cd.next()) {
        const Row& row = rows[size_t(cd.recNo() - 1)];
        SCOPED_TRACE(cd.recNo());
        for (const auto& [name, expected] : {std::pair{"A", row.a}, std::pair{"B", row.b}, std::pair{"C", row.c}}) {
            const QVariant value = cd.fieldByName(name).value();
            EXPECT_EQ(value.isNull(), expected.isNull()) << name;
            const QString text = value.toString();
            QString stored = expected.toString();
            if (stored.startsWith(QChar(0xFEFF)))
                stored.remove(0, 1);
            EXPECT_EQ(text, stored) << name;
            EXPECT_EQ(text.utf16()[text.size()], u'\0') << name;
        }
        if (cd.recNo() == 222) {
            keptA = cd.fieldByName("A").asString();
            keptB = cd.fieldByName("B").asString();
        }
    }
    cd.close();
    provider.close();
    EXPECT_EQ(keptA, rows[221].a.toString());
    keptA.append(QStringLiteral(" changed"));
    EXPECT_EQ(keptA, rows[221].a.toString() + QStringLiteral(" changed"));
    EXPECT_EQ(keptB, rows[221].b.toString());
    keptB.prepend(QStringLiteral("Changed: "));
    EXPECT_EQ(keptA, rows[221].a.toString() + QStringLiteral(" changed"));
    EXPECT_EQ(keptB, QStringLiteral("Changed: ") + rows[221].b.toString());
}

TEST(ClientDataSets, OwnFieldsKeepTheirFlagsAndAProviderThatIsOpenIsCopied)
{
    DataTestDb db;
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name, Rating from company order by id");
    ClientDataSet cd;
    cd.setProvider(&provider);
    Field& name = cd.addField({"Name", FieldType::String, 40, true});
    name.setTag(2);
    cd.addField({"ID", FieldType::Integer});
    provider.open();
    cd.open();
    ASSERT_EQ(cd.fieldCount(), 3); // Rating was not declared and gets a field after the declared ones
    EXPECT_EQ(cd.field(2).fieldName(), "Rating");
    EXPECT_EQ(cd.fieldByName("name").tag(), 2);
    EXPECT_EQ(cd.recordCount(), 3);
    cd.close();
    cd.addField({"Missing", FieldType::Integer});
    EXPECT_THROW(cd.open(), Error);
    EXPECT_FALSE(cd.isActive());
}

TEST(MasterDetail, TheDetailFollowsTheMastersCurrentRow)
{
    DataTestDb db;
    SqlQuery masterQuery(db.connection());
    masterQuery.setSql("select id as Company_id, Name from company order by id");
    ClientDataSet master;
    master.setProvider(&masterQuery);
    DataSource masterSource(&master);

    SqlQuery detail(db.connection());
    detail.setSql("select Name from contact where Company_id = :Company_id order by Name");
    detail.setMasterSource(&masterSource);
    master.open();
    detail.paramByName("Company_id").setAsInteger(1);
    detail.open();
    EXPECT_EQ(detail.recordCount(), 2);

    int reopened = 0;
    detail.setAfterOpen([&](DataSet&) { ++reopened; });
    master.next();
    EXPECT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail.fieldByName("Name").asString(), "Cid");
    master.next();
    EXPECT_TRUE(detail.isEmpty());
    EXPECT_EQ(reopened, 2);

    // while the source is disabled the detail stays; enabling catches up
    masterSource.setEnabled(false);
    master.first();
    EXPECT_TRUE(detail.isEmpty());
    masterSource.setEnabled(true);
    EXPECT_EQ(detail.recordCount(), 2);

    // a new master row has no key yet: its detail is empty
    master.append();
    EXPECT_TRUE(detail.isEmpty());
    master.cancel(); // back on the last row, as after any cancelled append
    EXPECT_TRUE(detail.isEmpty());
    master.first();
    EXPECT_EQ(detail.recordCount(), 2);

    // a client dataset detail re-fetches through its provider
    SqlQuery contacts(db.connection());
    contacts.setSql("select Name from contact where Company_id = :company_id");
    ClientDataSet cdContacts;
    cdContacts.setProvider(&contacts);
    cdContacts.setMasterSource(&masterSource);
    cdContacts.paramByName("Company_id").setAsInteger(2);
    cdContacts.open();
    EXPECT_EQ(cdContacts.recordCount(), 1);
    master.next();
    EXPECT_EQ(cdContacts.recordCount(), 1); // beta has one contact
    master.first();
    EXPECT_EQ(cdContacts.recordCount(), 2);
}

// Rows read again are new rows: a bookmark taken before a refresh or a
// re-open must not land on whichever row now sits where its row was.
TEST(ClientDataSets, ABookmarkOfARowDeletedMeanwhileStaysInvalidAfterRefresh)
{
    DataTestDb db;
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name from contact order by id");
    ClientDataSet cd;
    cd.setProvider(&provider);
    cd.open();
    cd.setRecNo(2);
    ASSERT_EQ(cd.fieldByName("Name").asString(), "Bob");
    const Bookmark bob = cd.bookmark();
    db.connection()->execute("delete from contact where id = 2");
    cd.refresh();
    EXPECT_FALSE(cd.bookmarkValid(bob));
    EXPECT_FALSE(cd.gotoBookmark(bob));
    cd.close();
    cd.open();
    EXPECT_FALSE(cd.bookmarkValid(bob));
    EXPECT_FALSE(cd.gotoBookmark(bob));
    EXPECT_EQ(cd.fieldByName("Name").asString(), "Ann"); // the cursor did not move
}

// A detail's unsaved edit must be posted before its master moves away (the
// detail then re-opens for the new master row); a refused post keeps the
// master where it was and the edit in place.
namespace {

struct MasterWithDetail
{
    explicit MasterWithDetail(Connection* connection)
        : masterQuery(connection), contacts(connection)
    {
        masterQuery.setSql("select id as Company_id, Name from company order by id");
        master.setProvider(&masterQuery);
        contacts.setSql("select id, Name from contact where Company_id = :Company_id order by id");
        detail.setProvider(&contacts);
        detail.setMasterSource(&masterSource);
        detail.setBeforePost([this](DataSet& d) {
            if (refusePost)
                throw Error("refused");
            posted.append(d.fieldByName("Name").asString());
        });
        master.open();
        detail.paramByName("Company_id").setAsInteger(1);
        detail.open();
    }

    void editDetail(const QString& name)
    {
        detail.edit();
        detail.fieldByName("Name").setAsString(name);
    }

    SqlQuery masterQuery;
    ClientDataSet master;
    DataSource masterSource{&master};
    SqlQuery contacts;
    ClientDataSet detail;
    QStringList posted;
    bool refusePost = false;
};

} // namespace

TEST(MasterDetail, ADetailsUnsavedEditIsLostWhenTheMasterMoves)
{
    DataTestDb db;
    struct Case { const char* name; std::function<void(DataSet&)> move; };
    const Case cases[] = {
        {"next", [](DataSet& m) { m.next(); }},
        {"last", [](DataSet& m) { m.last(); }},
        {"locate", [](DataSet& m) { m.locate("Company_id", 3); }},
        {"refresh", [](DataSet& m) { m.refresh(); }},
        {"close", [](DataSet& m) { m.close(); }},
        {"insert", [](DataSet& m) { m.insert(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MasterWithDetail md(db.connection());
        md.editDetail("Anna");
        c.move(md.master);
        EXPECT_EQ(md.posted, QStringList{"Anna"});
        EXPECT_FALSE(md.detail.isEditing());
    }
}

TEST(MasterDetail, ARefusedDetailPostKeepsTheMasterOnItsRow)
{
    DataTestDb db;
    MasterWithDetail md(db.connection());
    md.editDetail("Anna");
    md.refusePost = true;
    EXPECT_THROW(md.master.next(), Error);
    EXPECT_EQ(md.master.recNo(), 1);
    EXPECT_THROW(md.master.close(), Error);
    EXPECT_TRUE(md.master.isActive());
    EXPECT_EQ(md.detail.state(), DataSet::State::Edit);
    EXPECT_EQ(md.detail.fieldByName("Name").asString(), "Anna");

    // an unchanged pending edit is simply cancelled
    md.refusePost = false;
    md.detail.cancel();
    md.detail.edit();
    md.master.next();
    EXPECT_TRUE(md.posted.isEmpty());
    EXPECT_EQ(md.detail.recordCount(), 1);

    // a disabled source leaves its details alone, as it leaves them open
    md.masterSource.setEnabled(false);
    md.editDetail("Cyd");
    md.master.first();
    EXPECT_EQ(md.detail.state(), DataSet::State::Edit);
}

// Every path that writes a date must write the one stored form (a date at
// 00:00:00), or equal dates stop comparing equal in SQL; times are HH:mm:ss.
TEST(StoredDates, DateFieldsAndTypedDateParametersStoreAnotherFormThanTheRest)
{
    DataTestDb db;
    db.connection()->execute("CREATE TABLE v (x TEXT)");
    const auto storedByParameter = [&](const std::function<void(Param&)>& assign) {
        db.connection()->execute("DELETE FROM v");
        SqlQuery cmd(db.connection());
        cmd.setSql("insert into v (x) values (:x)");
        assign(cmd.paramByName("x"));
        cmd.execSql();
        SqlQuery q(db.connection());
        q.setSql("select x from v");
        q.open();
        return q.field(0).asString();
    };
    const auto storedByField = [](FieldType type, const QVariant& value) {
        MemTable t;
        t.createDataSet({{"x", type}});
        t.append();
        t.field(0).setValue(value);
        t.post();
        return t.field(0).storedValue().toString();
    };
    const QDate day(2024, 2, 29);
    const QTime time(15, 30, 12, 345);
    const auto typed = [](FieldType type, const QVariant& value) {
        return [=](Param& p) { p.setDataType(type); p.setValue(value); };
    };
    const auto untyped = [](const QVariant& value) { return [=](Param& p) { p.setValue(value); }; };
    struct Case { const char* name; QString stored; const char* expected; };
    const Case cases[] = {
        {"Date field from a date", storedByField(FieldType::Date, day), "2024-02-29 00:00:00"},
        {"Date field from a date-time", storedByField(FieldType::Date, QDateTime(day, time)), "2024-02-29 00:00:00"},
        {"Date field from short text", storedByField(FieldType::Date, "2024-02-29"), "2024-02-29 00:00:00"},
        {"DateTime field", storedByField(FieldType::DateTime, QDateTime(day, time)), "2024-02-29 15:30:12"},
        {"Time field", storedByField(FieldType::Time, time), "15:30:12"},
        {"typed Date parameter", storedByParameter(typed(FieldType::Date, day)), "2024-02-29 00:00:00"},
        {"typed DateTime parameter", storedByParameter(typed(FieldType::DateTime, QDateTime(day, time))),
         "2024-02-29 15:30:12"},
        {"typed Time parameter", storedByParameter(typed(FieldType::Time, time)), "15:30:12"},
        {"untyped QDate parameter", storedByParameter(untyped(day)), "2024-02-29 00:00:00"},
        {"untyped QDateTime parameter", storedByParameter(untyped(QDateTime(day, time))), "2024-02-29 15:30:12"},
        {"untyped QTime parameter", storedByParameter(untyped(time)), "15:30:12"},
        {"dialect date", SqlDialect().dateValue(day).toString(), "2024-02-29 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stored, QString::fromLatin1(c.expected));
    }

    // reading stays tolerant of the short form already in a database
    SqlQuery q(db.connection());
    q.setSql("select Founded from company where id in (1, 3) order by id");
    ClientDataSet cd;
    cd.addField({"Founded", FieldType::Date});
    cd.setProvider(&q);
    cd.open();
    EXPECT_EQ(cd.field(0).asDateTime().date(), QDate(2001, 2, 3));
    cd.next();
    EXPECT_EQ(cd.field(0).asDateTime(), QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
    EXPECT_TRUE(cd.locate("Founded", QDate(1999, 12, 31)));
}
