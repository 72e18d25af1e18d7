// The Contacts section as its registration makes it: which contacts each user
// reads in each group, when the list is read again, the statistics over the
// same condition, and the commands' refusals and writes.
#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "callcentre/TdmCallCenter.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/WebPanelStateStore.h"
#include "core/SectionEventCode.h"
#include "core/SectionOpeners.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "customers/ContactRoutines.h"
#include "customers/CustomersModule.h"
#include "customers/TfmContact.h"
#include "customers/TfmContactGraph.h"
#include "customers/TfrmContactEdit.h"
#include "forms/GridRoutines.h"
#include "forms/TfmSubjectRights.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TMessageStrip.h"
#include "controls/TWebStyleButton.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/filter/FilterBox.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace vcrm::test {
namespace {

// Besides the fixture's users (5 Admin, 15 User, 16 Other, 17 Third, 20
// Customer; group 7 "Sales" shared with User in it, 8 User's private, 9
// Other's private, 11 dynamic): contacts 30 Ann and 31 O'Hara. User (15)
// reads 30 himself, 31 and 20 through his group 7, not 16 (a right without
// CanRead) nor 17 (a right of Other's). Group 7 holds 15, 20 and 30.
class ContactSection : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        RegisterCustomersModule();
        exec("insert into cm_Contact (id, Name, IsAdmin, isWorker, AccountManager_id) values "
             "(30, 'Ann', 0, 0, 15), (31, 'O''Hara', 0, 0, 16)");
        exec("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(30, 15, null, 1, 1), (16, 15, null, 0, 1), (31, null, 7, 1, 0), (20, null, 7, 1, 0), "
             "(17, 16, null, 1, 1)");
        exec("insert into cm_ContactInGroup (Contact_id, Group_id) values (20, 7), (30, 7)");
        root = scalar(QStringLiteral("select id from cm_Group where IsRoot = 1")).toLongLong();
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        ClientDataSet& list = dmMain->cdContact();
        DataSet::Hook previous = list.afterOpenHook();
        list.setAfterOpen([this, previous](DataSet& d) {
            if (previous)
                previous(d);
            ++opens;
        });
        phones = std::make_unique<TdmCallCenter>(nullptr, &db());
        dmCallCenter = phones.get();
    }
    void TearDown() override
    {
        delete frame;
        host.reset();
        dmCallCenter = nullptr;
        phones.reset();
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }

    TfmContact& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bContact"));
        EXPECT_NE(opener, nullptr);
        frame = static_cast<TfmContact*>(opener->create(host.get()));
        return *frame;
    }
    void reopen(int user, bool admin)
    {
        login(user, admin);
        dmMain->cdGroup().close();
        delete frame;
        frame = nullptr;
        open();
    }
    QList<qint64> ids()
    {
        QList<qint64> list;
        ClientDataSet& d = dmMain->cdContact();
        if (!d.isActive())
            return list;
        for (int r = 0; r < d.recordCount(); ++r)
            list << d.storedValue(r, d.fieldByName(QStringLiteral("id")).index()).toLongLong();
        std::sort(list.begin(), list.end());
        return list;
    }
    qint64 count(const QString& sql) { return scalar(sql).toLongLong(); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TdmCallCenter> phones;
    TfmContact* frame = nullptr;
    qint64 root = 0;
    int opens = 0;
};

TEST_F(ContactSection, EachUserReadsHisContactsInTheChosenGroup)
{
    const struct
    {
        int user;
        bool admin;
        qint64 group; // 0: the root
        QList<qint64> expected;
    } cases[] = {
        {5, true, 0, {5, 15, 16, 17, 20, 30, 31}},
        {5, true, 7, {15, 20, 30}},
        {5, true, 11, {5, 15, 16, 17, 20, 30, 31}}, // a dynamic group narrows only through its filter
        {15, false, 0, {20, 30, 31}},
        {15, false, 7, {20, 30}},                   // members he may read, not himself
        {15, false, 8, {}},                         // his private group, empty
        {16, false, 0, {17}},
        {17, false, 0, {}},                         // no rights rows at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " in " << c.group);
        reopen(c.user, c.admin);
        if (c.group)
            frame->Groups()->LocateId(c.group);
        EXPECT_TRUE(dmMain->cdContact().isActive());
        EXPECT_EQ(ids(), c.expected);
        // the user and the group are bound values, never part of the statement
        EXPECT_FALSE(frame->LastSQL().contains(QStringLiteral("= ") + QString::number(c.user)));
    }
}

// A filter beside the rights and a plain group: on a column of the contact
// itself or on a lookup's (the responsible's name), the list holds the rows
// that meet all three, with the lookups' columns filled.
TEST_F(ContactSection, AFilterOnTheContactOrOnALookupNarrowsTheGroupAsBoth)
{
    exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
         "(2, 'ContactName', 'Contact name', 0, 'cm_Contact.Name #SIGNVALUE#'), "
         "(2, 'ManagerName', 'Manager name', 0, 'cm_Contact_1.Name #SIGNVALUE#')");
    const struct
    {
        int user;
        bool admin;
        qint64 group; // 0: the root
        const char* field;
        const char* value;
        QList<qint64> expected;
    } cases[] = {
        {15, false, 7, "Contact name", "Ann", {30}},
        {15, false, 7, "Contact name", "User", {}},   // in the group, not his to read
        {15, false, 7, "Manager name", "User", {30}},
        {15, false, 7, "Manager name", "Other", {}},  // 31 is his and Other's, but not in the group
        {15, false, 0, "Manager name", "Other", {31}},
        {5, true, 7, "Manager name", "User", {30}},
        {5, true, 7, "Contact name", "Customer", {20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " in " << c.group << ", " << c.field << " " << c.value);
        reopen(c.user, c.admin);
        // the section starts in the group it was left in
        if (c.group)
            frame->Groups()->LocateId(c.group);
        else
            frame->Groups()->LocateRoot();
        FilterBox& box = frame->FilterBox()->Box();
        QString name;
        for (const FilterField& field : box.model().fields())
            if (field.caption == QLatin1String(c.field))
                name = field.name;
        ASSERT_FALSE(name.isEmpty());
        box.clear();
        const int row = box.addCondition(name);
        box.setOperator(row, FilterOperator::Equal);
        box.setValues(row, {QString::fromLatin1(c.value)});
        ASSERT_TRUE(frame->FilterBox()->Apply());
        EXPECT_EQ(ids(), c.expected);
        ClientDataSet& list = dmMain->cdContact();
        if (list.locate(QStringLiteral("id"), 30)) {
            EXPECT_EQ(list.fieldByName(QStringLiteral("ManagerName")).asString(), QStringLiteral("User"));
            EXPECT_EQ(list.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ann"));
        }
    }
}

// The large-list limit lowered for one test.
struct ContactListLimit
{
    int saved = LargeListRows;
    explicit ContactListLimit(int rows) { LargeListRows = rows; }
    ~ContactListLimit() { LargeListRows = saved; }
};

// 3,000 more contacts (1000..3999) over a limit of 1,000: User (15) reads
// two of every three through his group, 2,003 in all; Other (16) every fifth
// himself, 601 in all.
class LargeContactList : public ContactSection
{
protected:
    void SetUp() override
    {
        ContactSection::SetUp();
        const QString numbers = QStringLiteral(
            "with recursive s(n) as (select 1000 union all select n + 1 from s where n < 3999) ");
        exec(numbers + QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) "
                                      "select n, 'Bulk ' || n, 0, 0 from s"));
        exec(numbers + QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                      "select n, null, 7, 1, 0 from s where n % 3 <> 0"));
        exec(numbers + QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                      "select n, 16, null, 1, 0 from s where n % 5 = 0"));
        SchemaInstaller::moveIdentitiesPastRows(db());
    }

    // Waits for the count that follows the first page.
    static void waitForCount(const ClientDataSet& list)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.rowCountPending(); }, 30000));
    }
    static qint64 currentId() { return dmMain->cdContact().fieldByName(QStringLiteral("id")).asInteger(); }

    ContactListLimit limit{1000};
};

// The first page shows at once and the other rows come once counted, without
// a selection made meanwhile lost; a contact past the first page is found at
// once, before the count as after it and in the server's order of a header.
TEST_F(LargeContactList, TheFirstPageShowsAtOnceAndTheRestComesOnceCounted)
{
    login(15, false);
    TfmContact& f = open();
    ClientDataSet& list = dmMain->cdContact();
    DataGrid& grid = *f.grdData();
    ASSERT_TRUE(grid.isSimpleMode());
    ASSERT_TRUE(list.rowCountPending()) << "no event has been handled: the count cannot have come";
    EXPECT_EQ(list.recordCount(), 200);
    EXPECT_EQ(grid.view()->model()->rowCount(), 200);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    waitForCount(list);
    EXPECT_EQ(list.recordCount(), 2003);
    EXPECT_EQ(grid.view()->model()->rowCount(), 2003);
    EXPECT_EQ(f.MessageStrip().MessageText(), TranslateText(QStringLiteral("msgLargeListSimpleMode")).arg(1000));

    // read again (F5): rows chosen while the rest is counted stay chosen
    QTest::keyClick(&grid, Qt::Key_F5);
    ASSERT_TRUE(list.rowCountPending());
    QWidget* rows = grid.view()->viewport();
    for (int row : {1, 3}) {
        const QRect cell = grid.view()->visualRect(grid.view()->model()->index(row, grid.columnOfField(QStringLiteral("Name"))));
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
    const QVariantList chosen = GetSelectedValues(grid, QStringLiteral("id"), false);
    ASSERT_GE(chosen.size(), 2);
    waitForCount(list);
    EXPECT_EQ(grid.view()->model()->rowCount(), 2003);
    EXPECT_EQ(GetSelectedValues(grid, QStringLiteral("id"), false), chosen);

    // found past the first page without walking to it, whether counted yet or not
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted);
        if (!counted) {
            list.first(); // F5 finds the current row in the first page again
            QTest::keyClick(&grid, Qt::Key_F5);
            ASSERT_TRUE(list.rowCountPending());
        }
        ASSERT_TRUE(list.locate(QStringLiteral("id"), 3998));
        EXPECT_EQ(currentId(), 3998);
        EXPECT_EQ(list.recordCount(), 2003);
        EXPECT_LE(list.pageReads(), 2);
        EXPECT_FALSE(list.locate(QStringLiteral("id"), 3999)) << "his group may not read it";
    }

    // a header click: the server sorts; the names' last is found at once
    const QString lastName = scalar(QStringLiteral("select max(Name) from cm_Contact where id in (20, 30, 31) "
                                                   "or (id between 1000 and 3999 and id % 3 <> 0)")).toString();
    QHeaderView* header = grid.view()->header();
    const int name = grid.columnOfField(QStringLiteral("Name"));
    const QPoint title(header->sectionViewportPosition(name) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title); // descending
    ASSERT_TRUE(grid.isSimpleMode());
    EXPECT_EQ(list.fieldByName(QStringLiteral("Name")).asString(), lastName);
    waitForCount(list);
    EXPECT_EQ(list.recordCount(), 2003);
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 1001));
    list.last();
    EXPECT_EQ(list.recNo(), 2003);

    // every row chosen (Ctrl+A) while the rest is counted: those counted too
    list.first();
    QTest::keyClick(&grid, Qt::Key_F5);
    ASSERT_TRUE(list.rowCountPending());
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedCount(), 2003);
}

// A table over the limit opens simple before its list is counted; a list
// found within the limit is then read whole, as if counted first, and says
// nothing of its size.
TEST_F(LargeContactList, AListFoundWithinTheLimitIsReadWholeOnceCounted)
{
    login(16, false);
    TfmContact& f = open();
    ClientDataSet& list = dmMain->cdContact();
    EXPECT_TRUE(f.grdData()->isSimpleMode());
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.grdData()->isSimpleMode(); }, 30000));
    EXPECT_FALSE(list.rowCountPending());
    EXPECT_EQ(list.pageReads(), 0);
    EXPECT_EQ(list.recordCount(), 601);
    EXPECT_TRUE(f.MessageStrip().isHidden());
    // counted once: read whole at once the next time
    QTest::keyClick(f.grdData(), Qt::Key_F5);
    EXPECT_FALSE(f.grdData()->isSimpleMode());
    EXPECT_EQ(list.recordCount(), 601);
}

TEST_F(ContactSection, TheListIsReadAgainOnlyWhenForcedOrGroupOrPageChanged)
{
    login(15, false);
    TfmContact& f = open();
    ASSERT_EQ(opens, 1);
    f.RefreshContactList();
    EXPECT_EQ(opens, 1);
    f.HandleEvent(seFilterApplied, QVariant(), nullptr); // a filter applied always reads
    EXPECT_EQ(opens, 2);

    f.Groups()->LocateId(7);
    EXPECT_EQ(opens, 3);
    f.Groups()->LocateId(7);
    EXPECT_EQ(opens, 3);

    // the statistics count over the same condition with the same values; the
    // list stays closed meanwhile and comes back at the same contact
    dmMain->cdContact().locate(QStringLiteral("id"), 30);
    f.pcMain()->setActivePage(f.tsStatistics());
    ASSERT_NE(f.StatisticsFrame(), nullptr);
    EXPECT_FALSE(dmMain->cdContact().isActive());
    EXPECT_EQ(f.StatisticsFrame()->WhereClause, QStringLiteral("WHERE ") + f.ContactCondition().Text);
    EXPECT_EQ(f.StatisticsFrame()->WhereParams, f.ContactCondition().Params);
    f.pcMain()->setActivePage(f.tsMain());
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(dmMain->cdContact().fieldByName(QStringLiteral("id")).asInteger(), 30);
}

// Workers' rows are navy over the common stripes; the History panel names
// the current contact.
TEST_F(ContactSection, WorkersAreNavyAndTheHistoryPanelNamesTheContact)
{
    login(5, true);
    TfmContact& f = open();
    DataGrid* grid = f.grdData();
    QAbstractItemModel* model = grid->view()->model();
    const int nameColumn = grid->columnOfField(QStringLiteral("Name"));
    const int focused = grid->view()->currentIndex().row();
    int checked = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const GridCellStyle cell = grid->cellStyle(model->index(row, nameColumn), false);
        if (row == focused) {
            EXPECT_NE(cell.textColor, QColor(0, 0, 0x80)) << "the highlight keeps its text colour";
            continue;
        }
        const bool worker = grid->valueAt(cell.sourceRow, QStringLiteral("isWorker")).toInt() == 1;
        SCOPED_TRACE(cell.text.toStdString());
        EXPECT_EQ(cell.textColor == QColor(0, 0, 0x80), worker);
        EXPECT_EQ(cell.background == QColor(0xF2, 0xF2, 0xF2), row % 2 == 0);
        ++checked;
    }
    EXPECT_EQ(checked, 6);

    ASSERT_TRUE(dmMain->cdContact().locate(QStringLiteral("id"), 31));
    ASSERT_NE(f.wpDetail(), nullptr);
    EXPECT_EQ(f.wpDetail()->caption(), u' ' + TranslateText(QStringLiteral("History:")) + QStringLiteral(" O'Hara"));
}

// The statistics of the Statistics page over a small fixture: every
// statement runs on both engines, and the groups and responsible charts
// count what they say.
TEST_F(ContactSection, StatisticsCountTheListedContacts)
{
    exec("insert into cm_Contact (id, Name, isWorker) values (40, 'Ann', 1)"); // a namesake responsible
    exec("update cm_Contact set AccountManager_id = 40 where id = 31");
    login(5, true);
    TfmContact& f = open();
    f.Groups()->LocateId(7);
    f.pcMain()->setActivePage(f.tsStatistics());
    TfmContactGraph& graph = *f.StatisticsFrame();
    const auto bars = [&](int item) {
        SqlQuery q(&db());
        q.setSql(graph.StatisticSql(item));
        BindSQLParams(q, graph.WhereParams);
        BindSQLParams(q, TfmContactGraph::StatisticParams());
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.fieldByName(QStringLiteral("Name")).asString() + u'=' + q.fieldByName(QStringLiteral("AValue")).asString();
        rows.sort();
        return rows;
    };
    for (int item = 0; item < graph.graphList()->count(); ++item) {
        SCOPED_TRACE(item);
        EXPECT_NO_THROW(bars(item));
    }
    // in group 7: 15, 20 and 30, all members of Sales
    EXPECT_EQ(bars(4), QStringList{"Sales=3"});
    // at the root: 30 by User (15), 31 by the worker Ann (40), the rest by nobody
    f.pcMain()->setActivePage(f.tsMain());
    f.Groups()->LocateRoot();
    f.pcMain()->setActivePage(f.tsStatistics());
    EXPECT_EQ(bars(6), (QStringList{"=6", "Ann=1", "User=1"}));
}

TEST_F(ContactSection, DeleteIsRefusedWhenAnySelectedContactIsSpecialOrOneself)
{
    exec("update cm_Contact set IsAdmin = 2 where id = 5");
    const struct
    {
        int user;
        QList<qint64> chosen;
        const char* refusal;
    } cases[] = {
        {15, {30, 5, 31}, "msgCantDeleteSpecialUser"},
        {15, {30, 31, 15}, "msgCantDeleteCurrentUser"},
        {15, {30, 31}, ""},
    };
    for (const auto& c : cases) {
        login(c.user, false);
        EXPECT_EQ(ContactDeleteRefusal(c.chosen), QString::fromLatin1(c.refusal));
    }

    // through the section: the refused selection deletes nothing at all
    login(5, true);
    TfmContact& f = open();
    f.grdData()->selectAll();
    MessageBoxRecorder boxes;
    f.DeleteRecord();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantDeleteSpecialUser"))});
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Contact")), 7);
}

// Login needs the worker flag: a save that takes it from the special
// administrator or from the user logged in is refused with a message and
// changes nothing; from anybody else it is stored.
TEST_F(ContactSection, TheSpecialAdministratorAndOneselfKeepTheWorkerFlag)
{
    exec("update cm_Contact set IsAdmin = 2 where id = 5");
    const struct
    {
        qint64 contact;
        const char* refusal;
        int stored;
    } cases[] = {
        {5, "msgSpecialUserStaysWorker", 1},
        {15, "msgCurrentUserStaysWorker", 1},
        {16, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact);
        login(15, true);
        ClientDataSet& list = dmMain->cdContact();
        list.close();
        list.open();
        ASSERT_TRUE(list.locate(QStringLiteral("id"), c.contact));
        MessageBoxRecorder boxes;
        list.edit();
        list.fieldByName(QStringLiteral("isWorker")).setAsInteger(0);
        if (c.refusal) {
            EXPECT_ANY_THROW(list.post());
            EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QString::fromLatin1(c.refusal))});
            list.cancel();
        } else {
            list.post();
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u' ').toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("select isWorker from cm_Contact where id = %1").arg(c.contact)), c.stored);
    }
}

TEST_F(ContactSection, MembershipRulesHoldWhereRowsAreWritten)
{
    login(15, false);
    // workers stay out of a shared group, the others go in, a member stays once
    TMembershipResult r = AddContactsToGroup(7, {16, 31, 30});
    EXPECT_EQ(r.Added, QList<qint64>{31});
    EXPECT_EQ(r.AlreadyMembers, QList<qint64>{30});
    EXPECT_EQ(r.RefusedWorkers, QList<qint64>{16});
    // his own private group takes anybody
    EXPECT_EQ(AddContactsToGroup(8, {16, 31}).Added, (QList<qint64>{16, 31}));
    // the root, a dynamic group and another's private group take nobody
    for (qint64 group : {root, qint64(11), qint64(9)})
        EXPECT_ANY_THROW(AddContactsToGroup(group, {31}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactInGroup where Group_id in (1, 9, 11)")), 0);

    // a worker leaves a shared group only by an administrator, and then as a
    // whole: nothing of the three memberships goes
    exec("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 8)");
    EXPECT_FALSE(RemoveContactFromGroups(15, {8, 7}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactInGroup where Contact_id = 15")), 2);
    EXPECT_TRUE(RemoveContactFromGroups(15, {8}));
    login(5, true);
    EXPECT_TRUE(RemoveContactFromGroups(15, {7}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactInGroup where Contact_id = 15")), 0);
}

TEST_F(ContactSection, CompanyPhonesAreCopiedOnceEvenBesideAPhoneWithoutDigits)
{
    exec("insert into cm_CompanyPhone (Company_id, Phone, OptimizedPhone) values "
         "(100, '+1 (555) 0100', '15550100'), (100, '555-0199', '5550199')");
    // a phone of the contact without digits: NOT IN would copy nothing
    exec("insert into cm_ContactPhone (Contact_id, Phone, OptimizedPhone) values (30, 'ask reception', null), "
         "(30, '555 0199', '5550199')");
    EXPECT_EQ(CopyCompanyPhones(30, 100), 1);
    EXPECT_EQ(CopyCompanyPhones(30, 100), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactPhone where Contact_id = 30")), 3);
    EXPECT_EQ(CopyCompanyPhones(0, 100), 0);
    EXPECT_EQ(CopyCompanyPhones(30, 0), 0);
}

// Only what the edit changed reaches the phone list: a changed number
// updates the row of the number it had, a changed type its row, a new number
// adds one; a phone left alone is not written.
TEST_F(ContactSection, SavedPhonesFollowTheirOldNumbers)
{
    exec("update cm_Contact set Phone1 = '555-0001', Phone2 = '555-0002', Phone3 = '555-0005' where id = 30");
    exec("insert into cm_PhoneType (id, Name) values (1, 'Work')");
    exec("insert into cm_ContactPhone (Contact_id, Phone, OptimizedPhone) values (30, '555-0001', '5550001'), "
         "(30, '555-0002', '5550002')");
    login(5, true);
    open();
    ClientDataSet& list = dmMain->cdContact();
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 30));
    list.edit();
    list.fieldByName(QStringLiteral("PhoneType1_id")).setAsInteger(1);
    list.fieldByName(QStringLiteral("Phone2")).setAsString(QStringLiteral("555-0003"));
    list.fieldByName(QStringLiteral("Phone4")).setAsString(QStringLiteral("555-0004"));
    SaveContactPhones(list);
    list.cancel();
    // 555-0005 was never in the list and nobody changed it: it stays out
    EXPECT_EQ(column(QStringLiteral("select Phone || '|' || coalesce(cast(PhoneType_id as varchar(10)), '') from "
                                    "cm_ContactPhone where Contact_id = 30 order by id")),
              (QStringList{QStringLiteral("555-0001|1"), QStringLiteral("555-0003|"), QStringLiteral("555-0004|")}));
}

// Another instance changes Ann's first phone (her row and her phone list,
// as its card does) while this one has her card open and changes only her
// salutation, keeping his version when asked: the phone list holds the
// stored number alone, and a call from the old one finds nobody.
TEST_F(ContactSection, APhoneTheCardLeftAloneIsNotMirroredBack)
{
    exec("update cm_Contact set Phone1 = '+7 495 000-00-03' where id = 30");
    exec("insert into cm_ContactPhone (Contact_id, Phone, OptimizedPhone) values (30, '+7 495 000-00-03', "
         "'74950000003')");
    login(5, true);
    TfmContact& f = open();
    ASSERT_TRUE(dmMain->cdContact().locate(QStringLiteral("id"), 30));
    Connection other; // the second program instance
    other.open(m_db.connectionString());
    MessageBoxRecorder boxes;
    boxes.answerWith({mbYes});
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* card = qobject_cast<TfrmContactEdit*>(QApplication::activeModalWidget());
        if (!card)
            return;
        watch.stop();
        other.execute(QStringLiteral("update cm_Contact set Phone1 = '333', RecordModifier_id = 16, "
                                     "EditDate = '2030-01-01 10:00:00' where id = 30"));
        other.execute(QStringLiteral("update cm_ContactPhone set Phone = '333', OptimizedPhone = '333' "
                                     "where Contact_id = 30"));
        card->edtDear()->setFocus();
        card->edtDear()->selectAll();
        QTest::keyClicks(card->edtDear(), QStringLiteral("Dear Ann"));
        QTest::mouseClick(card->btnOK(), Qt::LeftButton);
        if (card->isVisible())
            card->reject();
    });
    watch.start(10);
    f.EditRecord();
    ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select Dear from cm_Contact where id = 30")).toString(), QStringLiteral("Dear Ann"));
    EXPECT_EQ(scalar(QStringLiteral("select Phone1 from cm_Contact where id = 30")).toString(), QStringLiteral("333"));
    EXPECT_EQ(column(QStringLiteral("select Phone from cm_ContactPhone where Contact_id = 30")),
              QStringList{QStringLiteral("333")});
    SqlQuery callers(&db());
    ASSERT_TRUE(phones->PrepareSubjectsByPhone(callers, TdmCallCenter::Contact, QStringLiteral("+7 495 000-00-03")));
    callers.open();
    EXPECT_TRUE(callers.isEmpty()) << "a call from the old number is matched to nobody";
}

// The contact card is made by the first command that needs it, not with the
// section: it then shows the contact the user chose and saves him, and the
// next command uses the same card.
TEST_F(ContactSection, TheCardMadeOnFirstEditShowsTheChosenContactAndSaves)
{
    MessageBoxRecorder boxes;
    login(5, true);
    TfmContact& f = open();
    host->layout()->addWidget(&f);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    EXPECT_EQ(f.findChild<TfrmContactEdit*>(), nullptr);
    ClientDataSet& list = dmMain->cdContact();
    DataGrid& grid = *f.grdData();
    ASSERT_TRUE(grid.locateKey(31));
    const QModelIndex ohara = grid.view()->currentIndex().siblingAtColumn(grid.columnOfField(QStringLiteral("Name")));
    ASSERT_TRUE(grid.locateKey(30));
    // the user clicks O'Hara's row
    const QRect cell = grid.view()->visualRect(ohara);
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(list.fieldByName(QStringLiteral("id")).asInteger(), 31);

    const auto editWith = [&](const QString& name) {
        QString shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* card = qobject_cast<TfrmContactEdit*>(QApplication::activeModalWidget());
            if (!card)
                return;
            watch.stop();
            shown = card->edtName()->text();
            card->edtName()->selectAll();
            QTest::keyClicks(card->edtName(), name);
            QTest::mouseClick(card->btnOK(), Qt::LeftButton);
            if (card->isVisible())
                card->reject();
        });
        watch.start(10);
        QTest::mouseClick(f.btnEdit(), Qt::LeftButton);
        return shown;
    };
    EXPECT_EQ(editWith(QStringLiteral("O'Hara Junior")), QStringLiteral("O'Hara"));
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Contact where id = 31")).toString(),
              QStringLiteral("O'Hara Junior"));
    auto* card = f.findChild<TfrmContactEdit*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(f.EditForm, card);

    // Ann next: the same card, on her row
    ASSERT_TRUE(grid.locateKey(30));
    EXPECT_EQ(editWith(QStringLiteral("Ann Lee")), QStringLiteral("Ann"));
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Contact where id = 30")).toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(f.findChildren<TfrmContactEdit*>().size(), 1);
}

// Who receives rights is picked in the contacts-and-groups list the module
// installs: the row chosen there, a user or a group, gets the right.
TEST_F(ContactSection, TheRightsPickerGrantsTheUserOrGroupChosenInTheContactsAndGroupsList)
{
    login(5, true);
    ClientDataSet& list = dmMain->cdContact();
    list.open();
    DataGrid grid;
    { GridColumn name; name.fieldName = QStringLiteral("Name"); grid.setColumns({name}); }
    grid.setKeyField(QStringLiteral("id"));
    grid.setDataSet(&list);
    ASSERT_TRUE(grid.locateKey(31));
    TfmSubjectRights rights;
    rights.SubjectGrid = &grid;
    rights.SetRightsTable(QStringLiteral("cm_admContactRight"));
    rights.Editable = true;
    rights.ShowRights(31);

    const struct
    {
        qint64 picked;
        const char* grantee; // the column the right is written to
        int canWrite;
        TMsgDlgBtn answer;
    } cases[] = {{17, "Contact_id", 1, TMsgDlgBtn::mbYes}, {7, "Group_id", 0, TMsgDlgBtn::mbNo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grantee);
        MessageBoxRecorder boxes;
        boxes.answerWith({c.answer});
        QString picker;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TdictSectionPicker*>(QApplication::activeModalWidget());
            if (!window)
                return;
            picker = window->objectName();
            if (window->grdData()->locateKey(c.picked))
                window->btnOK()->click();
            else
                window->reject();
        });
        rights.AddRights();
        EXPECT_FALSE(picker.isEmpty()) << "the list was shown";
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_admContactRight where Subj_id = 31 and %1 = %2 "
                                       "and CanRead = 1 and CanWrite = %3")
                            .arg(QString::fromLatin1(c.grantee))
                            .arg(c.picked)
                            .arg(c.canWrite)),
                  1);
    }
    // cancelled: nothing more is written
    const qint64 before = count(QStringLiteral("select count(*) from cm_admContactRight"));
    QTimer::singleShot(0, [] {
        if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            window->reject();
    });
    rights.AddRights();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_admContactRight")), before);
}

} // namespace
} // namespace vcrm::test
