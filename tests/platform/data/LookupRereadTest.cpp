// A lookup list read once and kept, and a record naming a row another user
// added since: the box reads the list again once and shows the row; a key no
// read finds is not read again for; a failed read stays inside.
#include "DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::DataTestDb;

namespace {

// The list of companies on the user's own connection, a record list of
// contacts naming them, and the other user's connection.
struct Lists
{
    DataTestDb db;
    Connection mine;
    SqlQuery query{&mine};
    ClientDataSet companies;
    MemTable contacts;
    DataSource source{&contacts};
    QStringList errors;

    Lists()
    {
        mine.open(db.connectionString());
        query.setSql(QStringLiteral("SELECT id, Name FROM company ORDER BY Name"));
        companies.setProvider(&query);
        companies.open();
        contacts.createDataSet({{"Name", FieldType::String, 20}, {"Company_id", FieldType::Integer}});
        setDataErrorHandler([this](const QString& message) { errors << message; });
    }
    ~Lists() { setDataErrorHandler({}); }

    // The other user's new company; its id.
    qint64 addElsewhere(const QString& name)
    {
        db.connection()->execute(QStringLiteral("INSERT INTO company (Name) VALUES ('%1')").arg(name));
        SqlQuery id(db.connection());
        id.setSql(QStringLiteral("SELECT max(id) FROM company"));
        id.open();
        return id.field(0).asInteger();
    }

    void addContact(const QString& name, const QVariant& company)
    {
        contacts.append();
        contacts.fieldByName("Name").setAsString(name);
        contacts.fieldByName("Company_id").setValue(company);
        contacts.post();
    }
};

} // namespace

// Two boxes on one list: the record naming the other user's company shows
// it in both after one read, the list stays on its row, and the list's
// other boxes and rows follow.
TEST(LookupReread, ARowAddedElsewhereIsShownAfterOneRead)
{
    Lists fx;
    fx.addContact("Ann", 1);
    ASSERT_TRUE(fx.companies.locate("Name", "Gamma"));
    QComboBox first, second;
    new LookupComboBoxBinding(&first, &fx.source, "Company_id", &fx.companies, "id", "Name");
    new LookupComboBoxBinding(&second, &fx.source, "Company_id", &fx.companies, "id", "Name");
    EXPECT_EQ(first.currentText(), "Alpha");
    const quint64 reads = fx.companies.readCount();

    const qint64 aardvark = fx.addElsewhere("Aardvark"); // sorted before the row the list stands on
    fx.addContact("Bob", aardvark);

    EXPECT_EQ(first.currentText(), "Aardvark");
    EXPECT_EQ(second.currentText(), "Aardvark");
    EXPECT_EQ(first.currentData().toLongLong(), aardvark);
    EXPECT_EQ(fx.companies.readCount(), reads + 1);
    EXPECT_EQ(fx.companies.fieldByName("Name").asString(), "Gamma");
    EXPECT_EQ(first.count(), 4);
    fx.contacts.first();
    EXPECT_EQ(first.currentText(), "Alpha");
    EXPECT_EQ(fx.companies.readCount(), reads + 1);
    EXPECT_TRUE(fx.errors.isEmpty()) << fx.errors.join(u'\n').toStdString();

    // a name looked up by key reads the list the same way
    const qint64 zebra = fx.addElsewhere("Zebra");
    EXPECT_EQ(lookupRereading(fx.companies, "id", zebra, "Name").toString(), "Zebra");
    EXPECT_EQ(fx.companies.readCount(), reads + 2);
}

// A key no read finds (a row deleted, or one the user may not read) is not
// read again for until the list is read again for another reason; a list
// being edited or kept in memory is never read again.
TEST(LookupReread, AKeyStillMissingIsNotReadAgainFor)
{
    Lists fx;
    fx.addContact("Ann", 1);
    fx.addContact("Gone", 999);
    const quint64 reads = fx.companies.readCount();
    QComboBox box;
    new LookupComboBoxBinding(&box, &fx.source, "Company_id", &fx.companies, "id", "Name");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(fx.companies.readCount(), reads + 1);
    for (int i = 0; i < 3; ++i) {
        fx.contacts.first();
        fx.contacts.last();
    }
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(fx.companies.readCount(), reads + 1);

    fx.companies.refresh(); // read for another reason: shown among its rows, not read for
    EXPECT_EQ(fx.companies.readCount(), reads + 2);
    fx.contacts.first();
    fx.contacts.last();
    EXPECT_EQ(fx.companies.readCount(), reads + 3);

    fx.companies.refresh();
    fx.companies.edit();
    EXPECT_FALSE(rereadLookupFor(fx.companies, "id", 999));
    fx.companies.cancel();
    MemTable memory;
    memory.createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}});
    EXPECT_FALSE(rereadLookupFor(memory, "id", 999));
    // nor one whose detail is being edited: the read would post it
    DataSource ofCompanies(&fx.companies);
    MemTable detail;
    detail.createDataSet({{"Company_id", FieldType::Integer}});
    detail.setMasterSource(&ofCompanies);
    detail.append();
    EXPECT_FALSE(rereadLookupFor(fx.companies, "id", 998));
    detail.cancel();
    EXPECT_TRUE(rereadLookupFor(fx.companies, "id", 998));
    EXPECT_TRUE(fx.errors.isEmpty()) << fx.errors.join(u'\n').toStdString();
}

// A read that fails (the connection lost) is reported as the data layer's
// errors are, never thrown; the box and the list stay as they were.
TEST(LookupReread, AFailedReadIsReportedAndChangesNothing)
{
    Lists fx;
    fx.addContact("Ann", 2);
    QComboBox box;
    new LookupComboBoxBinding(&box, &fx.source, "Company_id", &fx.companies, "id", "Name");
    EXPECT_EQ(box.currentText(), "beta");
    const qint64 added = fx.addElsewhere("Delta");
    fx.mine.close();

    EXPECT_NO_THROW(fx.addContact("Bob", added));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(fx.companies.recordCount(), 3);
    EXPECT_EQ(fx.errors.size(), 1) << fx.errors.join(u'\n').toStdString();
    fx.contacts.first();
    fx.contacts.last();
    EXPECT_EQ(fx.errors.size(), 1) << "tried once";
    fx.contacts.first();
    EXPECT_EQ(box.currentText(), "beta");
}
