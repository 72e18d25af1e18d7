#include "MessageBoxRecorder.h"
#include "RightsFixture.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/PasswordHash.h"

#include <QComboBox>

namespace vcrm::test {
namespace {

class SharedLookups : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // User reads Other himself and Admin through his group; Customer and
        // Third only have a row without read access.
        exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(16, 15, null, 1, 0), (5, null, 7, 1, 1), (20, 15, null, 0, 1)");
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 1), (101, null, 7, 1, 0), (102, 16, null, 1, 1)");
    }

    // "Name:AccessRights:CompanyName:EMailAddress1" per lookup row.
    QStringList contactLookup()
    {
        ClientDataSet& lookup = dmMain->cdContactLookup();
        lookup.close();
        lookup.open();
        return rowsOf(lookup);
    }

    static QStringList rowsOf(ClientDataSet& lookup)
    {
        QStringList rows;
        for (lookup.first(); !lookup.eof(); lookup.next()) {
            QStringList cells;
            for (const char* name : {"Name", "AccessRights", "CompanyName", "EMailAddress1"})
                cells << lookup.fieldByName(QString::fromLatin1(name)).asString();
            rows << cells.join(u':');
        }
        return rows;
    }

    ClientDataSet& contacts()
    {
        ClientDataSet& cd = dmMain->cdContact();
        if (!cd.isActive())
            cd.open();
        return cd;
    }

    // Lowers the large-list limit for one test.
    struct LookupLimit
    {
        int saved = LargeLookupRows;
        explicit LookupLimit(int rows) { LargeLookupRows = rows; }
        ~LookupLimit() { LargeLookupRows = saved; }
    };

    QString storedPassword(int id)
    {
        return scalar(QStringLiteral("select Passwd from cm_Contact where id = %1").arg(id)).toString();
    }
};

TEST_F(SharedLookups, UserSeesEveryContactButUnreadableOnesShowNoAccess)
{
    exec("insert into cm_Company (id, Name) values (5, 'Acme')");
    exec("update cm_Contact set Company_id = 5, Passwd = 'secret-hash'");
    EXPECT_EQ(contactLookup(),
              (QStringList{QStringLiteral("Admin:1:Acme:admin@example.org"), QStringLiteral("Customer:0:no access:no access"),
                           QStringLiteral("Other:1:Acme:other@example.org"), QStringLiteral("Third:0:no access:no access"),
                           QStringLiteral("User:0:no access:no access")}));
    const DataChain& chain = dmMain->Chain(QStringLiteral("ContactLookup"));
    EXPECT_EQ(chain.cd->findField(QStringLiteral("Passwd")), nullptr);
    // the translated text travels as a value, never inside the statement
    EXPECT_FALSE(chain.qr->sql().contains(QStringLiteral("no access")));
    EXPECT_EQ(chain.qr->sql().count(QStringLiteral("ORDER BY")), 1);
}

TEST_F(SharedLookups, LookupsReadInTheBackgroundAreTheOnesAnOpenReadsAndFollowLaterChanges)
{
    exec("insert into cm_Company (id, Name) values (5, 'Acme')");
    exec("update cm_Contact set Company_id = 5");
    const QStringList expected = contactLookup();
    dmMain->cdContactLookup().close();

    dmMain->LoadLookupsInBackground();
    // one who keeps the pointer gets it at once; its own opening waits for
    // the rows read
    ClientDataSet* held = dmMain->ListDataSet(QStringLiteral("ContactLookup"));
    EXPECT_TRUE(held->backgroundReadPending());
    EXPECT_FALSE(held->isActive());
    held->open();
    EXPECT_EQ(rowsOf(*held), expected);
    // the accessor waits for the rows of the other
    ClientDataSet& companies = dmMain->cdCompanyLookup();
    EXPECT_TRUE(companies.isActive());
    EXPECT_FALSE(companies.backgroundReadPending());
    QStringList names;
    for (companies.first(); !companies.eof(); companies.next())
        names << companies.fieldByName(QStringLiteral("Name")).asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    // nothing marked changed since the reads began: a refresh keeps the rows
    exec("insert into cm_Contact (id, Name, isWorker) values (30, 'Late', 0)");
    dmMain->RefreshLookups();
    EXPECT_EQ(dmMain->cdContactLookup().recordCount(), expected.size());
    // a change marked afterwards reads them again
    DatasetsChangeTimes->DatasetChanged(&dmMain->cdContact());
    dmMain->RefreshLookups();
    EXPECT_EQ(dmMain->cdContactLookup().recordCount(), expected.size() + 1);
}

TEST_F(SharedLookups, AdministratorLookupsAreNotFiltered)
{
    login(5, true);
    const QStringList rows = contactLookup();
    ASSERT_EQ(rows.size(), 5);
    for (const QString& row : rows)
        EXPECT_EQ(row.section(u':', 1, 1), QStringLiteral("1")) << row.toStdString();
    ClientDataSet& companies = dmMain->cdCompanyLookup();
    companies.open();
    EXPECT_EQ(companies.recordCount(), 3);
}

TEST_F(SharedLookups, CompanyLookupShowsReadableCompaniesInNameOrder)
{
    ClientDataSet& companies = dmMain->cdCompanyLookup();
    companies.open();
    QStringList names;
    for (companies.first(); !companies.eof(); companies.next())
        names << companies.fieldByName(QStringLiteral("Name")).asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

// A company lookup of a table too large to keep is not read at start-up: it
// reads a page at a time in name order, and finds a company by its id (a
// name shown for an id, a record located) reading no page but the company's.
TEST_F(SharedLookups, CompanyLookupOfALargeTableReadsAsNeededAndFindsByIdReadingOnlyItsPage)
{
    LookupLimit limit(100);
    login(5, true);
    // names run the other way from the ids: id 1001 is 'Company 4999', id
    // 2200 'Company 3800'
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1200) "
         "insert into cm_Company (id, Name) select 1000 + i, 'Company ' || (5000 - i) from n");
    dmMain->LoadLookupsInBackground();
    EXPECT_FALSE(dmMain->ListDataSet(QStringLiteral("CompanyLookup"))->backgroundReadPending());
    ClientDataSet& companies = dmMain->cdCompanyLookup();
    companies.open();
    ASSERT_EQ(companies.recordCount(), 1203); // with Alpha, Beta and Gamma
    EXPECT_EQ(companies.pageReads(), 1);
    EXPECT_EQ(companies.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Alpha"));

    struct Case { const char* name; qint64 id; QString expected; int pageReads; };
    const Case cases[] = {{"on the first page, in memory", 2200, QStringLiteral("Company 3800"), 1},
                          {"on the last page, read for it", 1001, QStringLiteral("Company 4999"), 2},
                          {"no such company", 99999, QString(), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companies.lookup(QStringLiteral("id"), c.id, QStringLiteral("Name")).toString(), c.expected);
        EXPECT_EQ(companies.pageReads(), c.pageReads);
    }
    ASSERT_TRUE(companies.locate(QStringLiteral("id"), 1001));
    EXPECT_EQ(companies.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Company 4999"));
    EXPECT_EQ(companies.currentIndex(), 1201); // Alpha, Beta, the 1,200 companies, then Gamma
    EXPECT_EQ(companies.pageReads(), 2) << "its page is in memory already";

    // walking the whole list gives every company once, in name order, with
    // only a few pages in memory
    QStringList names;
    for (companies.first(); !companies.eof(); companies.next())
        names << companies.fieldByName(QStringLiteral("Name")).asString();
    ASSERT_EQ(names.size(), 1203);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_LE(companies.cachedPageCount(), 8);
}

// The contact lookup of a table too large to keep is not read at start-up
// either, also for a user who reads only some contacts (the list of two
// statements and a translated value): a contact's name and rights are found
// by its id reading only its page, a combo box bound to a contact id shows
// the name, and a contact this program adds or renames afterwards is found
// once the lookup follows the change. Filtered (a form's workers) it reads
// the list once instead of page by page.
TEST_F(SharedLookups, ContactLookupOfALargeTableReadsAsNeededAndFollowsChanges)
{
    LookupLimit limit(100);
    // names run the other way from the ids: id 1001 is 'Contact 4999', id
    // 2200 'Contact 3800'; none of them is readable for the user
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1200) "
         "insert into cm_Contact (id, Name, isWorker) select 1000 + i, 'Contact ' || (5000 - i), "
         "case when i % 300 = 0 then 1 else 0 end from n");
    SchemaInstaller::moveIdentitiesPastRows(db());
    dmMain->LoadLookupsInBackground();
    EXPECT_FALSE(dmMain->ListDataSet(QStringLiteral("ContactLookup"))->backgroundReadPending());
    ClientDataSet& lookup = dmMain->cdContactLookup();
    EXPECT_FALSE(lookup.isActive());
    lookup.open();
    // Admin, the 1,200 contacts, Customer, Other, Third, User
    ASSERT_EQ(lookup.recordCount(), 1205);
    EXPECT_EQ(lookup.pageReads(), 1);

    struct Case { const char* name; qint64 id; QString expected; int pageReads; };
    const Case cases[] = {
        {"on the first page, in memory", 2200, QStringLiteral("Contact 3800:0:no access:no access"), 1},
        {"readable, on the last page, read for it", 16, QStringLiteral("Other:1::other@example.org"), 2},
        {"on the last page, in memory now", 1001, QStringLiteral("Contact 4999:0:no access:no access"), 2},
        {"no such contact", 99999, QStringLiteral(":::"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantList row =
            lookup.lookup(QStringLiteral("ID"), c.id, QStringLiteral("Name;AccessRights;CompanyName;EMailAddress1"))
                .toList();
        QStringList cells;
        for (int i = 0; i < 4; ++i)
            cells << row.value(i).toString();
        EXPECT_EQ(cells.join(u':'), c.expected);
        EXPECT_EQ(lookup.pageReads(), c.pageReads);
    }

    // the workers, as a form filters them for its responsible: one reading
    // of the list, not a statement for each page; their rows stay in memory
    // while the filter holds, and the list reads as before without it
    const auto names = [&lookup] {
        QStringList shown;
        for (lookup.first(); !lookup.eof(); lookup.next())
            shown << lookup.fieldByName(QStringLiteral("Name")).asString();
        return shown;
    };
    lookup.setFilter(QStringLiteral("IsWorker=1"));
    lookup.setFiltered(true);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Admin"), QStringLiteral("Contact 3800"),
                                    QStringLiteral("Contact 4100"), QStringLiteral("Contact 4400"),
                                    QStringLiteral("Contact 4700"), QStringLiteral("Other"), QStringLiteral("Third"),
                                    QStringLiteral("User")}));
    EXPECT_EQ(lookup.lookup(QStringLiteral("ID"), 1600, QStringLiteral("Name")).toString(),
              QStringLiteral("Contact 4400"));
    EXPECT_EQ(lookup.pageReads(), 2);
    lookup.setFilter(QStringLiteral("Name = 'Contact 4999'"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Contact 4999")});
    lookup.setFiltered(false);
    const QStringList all = names();
    ASSERT_EQ(all.size(), 1205);
    EXPECT_EQ(all.mid(1, 3), (QStringList{QStringLiteral("Contact 3800"), QStringLiteral("Contact 3801"),
                                          QStringLiteral("Contact 3802")}));
    EXPECT_EQ(all.at(1200), QStringLiteral("Contact 4999"));
    EXPECT_EQ(all.count(QStringLiteral("Contact 4400")), 1);
    EXPECT_LE(lookup.cachedPageCount(), 8);

    // a combo box bound to a contact id shows the contact's name
    MemTable task;
    task.createDataSet({{QStringLiteral("Contact_id"), FieldType::Integer}});
    task.append();
    task.fieldByName(QStringLiteral("Contact_id")).setAsInteger(1500);
    DataSource source(&task);
    QComboBox box;
    new LookupComboBoxBinding(&box, &source, QStringLiteral("Contact_id"), &lookup, QStringLiteral("ID"),
                              QStringLiteral("Name"));
    EXPECT_EQ(box.currentText(), QStringLiteral("Contact 4500"));
    EXPECT_EQ(box.currentIndex(), 701); // after Admin and Contact 3800 ... 4499

    // a contact added by this program, then renamed, is found under its name
    ClientDataSet& cd = contacts();
    cd.append();
    cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Aaron"));
    cd.post();
    const qint64 added = cd.fieldByName(QStringLiteral("id")).asInteger();
    dmMain->RefreshLookups();
    ASSERT_TRUE(lookup.isActive());
    EXPECT_EQ(lookup.recordCount(), 1206);
    EXPECT_EQ(lookup.lookup(QStringLiteral("ID"), added, QStringLiteral("Name;AccessRights")),
              (QVariantList{QStringLiteral("Aaron"), QStringLiteral("1")}));
    EXPECT_EQ(lookup.rowOf(QStringLiteral("ID"), added), 0);
    ASSERT_TRUE(cd.locate(QStringLiteral("id"), added));
    cd.edit();
    cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Zed"));
    cd.post();
    dmMain->RefreshLookups();
    EXPECT_EQ(lookup.lookup(QStringLiteral("ID"), added, QStringLiteral("Name")).toString(), QStringLiteral("Zed"));
    EXPECT_EQ(lookup.rowOf(QStringLiteral("ID"), added), 1205);
    EXPECT_LE(lookup.cachedPageCount(), 8);
}

TEST_F(SharedLookups, OnlyAdministratorsWriteUserFlagsAndPasswords)
{
    struct Case
    {
        const char* name;
        bool admin;
        std::function<void(ClientDataSet&)> change;
        bool written;
    };
    const auto editCustomer = [](ClientDataSet& cd) {
        ASSERT_TRUE(cd.locate(QStringLiteral("id"), 20));
        cd.edit();
    };
    const Case cases[] = {
        {"a user edits a name", false, [&](ClientDataSet& cd) { editCustomer(cd); cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Renamed")); }, true},
        {"a user makes a worker", false, [&](ClientDataSet& cd) { editCustomer(cd); cd.fieldByName(QStringLiteral("isWorker")).setAsInteger(1); }, false},
        {"a user makes an administrator", false, [&](ClientDataSet& cd) { editCustomer(cd); cd.fieldByName(QStringLiteral("IsAdmin")).setAsInteger(1); }, false},
        {"a user sets a password", false, [&](ClientDataSet& cd) { editCustomer(cd); cd.fieldByName(QStringLiteral("Passwd")).setAsString(QStringLiteral("pw")); }, false},
        {"a user adds a worker", false, [](ClientDataSet& cd) {
             cd.append();
             cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Sneaky"));
             cd.fieldByName(QStringLiteral("isWorker")).setAsInteger(1);
         }, false},
        {"a user adds a plain contact", false, [](ClientDataSet& cd) {
             cd.append();
             cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Plain"));
         }, true},
        {"an administrator makes an administrator", true, [&](ClientDataSet& cd) { editCustomer(cd); cd.fieldByName(QStringLiteral("IsAdmin")).setAsInteger(1); }, true},
    };
    exec("update cm_admContactRight set CanRead = 1 where Subj_id = 20");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.admin ? 5 : 15, c.admin);
        const auto contactsNow = [this] {
            QStringList rows;
            for (const char* c : {"Name", "isWorker", "IsAdmin", "Passwd"})
                rows << column(QStringLiteral("select %1 from cm_Contact order by id").arg(QLatin1String(c)));
            return rows;
        };
        const QStringList before = contactsNow();
        ClientDataSet& cd = contacts();
        MessageBoxRecorder boxes;
        c.change(cd);
        if (c.written) {
            EXPECT_NO_THROW(cd.post());
            EXPECT_TRUE(boxes.boxes().isEmpty());
        } else {
            EXPECT_THROW(cd.post(), Abort);
            // the box breaks long texts into the lines it shows
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_EQ(boxes.texts().at(0).simplified(),
                      TranslateText(QStringLiteral("msgOnlyAdminCanChangeUserRights")).simplified());
            cd.cancel();
            EXPECT_EQ(contactsNow(), before);
        }
    }
}

TEST_F(SharedLookups, PasswordIsStoredHashedLoggedMaskedAndNeverKeptInTheList)
{
    login(5, true);
    ClientDataSet& cd = contacts();
    ASSERT_TRUE(cd.locate(QStringLiteral("id"), 16));
    EXPECT_TRUE(cd.fieldByName(QStringLiteral("Passwd")).isNull());
    cd.edit();
    cd.fieldByName(QStringLiteral("Passwd")).setAsString(QStringLiteral("s3cret"));
    cd.post();
    const QString stored = storedPassword(16);
    EXPECT_TRUE(verifyPassword(QStringLiteral("s3cret"), stored)) << stored.toStdString();
    EXPECT_TRUE(cd.fieldByName(QStringLiteral("Passwd")).isNull());
    const QString log = column(QStringLiteral("select Description from cm_ChangeLog order by id")).join(u'|');
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")) || log.contains(QStringLiteral("pbkdf2"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("********")), 1) << log.toStdString();

    // editing anything else keeps the stored password
    cd.edit();
    cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Other renamed"));
    cd.post();
    EXPECT_EQ(storedPassword(16), stored);
}

TEST_F(SharedLookups, SavingContactsGivesRightsAndFollowsTheLoggedInUser)
{
    login(5, true);
    CurrentUserName = QStringLiteral("Admin");
    ClientDataSet& cd = contacts();
    cd.append();
    EXPECT_EQ(cd.fieldByName(QStringLiteral("AccountManager_id")).asInteger(), 5);
    EXPECT_EQ(cd.fieldByName(QStringLiteral("ManagerName")).asString(), QStringLiteral("Admin"));
    cd.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("New worker"));
    cd.fieldByName(QStringLiteral("IsAdmin")).setAsInteger(1); // an administrator is a worker
    EXPECT_EQ(cd.fieldByName(QStringLiteral("isWorker")).asInteger(), 1);
    cd.fieldByName(QStringLiteral("IsAdmin")).setAsInteger(0);
    cd.post();
    const qint64 id = cd.fieldByName(QStringLiteral("id")).asInteger();
    // the creator's row, and the worker's own read-and-write row
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admContactRight"), id),
              (QStringList{QStringLiteral("c5:1/1"), QStringLiteral("c%1:1/1").arg(id)}));
    EXPECT_EQ(scalar(QStringLiteral("select RecordCreator_id from cm_Contact where id = %1").arg(id)).toInt(), 5);

    // the logged-in administrator clears his own flag: he is no administrator any more
    ASSERT_TRUE(cd.locate(QStringLiteral("id"), 5));
    cd.edit();
    cd.fieldByName(QStringLiteral("IsAdmin")).setAsInteger(0);
    cd.fieldByName(QStringLiteral("EMailAddress1")).setAsString(QStringLiteral("boss@example.org"));
    cd.post();
    EXPECT_FALSE(CurrentUserIsAdmin);
    EXPECT_EQ(CurrentUserEMail, QStringLiteral("boss@example.org"));
}

TEST_F(SharedLookups, ContactDeletionNeedsWriteRights)
{
    session.UserCanDeleteRecords = true;
    ClientDataSet& cd = contacts();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(cd.locate(QStringLiteral("id"), 16)); // read only
    EXPECT_THROW(cd.deleteRecord(), Abort);
    EXPECT_EQ(count(QStringLiteral("cm_Contact"), QStringLiteral("id = 16")), 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("Other")));
    ASSERT_TRUE(cd.locate(QStringLiteral("id"), 20)); // write only: 2 is enough
    cd.deleteRecord();
    EXPECT_EQ(count(QStringLiteral("cm_Contact"), QStringLiteral("id = 20")), 0);
}

TEST_F(SharedLookups, GroupDeletionRules)
{
    struct Case { const char* name; int user; bool admin; int group; bool deleted; };
    const Case cases[] = {
        {"root, even for an administrator", 5, true, 1, false},
        {"a user's public group", 15, false, 7, false},
        {"a user's own private group", 15, false, 8, true},
        {"an administrator's public group", 5, true, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        ClientDataSet& groups = dmMain->cdGroup();
        groups.close();
        groups.open();
        ASSERT_TRUE(groups.locate(QStringLiteral("id"), c.group));
        MessageBoxRecorder boxes;
        if (c.deleted)
            EXPECT_NO_THROW(groups.deleteRecord());
        else
            EXPECT_THROW(groups.deleteRecord(), Abort);
        EXPECT_EQ(count(QStringLiteral("cm_Group"), QStringLiteral("id = %1").arg(c.group)), c.deleted ? 0 : 1);
    }
}

TEST_F(SharedLookups, NewPrivateGroupBelongsToItsCreatorAndHasNoParentSentinel)
{
    ClientDataSet& groups = dmMain->cdGroup();
    groups.open();
    dmMain->NewGroupParentId = QString();
    groups.append();
    groups.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Fresh"));
    groups.post();
    QStringList fresh;
    for (const char* c : {"Owner_id", "IsPrivate", "Parent_id"})
        fresh << column(QStringLiteral("select %1 from cm_Group where Name = 'Fresh'").arg(QLatin1String(c)));
    EXPECT_EQ(fresh, (QStringList{QStringLiteral("15"), QStringLiteral("1"), QStringLiteral("null")}));
}

TEST_F(SharedLookups, GroupUsageFindsTheFirstRightsTableThenMembers)
{
    exec("insert into cm_SaleType (id, Name) values (1, 'Direct')");
    exec("insert into cm_Sale (id, Name, SaleType_id, StartDate, CurrencyRate) values (1, 'Deal', 1, '2026-01-01 00:00:00', 1)");
    exec("insert into cm_admSaleRight (Subj_id, Group_id, CanRead, CanWrite) values (1, 11, 1, 0)");
    exec("insert into cm_ContactInGroup (Contact_id, Group_id) values (17, 11)");
    EXPECT_EQ(dmMain->FindGroupUsage(11), 9); // a rights table before the members
    exec("insert into cm_admDefaultRight (Subj_id, Group_id, CanRead, CanWrite, DataType) values (15, 11, 1, 0, 3)");
    EXPECT_EQ(dmMain->FindGroupUsage(11), 4);
    EXPECT_EQ(dmMain->FindGroupUsage(7), 2); // the contact rights of the fixture
    exec("insert into cm_ContactInGroup (Contact_id, Group_id) values (16, 8)");
    EXPECT_EQ(dmMain->FindGroupUsage(8), 1);
    EXPECT_EQ(dmMain->FindGroupUsage(9), -1);
    EXPECT_EQ(dmMain->HasRows(QStringLiteral("cm_CompanyInGroup"), QStringLiteral("CompanyGroup_id"), 1), -1);
}

TEST_F(SharedLookups, EveryListOpensAndTheDictionariesWriteThroughTheWriter)
{
    login(5, true);
    exec("insert into cm_Country (id, Name) values (3, 'Norway')");
    // the detail lists open for their master's record
    dmMain->Chain(QStringLiteral("CompanyActivity")).qr->paramByName(QStringLiteral("Company_id")).setAsInteger(100);
    dmMain->Chain(QStringLiteral("CompanyInGroup")).qr->paramByName(QStringLiteral("Company_id")).setAsInteger(100);
    dmMain->Chain(QStringLiteral("ContactDateByPerson")).qr->paramByName(QStringLiteral("Contact_id")).setAsInteger(15);
    for (const QString& name : dmMain->ChainNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(dmMain->Chain(name).cd->open());
    }
    ClientDataSet& cities = *dmMain->Chain(QStringLiteral("City")).cd;
    cities.append();
    cities.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Oslo"));
    EXPECT_THROW(cities.post(), Error); // the country is required
    cities.fieldByName(QStringLiteral("Country_id")).setAsInteger(3);
    cities.post();
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_City'")), 1);
    EXPECT_THROW(dmMain->Chain(QStringLiteral("NoSuchList")), Error);
}

} // namespace
} // namespace vcrm::test
