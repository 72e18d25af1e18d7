// The Companies section as its registration makes it: which companies each
// user reads in each group, and when the list is read again.
#include "core/RightsFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/WebPanelStateStore.h"
#include "core/SectionEventCode.h"
#include "core/SectionOpeners.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "customers/CustomersModule.h"
#include "customers/TfmCompany.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/i18n/TranslateText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/store/Registry.h"

#include <QVBoxLayout>

#include <memory>

namespace vcrm::test {
namespace {

// Checks, over a fixture database, which company ids the section loads for a user and a group, and
// how often it opens the list. SetUp seeds rights and groups and hooks a counter onto the company
// data set; open() builds the section through its registered opener, and ids() reads the rows
// back. That data set is reached through dmMain, not the section, so it outlives a deleted frame.
// Each test logs in before it opens the section, and the options object lets one switch the filter
// requirement while it is open.
struct FilterRequired : IServiceOptions
{
    bool required = false;
    QString TempPath() const override { return QString(); }
    void SetTempPath(const QString&) override {}
    bool IsWorkDayChecked(int) const override { return true; }
    bool ShowDataOnlyWithFilter() const override { return required; }
};

// Companies 100 Alpha, 101 Beta, 102 Gamma (the fixture's), 103 O'Neil; User
// (15) reads 100 himself and 102 through his contact group 7, may not read
// 101 (a right without CanRead) nor 103 (a right of Other's); Other (16) has
// no rows at all. Groups below the root: "Clients" with Alpha, Beta and
// O'Neil, "Smart" dynamic with Gamma.
class CompanySection : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        RegisterCustomersModule();
        exec("insert into cm_Company (id, Name) values (103, 'O''Neil')");
        // The row for 101 has CanWrite without CanRead, so a query that took any right as
        // permission to read would show Beta and fail the test.
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 1), (101, 15, null, 0, 1), (102, null, 7, 1, 0), (103, 17, null, 1, 1)");
        root = scalar(QStringLiteral("select id from cm_CompanyGroup where IsRoot = 1")).toLongLong();
        exec(QStringLiteral("insert into cm_CompanyGroup (Name, parent_id, IsRoot, IsPrivate, IsFiltered) values "
                            "('Clients', %1, 0, 0, 0), ('Smart', %1, 0, 0, 1)")
                 .arg(root));
        clients = scalar(QStringLiteral("select id from cm_CompanyGroup where Name = 'Clients'")).toLongLong();
        smart = scalar(QStringLiteral("select id from cm_CompanyGroup where Name = 'Smart'")).toLongLong();
        exec(QStringLiteral("insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) values "
                            "(100, %1), (101, %1), (103, %1), (102, %2)")
                 .arg(clients)
                 .arg(smart));
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        ClientDataSet& list = dmMain->cdCompany();
        // The data set's existing hook is kept and called first, because setAfterOpen puts the
        // counter in its place and the hook's own work would otherwise be lost.
        DataSet::Hook previous = list.afterOpenHook();
        list.setAfterOpen([this, previous](DataSet& d) {
            if (previous)
                previous(d);
            ++opens;
        });
    }
    void TearDown() override
    {
        // The frame goes before its host: it was made inside the host, and deleting the host first
        // would leave this pointer to an object already destroyed.
        delete frame;
        host.reset();
        ServiceOptions = nullptr;
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }

    // The section as the main window makes it through the registered opener.
    TfmCompany& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bCompany"));
        EXPECT_NE(opener, nullptr);
        // The cast is unchecked and holds only while the opener registered as bCompany makes a
        // TfmCompany. The pointer is kept so that a test can delete the section and open another.
        frame = static_cast<TfmCompany*>(opener->create(host.get()));
        return *frame;
    }
    // A closed data set and an open one without rows both give an empty list, so a test that must
    // tell them apart checks isActive() as well. Ids are sorted because row order is not under
    // test.
    QList<qint64> ids()
    {
        QList<qint64> list;
        ClientDataSet& d = dmMain->cdCompany();
        if (!d.isActive())
            return list;
        for (int r = 0; r < d.recordCount(); ++r)
            list << d.storedValue(r, d.fieldByName(QStringLiteral("id")).index()).toLongLong();
        std::sort(list.begin(), list.end());
        return list;
    }

    std::unique_ptr<QWidget> host;
    TfmCompany* frame = nullptr;
    qint64 root = 0, clients = 0, smart = 0;
    int opens = 0;
};

TEST_F(CompanySection, EachUserReadsHisCompaniesInTheChosenGroup)
{
    // For user 15 in Clients, the members 100, 101 and 103 meet his readable 100 and 102, which
    // leaves 100. A chosen group comes back at the next opening, so each user's root row stands
    // before his other groups.
    const struct
    {
        int user;
        bool admin;
        const char* group;
        QList<qint64> expected;
    } cases[] = {
        {5, true, "root", {100, 101, 102, 103}},
        {5, true, "Clients", {100, 101, 103}},
        {5, true, "Smart", {100, 101, 102, 103}}, // a dynamic group narrows only through its filter
        {15, false, "root", {100, 102}},
        {15, false, "Clients", {100}},
        {16, false, "root", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " in " << c.group);
        login(c.user, c.admin);
        // The group data set is shared through dmMain, so it is closed here to keep the previous
        // user's open group list from serving the next one.
        dmMain->cdCompanyGroup().close();
        delete frame;
        frame = nullptr;
        TfmCompany& f = open();
        const QString group = QString::fromLatin1(c.group);
        if (group != QLatin1String("root"))
            f.Groups()->LocateId(group == QLatin1String("Clients") ? clients : smart);
        EXPECT_TRUE(dmMain->cdCompany().isActive());
        EXPECT_EQ(ids(), c.expected);
        // the user is a bound value, never part of the statement
        EXPECT_FALSE(f.LastSQL().contains(QString::number(c.user) + u')'));
    }
}

TEST_F(CompanySection, TheListIsReadAgainOnlyWhenGroupPageOrStatementChanged)
{
    login(15, false);
    TfmCompany& f = open();
    ASSERT_EQ(opens, 1);
    const qint64 before = f.LastParams().size();

    f.RefreshCompanyList(); // nothing changed
    f.HandleEvent(seFilterApplied, QVariant(), nullptr);
    EXPECT_EQ(opens, 1);

    f.Groups()->LocateId(clients);
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(f.LastParams().size(), before + 1);
    f.Groups()->LocateId(clients);
    EXPECT_EQ(opens, 2);

    // the statistics page counts over the same condition; back on the list it is read again
    f.pcMain()->setActivePage(f.tsStatistics());
    ASSERT_NE(f.StatisticsFrame(), nullptr);
    EXPECT_EQ(f.StatisticsFrame()->WhereClause, QStringLiteral("WHERE ") + f.CompanyCondition().Text);
    EXPECT_EQ(f.StatisticsFrame()->WhereParams, f.CompanyCondition().Params);
    EXPECT_EQ(opens, 2);
    // The condition is the same as before, yet returning to the list page opens it again, which
    // takes the count from 2 to 3.
    f.pcMain()->setActivePage(f.tsMain());
    EXPECT_EQ(opens, 3);

    f.RefreshCompanyList(true); // forced
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(ids(), QList<qint64>{100});
}

TEST_F(CompanySection, TheChosenGroupComesBackAtTheNextOpening)
{
    login(5, true);
    open().Groups()->LocateId(clients);
    delete frame;
    frame = nullptr;
    // No group is located this time, so the current group can only come from the state kept from
    // the first section.
    TfmCompany& again = open();
    EXPECT_EQ(again.CurrentGroupId(), clients);
    EXPECT_EQ(ids(), (QList<qint64>{100, 101, 103}));
}

TEST_F(CompanySection, WhenAFilterIsRequiredTheListWithoutOneIsClosedAndSaysWhy)
{
    FilterRequired options;
    ServiceOptions = &options;
    login(5, true);
    TfmCompany& f = open();
    ASSERT_TRUE(dmMain->cdCompany().isActive());

    // rows of the previous choice are not left standing
    options.required = true;
    f.Groups()->LocateId(clients);
    EXPECT_FALSE(dmMain->cdCompany().isActive());
    EXPECT_FALSE(f.MessageStrip().isHidden());
    EXPECT_EQ(f.MessageStrip().MessageText(), TranslateText(QStringLiteral("msgNeedForceRecordsFiltration")));

    options.required = false;
    // An unforced refresh is enough here: a list closed by the requirement is not taken as
    // unchanged. Clients is still chosen, hence 100, 101 and 103.
    f.RefreshCompanyList();
    EXPECT_EQ(ids(), (QList<qint64>{100, 101, 103}));
    EXPECT_TRUE(f.MessageStrip().isHidden());
}

} // namespace
} // namespace vcrm::test
