/*
 * Runs the marketing section against a seeded database and checks what it shows and what it
 * stores. The fixture adds rights, groups and memberships, then a test opens the section through
 * its registered opener, drives it through its controls or methods, and compares the shared
 * dmMarketing datasets with direct SQL counts. SQL run by a test bypasses those datasets, so they
 * show it only after the section reads or recounts. Modal dialogs block the call that opens them,
 * so a repeating timer started beforehand answers them from inside their event loop. Message boxes
 * go to a MessageBoxRecorder, which also supplies scripted answers.
 */
#include "MarketingFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/WebPanelStateStore.h"
#include "core/MessageBoxRecorder.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/templates/TDetailsPanel.h"
#include "marketing/TMarketingGroupRules.h"
#include <gmock/gmock.h>
#include "support/TempDatabase.h"
#include "marketing/TfmEventAudience.h"
#include "marketing/TfmMarketing.h"
#include "marketing/TfrmDateInput.h"
#include "marketing/TfrmMarketingEdit.h"
#include "marketing/TfrmMarketingGroupEdit.h"
#include "controls/TWebStyleButton.h"
#include "platform/i18n/TranslateText.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// The section as the main window makes it, over campaigns 1 "Fair" and
// 2 "Letter" and 3 "Hidden": User (15) may read 1 himself and 2 through his
// contact group 7, not 3. Group "Fairs" holds 1; "Mine" is User's private
// group below it with "Deep" below that; "Smart" is dynamic.
class MarketingSection : public MarketingFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because the statements below build on its rows: campaigns 1 and 2
        // are given rights and memberships here, but only campaign 3 is inserted.
        MarketingFixture::SetUp();
        // Has to precede the LastGroup write below, so that this write and the options stored by
        // the tests land in a file in the test's own directory.
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        // each test starts in the root, whatever group an earlier one left
        WriteRegistryInteger(QStringLiteral("Marketing\\LastGroup"), QStringLiteral("Group_id"), 0);
        exec("insert into cm_MarketingEvent (id, Name) values (3, 'Hidden')");
        exec("insert into cm_admMarketingEventRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (2, null, 7, 1, 0), (3, 16, null, 1, 1)");
        root = scalar("select id from cm_MarketingEventGroup where IsRoot = 1").toLongLong();
        // Both %1 marks take the one arg(root), so Fairs and Smart hang directly under the root,
        // while Mine and Deep form a chain below Fairs. The tests locate these groups by the fixed
        // ids 50 to 53.
        exec(QStringLiteral("insert into cm_MarketingEventGroup (id, Name, Parent_id, IsRoot, IsPrivate, Owner_id, "
                            "IsFiltered) values (50, 'Fairs', %1, 0, 0, null, 0), (51, 'Mine', 50, 0, 1, 15, 0), "
                            "(52, 'Deep', 51, 0, 1, 15, 0), (53, 'Smart', %1, 0, 0, null, 1)")
                 .arg(root));
        // Campaign 1 is in both 50 and 51, so deleting 51 must still leave it in 50. Campaign 2 is
        // only in 52, which makes it invisible while group 50 is current.
        exec("insert into cm_EventInGroup (MarketingEvent_id, MarketingGroup_id) values (1, 50), (1, 51), (2, 52)");
        // Comes after the inserts, since those rows carry explicit ids that a generated id could
        // otherwise run into.
        SchemaInstaller::moveIdentitiesPastRows(db());
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        // The frame goes before the host that was handed to its opener: a QWidget deletes its
        // children, so the other order could destroy the frame twice. A test that never opened the
        // section leaves a null pointer here, which delete accepts.
        delete frame;
        host.reset();
        // Takes back the store that SetUp installed globally, so it does not outlive this test.
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        MarketingFixture::TearDown();
    }
    // Creates the section the way a caller of the registered opener would, and keeps it in frame
    // for TearDown. A test that opens a second section must first delete the old one and clear
    // frame, because the pointer is simply overwritten. The check is an EXPECT because a fatal
    // gtest assertion can only return from a void function.
    TfmMarketing& open()
    {
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bMarketing"));
        EXPECT_NE(opener, nullptr);
        frame = static_cast<TfmMarketing*>(opener->create(host.get()));
        return *frame;
    }
    // Reads the loaded campaign list row by row through storedValue, with no navigation call, so a
    // test can ask for the names without choosing another current campaign. The result is sorted,
    // which keeps expectations independent of the list's own order; a closed dataset gives an
    // empty list.
    QStringList names()
    {
        QStringList list;
        ClientDataSet& d = dmMarketing->cdMarketingEvent();
        for (int r = 0; d.isActive() && r < d.recordCount(); ++r)
            list << d.storedValue(r, d.fieldByName(QStringLiteral("Name")).index()).toString();
        list.sort();
        return list;
    }

    std::unique_ptr<QWidget> host;
    // Owned by the fixture as a raw pointer: either TearDown deletes it or a test does so early
    // through std::exchange, which leaves null behind.
    TfmMarketing* frame = nullptr;
    qint64 root = 0;
};

} // namespace

TEST_F(MarketingSection, TheUserReadsHisCampaignsInTheChosenGroupAndTheSameListIsNotReadTwice)
{
    TfmMarketing& section = open();
    EXPECT_TRUE(section.Groups()->GetIsRoot());
    EXPECT_EQ(names(), (QStringList{"Fair", "Letter"})) << "rights of his own and of his group";
    // The later check for reads + 1 covers two steps at once: the refresh with nothing changed
    // must add no read, and the move to group 50 exactly one.
    const int reads = section.ReadCount();
    EXPECT_FALSE(section.RefreshEvents());
    ASSERT_TRUE(section.Groups()->Locate(QStringLiteral("id"), 50));
    EXPECT_EQ(names(), QStringList{"Fair"});
    EXPECT_EQ(section.ReadCount(), reads + 1);
    EXPECT_EQ(section.LastGroupId(), 50);
    // a dynamic group narrows only through its filter: empty, all readable
    ASSERT_TRUE(section.Groups()->Locate(QStringLiteral("id"), 53));
    EXPECT_EQ(names(), (QStringList{"Fair", "Letter"}));
    // the group is kept for the next start
    section.SaveLastGroup();
    // SetUp stored group 0 and this section is gone before the next one opens, so the 53 found
    // below can only come from what SaveLastGroup wrote.
    delete std::exchange(frame, nullptr);
    TfmMarketing& again = open();
    EXPECT_EQ(again.Groups()->GetGroupId(), 53);
}

TEST_F(MarketingSection, GroupRightsDropRulesAndDroppedCampaignsJoinOnce)
{
    auto rules = std::make_shared<TMarketingGroupRules>();
    bool deletable = false;
    // Captures the flag by reference, so the loop below switches the answer by assigning
    // deletable, without replacing the callback.
    rules->CampaignDeletable = [&] { return deletable; };
    const auto row = [](qint64 id, int isRoot, bool priv, bool filtered) {
        TGroupRow g;
        g.Id = id;
        g.IsRoot = isRoot;
        g.IsPrivate = priv;
        g.OwnerId = priv ? QVariant(15) : QVariant();
        g.IsFiltered = filtered;
        return g;
    };
    // change is the expected CanChange; dropLocked and dropDeletable are the expected
    // CanDropRowsOn while CampaignDeletable answers false and then true. Only the public plain
    // group depends on that answer: the private one accepts drops either way, the root and the
    // dynamic group in neither case.
    struct Case { const char* name; TGroupRow group; bool change, dropLocked, dropDeletable; };
    const Case cases[] = {
        {"root", row(1, 1, false, false), false, false, false},
        {"public plain", row(50, 0, false, false), false, false, true},
        {"private plain", row(51, 0, true, false), true, true, true},
        {"public dynamic", row(53, 0, false, true), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules->CanChange(c.group), c.change);
        deletable = false;
        EXPECT_EQ(rules->CanDropRowsOn(c.group), c.dropLocked);
        deletable = true;
        EXPECT_EQ(rules->CanDropRowsOn(c.group), c.dropDeletable);
    }
    // three campaigns dropped on a group that holds one of them
    EXPECT_EQ(rules->PutDroppedRows(50, {1, 2, 3}), true);
    // Group 50 started with campaign 1, so only 2 and 3 are new: 1 + 2 = 3 rows, where a second
    // row for campaign 1 would make 4.
    EXPECT_EQ(count("select count(*) from cm_EventInGroup where MarketingGroup_id = 50"), 3);
    // The result is the number of campaigns that joined; 1 and 2 are both members by now, so it is
    // 0.
    EXPECT_EQ(TMarketingGroupRules::PutEventsInGroup(50, {1, 2}), 0);
}

// Campaigns dropped on a group join it together: when one is refused, none
// joins, the refusal reaches the command, and the memberships list holds
// no row the database did not keep.
TEST_F(MarketingSection, DroppedCampaignsOfWhichOneIsRefusedLeaveTheGroupAsItWas)
{
    TMarketingGroupRules rules;
    const qint64 before = count("select count(*) from cm_EventInGroup where MarketingGroup_id = 50");
    // The refused campaign stands last in the dropped list, with 2 as a new member ahead of it and
    // 1 already in the group. An unchanged count therefore shows that 2 did not stay either.
    refuseRowsWhere(db(), QStringLiteral("cm_EventInGroup"), QStringLiteral("no_members"), QStringLiteral("INSERT"),
                    QStringLiteral("NEW.MarketingEvent_id = 3"), QStringLiteral("members refused"));
    try {
        rules.PutDroppedRows(50, {1, 2, 3});
        // Reached only when PutDroppedRows returns normally. ADD_FAILURE records the failure
        // without throwing, so the checks after the catch still run.
        ADD_FAILURE() << "the refusal was not passed on";
    } catch (const std::exception& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("members refused"));
    }
    EXPECT_EQ(count("select count(*) from cm_EventInGroup where MarketingGroup_id = 50"), before);
    ClientDataSet& memberships = dmMarketing->cdEventInGroup();
    EXPECT_FALSE(memberships.isEditing());
    // the list was last opened for the refused campaign, which is in no group
    ASSERT_TRUE(memberships.isActive());
    EXPECT_FALSE(memberships.locate(QStringLiteral("MarketingGroup_id"), 50));
    acceptNewRows(db(), QStringLiteral("cm_EventInGroup"), QStringLiteral("no_members"));
}

TEST_F(MarketingSection, DeletingAGroupTakesItsSubgroupsAndMembershipsTogether)
{
    TfmMarketing& section = open();
    ASSERT_TRUE(section.Groups()->Locate(QStringLiteral("id"), 51));
    EXPECT_TRUE(section.Groups()->CanChangeGroup());
    MessageBoxRecorder boxes;
    // The answer has to be queued before DeleteGroup, which asks for confirmation and gets Yes
    // from the recorder.
    boxes.answerWith({mbYes});
    ASSERT_TRUE(section.Groups()->DeleteGroup());
    EXPECT_EQ(count("select count(*) from cm_MarketingEventGroup where id in (51, 52)"), 0);
    // The two memberships that go are campaign 1 in 51 and campaign 2 in 52; the campaigns' rows
    // in other groups are counted separately below.
    EXPECT_EQ(count("select count(*) from cm_EventInGroup where MarketingGroup_id in (51, 52)"), 0);
    EXPECT_EQ(count("select count(*) from cm_EventInGroup where MarketingGroup_id = 50"), 1) << "others stay";
    // a public group is the administrators'
    ASSERT_TRUE(section.Groups()->Locate(QStringLiteral("id"), 50));
    EXPECT_FALSE(section.Groups()->CanChangeGroup());
}

TEST_F(MarketingSection, AddingAudienceBringsTheCoverageOfTheCampaignRowUpToDate)
{
    // The login comes before open(), so the section is built and its list read with the
    // administrator's rights rather than User's.
    login(5, true);
    TfmMarketing& section = open();
    ASSERT_TRUE(dmMarketing->cdMarketingEvent().locate("id", 1));
    TDetailsPanel* pages = section.DetailsPanel();
    ASSERT_NE(pages, nullptr);
    section.pcDetail()->setActivePage(pages->Page(QStringLiteral("tsSubject")));
    TfmEventAudience* audience = section.AudiencePage();
    ASSERT_NE(audience, nullptr);
    ASSERT_TRUE(audience->btnNewSubject()->isEnabled());
    // Inserted by plain SQL, so the campaign row still holds its old figures until
    // UpdateEventFigures recounts them: four members with one response give 1 / 4 = 25 percent.
    exec("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) values (1, 15, 1), (1, 16, 0), "
         "(1, 17, 0), (1, 20, 0)");
    section.UpdateEventFigures(true);
    const ClientDataSet& events = dmMarketing->cdMarketingEvent();
    EXPECT_EQ(events.fieldByName("PlanningCoverage").asInteger(), 4);
    EXPECT_EQ(events.fieldByName("RealRespCount").asInteger(), 1);
    EXPECT_DOUBLE_EQ(events.fieldByName("RealRespPercent").asFloat(), 25.0);
    // The dataset checks above would also pass on a change held only in memory; this one proves
    // that the coverage reached the table.
    EXPECT_EQ(count("select PlanningCoverage from cm_MarketingEvent where id = 1"), 4);
}

// Another user deletes the campaign while this one looks at its audience:
// Add, its source dialog closed, brings the figures up to date on a campaign
// that is gone. The command ends with one box that says so, and the list
// shows the campaigns as stored.
TEST_F(MarketingSection, AddingAudienceToACampaignDeletedMeanwhileSaysItIsGone)
{
    login(5, true);
    TfmMarketing& section = open();
    // The button is pressed with a real mouse event further down, so the section is laid out in
    // the host and shown first.
    host->layout()->addWidget(&section);
    host->show();
    ASSERT_TRUE(dmMarketing->cdMarketingEvent().locate("id", 1));
    section.pcDetail()->setActivePage(section.DetailsPanel()->Page(QStringLiteral("tsSubject")));
    TfmEventAudience* audience = section.AudiencePage();
    ASSERT_NE(audience, nullptr);
    ASSERT_TRUE(audience->btnNewSubject()->isEnabled());
    // the other user's delete
    exec("delete from cm_EventInGroup where MarketingEvent_id = 1");
    exec("delete from cm_admMarketingEventRight where Subj_id = 1");
    exec("delete from cm_MarketingEvent where id = 1");

    MessageBoxRecorder boxes;
    // The click below does not return while the source dialog is open. This timer fires inside the
    // dialog's own event loop and sends Escape to whatever modal widget is active, every 20 ms
    // until it is stopped.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    user.start(20);
    QTest::mouseClick(audience->btnNewSubject(), Qt::LeftButton);
    user.stop();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"))});
    EXPECT_EQ(names(), (QStringList{"Hidden", "Letter"}));
    EXPECT_NE(dmMarketing->cdMarketingEvent().fieldByName("id").asInteger(), 1);
    EXPECT_EQ(count("select count(*) from cm_EventMember where MarketingEvent_id = 1"), 0);
    // Campaign 2 is still in the list after the reload, and its coverage must stay 0: the recount
    // meant for the deleted campaign may not land on a neighbour.
    EXPECT_EQ(count("select PlanningCoverage from cm_MarketingEvent where id = 2"), 0);
}

TEST_F(MarketingSection, TheStageCommandLaysOutTheTypesStagesFromTheDateChosen)
{
    login(5, true);
    TfmMarketing& section = open();
    ASSERT_TRUE(dmMarketing->cdMarketingEvent().locate("id", 1));
    // the date dialog: a user types Thursday 2 May 2024 and presses OK
    QStringList shownDates;
    QTimer driver;
    driver.setInterval(5);
    // Ticks before the dialog appears do nothing. Once it is active, the offered text is recorded
    // before it is overwritten, so a single entry in shownDates shows both the default date and
    // that the dialog came up once.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TfrmDateInput*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shownDates << dialog->edtDate->text();
        dialog->edtDate->setText(QStringLiteral("02.05.2024"));
        dialog->btnOK()->click();
    });
    driver.start();
    section.FillMarketingEventStages();
    driver.stop();
    EXPECT_EQ(shownDates, QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))})
        << "without a preparation date the dialog offers today";
    EXPECT_EQ(count("select count(*) from cm_EventStageInEvent where MarketingEvent_id = 1"), 2);
    // substr keeps the first ten characters, the yyyy-MM-dd part of the stored value. Starting
    // from 2 May, the later of the two stages ends on 8 May.
    EXPECT_EQ(scalar("select substr(max(DateEnd), 1, 10) from cm_EventStageInEvent where MarketingEvent_id = 1")
                  .toString(),
              QStringLiteral("2024-05-08"));
    // a campaign without a type only warns
    MessageBoxRecorder boxes;
    // On failure the message lists the loaded campaigns and the current group, which tells a
    // missing row from a wrong group.
    ASSERT_TRUE(dmMarketing->cdMarketingEvent().locate("id", 2)) << names().join(u',').toStdString() << " group "
                                                                  << section.Groups()->GetGroupId();
    section.FillMarketingEventStages();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgMarketingTypeMustBeSet"))});
}

TEST_F(MarketingSection, TheCardsCalcBoxesRecountFromTheAudienceAndLockTheirEdits)
{
    login(5, true);
    TfmMarketing& section = open();
    // Contacts 16 and 17 appear twice, once without and once with a response. The seven rows cover
    // five contacts, so the expected coverage of 7 shows that rows are counted, and the three rows
    // with HasResponse 1 give the 3 responses.
    exec("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) values (1, 15, 1), (1, 16, 0), "
         "(1, 17, 0), (1, 20, 0), (1, 5, 0), (1, 16, 1), (1, 17, 1)");
    exec("update cm_MarketingEvent set CalcCoverage = 0, CalcResp = 0, PlanningCoverage = 0 where id = 1");
    // The rows above were changed by SQL, so the list is forced to read again before the card
    // works on it.
    section.RefreshEvents(true);
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    ASSERT_TRUE(events.locate("id", 1));
    TfrmMarketingEdit* card = section.Card();
    ASSERT_NE(card, nullptr);
    events.edit();
    card->chCalcCoverage->setChecked(true);
    // Called directly because setChecked does not emit clicked; a handler tied to that signal
    // would not run from the line above.
    card->CalcCoverageClicked(true);
    EXPECT_EQ(events.fieldByName("PlanningCoverage").asInteger(), 7);
    EXPECT_FALSE(card->edtPlanningCoverage->isEnabled());
    // the responses count even while the stored coverage is still 0
    card->chCalcResp->setChecked(true);
    card->CalcRespClicked(true);
    EXPECT_EQ(events.fieldByName("RealRespCount").asInteger(), 3);
    // The coverage of 7 exists only in the unsaved edit, while the table still holds 0. The
    // percentage stays 0 instead of becoming 3 / 7, about 42.9.
    EXPECT_EQ(events.fieldByName("RealRespPercent").asFloat(), 0.0);
    EXPECT_FALSE(card->edtRealRespCount->isEnabled());
    events.cancel();
}

// OK on a campaign that ends before it begins is refused; an empty planned
// close counts as the earliest day, and the refusal says it is missing.
TEST_F(MarketingSection, ACampaignEndingBeforeItBeginsIsRefusedAndAnEmptyCloseIsSaidToBeMissing)
{
    login(5, true);
    TfmMarketing& section = open();
    ClientDataSet& events = dmMarketing->cdMarketingEvent();
    ASSERT_TRUE(events.locate("id", 1));
    TfrmMarketingEdit* card = section.Card();
    ASSERT_NE(card, nullptr);
    const struct
    {
        QVariant end;
        // A translation key, not the text itself; it is translated before being compared with the
        // box.
        const char* says;
    } cases[] = {{QVariant(), "msgCampaignCloseDateMissing"},
                 {QDateTime(QDate(2024, 4, 30), QTime(0, 0)), "msgCompaignBeginDateMustBeLessThenEndDate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // A fresh recorder for each case, so that exactly one box is expected each time.
        MessageBoxRecorder boxes;
        events.edit();
        events.fieldByName("DateBegin").setValue(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
        events.fieldByName("DateEnd").setValue(c.end);
        card->btnOK()->click();
        EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QString::fromLatin1(c.says))});
        EXPECT_TRUE(events.isEditing()) << "nothing was saved";
        // Drops the refused values, so the next case starts its edit from the stored row.
        events.cancel();
    }
}

TEST_F(MarketingSection, ACampaignOutsideTheCurrentGroupIsFoundInTheRoot)
{
    TfmMarketing& section = open();
    ASSERT_TRUE(section.Groups()->Locate(QStringLiteral("id"), 50));
    ASSERT_EQ(names(), QStringList{"Fair"});
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bMarketing"));
    TSectionRequest request;
    request.id = 2;
    // Campaign 2 is readable but not in group 50, so locate succeeds only by moving the section to
    // the root, which the next check confirms.
    EXPECT_TRUE(opener->locate(&section, request));
    EXPECT_TRUE(section.Groups()->GetIsRoot());
    EXPECT_EQ(dmMarketing->cdMarketingEvent().fieldByName("Name").asString(), QStringLiteral("Letter"));
    request.id = 3; // not readable: not found anywhere
    EXPECT_FALSE(opener->locate(&section, request));
}

TEST_F(MarketingSection, TheGanttAndMailOptionsAreStoredOnEveryChangeAndReadBack)
{
    TfmMarketing& section = open();
    EXPECT_FALSE(section.dxShowFact()->isChecked());
    EXPECT_TRUE(section.dxShowEditWindow()->isChecked()) << "on by default";
    section.dxUseTemplate()->setChecked(false);
    // The default of -1 is neither stored state, so a 0 or 1 read back proves that the option was
    // written at the moment of the click, with no save call in between.
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("fmMarketing\\Gantt"), QStringLiteral("dxUseTemplate"), -1), 0);
    section.dxShowFact()->setChecked(true);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("fmMarketing\\Gantt"), QStringLiteral("ShowFactOnGantt"), -1), 1);
    delete std::exchange(frame, nullptr);
    TfmMarketing& again = open();
    EXPECT_TRUE(again.dxShowFact()->isChecked());
    EXPECT_FALSE(again.dxUseTemplate()->isChecked());
    EXPECT_TRUE(again.dxShowEditWindow()->isChecked());
}

TEST_F(MarketingSection, AGroupHoldingCampaignsCannotBecomeDynamicAndOnlyAnAdministratorSetsPrivate)
{
    // This test needs no section: it opens the groups dataset itself and hands it to the rules
    // object, so frame stays null.
    dmMarketing->cdMarketingEventGroup().open();
    ClientDataSet& groups = dmMarketing->cdMarketingEventGroup();
    ASSERT_TRUE(groups.locate("id", 51)); // User's private group holding campaign 1
    groups.edit();
    MessageBoxRecorder boxes;
    int passes = 0;
    bool privateEnabled = true;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TfrmMarketingGroupEdit*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The first pass tries to make the group dynamic and presses OK; a second pass happens
        // only if that left the dialog open, and then closes it. The count of 2 checked below is
        // therefore the proof that OK was refused.
        if (++passes == 1) {
            privateEnabled = dialog->chPrivate->isEnabled();
            dialog->chDynamic->setChecked(true);
            dialog->btnOK()->click(); // refused: the dialog stays
        } else {
            dialog->reject();
        }
    });
    driver.start();
    TMarketingGroupRules rules;
    EXPECT_FALSE(rules.ShowEditDialog(groups, QStringLiteral("Edit group"), nullptr, {}));
    driver.stop();
    // The test began this edit itself, so it also ends it after the dialog was rejected.
    groups.cancel();
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(privateEnabled);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantMakeDynamicGroup_GroupMustBeEmpty"))});
    EXPECT_EQ(count("select IsFiltered from cm_MarketingEventGroup where id = 51"), 0);
}

// Another instance changed the campaign's code and figures after this one
// read the list; a tick on «Отклик» in the audience recounts the campaign by
// itself, and its save is asked about. Whatever the answer, the list leaves
// its edit, shows what is stored, and its buttons and refresh work again.
TEST_F(MarketingSection, ARecountAnsweredAnyWayLeavesTheCampaignListUsableAndShowingWhatIsStored)
{
    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
    };
    const Case kCases[] = {{"his version kept", mbYes}, {"the stored row taken", mbNo}, {"cancelled", mbCancel}};
    login(5, true);
    // A connection of its own to the same database, so its update reaches the table without
    // passing through this program's datasets.
    Connection other; // the second program instance
    other.open(m_db.connectionString());
    host->resize(1000, 700);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Every round starts from the same state: code A, zero figures, no modification stamp and
        // three members without a response. Without this reset, the code B and the tick of one
        // round would carry over into the next.
        exec("delete from cm_EventMember");
        exec("update cm_MarketingEvent set Code = 'A', RealRespCount = 0, RealRespPercent = 0, RecordModifier_id = null, "
             "EditDate = null where id = 1");
        exec("insert into cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) values (1, 15, 0), (1, 16, 0), "
             "(1, 17, 0)");
        // Opened while the code is still A; the other connection writes B only after the list and
        // the audience are loaded. This order makes the row in memory stale and so provokes the
        // question.
        TfmMarketing& section = open();
        ClientDataSet& events = dmMarketing->cdMarketingEvent();
        ASSERT_TRUE(events.locate("id", 1));
        section.pcDetail()->setActivePage(section.DetailsPanel()->Page(QStringLiteral("tsSubject")));
        TfmEventAudience* audience = section.AudiencePage();
        ASSERT_NE(audience, nullptr);
        ASSERT_EQ(dmMarketing->cdEventMember().recordCount(), 3);
        // his editor saved it: the stamps say who and when
        other.execute(QStringLiteral("update cm_MarketingEvent set Code = 'B', RecordModifier_id = 16, "
                                     "EditDate = '2026-01-02 10:00:00' where id = 1"));

        MessageBoxRecorder boxes;
        boxes.answerWith({c.answer});
        QTreeView* view = audience->grdSubject()->view();
        const int tick = audience->grdSubject()->columnOfField(QStringLiteral("HasResponse"));
        // visualRect answers in viewport coordinates, which is why the click below goes to the
        // viewport and not to the view. The rectangle is valid only for a cell that is laid out,
        // hence the shown and exposed host.
        const QRect cell = view->visualRect(view->model()->index(0, tick));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(u'\n').toStdString();
        EXPECT_FALSE(events.isEditing());
        EXPECT_FALSE(dmMarketing->cdEventMember().isEditing());
        // the figures are counted into the row by a statement of their own
        EXPECT_EQ(count("select RealRespCount from cm_MarketingEvent where id = 1"), 1);
        EXPECT_EQ(count("select count(*) from cm_EventMember where HasResponse = 1"), 1) << "the tick itself is stored";
        ASSERT_TRUE(events.locate("id", 1));
        // B is expected after each of the three answers, even when his own version is kept: the
        // recount touched the figures, not the code, so the other instance's code stands.
        EXPECT_EQ(events.fieldByName("Code").asString(), QStringLiteral("B")) << "the list shows what is stored";
        EXPECT_EQ(events.fieldByName("RealRespCount").asInteger(), 1);
        EXPECT_EQ(dmMarketing->cdEventMember().recordCount(), 3);

        // the list is usable: its buttons open the campaign, a refresh reads it
        EXPECT_TRUE(section.btnEdit()->isEnabled());
        EXPECT_TRUE(section.btnNew()->isEnabled());
        int opened = 0;
        QTimer closer;
        closer.setInterval(5);
        // Rejects the editor as soon as it is modal, since the click on btnEdit waits for it.
        // opened must be exactly 1, which shows that the button worked and that the editor closed
        // at the first attempt.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* editor = qobject_cast<TfrmMarketingEdit*>(QApplication::activeModalWidget())) {
                ++opened;
                editor->reject();
            }
        });
        closer.start();
        QTest::mouseClick(section.btnEdit(), Qt::LeftButton);
        EXPECT_EQ(opened, 1) << "Изменить opens the campaign";
        closer.stop();
        QTest::mouseClick(section.btnRefresh(), Qt::LeftButton);
        EXPECT_FALSE(events.isEditing());
        EXPECT_EQ(names(), (QStringList{"Fair", "Hidden", "Letter"})) << "an administrator reads every campaign";
        // The next round calls open() again and would overwrite the pointer; clearing it here also
        // keeps TearDown from deleting the last section twice.
        delete std::exchange(frame, nullptr);
    }
}
