// The search for double entries over a real database: the pairs each
// likeness finds, the criteria dialog, the command as the customers module
// registers it, and a search stopped by its Cancel, also on a server that
// went silent while it searched.
#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "core/registry/MainCommandRegistry.h"
#include "customers/CustomersModule.h"
#include "customers/TDuplicateSearch.h"
#include "customers/TdictDuplicate.h"
#include "customers/TdmDuplicate.h"
#include "customers/TfrmDuplicate.h"
#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "support/HeldInterface.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <memory>

namespace vcrm::test {
namespace {

using ::testing::UnorderedElementsAreArray;

// Companies (besides the fixture's Alpha, Beta and Gamma, which have nothing
// filled in):
//   200 Acme  phone1 111, a@x.org,   "Main 1" in Town, Land
//   201 Acme  phone2 222, " A@X.org ", "Main 1" in Town, no country
//   202 Bolt  phone3 111, e-mail ''
//   203 Cask  phone1 '',  e-mail ''
//   204 Dune  no phones,  "Main 1" in Town, Land
// Contacts: 30 Ann (phone4 555, e-mail2 ann@x.org), 31 Bob (phone1 555),
// 32 Cid (e-mail1 ANN@x.org), 33 Ann.
class DuplicateSearch : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        RegisterCustomersModule();
        for (const char* sql : {
                 "insert into cm_Country (id, Name) values (1, 'Land')",
                 "insert into cm_City (id, Name, Country_id) values (1, 'Town', 1)",
                 "insert into cm_Company (id, Name, Phone1, Phone2, Phone3, EMailAddress, Address, City_id, "
                 "Country_id) values "
                 "(200, 'Acme', '111', null, null, 'a@x.org', 'Main 1', 1, 1), "
                 "(201, 'Acme', null, '222', null, ' A@X.org ', 'Main 1', 1, null), "
                 "(202, 'Bolt', null, null, '111', '', null, null, null), "
                 "(203, 'Cask', '', null, null, '', null, null, null), "
                 "(204, 'Dune', null, null, null, null, 'Main 1', 1, 1)",
                 "insert into cm_Contact (id, Name, Phone1, Phone4, EMailAddress1, EMailAddress2) values "
                 "(30, 'Ann', null, '555', null, 'ann@x.org'), (31, 'Bob', '555', null, null, null), "
                 "(32, 'Cid', null, null, 'ANN@x.org', null), (33, 'Ann', null, null, null, null)",
             })
            exec(sql);
        login(5, true);
        m_duplicate = std::make_unique<TdmDuplicate>();
        dmDuplicate = m_duplicate.get();
    }
    void TearDown() override
    {
        ReleaseDictionaryWindows();
        dmDuplicate = nullptr;
        m_duplicate.reset();
        RightsFixture::TearDown();
    }
    // The rows of a statement as "id>partner".
    QStringList pairs(const QString& sql, const char* nameColumn)
    {
        SqlQuery query(&db());
        query.setSql(sql);
        query.open();
        QStringList rows;
        for (query.first(); !query.eof(); query.next())
            rows << query.fieldByName(QStringLiteral("id")).value().toString() + u'>'
                        + query.fieldByName(QStringLiteral("DblName")).value().toString();
        EXPECT_TRUE(query.findField(QString::fromLatin1(nameColumn)));
        return rows;
    }
    std::unique_ptr<TdmDuplicate> m_duplicate;
};

TEST_F(DuplicateSearch, EachLikenessFindsItsPairsOncePerPartner)
{
    const struct
    {
        const char* name;
        TDuplicateCriteria criteria;
        QStringList companies;
    } cases[] = {
        {"name", {true, false, false, false}, {"200>Acme", "201>Acme"}},
        // a first phone equal to another's third; empty and Null phones match nothing
        {"phone", {false, true, false, false}, {"200>Bolt", "202>Acme"}},
        // compared as the mail index keeps them; empty addresses match nothing
        {"e-mail", {false, false, false, true}, {"200>Acme", "201>Acme"}},
        // address, city and country all equal; a Null country matches nothing
        {"address", {false, false, true, false}, {"200>Dune", "204>Acme"}},
        // a pair alike in two ways is listed once
        {"name and e-mail", {true, false, false, true}, {"200>Acme", "201>Acme"}},
        {"everything",
         {true, true, true, true},
         {"200>Acme", "201>Acme", "200>Bolt", "202>Acme", "200>Dune", "204>Acme"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(pairs(TdmDuplicate::DuplicateCompaniesSql(c.criteria), "Name"),
                    UnorderedElementsAreArray(c.companies));
    }
    EXPECT_TRUE(TdmDuplicate::DuplicateCompaniesSql({}).isEmpty());
}

TEST_F(DuplicateSearch, ContactPhonesCompareAllFourAgainstTheOthersFirstThree)
{
    const struct
    {
        const char* name;
        TDuplicateCriteria criteria;
        QStringList contacts;
    } cases[] = {
        {"name", {true, false, false, false}, {"30>Ann", "33>Ann"}},
        // Ann's fourth phone is Bob's first; Bob's first is not compared with a fourth
        {"phone", {false, true, false, false}, {"30>Bob"}},
        // the second address of one against the first of the other, either way
        {"e-mail", {false, false, false, true}, {"30>Cid", "32>Ann"}},
        {"address", {false, false, true, false}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(pairs(TdmDuplicate::DuplicateContactsSql(c.criteria), "FullName"),
                    UnorderedElementsAreArray(c.contacts));
    }
}

TEST_F(DuplicateSearch, FoundPairsFillTheResultWindowAndNothingFoundSaysSo)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(dmDuplicate->FindDuplicateCompanies({true, false, false, false}));
    ClientDataSet& found = dmDuplicate->cdDuplicateCompany();
    ASSERT_EQ(found.recordCount(), 2);
    EXPECT_EQ(found.fieldByName(QStringLiteral("EmailAddress")).asString(), QStringLiteral("a@x.org"));
    EXPECT_EQ(found.fieldByName(QStringLiteral("CityName")).asString(), QStringLiteral("Town"));
    EXPECT_EQ(found.fieldByName(QStringLiteral("CountryName")).asString(), QStringLiteral("Land"));
    auto* window = qobject_cast<TdictDuplicate*>(DictionaryWindow(45));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible()) << "shown beside the main window, not waited for";
    EXPECT_TRUE(window->Companies());
    EXPECT_TRUE(window->btnGoTo()->isEnabled());
    EXPECT_FALSE(window->btnEdit()->isEnabled());
    EXPECT_TRUE(boxes.texts().isEmpty());

    // no contact shares an address: a message, no window
    ASSERT_TRUE(dmDuplicate->FindDuplicateContacts({false, false, true, false}));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("No double entries were found.")});
    EXPECT_EQ(DictionaryWindow(44), nullptr);

    // a row deleted in the window deletes its company through the record writer
    window->grdData()->locateKey(201);
    found.deleteRecord();
    EXPECT_EQ(count(QStringLiteral("cm_Company"), QStringLiteral("id = 201")), 0);
}

// The rows of a result list as "id>partner".
QStringList foundPairs(ClientDataSet& found)
{
    QStringList rows;
    for (int r = 0; r < found.recordCount(); ++r)
        rows << found.storedValue(r, found.fieldByName(QStringLiteral("id")).index()).toString() + u'>'
                    + found.storedValue(r, found.fieldByName(QStringLiteral("DblName")).index()).toString();
    return rows;
}

TEST_F(DuplicateSearch, ADeletedRecordLeavesTheResultListWithAllItsPairs)
{
    MessageBoxRecorder boxes;
    // by name Acme 200 and 201 pair, by address Acme 200 and Dune 204
    ASSERT_TRUE(dmDuplicate->FindDuplicateCompanies({true, false, true, false}));
    ClientDataSet& found = dmDuplicate->cdDuplicateCompany();
    auto* window = qobject_cast<TdictDuplicate*>(DictionaryWindow(45));
    ASSERT_NE(window, nullptr);
    EXPECT_THAT(foundPairs(found), UnorderedElementsAreArray({"200>Acme", "200>Dune", "201>Acme", "204>Acme"}));

    // 201 goes: its row and the row naming it as 200's partner leave the list
    ASSERT_TRUE(window->grdData()->locateKey(201));
    found.deleteRecord();
    EXPECT_EQ(count(QStringLiteral("cm_Company"), QStringLiteral("id = 201")), 0);
    EXPECT_THAT(foundPairs(found), UnorderedElementsAreArray({"200>Dune", "204>Acme"}));
    EXPECT_EQ(count(QStringLiteral("cm_Company"), QStringLiteral("id in (200, 204)")), 2) << "only 201 is deleted";

    // 204 goes through the window's own command: nothing of the pair is
    // left, and nothing is to go to
    ASSERT_TRUE(window->grdData()->locateKey(204));
    boxes.answerWith({TMsgDlgBtn::mbYes});
    window->DeleteRecord();
    EXPECT_TRUE(found.isEmpty());
    EXPECT_FALSE(window->btnGoTo()->isEnabled());
    EXPECT_EQ(count(QStringLiteral("cm_Company"), QStringLiteral("id in (200, 204)")), 1);

    // contacts alike: Ann 30 and 33 by name; Ann 30 and Cid 32 by e-mail
    ASSERT_TRUE(dmDuplicate->FindDuplicateContacts({true, false, false, true}));
    ClientDataSet& contacts = dmDuplicate->cdDuplicate();
    EXPECT_THAT(foundPairs(contacts), UnorderedElementsAreArray({"30>Ann", "30>Cid", "32>Ann", "33>Ann"}));
    ASSERT_TRUE(contacts.locate(QStringLiteral("id"), 33));
    contacts.deleteRecord();
    EXPECT_THAT(foundPairs(contacts), UnorderedElementsAreArray({"30>Cid", "32>Ann"}));
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'\n').toStdString(); // the delete's question
}

TEST_F(DuplicateSearch, TheDialogNeedsOneLikenessAndItsModesExcludeEachOther)
{
    MessageBoxRecorder boxes;
    TfrmDuplicate dialog;
    EXPECT_TRUE(dialog.rbContact()->isChecked());
    EXPECT_FALSE(dialog.rbCompany()->isChecked());
    dialog.rbCompany()->setChecked(true);
    EXPECT_FALSE(dialog.rbContact()->isChecked());
    dialog.rbCompany()->setChecked(false);
    EXPECT_TRUE(dialog.rbContact()->isChecked());

    // company mode with only contact likenesses ticked: nothing to look for
    dialog.rbCompany()->setChecked(true);
    dialog.dxCheckName()->setChecked(true);
    dialog.btnOKClick();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Должен быть выбран хотя бы один параметр")});
    EXPECT_EQ(dmDuplicate->cdDuplicateCompany().isActive(), false);

    dialog.dxCheckCompanyPhone1()->setChecked(true);
    dialog.btnOKClick();
    EXPECT_EQ(dmDuplicate->cdDuplicateCompany().recordCount(), 2);
}

TEST_F(DuplicateSearch, TheMenuCommandIsTheAdministratorsOnBothEngines)
{
    MessageBoxRecorder boxes;
    const auto command = FindMainCommand(QStringLiteral("mnuDublicate"));
    ASSERT_TRUE(command) << "registered by the customers module";
    login(15, false);
    command();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Only an administrator can search for double entries.")});

    login(5, true);
    bool shown = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TfrmDuplicate*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    watch.start();
    command();
    EXPECT_TRUE(shown);
}

TEST_F(DuplicateSearch, CancelStopsTheRunningStatement)
{
    // a statement that would read for a very long time: only a stop on the
    // database ends it
    const QString endless = QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000000000) "
        "select count(*) from n");
    TDuplicateSearch search(db().connectionString(), endless);
    int progressSeen = 0;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            // let the statement get going, then press Cancel
            if (++progressSeen == 10)
                progress->findChild<QPushButton*>()->click();
        }
    });
    user.start();
    EXPECT_FALSE(search.Run(nullptr));
    EXPECT_GE(progressSeen, 10);
    EXPECT_TRUE(search.Rows().isEmpty());

    // a failing statement is an error, not a cancel
    TDuplicateSearch failing(db().connectionString(), QStringLiteral("select * from cm_NoSuchTable"));
    EXPECT_THROW(failing.Run(nullptr), Error);
}

// The server goes silent while the search runs (the relay between them
// takes connections and answers nothing): Cancel ends the search at once,
// the windows never stop answering, and nothing found is kept.
TEST_F(DuplicateSearch, CancelEndsASearchWhoseServerWentSilent)
{
    if (!onServer())
        GTEST_SKIP() << "a server that goes silent";
    const QString direct = db().connectionString();
    ServerProxy relay(Connection::connectionValue(direct, QStringLiteral("Host")),
                      Connection::connectionValue(direct, QStringLiteral("Port")).toInt());
    TDuplicateSearch search(relay.route(direct),
                            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                           "where i < 4000000001) select count(*) from n"));
    // the statement runs on the server: it lists it as active
    const auto running = [&] {
        SqlQuery activity(&db());
        activity.setSql(QStringLiteral("select count(*) AS Running from pg_stat_activity where state = 'active' "
                                       "and pid <> pg_backend_pid() and query like '%i < 4000000001%'"));
        activity.open();
        return activity.fieldByName(QStringLiteral("Running")).asInteger() > 0;
    };
    bool cancelled = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (cancelled || !progress || !running())
            return;
        relay.setSilent(true);
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        cancelled = true;
    });
    user.start();
    HeldInterface hold([&relay] { relay.setSilent(false); });
    EXPECT_FALSE(search.Run(nullptr));
    hold.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(hold.held()) << "Cancel held the program while the server was silent";
    EXPECT_TRUE(search.Rows().isEmpty());
}

} // namespace
} // namespace vcrm::test
