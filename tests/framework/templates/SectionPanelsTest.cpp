// The actions and reports panels of a section over a real database.
#include "reports/ReportsModule.h"
#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "controls/TWebStyleLabel.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "core/IEventsListener.h"
#include "reports/ServiceReportRoutines.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/TfrmSectionActionEdit.h"
#include "platform/db/Connection.h"
#include "support/TempDatabase.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vcrm::test {
namespace {

// Checks the two side panels of a section, actions and reports, from database rows to what is on
// screen and back. Each fixture fills the tables, logs a user in and lets make() build the panel,
// hook Heard to its dispatcher and then choose the section, which triggers the load. Heard records
// the events in order, so a test can tell a load from a click or a deletion. Since the records
// pile up, tests clear them before the step they want to look at.
struct Heard : IEventsListener
{
    void HandleEvent(int Code, const QVariant&, QObject* Sender) override
    {
        codes << Code;
        auto* action = qobject_cast<TSectionAction*>(Sender);
        // A sender that is no action adds an empty string, which keeps senders the same length as
        // codes, entry for entry.
        senders << (action ? action->Code() : QString());
    }
    QList<int> codes;
    QStringList senders;
};

// Runs as administrator 5 unless a test logs in someone else before make().
class ActionsPanelTest : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        login(5, true);
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
    }
    void TearDown() override
    {
        // The panel goes before the host it was built on, and while heard, which its dispatcher
        // refers to, still exists.
        panel.reset();
        host.reset();
        RightsFixture::TearDown();
    }
    TfmSectionActionsTemplate& make(int section = 10)
    {
        panel = std::make_unique<TfmSectionActionsTemplate>(host.get());
        // The listener is added before the section is set, because setting it loads the actions at
        // once; added later, it would miss seActionsLoaded.
        panel->Dispatcher().AddListener(&heard);
        panel->SetSectionId(section);
        return *panel;
    }
    QStringList codes() const { return panel->ActionCodes(); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TfmSectionActionsTemplate> panel;
    Heard heard;
};

TEST_F(ActionsPanelTest, LoadsTheSectionsActionsInTheirOrderWithSeparators)
{
    exec("insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) values "
         "(10, 'send', 'Send', 'Mail it', 2, 1), (10, 'PRINT', 'Print', null, 1, 0), (12, 'OTHER', 'Other', null, 1, 0)");
    TfmSectionActionsTemplate& p = make();
    // Position 1 comes before position 2 although it was inserted later, 'send' is shown as SEND,
    // and the action of section 12 is left out.
    EXPECT_EQ(codes(), (QStringList{"PRINT", "SEND"}));
    EXPECT_EQ(heard.codes, QList<int>{seActionsLoaded});
    TSectionAction* send = p.GetAction(1);
    EXPECT_EQ(send->Label()->caption(), QStringLiteral("Send"));
    EXPECT_EQ(send->Label()->toolTip(), QStringLiteral("Mail it"));
    // on screen: the first link, then the separator of the group, then the second
    const QList<QWidget*> shown = p.pnlActions().Controls();
    // Two links and one separator: only Send has BeginGroup set, so Print has nothing above it.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), p.GetAction(0)->Label());
    EXPECT_EQ(shown.at(1), send->Separator());
    EXPECT_EQ(shown.at(2), send->Label());
    // a click tells the listeners which action it was
    heard.codes.clear();
    heard.senders.clear();
    send->Label()->click();
    EXPECT_EQ(heard.codes, QList<int>{seActionClicked});
    EXPECT_EQ(heard.senders, QStringList{"SEND"});
}

TEST_F(ActionsPanelTest, AddEditMoveAndDeleteAsAdministrator)
{
    TfmSectionActionsTemplate& p = make();
    EXPECT_EQ(p.GetActionCount(), 0);
    QString caption;
    // Stands in for the edit dialog; returning true accepts the entry. An id of -1 marks an action
    // not stored yet. The new action is already counted while the editor runs, so the first call
    // on an empty panel sees a count of 1 and names it first1, the second first2.
    p.SetActionEditor([&](const QString& c, TSectionAction& action) {
        caption = c;
        action.SetCode(action.id == -1 ? QStringLiteral("first%1").arg(p.GetActionCount()) : QStringLiteral("renamed"));
        action.Name = QStringLiteral("Action");
        return true;
    });
    p.AddAction();
    EXPECT_EQ(caption, TranslateText(QStringLiteral("Add new action")));
    EXPECT_EQ(scalar(QStringLiteral("select PositionIndex from cm_SectionAction where Code = 'FIRST1'")).toInt(), 1);
    p.AddAction();
    EXPECT_EQ(codes(), (QStringList{"FIRST1", "FIRST2"}));
    EXPECT_EQ(scalar(QStringLiteral("select PositionIndex from cm_SectionAction where Code = 'FIRST2'")).toInt(), 2);

    // the menu follows the action it was opened on
    p.SetCurrentAction(p.GetAction(0));
    // The first of two actions has nowhere to go up, and the last, checked below, nowhere to go
    // down.
    EXPECT_FALSE(p.pmiMoveUp()->isEnabled());
    EXPECT_TRUE(p.pmiMoveDown()->isEnabled());
    p.MoveActionDown();
    EXPECT_EQ(codes(), (QStringList{"FIRST2", "FIRST1"}));
    // After the move FIRST1 stands at index 1, so the current action is picked again by its new
    // place.
    p.SetCurrentAction(p.GetAction(1));
    EXPECT_TRUE(p.pmiMoveUp()->isEnabled());
    EXPECT_FALSE(p.pmiMoveDown()->isEnabled());

    p.SetCurrentAction(p.GetAction(0));
    p.EditAction();
    // The editor took its 'renamed' branch, so the stored action no longer has the id -1.
    EXPECT_EQ(codes(), (QStringList{"RENAMED", "FIRST1"}));

    p.SetCurrentAction(p.GetAction(0));
    MessageBoxRecorder boxes;
    // The answer has to be waiting before DeleteAction asks its question.
    boxes.answerWith({mbYes});
    heard.codes.clear();
    p.DeleteAction();
    EXPECT_EQ(codes(), QStringList{"FIRST1"});
    EXPECT_EQ(count(QStringLiteral("cm_SectionAction"), QStringLiteral("1 = 1")), 1);
    EXPECT_EQ(heard.codes, QList<int>{seActionDeleted});
    ASSERT_EQ(boxes.texts().size(), 1);
    // The question names the action by its Name, 'Action', not by its code RENAMED.
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("'Action'")));
}

// Another administrator's program renames actions and changes their hints
// while this one has the panel open; this one moves an action up, or edits
// one, with the panel's menu. Only what this one changed is written: the
// places moved, or the name typed; the other program's names and hints
// stay. A name typed over one the other program changed meanwhile is not
// written over it: the user is told, and the panel shows what is stored.
TEST_F(ActionsPanelTest, AMoveOrAnEditWritesOnlyWhatItChanged)
{
    struct Case
    {
        const char* name;
        bool move;            // "Move up" on SEND, else "Edit action..." on PRINT naming it "Printed"
        const char* printBy;  // what the other program sets in PRINT's row
        const char* expected; // Code:Name:Description:PositionIndex, in place order
        bool told;            // the user is told the action changed meanwhile
    };
    const Case cases[] = {
        {"moved up", true, "Name = 'Paper', Description = 'On paper'", "SEND:Mail:By mail:1|PRINT:Paper:On paper:2",
         false},
        {"edited", false, "Description = 'On paper'", "PRINT:Printed:On paper:1|SEND:Mail:By mail:2", false},
        {"edited over a newer name", false, "Name = 'Paper', Description = 'On paper'",
         "PRINT:Paper:On paper:1|SEND:Mail:By mail:2", true},
    };
    // A connection of its own to the same database plays the other administrator, so its updates
    // pass the panel by.
    Connection other;
    other.open(m_db.connectionString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each starts again from the same two rows.
        exec("delete from cm_SectionAction");
        exec("insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) values "
             "(10, 'PRINT', 'Print', null, 1, 0), (10, 'SEND', 'Send', 'Mail it', 2, 0)");
        TfmSectionActionsTemplate& p = make();
        // Only the name is touched. The description in the panel's copy is still the old one, so
        // writing the whole record back would wipe out 'On paper'.
        p.SetActionEditor([](const QString&, TSectionAction& action) {
            action.Name = QStringLiteral("Printed");
            return true;
        });
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // These updates must come after make(): the panel has loaded by then, and its copy of both
        // rows is now out of date.
        other.execute(QStringLiteral("update cm_SectionAction set %1 where Code = 'PRINT'")
                          .arg(QLatin1String(c.printBy)));
        other.execute(QStringLiteral("update cm_SectionAction set Name = 'Mail', Description = 'By mail' "
                                     "where Code = 'SEND'"));
        MessageBoxRecorder boxes;
        // SEND is at index 1 and can move up; PRINT at index 0 is the one edited.
        TWebStyleLabel* on = p.GetAction(c.move ? 1 : 0)->Label();
        // the label's menu, where its context-menu event opens it; its item clicked
        p.PopupAt(on, on->mapToGlobal(on->rect().center()));
        QMenu& menu = p.pmnuActions();
        // The click below is aimed by the item's place in the menu, so the menu has to be on
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QAction* item = c.move ? p.pmiMoveUp() : p.pmiEditAction();
        ASSERT_TRUE(item->isEnabled());
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
        QStringList stored;
        QSqlQuery rows(db().database());
        ASSERT_TRUE(rows.exec(QStringLiteral("select Code, Name, Description, PositionIndex from cm_SectionAction "
                                             "order by PositionIndex")));
        while (rows.next())
            stored << QStringLiteral("%1:%2:%3:%4")
                          .arg(rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString())
                          .arg(rows.value(3).toInt());
        // In the first case SEND goes from 2 to 1 and PRINT from 1 to 2, while Mail and Paper, set
        // by the other program, stay. In the second, Printed is stored next to the other program's
        // 'On paper'. In the third, Paper wins over the typed Printed.
        EXPECT_EQ(stored.join(u'|').toStdString(), std::string(c.expected));
        EXPECT_EQ(boxes.texts(), c.told ? QStringList{TranslateText(QStringLiteral("msgListedRecordChangedMeanwhile"))}
                                        : QStringList());
        QStringList shown;
        for (int i = 0; i < p.GetActionCount(); ++i)
            shown << p.GetAction(i)->Code() + u':' + p.GetAction(i)->Name;
        // The panel shows the other program's names too, such as Mail for SEND, which this panel
        // never edited; so it has taken in the stored rows after the action.
        EXPECT_EQ(shown.join(u'|'), c.move ? QStringLiteral("SEND:Mail|PRINT:Paper")
                                           : QStringLiteral("PRINT:%1|SEND:Mail").arg(c.told ? "Paper" : "Printed"));
        host->hide();
        // make() builds the new panel before it lets go of the old one, so without this two panels
        // would share the host for a moment.
        panel.reset();
    }
}

// "Move up" with the mouse when the database refuses the second of the two
// places it stores: the user is told, and neither place is stored nor shown.
TEST_F(ActionsPanelTest, AMoveWhosePlacesCannotBothBeStoredStoresNeither)
{
    exec("insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) values "
         "(10, 'PRINT', 'Print', null, 1, 0), (10, 'SEND', 'Send', null, 2, 0)");
    // Only updates of PRINT's row are refused. SEND's new place can be written by itself, so the
    // unchanged order below shows that it was taken back.
    refuseRowsWhere(db(), QStringLiteral("cm_SectionAction"), QStringLiteral("no_moves"), QStringLiteral("UPDATE"),
                    QStringLiteral("NEW.Code = 'PRINT'"), QStringLiteral("places refused"));
    TfmSectionActionsTemplate& p = make();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    MessageBoxRecorder boxes;
    TWebStyleLabel* on = p.GetAction(1)->Label();
    p.PopupAt(on, on->mapToGlobal(on->rect().center()));
    QMenu& menu = p.pmnuActions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_TRUE(p.pmiMoveUp()->isEnabled());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(p.pmiMoveUp()).center());
    // Waits for the message instead of reading it straight after the click, and gives up after 10
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
    EXPECT_TRUE(boxes.texts().join(u'\n').contains(QStringLiteral("places refused")));
    EXPECT_EQ(column("select Code from cm_SectionAction order by PositionIndex"), (QStringList{"PRINT", "SEND"}));
    // The list in memory must fall back as well, or the panel would show an order that is not
    // stored.
    EXPECT_EQ(codes(), (QStringList{"PRINT", "SEND"}));
    // the refusal gone, the same move stores both places
    acceptNewRows(db(), QStringLiteral("cm_SectionAction"), QStringLiteral("no_moves"));
    p.SetCurrentAction(p.GetAction(1));
    // Called directly this time, so the current action has to be set first; the menu did that
    // through PopupAt.
    p.MoveActionUp();
    EXPECT_EQ(column("select Code from cm_SectionAction order by PositionIndex"), (QStringList{"SEND", "PRINT"}));
    EXPECT_EQ(codes(), (QStringList{"SEND", "PRINT"}));
}

TEST_F(ActionsPanelTest, OtherUsersSeeOnlyRefreshButCanClick)
{
    exec("insert into cm_SectionAction (Section_id, Code, Name, PositionIndex, BeginGroup) values (10, 'GO', 'Go', 1, 0)");
    // The login comes before make(), so the panel is loaded for user 15 and not for the
    // administrator SetUp logged in.
    login(15, false);
    TfmSectionActionsTemplate& p = make();
    p.SetCurrentAction(p.GetAction(0));
    EXPECT_FALSE(p.CanAdd());
    for (QAction* item : {p.pmiAddAction(), p.pmiEditAction(), p.pmiDeleteAction(), p.pmiMoveUp(), p.pmiMoveDown()})
        EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(p.pmiRefresh()->isVisible());
    p.AddAction(); // refused quietly
    // Still the one action inserted above: the call added nothing to the list.
    EXPECT_EQ(p.GetActionCount(), 1);
    heard.codes.clear();
    p.GetAction(0)->Label()->click();
    EXPECT_EQ(heard.codes, QList<int>{seActionClicked});
}

TEST_F(ActionsPanelTest, EditDialogRefusesDuplicateCodesWhateverTheirCase)
{
    exec("insert into cm_SectionAction (Section_id, Code, Name, PositionIndex, BeginGroup) values (10, 'SEND', 'Send', 1, 0)");
    TfmSectionActionsTemplate& p = make();
    TSectionActionList list;
    // The action sits in a list of its own that holds no SEND, so the clash with 'send' cannot be
    // found there; Section_id says which section the code has to be unique in.
    TSectionAction fresh(list);
    fresh.Section_id = 10;
    struct Case
    {
        const char* code;
        const char* name;
        const char* message; // null: accepted
    };
    // Each refused case breaks one rule only, so its message shows which check spoke. The last
    // case differs from the third just by having a name.
    const Case cases[] = {
        {"", "Name", "You must specify action code"},
        {"send", "Another", "Action with specified code already exists"},
        {"NEW", "", "You must specify action name"},
        {"new", "New one", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Every case gets a new dialog over the same action, so no text is left over from the case
        // before.
        TfrmSectionActionEdit form(fresh);
        form.edCode()->setText(QString::fromLatin1(c.code));
        form.edName()->setText(QString::fromLatin1(c.name));
        MessageBoxRecorder boxes;
        const bool ok = form.Validate();
        EXPECT_EQ(ok, c.message == nullptr);
        EXPECT_EQ(boxes.texts(), c.message ? QStringList{TranslateText(QString::fromLatin1(c.message))} : QStringList());
    }
    // Validate is all that was called, so it has already put the accepted entry into the action,
    // with 'new' turned into NEW.
    EXPECT_EQ(fresh.Code(), QStringLiteral("NEW"));
    // the action's own code is no duplicate of itself
    TfrmSectionActionEdit own(*p.GetAction(0));
    MessageBoxRecorder boxes;
    EXPECT_TRUE(own.Validate());
}

// The group tree and the reports are laid out so that one chapter shows the root, a nested group
// and a plain one, while Sales itself has a report of another chapter only.
class ReportsPanelTest : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // the panel lists the reports the reports subsystem says the user may read
        RegisterReportsModule();
        login(5, true);
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        // root / Sales / Monthly, root / Stock (the database comes with its root
        // group); reports of sections 10 and 12
        const QString root = scalar(QStringLiteral("select id from cm_ReportGroup where IsRoot = 1")).toString();
        exec(QStringLiteral("insert into cm_ReportGroup (id, Name, Parent_id, IsRoot) values "
                            "(102, 'Sales', %1, 0), (103, 'Monthly', 102, 0), (104, 'Stock', %1, 0)")
                 .arg(root));
        // the bill a new database ships with is no report of these sections
        exec(QStringLiteral("delete from cm_Report"));
        // 'Items per month' goes in before 'Another month', both in group 103, so a panel that
        // kept the order of the ids would list them the wrong way round for these tests.
        exec(QStringLiteral("insert into cm_Report (id, Name, Code, ReportGroup_id, Chapter, NeedFilterForm) values "
                            "(1, 'Loose list', 'R1', %1, 10, 0), (2, 'Sales by item', 'R2', 102, 12, 0), "
                            "(3, 'Items per month', 'R3', 103, 10, 1), (4, 'Stock sheet', 'R4', 104, 10, 0), "
                            "(5, 'Another month', 'R5', 103, 10, 0)")
                 .arg(root));
    }
    void TearDown() override
    {
        panel.reset();
        host.reset();
        // The hooks belong to the whole program, not to the panel, so they are emptied for the
        // tests that follow.
        SetReportRunnerHooks({});
        RightsFixture::TearDown();
    }
    TfmSectionReportsTemplate& make(int chapter)
    {
        // The callback only counts its calls, which lets a test see whether a click got as far as
        // running it.
        panel = std::make_unique<TfmSectionReportsTemplate>(host.get(), [this] { ++callbacks; });
        // Listening starts before the chapter is set, since that is what loads the reports and
        // sends seReportsLoaded.
        panel->Dispatcher().AddListener(&heard);
        panel->SetChapter(chapter);
        return *panel;
    }
    // What the panel shows, top to bottom: "[caption]" or "link".
    QStringList shown() const
    {
        QStringList texts;
        // Links are told apart from group captions by their class, with the link tried first; a
        // control that is neither adds nothing.
        for (QWidget* w : panel->ShownControls()) {
            if (auto* link = qobject_cast<TWebStyleLabel*>(w))
                texts << link->caption();
            else if (auto* label = qobject_cast<QLabel*>(w))
                texts << u'[' + label->text() + u']';
        }
        return texts;
    }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TfmSectionReportsTemplate> panel;
    Heard heard;
    int callbacks = 0;
};

TEST_F(ReportsPanelTest, ShowsTheChaptersReportsUnderTheirGroupPaths)
{
    TfmSectionReportsTemplate& p = make(10);
    // Report 1 hangs directly on the root, so its heading is "No group". Reports 3 and 5 come
    // under Sales\Monthly, a path that leaves out the root, and are sorted by name. Report 2 is of
    // chapter 12, so no heading for Sales alone appears.
    EXPECT_EQ(shown(), (QStringList{"[No group]", "Loose list", "[Sales\\Monthly]", "Another month",
                                    "Items per month", "[Stock]", "Stock sheet"}));
    EXPECT_FALSE(p.GetMessageVisible());
    EXPECT_EQ(heard.codes, QList<int>{seReportsLoaded});
    // a section without reports says so
    p.SetChapter(5);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(p.GetMessageVisible());
}

TEST_F(ReportsPanelTest, OtherUsersSeeOnlyTheReportsTheyMayRead)
{
    // User 15 may read report 4 by a right of his own and report 5 through group 7. The right on
    // report 1 belongs to contact 16 and must not count for him.
    exec("insert into cm_admReportRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(4, 15, null, 1, 0), (5, null, 7, 1, 0), (1, 16, null, 1, 1)");
    login(15, false);
    make(10);
    // "No group" disappears together with its only report. Sales\Monthly stays for report 5,
    // though report 3 beside it is hidden.
    EXPECT_EQ(shown(), (QStringList{"[Sales\\Monthly]", "Another month", "[Stock]", "Stock sheet"}));
}

TEST_F(ReportsPanelTest, LinksFollowTheEnabledStateAndRunThroughTheCallback)
{
    TfmSectionReportsTemplate& p = make(10);
    p.SetReportsEnabled(false);
    // The group captions are passed over; only the links are expected to follow the flag.
    for (QWidget* w : p.ShownControls())
        if (qobject_cast<TWebStyleLabel*>(w)) {
            EXPECT_FALSE(w->isEnabled());
        }
    p.SetReportsEnabled(true);
    // without the report module a run says that reports are unavailable
    MessageBoxRecorder boxes;
    // Index 0 is the "No group" caption, so index 1 is the first link, 'Loose list'.
    auto* link = qobject_cast<TWebStyleLabel*>(p.ShownControls().at(1));
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("Reports are not available"))});
    // The run ended at the message, so the callback was not reached.
    EXPECT_EQ(callbacks, 0);
}

TEST_F(ReportsPanelTest, ARootListedBelowItsOwnGroupEndsTheWalkThere)
{
    // the root under Sales\Monthly: the walk does not go round again
    exec("update cm_ReportGroup set Parent_id = 103 where IsRoot = 1");
    // The parents now form a ring, 103 to 102 to the root and back to 103. Loading has to come to
    // an end, and with the same headings as for the proper tree.
    make(10);
    EXPECT_EQ(shown(), (QStringList{"[No group]", "Loose list", "[Sales\\Monthly]", "Another month",
                                    "Items per month", "[Stock]", "Stock sheet"}));
}

TEST_F(ReportsPanelTest, WithoutARootGroupNothingIsFound)
{
    exec("update cm_ReportGroup set IsRoot = 0");
    TfmSectionReportsTemplate& p = make(10);
    // An id of -1 means that no root was found. The reports of chapter 10 are still in the table,
    // yet none is listed and the panel shows its message, as for a section without reports.
    EXPECT_EQ(p.Root().id, -1);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(p.GetMessageVisible());
}

} // namespace
} // namespace vcrm::test
