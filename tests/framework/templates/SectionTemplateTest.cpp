// The section frame template: a small section assembled from it shows its
// panels and pages, its parts hear each other through it, the script runs
// with its objects registered, and the layout is kept per user.
#include "TemplateFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"
#include "reports/ReportsModule.h"
#include "reports/TdmReport.h"
#include "framework/ScriptObjects.h"
#include "platform/script/ScriptError.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmItemGroups.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TSectionPartAdapters.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "platform/data/Param.h"
#include "support/MouseDrag.h"

#include <QDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

// Gives every test a seeded database, a logged-in user and a layout storage. A test normally calls
// build and then reads the fakes' counters or the messages the script left in heard.
class SectionTemplateTest : public SectionDataFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because exec and db below work on what it sets up; TearDown undoes
        // the steps in the opposite order.
        SectionDataFixture::SetUp();
        RegisterScriptObjects(); // as the program does at start: SectionData and the other objects
        login(5, true);
        m_storage = std::make_unique<TStorage>(TStorage::defaultRoot());
        Storage = m_storage.get();
        // The positions fix the order of the actions, so GetAction(0) is SEND in the tests.
        exec("insert into cm_SectionAction (Section_id, Code, Name, PositionIndex, BeginGroup) values "
             "(10, 'SEND', 'Send to the customer', 1, 0), (10, 'ARCHIVE', 'Archive', 2, 1)");
    }
    void TearDown() override
    {
        // Destroying the section saves its layout and runs its OnDestroy script. It therefore goes
        // while Storage, the database and the host it was given as owner still exist.
        section.reset();
        host.reset();
        Storage = nullptr;
        m_storage.reset();
        SectionDataFixture::TearDown();
    }

    // Stores the script a section of this object name will run, so call it before the section is
    // initialized. The old row is deleted first to leave one script per name, and the values are
    // bound because script texts contain quotes and line breaks. A failed ASSERT here leaves this
    // helper but does not stop the calling test.
    void setScript(const QString& objectName, const QString& text)
    {
        db().execute(QStringLiteral("delete from cm_EditFormScript where Code = '%1'").arg(objectName));
        QSqlQuery q(db().database());
        q.prepare(QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values (?, ?)"));
        q.addBindValue(objectName);
        q.addBindValue(text);
        ASSERT_TRUE(q.exec());
    }

    // Makes a fresh host and section and takes the section through Initialize, Activate and
    // ShowIn. With activate false the section stays initialized but deaf to its parts' events.
    // Before a second call in one test, reset the section: the first assignment here destroys the
    // old host.
    TestSection& build(int sectionId = 10, bool activate = true)
    {
        host = std::make_unique<QWidget>();
        new QVBoxLayout(host.get());
        section = std::make_unique<TestSection>(host.get(), QStringLiteral("Library\\5"), sectionId);
        // Set before Initialize, because OnCreate runs there and may already show a message.
        section->GetScripter().setMessageHandler([this](const QString& text) { heard << text; });
        section->Initialize();
        if (activate)
            section->Activate();
        section->ShowIn(host.get());
        return *section;
    }

    std::unique_ptr<TStorage> m_storage;
    std::unique_ptr<QWidget> host;
    // Declared after the host, so it would also be destroyed before it if TearDown did not do so.
    std::unique_ptr<TestSection> section;
    // Messages pile up in the order heard, including those from building the section, so tests
    // clear it before the step they measure.
    QStringList heard;
};

TEST_F(SectionTemplateTest, AssembledSectionShowsItsPartsInTheirPanels)
{
    TestSection& s = build();
    EXPECT_EQ(s.Actions()->parentWidget(), s.pnlActions());
    EXPECT_EQ(s.groups->parentWidget(), s.pnlGroups());
    EXPECT_EQ(s.filter->parentWidget(), s.pnlFilter());
    EXPECT_EQ(s.Reports()->parentWidget(), s.pnlReports());
    EXPECT_EQ(s.Data()->parentWidget(), s.pnlGridAndButtons());
    // the filter panel was bound to the group tree; the list got both
    EXPECT_EQ(s.filterGotTree, static_cast<ISectionGroupTree*>(s.groups));
    // The cast gives the address of the interface inside the fake, which also derives from
    // QWidget; that is the pointer the list holds.
    EXPECT_EQ(s.Data()->GroupsFrame, static_cast<ISectionGroupTree*>(s.groups));
    EXPECT_EQ(s.Data()->FilterFrame, static_cast<ISectionFilterPanel*>(s.filter));
    EXPECT_EQ(s.Data()->ScriptCaller, static_cast<IScriptCaller*>(&s));
    EXPECT_EQ(s.groups->grid, &s.Data()->GetGrid());
    EXPECT_EQ(s.groups->initialized, 1);
    EXPECT_EQ(s.filter->initialized, 1);
    // the actions of the section, the list of its items
    EXPECT_EQ(s.Actions()->GetActionCount(), 2);
    EXPECT_EQ(s.Data()->GetDataSet().recordCount(), 4);
    // library items are grouped in a link table: the groups page comes first
    ASSERT_NE(s.GroupsPage(), nullptr);
    EXPECT_EQ(s.pcDetails()->page(0), s.GroupsPage());
    EXPECT_EQ(s.GroupsPage()->caption(), TranslateText(QStringLiteral("dGroups")));
    EXPECT_TRUE(s.GetGroupsVisible());
    EXPECT_FALSE(s.GetShowTabs());
    // The OK row belongs to the selection mode, which SetMode(1) turns on in another test.
    EXPECT_FALSE(s.pnlMainButtons()->isVisibleTo(&s));
    // the details caption names the current record
    s.Data()->LocateId(alpha);
    EXPECT_EQ(s.GetDetailsCaption(), QStringLiteral("History: Alpha"));
}

TEST_F(SectionTemplateTest, SectionWithoutGroupsGivesTheFilterTheFreeHeight)
{
    TestSection& s = build(4, false); // tasks: no groups
    EXPECT_EQ(s.GroupsFrame(), nullptr);
    // The factory of the fake sets this pointer when it runs, so null shows that no group part was
    // ever asked for.
    EXPECT_EQ(s.groups, nullptr);
    EXPECT_FALSE(s.GetGroupsVisible());
    EXPECT_EQ(s.GroupsPage(), nullptr);
    EXPECT_EQ(s.filterGotTree, nullptr);
    s.RealignSplitters(nullptr);
    // actions, groups, filter, reports: the groups take no room and the filter
    // is the one panel that grows with the column
    EXPECT_EQ(s.spColumn()->sizes().value(1), 0);
    EXPECT_EQ(s.pnlFilter()->sizePolicy().verticalStretch(), 1);
    for (QWidget* other : {static_cast<QWidget*>(s.pnlActions()), static_cast<QWidget*>(s.pnlReports())})
        EXPECT_EQ(other->sizePolicy().verticalStretch(), 0);
}

// Which part hears what: an event sent through one part's dispatcher and
// what the section frame made of it (a list read again reports its current
// record, so the script hears "record" then too).
struct EventCase
{
    const char* name;
    const char* part; // data, actions, groups, filter, reports
    int code;
    QVariant value;
    // The three counts are compared exactly, so a part that is refreshed twice fails the row as
    // well as one that is not refreshed.
    int dataRefreshes;
    int groupRefreshes;
    int currentRecordRefreshes;
    // Group ids the list was told to put its selection in; empty when it was not asked.
    QList<qint64> putInGroup;
    // Compared after repeats are removed, in the order each message was first heard.
    QStringList script; // routines the script heard
};

// Sends each event through the dispatcher of the part named in the row and compares what reached
// the others. For example, seGroupsRefreshed with 7 from the group tree reads the list once, so
// the script hears "record" from the list and then "group 7".
TEST_F(SectionTemplateTest, EventsFlowBetweenThePartsThroughTheFrame)
{
    // An action's routine is named after its code, so SEND runs onsendexecute. Letter case does
    // not matter, as the code is in capitals and the routine is not.
    setScript(QStringLiteral("fmTestSection"),
              QStringLiteral("procedure OnGroupChange(GroupID: Variant); begin ShowMessage('group ' + VarToStr(GroupID)); end;\n"
                             "procedure OnRecordChange(ID: Integer); begin ShowMessage('record'); end;\n"
                             "procedure onsendexecute; begin ShowMessage('send'); end;\n"));
    TestSection& s = build();
    TSectionAction* send = s.Actions()->GetAction(0);
    ASSERT_EQ(send->Code(), QStringLiteral("SEND"));

    const QList<EventCase> cases = {
        {"record changed", "data", seRecordChanged, QVariant(), 0, 0, 0, {}, {"record"}},
        {"data refresh goes to the group tree", "data", seDataRefresh, QVariant(), 0, 1, 0, {}, {}},
        {"groups refreshed reads the list", "groups", seGroupsRefreshed, QVariant(7), 1, 0, 0, {}, {"record", "group 7"}},
        {"items dropped on a group", "groups", seItemsDropped, QVariant(8), 0, 0, 0, {8}, {}},
        {"group changed alone does nothing", "groups", seGroupChanged, QVariant(7), 0, 0, 0, {}, {}},
        {"filter applied reads the list", "filter", seFilterApplied, QVariant(), 1, 0, 0, {}, {"record"}},
        {"action clicked runs its routine", "actions", seActionClicked, QVariant(), 0, 0, 0, {}, {"send"}},
        {"actions loaded", "actions", seActionsLoaded, QVariant(), 0, 0, 0, {}, {}},
        {"reports loaded", "reports", seReportsLoaded, QVariant(), 0, 0, 0, {}, {}},
        {"additional info changed", "data", seAddInfoChanged, QVariant(), 0, 0, 1, {}, {}},
        {"item groups changed", "filter", seItemGroupsChanged, QVariant(), 0, 1, 0, {}, {}},
    };
    // One section serves all rows, so counters and messages start from zero each time; building it
    // has already left some behind.
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.data->refreshes = 0;
        s.data->currentRefreshes = 0;
        s.data->putInGroup.clear();
        s.groups->refreshes = 0;
        heard.clear();
        const QString part = QString::fromLatin1(c.part);
        // A name that matches none of the four falls through to the reports, so a misspelt part in
        // a row would silently test those.
        TEventsDispatcher& d = part == u"data"      ? s.Data()->Dispatcher()
                               : part == u"actions" ? s.Actions()->Dispatcher()
                               : part == u"groups"  ? s.groups->GetDispatcher()
                               : part == u"filter"  ? s.filter->GetDispatcher()
                                                    : s.Reports()->Dispatcher();
        // A click has to say which action it came from, hence the sender; the other events are
        // sent without one.
        d.DispatchEvent(c.code, c.value, c.code == seActionClicked ? send : nullptr);
        EXPECT_EQ(s.data->refreshes, c.dataRefreshes);
        EXPECT_EQ(s.groups->refreshes, c.groupRefreshes);
        EXPECT_EQ(s.data->currentRefreshes, c.currentRecordRefreshes);
        EXPECT_EQ(s.data->putInGroup, c.putInGroup);
        // a list read again tells of its current record once or more
        heard.removeDuplicates();
        EXPECT_EQ(heard, c.script);
    }
}

// Sends the same event before and after Activate. Before it, neither the list nor the script may
// react; after it, the script must answer exactly once.
TEST_F(SectionTemplateTest, EventsBeforeActivateAreIgnored)
{
    setScript(QStringLiteral("fmTestSection"),
              QStringLiteral("procedure OnGroupChange(GroupID: Variant); begin ShowMessage('group'); end;"));
    TestSection& s = build(10, false);
    s.groups->GetDispatcher().DispatchEvent(seGroupsRefreshed, 7, nullptr);
    EXPECT_EQ(s.data->refreshes, 0);
    EXPECT_TRUE(heard.isEmpty());
    s.Activate();
    // Drops whatever activation itself made the script say, so the comparison below covers the
    // event alone.
    heard.clear();
    s.groups->GetDispatcher().DispatchEvent(seGroupsRefreshed, 7, nullptr);
    EXPECT_EQ(heard, QStringList{QStringLiteral("group")});
}

TEST_F(SectionTemplateTest, ScriptEventsFireInTheirOrderAndTheListIsThereAtTheFirstRun)
{
    // the documents' script reaches the list as SectionData from its first run on
    exec("insert into cm_Document (Name) values ('Contract')");
    // OnCreate reads a property of SectionData, so its message can appear only if the list already
    // exists at the first run.
    setScript(QStringLiteral("fmDocuments"),
              QStringLiteral("procedure OnCreate; begin ShowMessage('create ' + SectionData.objectName); end;\n"
                             "procedure OnInitialize; begin ShowMessage('initialize'); end;\n"
                             "procedure OnAfterOpen; begin ShowMessage('open'); end;\n"
                             "procedure OnDestroy; begin ShowMessage('destroy'); end;\n"));
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    section = std::make_unique<TestSection>(host.get(), QStringLiteral("Documents\\5"), 12,
                                            QStringLiteral("fmDocuments"));
    section->GetScripter().setMessageHandler([this](const QString& text) { heard << text; });
    // Catches script errors that would otherwise open a box, so the test can demand that there
    // were none.
    MessageBoxRecorder boxes;
    section->Initialize();
    section->Activate();
    // Destroyed before the comparison so that OnDestroy is heard too; the handler writes to the
    // fixture, which outlives the section.
    section.reset();
    EXPECT_EQ(heard, (QStringList{"create fmSectionData", "initialize", "open", "destroy"}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(SectionTemplateTest, EverySectionsScriptReadsSelectedIdAndSelectedIds)
{
    TestSection& s = build();
    // Sel joins both variables with a bar, so with one record selected the same id stands on
    // either side of it. Change tries to assign to one of them.
    s.SetScriptText(QStringLiteral("function Sel: string; begin Result := IntToStr(SelectedID) + '|' + SelectedIDs; end;\n"
                                   "procedure Change; begin SelectedID := 1; end;"));
    ASSERT_TRUE(s.Data()->LocateId(alpha));
    EXPECT_EQ(s.RunScriptMethod(QStringLiteral("Sel"), {}).toString(),
              QString::number(alpha) + u'|' + s.Data()->GetSelectedIdsText());
    EXPECT_FALSE(s.Data()->GetSelectedIdsText().isEmpty());
    // Created just before the assignment runs, so the single box counted below comes from that
    // call.
    MessageBoxRecorder boxes;
    s.RunScriptMethod(QStringLiteral("Change"), {});
    ASSERT_EQ(boxes.texts().size(), 1) << "the variables are read-only";
    EXPECT_THAT(boxes.texts().first().toStdString(), ::testing::HasSubstr("SelectedID cannot be changed"));
}

// The main window's status strip, as far as the section's script errors use it.
class StatusStrip : public IMainWindow
{
public:
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return m_settings; }
    bool OpenSection(const QString&, const TSectionRequest&) override { return false; }
    bool OpenContacts(int, int) override { return false; }
    // Keeps every text instead of the latest, so a test can count how often the section reported.
    void SetStatusText(const QString& text) override { texts << text; }
    void SetStatusProgress(int, int) override {}

    QStringList texts;

private:
    TSystemSettings m_settings;
};

// Covers messages without a handler of the test's own, then a script that cannot be compiled: one
// box for each new text, but a line in the status strip for each event it stops.
TEST_F(SectionTemplateTest, ShowMessageShowsTheProgramsBoxAndABrokenScriptIsReportedOnce)
{
    setScript(QStringLiteral("fmTestSection"), QStringLiteral("procedure OnCreate; begin ShowMessage('hello'); end;"));
    MessageBoxRecorder boxes;
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    section = std::make_unique<TestSection>(host.get(), QStringLiteral("Library\\5"), 10);
    section->Initialize(); // no handler of the test's own: the program's message box
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().first().text, QStringLiteral("hello"));

    // a text that does not compile fails every event alike: one box, not one per event
    boxes.clear();
    section->SetScriptText(QStringLiteral("procedure OnAfterOpen; begin x := ; end;"));
    // Opening runs OnAfterOpen, so the failure shows its box here, before the strip is installed.
    // The five texts counted later thus belong to the five calls in the loop.
    section->Activate();
    StatusStrip strip;
    SetMainWindow(&strip);
    for (const char* event : {"OnAfterOpen", "OnGroupChange", "OnRecordChange", "OnBeforeInsert", "OnAfterInsert"})
        section->RunScriptMethod(QString::fromLatin1(event), {QVariant(1)});
    // The strip is a local object, so the global reference is cleared before it goes out of scope.
    SetMainWindow(nullptr);
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'\n').toStdString();
    // every later action the script stops still says why, in the status strip
    EXPECT_EQ(strip.texts.size(), 5); // the box came at the activation
    const auto syntax = section->GetScripter().checkSyntax();
    ASSERT_TRUE(syntax);
    // Index 4 is the last of the five texts; value gives an empty string when it is missing, so
    // the comparison fails without stopping the test.
    EXPECT_EQ(strip.texts.value(4),
              TranslateText(QStringLiteral("msgScriptDoesNotCompileStatus"), syntax->line, syntax->column));
    // a new text that fails again is reported again
    section->SetScriptText(QStringLiteral("procedure OnAfterOpen; begin y := ; end;"));
    // Two calls with the same new text add one box, which makes two with the first script's.
    section->RunScriptMethod(QStringLiteral("OnAfterOpen"), {});
    section->RunScriptMethod(QStringLiteral("OnAfterOpen"), {});
    EXPECT_EQ(boxes.texts().size(), 2);
    section.reset(); // its last event while the boxes are still answered
}

// RefreshData is a global routine, so an unrelated engine can call it, and it must reach the
// documents section. The test watches the count of group refreshes that follows.
TEST_F(SectionTemplateTest, RefreshDataRefreshesTheDocumentsListTheScriptWasPreparedFor)
{
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    section = std::make_unique<TestSection>(host.get(), QStringLiteral("Documents\\5"), 12,
                                            QStringLiteral("fmDocuments"));
    section->Initialize();
    section->Activate();
    ScriptEngine other; // any scripter: the routine is global
    other.setScriptText(QStringLiteral("procedure R; begin RefreshData; end;"));
    // the list's refresh reaches the section, which reads its groups again
    const int before = section->groups->refreshes;
    other.call(QStringLiteral("R"));
    EXPECT_EQ(section->groups->refreshes, before + 1);
    // a section of another kind gets no SectionData and is not remembered
    TestSection library(host.get(), QStringLiteral("Library\\5"), 10);
    // Initialized after the documents section on purpose: it must not take that section's place as
    // the target of RefreshData.
    library.Initialize();
    library.SetScriptText(QStringLiteral("function Has: Boolean; begin Result := SectionData <> nil; end;"));
    // Checks the syntax without running anything. The name being undeclared shows that this kind
    // of section is not given the object at all, rather than being given nil.
    const auto error = library.GetScripter().checkSyntax();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, QStringLiteral("Undeclared identifier: 'SectionData'"));
    // Leaves no failing text behind for the events this section still goes through until it is
    // destroyed.
    library.SetScriptText(QString());
    other.call(QStringLiteral("R"));
    // One more than after the first call, so the second call also went to the documents section.
    EXPECT_EQ(section->groups->refreshes, before + 2);
}

// Follows the parameters through one selected record, several and none. One gives "id = n",
// several give "id in (...)", and an empty list gives empty texts.
TEST_F(SectionTemplateTest, ReportParametersDescribeTheSelectedRecords)
{
    RegisterReportsModule();
    TdmReport reports(db());
    dmReport = &reports;
    TestSection& s = build();
    const auto param = [&](const char* name) {
        const Param* p = reports.ReportParams.find(QString::fromLatin1(name));
        return p ? p->value().toString() : QStringLiteral("<none>");
    };
    s.Data()->LocateId(alpha);
    s.PrepareReportParams();
    EXPECT_EQ(param("Filter"), QStringLiteral("cm_LibraryItem.id = %1").arg(alpha));
    EXPECT_EQ(param("FilterText"), QStringLiteral("Library: 'Alpha'"));
    EXPECT_EQ(param("id"), QString::number(alpha));
    EXPECT_EQ(param("Filter2"), QString());

    s.Data()->GetGrid().selectAll();
    s.PrepareReportParams();
    EXPECT_TRUE(param("Filter").startsWith(QStringLiteral("cm_LibraryItem.id in (")));
    for (qint64 id : {alpha, beta, gamma, delta})
        EXPECT_TRUE(param("Filter").contains(QString::number(id)));

    // A condition no record meets empties the list once the event makes the section read it again;
    // changing the fake's text alone has no effect.
    s.filter->condition.Text = QStringLiteral("1 = 0");
    s.filter->GetDispatcher().DispatchEvent(seFilterApplied, QVariant(), nullptr);
    ASSERT_EQ(s.Data()->GetDataSet().recordCount(), 0);
    s.PrepareReportParams();
    EXPECT_EQ(param("Filter"), QString());
    EXPECT_EQ(param("FilterText"), QString());
    // the report links follow the selection
    EXPECT_FALSE(s.Reports()->GetReportsEnabled());
    // The module is a local of this test, so the global pointer must not outlast it.
    dmReport = nullptr;
}

TEST_F(SectionTemplateTest, SelectionDialogOffersOkOnlyWithARecord)
{
    QDialog dialog;
    new QVBoxLayout(&dialog);
    section = std::make_unique<TestSection>(&dialog, QStringLiteral("Library\\5"), 10);
    section->Initialize();
    section->Activate();
    section->ShowIn(&dialog);
    // Mode 1 turns the section into a picker: the OK row appears and a single record can be
    // chosen.
    section->SetMode(1);
    EXPECT_TRUE(section->pnlMainButtons()->isVisibleTo(section.get()));
    EXPECT_FALSE(section->Data()->GetMultiSelect());
    // An empty list leaves nothing to pick, so OK must go dim; taking the condition away brings
    // the records and the button back.
    section->filter->condition.Text = QStringLiteral("1 = 0");
    section->filter->GetDispatcher().DispatchEvent(seFilterApplied, QVariant(), nullptr);
    EXPECT_FALSE(section->btnOk()->isEnabled());
    section->filter->condition.Text.clear();
    section->filter->GetDispatcher().DispatchEvent(seFilterApplied, QVariant(), nullptr);
    EXPECT_TRUE(section->btnOk()->isEnabled());
    section->btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog is a local and was given as owner, so the section goes before it and not in
    // TearDown.
    section.reset();
}

TEST_F(SectionTemplateTest, LayoutIsKeptPerUserKey)
{
    // Kept outside the block because the section it is read from is destroyed there.
    int dragged = 0;
    {
        TestSection& s = build();
        host->resize(900, 700);
        host->show();
        // Splitter positions are real only once the window is laid out on screen, so dragging
        // waits for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        s.pnlFilter()->setOpened(false);
        // the user drags the handle above the reports up
        ASSERT_TRUE(test::dragSplitterHandle(s.spColumn(), s.spColumn()->indexOf(s.pnlReports()), -30));
        dragged = s.pnlReports()->openHeight();
        section.reset(); // saves
    }
    TestSection& again = build();
    EXPECT_FALSE(again.pnlFilter()->opened());
    EXPECT_EQ(again.pnlReports()->openHeight(), dragged);
    // A panel nobody touched comes back open, which shows that closing the filter was stored for
    // that panel alone.
    EXPECT_TRUE(again.pnlActions()->opened());
}

// Checks the caption both ways: set after the list exists it has to be passed on, and set before
// Initialize it has to be picked up when the list is made.
TEST_F(SectionTemplateTest, PrintedListIsTitledWithTheSectionCaption)
{
    TestSection& s = build();
    auto* print = s.Data()->findChild<QToolButton*>(QStringLiteral("btnPrint"));
    ASSERT_NE(print, nullptr);
    // before the section names itself: the section's own name
    EXPECT_EQ(printedTitle([&] { print->click(); }), s.Data()->GetSectionInfo().Caption);
    s.SetCaption(QStringLiteral("Manuals and drafts"));
    EXPECT_EQ(printedTitle([&] { print->click(); }), QStringLiteral("Manuals and drafts"));
    // a list made after the caption was set carries it too
    section.reset();
    host.reset();
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    section = std::make_unique<TestSection>(host.get(), QStringLiteral("Library\\5"), 10);
    section->SetCaption(QStringLiteral("Library"));
    section->Initialize();
    EXPECT_EQ(section->Data()->FrameCaption(), QStringLiteral("Library"));
}

TEST_F(SectionTemplateTest, ModeButtonHintFollowsTheListsMode)
{
    TestSection& s = build();
    auto* mode = s.Data()->findChild<QToolButton*>(QStringLiteral("iMode"));
    ASSERT_NE(mode, nullptr);
    // The hint names the mode a click leads to, not the present one: an advanced list offers
    // Simple, and after the click it offers Advanced.
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Set Simple mode"));
    mode->click();
    EXPECT_EQ(mode->toolTip(), QStringLiteral("Set Advanced mode"));
    // the mode is kept with the list's layout
    section.reset();
    TestSection& again = build();
    EXPECT_TRUE(again.Data()->GetGrid().isSimpleMode());
    EXPECT_EQ(again.Data()->findChild<QToolButton*>(QStringLiteral("iMode"))->toolTip(),
              QStringLiteral("Set Advanced mode"));
}

TEST_F(SectionTemplateTest, ReadOnlyReachesEveryPart)
{
    TestSection& s = build();
    // Set after the parts exist, so the frame has to hand it on. The logged-in user is an
    // administrator, yet adding an action must still be refused.
    s.SetReadOnly(true);
    EXPECT_TRUE(s.Data()->ReadOnly());
    EXPECT_TRUE(s.Actions()->ReadOnly());
    EXPECT_TRUE(s.groups->readOnly);
    EXPECT_TRUE(s.filter->readOnly);
    EXPECT_FALSE(s.Actions()->CanAdd());
}

// Replaces no part factory, unlike TestSection, so the template supplies its real group tree and
// filter.
class PlainLibrary : public TfmSectionTemplate
{
public:
    explicit PlainLibrary(QWidget* owner) : TfmSectionTemplate(owner, QStringLiteral("Library\\5"), 10)
    {
        setObjectName(QStringLiteral("fmLibrary"));
    }
};

TEST_F(SectionTemplateTest, TheProgramsGroupTreeAndFilterAreWiredByDefault)
{
    host = std::make_unique<QWidget>();
    new QVBoxLayout(host.get());
    auto plain = std::make_unique<PlainLibrary>(host.get());
    plain->Initialize();
    plain->Activate();
    plain->ShowIn(host.get());
    // The frame returns interfaces; the casts show that the adapters of the real parts stand
    // behind them and give access to the widgets inside.
    auto* groups = dynamic_cast<TSectionGroupsPart*>(plain->GroupsFrame());
    auto* filter = dynamic_cast<TSectionFilterPart*>(plain->Filter());
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(groups->Tree()->parentWidget(), plain->pnlGroups());
    EXPECT_EQ(filter->Panel()->parentWidget(), plain->pnlFilter());
    EXPECT_EQ(plain->Data()->GetDataSet().recordCount(), 4);

    // a group chosen in the tree narrows the list to its records
    groups->LocateId(manuals);
    // Two of the four items belong to this group. No event is sent by hand here: moving the tree
    // is enough to narrow the list.
    EXPECT_EQ(plain->Data()->GetDataSet().recordCount(), 2);

    // the groups page shows the current record's groups
    plain->Data()->LocateId(alpha);
    // The page is brought to the front before its frame is asked for, and the frame must then
    // already show the groups of the record chosen above.
    plain->SetActiveDetailsPage(plain->GroupsPage());
    ASSERT_NE(plain->ItemGroupsFrame(), nullptr);
    EXPECT_EQ(plain->ItemGroupsFrame()->SubjectId(), alpha);
    EXPECT_EQ(plain->ItemGroupsFrame()->GetDataSet().recordCount(), 1);
    // The section is a local here, so TearDown does not see it; it goes while the host and Storage
    // are still there.
    plain.reset();
}

} // namespace
} // namespace vcrm::test
