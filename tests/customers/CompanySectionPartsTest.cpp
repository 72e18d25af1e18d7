// The parts of the Companies section around its list: the History pages,
// the reports panel's parameters, the go-to items, the grid's menu, keys and
// mode, the script routines, the companies picker's Add and the filter box.
#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "controls/WebPanelStateStore.h"
#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "customers/CustomersModule.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmCompanyEdit.h"
#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/store/Registry.h"
#include "platform/filter/FilterBox.h"
#include "support/PopupMenus.h"

#include <QAction>
#include <QHeaderView>
#include <QTreeView>
#include <QMenu>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace vcrm::test {
namespace {

// What the section asks of the main window and the report runner.
struct RecordingWindow : IMainWindow
{
    QWidget* Window() override { return nullptr; }
    const TSystemSettings& SystemSettings() const override { return settings; }
    // Logs each request as "button:address", or "button:id" when the address is empty, so a test
    // can compare the whole list of calls at once.
    bool OpenSection(const QString& button, const TSectionRequest& request) override
    {
        opened << button + u':' + (request.address.isEmpty() ? QString::number(request.id) : request.address);
        // Created under the host only while no section is held, so asking twice does not build a
        // second one. FindSectionOpener must already know bCompany, which SetUp sees to.
        if (button == QLatin1String("bCompany") && serveCompanies && !section)
            section = FindSectionOpener(button)->create(host);
        // Only bCompany can be refused, and only with serveCompanies off; any other button counts
        // as opened.
        return serveCompanies || button != QLatin1String("bCompany");
    }
    bool OpenContacts(int contactId, int detailPage) override
    {
        // Contact 17 with detail page -1 is logged as "contacts:17:-1".
        opened << QStringLiteral("contacts:%1:%2").arg(contactId).arg(detailPage);
        return false; // the program has no Contacts section yet
    }
    void SetStatusText(const QString&) override {}
    void SetStatusProgress(int, int) override {}
    TSystemSettings settings;
    QStringList opened;
    bool serveCompanies = true;
    QWidget* host = nullptr;
    // A raw pointer to a child of the host. TearDown deletes it before the host goes.
    QWidget* section = nullptr;
};

struct RecordingRunner : IReportRunner
{
    // Ready and CanRead say yes at all times, so when a test finds the reports switched off, the
    // runner is not the cause.
    bool Ready() const override { return true; }
    void ClearParams() override { params.clear(); }
    // A second value under the same name replaces the first, so the map holds what the latest
    // SetReportParams left there.
    void SetParam(const QString& name, const QVariant& value) override { params.insert(name, value); }
    void Run(const QString&, bool) override {}
    bool CanRead(qint64) override { return true; }
    QVariantMap params;
};

// Companies 100 Alpha (User 15 writes it, manager Third, a web address),
// 101 Beta (User reads nothing of it; blank address), 102 Gamma (User reads
// it through his group 7 and may not write it), 103 O'Neil.
class CompanyParts : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // Layouts go to a registry file under the fixture's own directory. It outlives a single
        // frame, which lets a test delete the section, open it again and find its layout kept.
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        RegisterCustomersModule();
        exec("insert into cm_Company (id, Name) values (103, 'O''Neil')");
        // The address carries blanks on both sides on purpose: the go-to test expects it to reach
        // the main window without them.
        exec("update cm_Company set AccountManager_id = 17, WEBAddress = ' www.alpha.example ' where id = 100");
        // Blanks alone, not null: the site item has to treat this as no address.
        exec("update cm_Company set WEBAddress = '   ' where id = 101");
        // Each row grants either a contact or a group. Alpha is granted to contact 15 directly,
        // Gamma to group 7 for reading only, O'Neil to contact 17. Beta gets no row, so its rights
        // page is expected to be empty.
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 1), (102, null, 7, 1, 0), (103, 17, null, 1, 1)");
        // This row gives the filter box its "Company name" field, which the last test finds by
        // that caption.
        exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
             "(1, 'CompanyName', 'Company name', 0, 'cm_Company.Name #SIGNVALUE#')");
        host = std::make_unique<QWidget>();
        // The layout attaches itself to the host, which owns it. open() adds the frame through
        // host->layout(), so it has to exist by then.
        new QVBoxLayout(host.get());
        host->resize(1000, 700);
        window.host = host.get();
        SetMainWindow(&window);
        InstallReportRunner(&runner);
    }
    void TearDown() override
    {
        // Section and frame are children of the host. Deleting them after host.reset() would free
        // them twice, so they go first, and while the registry file and the panel store are still
        // set, since a frame stores its layout as it goes.
        delete window.section;
        window.section = nullptr;
        delete frame;
        host.reset();
        // An empty handler takes the registration away. The handlers of the script test hold a
        // reference to a local list, so none may outlive the test.
        for (const char* kind : {"Task", "Contact", "Sale"})
            RegisterNewRecordHandler(QString::fromLatin1(kind), {});
        // The runner and the window are members of the fixture, so the global pointers to them are
        // dropped before the fixture is destroyed.
        InstallReportRunner(nullptr);
        SetMainWindow(nullptr);
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }

    // Log in first: the list is read for the current user. The pointer to an earlier frame is
    // overwritten, so a test that opens twice deletes the old frame before the second call.
    TfmCompany& open()
    {
        frame = static_cast<TfmCompany*>(FindSectionOpener(QStringLiteral("bCompany"))->create(host.get()));
        host->layout()->addWidget(frame);
        return *frame;
    }
    // Moves the data set, and the section follows its current row. A failed ASSERT leaves only
    // this helper: the test is marked as failed but runs on.
    void focus(qint64 id) { ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("id"), id)); }
    // Valid only after open(), as it goes through the frame.
    TDetailsPanel& history() { return *frame->DetailsPanel(); }
    // Chooses these companies as Ctrl+clicks do, the focused row staying.
    void selectKeys(const QList<qint64>& keys)
    {
        DataGrid& grid = *frame->grdData();
        // Select only adds rows, so the choice of the previous case has to be cleared first.
        grid.clearSelection();
        // The loop counts rows of the data set, and indexOfSourceRow turns each into the index the
        // view's selection model needs. An empty key list leaves nothing selected.
        for (int row = 0; row < grid.dataSet()->recordCount(); ++row)
            if (keys.contains(grid.keyValueAt(row).toLongLong()))
                grid.view()->selectionModel()->select(grid.gridModel()->indexOfSourceRow(row),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void showPage(const char* key)
    {
        frame->pcDetail()->setActivePage(history().Page(QString::fromLatin1(key)));
    }

    std::unique_ptr<QWidget> host;
    // Whoever deletes the frame inside a test also sets this to nullptr, because TearDown deletes
    // it again and deleting nullptr does nothing.
    TfmCompany* frame = nullptr;
    RecordingWindow window;
    RecordingRunner runner;
};

TEST_F(CompanyParts, HistoryPagesAreMadeOnFirstShowAndToldTheCompanyOnlyWhileActive)
{
    login(5, true);
    TfmCompany& f = open();
    ASSERT_NE(f.DetailsPanel(), nullptr);
    QStringList captions;
    for (const char* key : {"tsAddInfo", "tsFile", "tsDescription", "tsRights"}) {
        // A page exists from the start even though its content does not, so Page() may be asked
        // before the page is ever shown.
        ASSERT_NE(history().Page(QString::fromLatin1(key)), nullptr) << key;
        captions << history().Page(QString::fromLatin1(key))->caption();
    }
    EXPECT_EQ(captions, (QStringList{TranslateText("dProfile"), TranslateText("dFiles"), TranslateText("dDescription"),
                                     TranslateText("dAccess")}));
    // only the page showing (the company's contacts, first) has its frame
    EXPECT_NE(history().Content(QStringLiteral("tsContactInCompany")), nullptr);
    EXPECT_EQ(history().Content(QStringLiteral("tsAddInfo")), nullptr);
    EXPECT_EQ(history().Content(QStringLiteral("tsFile")), nullptr);
    EXPECT_EQ(history().Content(QStringLiteral("tsRights")), nullptr);
    showPage("tsAddInfo");
    EXPECT_NE(history().Content(QStringLiteral("tsAddInfo")), nullptr);
    // The frame is looked up only after showPage: before that the page has no content to find.
    auto* info = history().Page(QStringLiteral("tsAddInfo"))->findChild<TfmAddInfo*>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->InfoTable(), QStringLiteral("cm_CompanyInfo"));

    focus(100);
    EXPECT_EQ(info->SubjId(), 100);
    showPage("tsRights");
    auto* rights = history().Page(QStringLiteral("tsRights"))->findChild<TfmSubjectRights*>();
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->RightsTableName(), QStringLiteral("cm_admCompanyRight"));
    EXPECT_EQ(rights->cdRights().recordCount(), 1); // User's own row on Alpha
    focus(101);
    // Beta has no rights row, so a 0 here also shows that Alpha's row was not left behind.
    EXPECT_EQ(rights->cdRights().recordCount(), 0);
    focus(103);
    EXPECT_EQ(rights->cdRights().recordCount(), 1);
    EXPECT_EQ(info->SubjId(), 100) << "a page not showing keeps its company";
    showPage("tsAddInfo");
    // The page was last told 100. Showing it again brings it straight to 103, the company focused
    // now; it never hears of 101, passed while the rights page was active.
    EXPECT_EQ(info->SubjId(), 103);
}

TEST_F(CompanyParts, TheRightsOnTheCompanyDecideWhatTheHistoryPagesMayChange)
{
    // User 15 reads two companies: Alpha by his own row with CanWrite 1, Gamma by his group's row
    // with CanWrite 0.
    login(15, false);
    TfmCompany& f = open();
    showPage("tsRights");
    auto* rights = history().Page(QStringLiteral("tsRights"))->findChild<TfmSubjectRights*>();
    ASSERT_NE(rights, nullptr);
    TWebTabSheet* description = history().Page(QStringLiteral("tsDescription"));
    const struct
    {
        qint64 company;
        bool editable;
    } cases[] = {{100, true}, {102, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company);
        focus(c.company);
        // One decision has to arrive in three places: the section, the rights frame on the active
        // page, and the description tab, which is checked though it is not showing.
        EXPECT_EQ(f.RecordEditable, c.editable);
        EXPECT_EQ(rights->Editable, c.editable);
        EXPECT_EQ(description->isEnabled(), c.editable);
    }
    // a user without rights rows has no company: nothing to change
    login(16, false);
    // The section was opened for user 15, so its list must be read again for user 16.
    f.RefreshCompanyList(true);
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 0);
    EXPECT_FALSE(rights->Editable);
    EXPECT_EQ(rights->cdRights().recordCount(), 0);
}

TEST_F(CompanyParts, ReportParametersDescribeTheChosenCompanies)
{
    login(5, true);
    TfmCompany& f = open();
    EXPECT_TRUE(f.ReportsFrame()->GetReportsEnabled());
    // The filter holds the selected ids when several are chosen, otherwise the focused one alone.
    // With 100 and 102 selected and 102 focused, Filter names both while Company_id stays 102. The
    // names are text for a reader, so the apostrophe in O'Neil is not doubled.
    const struct
    {
        QList<qint64> selected;
        qint64 focused;
        const char* filter;
        QString names;
    } cases[] = {
        {{}, 101, "cm_Company.id in (101)", "'Beta'"},
        {{102}, 103, "cm_Company.id in (103)", "'O'Neil'"}, // one selected: the focused alone
        {{100, 102}, 102, "cm_Company.id in (100, 102)", "'Alpha' " + TranslateText("or") + " 'Gamma'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // Focus comes before the selection, so selectKeys has the last word on which rows are
        // chosen.
        focus(c.focused);
        selectKeys(c.selected);
        f.SetReportParams();
        EXPECT_EQ(runner.params.value("Company_id").toLongLong(), c.focused);
        EXPECT_EQ(runner.params.value("CompanyID"), QString::number(c.focused));
        EXPECT_EQ(runner.params.value("Filter").toString(), QString::fromLatin1(c.filter));
        EXPECT_EQ(runner.params.value("FilterText").toString(), TranslateText("Company") + ": " + c.names);
        // An absent parameter also reads as an empty string, so this holds whether Filter2 is set
        // empty or not set.
        EXPECT_EQ(runner.params.value("Filter2").toString(), QString());
        EXPECT_EQ(runner.params.value("FilterText2").toString(), QString());
    }
    // no company at all: the reports are off
    login(16, false);
    f.RefreshCompanyList(true);
    EXPECT_FALSE(f.ReportsFrame()->GetReportsEnabled());
}

TEST_F(CompanyParts, GoToItemsFollowTheCompanyAndAskTheMainWindow)
{
    login(5, true);
    TfmCompany& f = open();
    // Alpha has both a manager and an address. Beta's address is blanks only, which must count as
    // none.
    const struct
    {
        qint64 company;
        bool responsible, site;
    } cases[] = {{100, true, true}, {101, false, false}, {102, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company);
        focus(c.company);
        EXPECT_EQ(f.actGotoResp()->isEnabled(), c.responsible);
        EXPECT_EQ(f.actGotoSite()->isEnabled(), c.site);
    }
    focus(100);
    // Declared before the actions run, so that it catches the message the second one brings up.
    MessageBoxRecorder boxes;
    f.actGotoSite()->trigger();
    f.actGotoResp()->trigger();
    // The site arrives without the blanks stored around it, and 17 is Alpha's AccountManager_id.
    EXPECT_EQ(window.opened, (QStringList{"bSite:www.alpha.example", "contacts:17:-1"}));
    // without a Contacts section the user is told, not left guessing
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(f.actGotoResp()->text())) << boxes.texts()[0].toStdString();
}

TEST_F(CompanyParts, TheGridMenuJoinsTheColumnMenusAndTheKeysRunTheCommands)
{
    login(5, true);
    TfmCompany& f = open();
    // The clicks below use positions on the screen, so the window has to be laid out and exposed
    // first.
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    focus(100);
    // on a row: the section's menu; on the header: the column menu under the section's items
    DataGrid* grid = f.grdData();
    // The click lands in the middle of the current row, which focus(100) has set.
    QMenu* rowMenu = rightClickMenu(grid->view()->viewport(), grid->view()->visualRect(grid->view()->currentIndex()).center());
    ASSERT_NE(rowMenu, nullptr);
    EXPECT_TRUE(rowMenu->actions().contains(f.actGotoResp()));
    closePopupMenu(rowMenu);
    QHeaderView* header = grid->view()->header();
    // Five pixels into the second column, clear of the border where a header takes a press as
    // resizing.
    QMenu* headerMenu = rightClickMenu(header->viewport(), QPoint(header->sectionViewportPosition(1) + 5, 5));
    ASSERT_NE(headerMenu, nullptr);
    QStringList texts;
    for (QAction* a : headerMenu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.contains(f.actGotoSite()->text())) << texts.join(u'|').toStdString();
    EXPECT_GT(texts.size(), 3) << "the column items follow";
    closePopupMenu(headerMenu);

    // Ctrl+A chooses every company; Delete asks with the section's text and No keeps them
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.GetSelectedCount(), 4);
    MessageBoxRecorder boxes;
    // The answer is set before the key press, because the question is asked and answered within
    // keyClick.
    boxes.answerWith({mbNo});
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 4);
    // F5 reads the list again, staying on the company
    exec("update cm_Company set Name = 'Alpha two' where id = 100");
    f.grdData()->clearSelection();
    focus(100);
    QTest::keyClick(grid, Qt::Key_F5);
    // GetFieldValue reads the focused company, so the new name proves two things: the list was
    // read again and the focus stayed on 100.
    EXPECT_EQ(f.GetFieldValue("Name").toString(), QStringLiteral("Alpha two"));
    // the mode switch, kept with the layout
    const bool simple = grid->isSimpleMode();
    f.iMode()->click();
    // Compared with the mode found at the start, so the test does not depend on which mode is the
    // default.
    EXPECT_EQ(grid->isSimpleMode(), !simple);
    // Deleting the frame stores its layout; the new frame below has to pick the mode up from
    // there.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(open().grdData()->isSimpleMode(), !simple);
}

// The large-list limit lowered for one test.
struct LargeListLimit
{
    // The initializer runs before the constructor's body, so it keeps the old limit. The
    // destructor puts it back even when an ASSERT leaves the test early.
    int saved = LargeListRows;
    explicit LargeListLimit(int rows) { LargeListRows = rows; }
    ~LargeListLimit() { LargeListRows = saved; }
};

TEST_F(CompanyParts, AListOverTheLargeListLimitOpensInSimpleModeAndSaysSoUntilTheUserAsksForEveryRow)
{
    login(5, true); // the administrator reads all four companies
    // Four rows are not over a limit of 4, but are over 3. The last case follows the simple one to
    // show that a mode forced by size does not stick: at 100 the list opens whole again.
    const struct
    {
        int limit;
        bool simple;
    } cases[] = {{4, false}, {3, true}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Set before open(), since the first reading already compares the list with the limit.
        const LargeListLimit limit(c.limit);
        TfmCompany& f = open();
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        ClientDataSet& list = dmMain->cdCompany();
        EXPECT_EQ(f.grdData()->isSimpleMode(), c.simple);
        // A simple list is read by pages, one here; a list read whole counts no page reads.
        EXPECT_EQ(list.pageReads(), c.simple ? 1 : 0);
        EXPECT_EQ(list.recordCount(), 4);
        EXPECT_EQ(f.MessageStrip().isHidden(), !c.simple);
        if (c.simple) {
            EXPECT_EQ(f.MessageStrip().MessageText(), TranslateText(QStringLiteral("msgLargeListSimpleMode")).arg(c.limit));
        }
        delete frame; // its layout stored: a list simple for its size is not the user's choice
        frame = nullptr;
    }

    // the user asks for every row: read whole, the message gone, also after F5
    const LargeListLimit limit(3);
    TfmCompany& f = open();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ASSERT_TRUE(f.grdData()->isSimpleMode());
    QTest::mouseClick(f.iMode(), Qt::LeftButton);
    EXPECT_FALSE(f.grdData()->isSimpleMode());
    // This list opened in simple mode with one page read. The 0 shows that it was read anew as a
    // whole, not filled up by further pages.
    EXPECT_EQ(dmMain->cdCompany().pageReads(), 0);
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 4);
    EXPECT_TRUE(f.MessageStrip().isHidden());
    // Four rows are still over the limit of 3, so here the user's choice wins over the size.
    QTest::keyClick(f.grdData(), Qt::Key_F5);
    EXPECT_FALSE(f.grdData()->isSimpleMode());
    EXPECT_EQ(dmMain->cdCompany().pageReads(), 0);
    EXPECT_TRUE(f.MessageStrip().isHidden());
}

// The count is spared where it cannot matter: a list counted at under half the
// limit reads whole again uncounted, even grown past the limit meanwhile; one
// counted at more is counted on each reading.
TEST_F(CompanyParts, AListCountedWellUnderTheLargeListLimitIsNotCountedAgainOnItsNextReading)
{
    login(15, false);
    // more companies than the limit, most of them out of the user's reach
    for (int id = 110; id < 114; ++id) {
        // With these four the table holds eight companies, over the limit of 6, so the table's
        // size alone cannot settle the matter and the user's own list is counted.
        exec(QStringLiteral("insert into cm_Company (id, Name) values (%1, 'Hidden %1')").arg(id));
        exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                            "values (%1, 17, null, 1, 1)")
                 .arg(id));
    }
    const LargeListLimit limit(6);
    TfmCompany& f = open();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ClientDataSet& list = dmMain->cdCompany();
    ASSERT_FALSE(f.grdData()->isSimpleMode());
    const int mine = list.recordCount();
    // The user reads Alpha and Gamma: 2 is under 3, half of the limit.
    ASSERT_LT(mine, 3) << "counted at under half the limit";
    for (int id = 120; id < 125; ++id) {
        exec(QStringLiteral("insert into cm_Company (id, Name) values (%1, 'Shown %1')").arg(id));
        exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                            "values (%1, 15, null, 1, 1)")
                 .arg(id));
    }
    // The list now has 2 + 5 = 7 rows, over the limit of 6. A count would turn it simple, so
    // staying whole shows that none was made.
    QTest::keyClick(f.grdData(), Qt::Key_F5);
    EXPECT_FALSE(f.grdData()->isSimpleMode());
    EXPECT_EQ(list.pageReads(), 0);
    EXPECT_EQ(list.recordCount(), mine + 5);

    // at a limit the list was not well under, it is counted again: too large now
    LargeListRows = mine * 2;
    // The limit is now 2 * 2 = 4 and its half is 2. Neither the 2 rows read first nor the 7 read
    // since are under that, so the list is counted, and 7 is over 4.
    QTest::keyClick(f.grdData(), Qt::Key_F5);
    EXPECT_TRUE(f.grdData()->isSimpleMode());
    EXPECT_EQ(list.pageReads(), 1);
    EXPECT_EQ(list.recordCount(), mine + 5);
    EXPECT_EQ(f.MessageStrip().MessageText(),
              TranslateText(QStringLiteral("msgLargeListSimpleMode")).arg(mine * 2));
    EXPECT_FALSE(f.MessageStrip().isHidden());
}

// A list read whole uncounted because its table was within the limit tells
// its size by the rows read: well under the limit, its next reading counts
// nothing either (neither the table nor the list), even grown past the limit.
TEST_F(CompanyParts, AListOfATableWithinTheLimitIsNotCountedOnItsNextReading)
{
    login(15, false);
    const LargeListLimit limit(6); // the table's three companies are within it
    TfmCompany& f = open();
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ClientDataSet& list = dmMain->cdCompany();
    ASSERT_FALSE(f.grdData()->isSimpleMode());
    const int mine = list.recordCount();
    ASSERT_LT(mine, 3) << "read at under half the limit";
    // Five more bring the table to nine companies and the user's list to seven, both over 6.
    for (int id = 120; id < 125; ++id) {
        exec(QStringLiteral("insert into cm_Company (id, Name) values (%1, 'Shown %1')").arg(id));
        exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                            "values (%1, 15, null, 1, 1)")
                 .arg(id));
    }
    QTest::keyClick(f.grdData(), Qt::Key_F5);
    EXPECT_FALSE(f.grdData()->isSimpleMode()) << "counted, the table and the list are over the limit now";
    EXPECT_EQ(list.pageReads(), 0);
    EXPECT_EQ(list.recordCount(), mine + 5);
}

TEST_F(CompanyParts, ScriptRoutinesReachTheSectionWhileItExists)
{
    login(5, true);
    ScriptEngine scripter;
    ApplyScriptLibraries(scripter, nullptr);
    // Sale is called before Task, the reverse of the order in which the handlers are registered
    // below, so the order of the answers follows the script.
    scripter.setScriptText(QStringLiteral("procedure Run; begin CreateCompanySale; CreateCompanyTask; end;"));
    scripter.call(QStringLiteral("Run")); // no section: nothing happens
    // The routines must not open the section by themselves when it is missing.
    EXPECT_TRUE(window.opened.isEmpty());

    open();
    focus(102);
    // Declared ahead of the handlers, which keep a reference to it and add one entry per call.
    QList<QVariantMap> asked;
    for (const char* kind : {"Task", "Sale"})
        RegisterNewRecordHandler(QString::fromLatin1(kind), [&asked, kind](const QVariantMap& presets) {
            asked << QVariantMap{{"kind", kind}, {"company", presets.value("Company_id")}};
            return true;
        });
    // Alive until the end of the test and never cleared, so the single text expected at the end
    // also shows that the handled calls raised no message.
    MessageBoxRecorder boxes;
    scripter.call(QStringLiteral("Run"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].value("kind").toString(), QStringLiteral("Sale"));
    EXPECT_EQ(asked[0].value("company").toLongLong(), 102);
    EXPECT_EQ(asked[1].value("kind").toString(), QStringLiteral("Task"));
    // the contact card of the Contacts section, preset with the company
    RegisterNewRecordHandler(QStringLiteral("Contact"), [&asked](const QVariantMap& presets) {
        asked << QVariantMap{{"kind", "Contact"}, {"company", presets.value("Company_id")}};
        return true;
    });
    scripter.setScriptText(QStringLiteral("procedure Run; begin CreateCompanyContact; end;"));
    scripter.call(QStringLiteral("Run"));
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2].value("company").toLongLong(), 102);
    // without a handler the routine says so
    RegisterNewRecordHandler(QStringLiteral("Contact"), {});
    scripter.call(QStringLiteral("Run"));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("CreateCompanyContact")));
}

TEST_F(CompanyParts, ThePickersAddOpensTheSectionOnlyWhenTheUserAgrees)
{
    login(5, true);
    TdictSectionPicker picker(QStringLiteral("dictCompany"), QStringLiteral("Companies"), {}, &dmMain->cdCompany(), nullptr);
    MessageBoxRecorder boxes;
    // No: the section stays closed
    boxes.answerWith({mbNo});
    picker.btnNewClick();
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgCompanyPageIsNotActive")});
    EXPECT_EQ(TfmCompany::Instance(), nullptr);
    // Yes, but the section cannot be opened
    boxes.clear();
    // The window now refuses bCompany, so a second message has to follow the agreed question.
    window.serveCompanies = false;
    boxes.answerWith({mbYes});
    picker.btnNewClick();
    EXPECT_EQ(boxes.texts(), (QStringList{TranslateText("msgCompanyPageIsNotActive"),
                                          TranslateText("msgCantActivateCompanyPage")}));
    // Yes: the section opens and its Add runs
    boxes.clear();
    window.serveCompanies = true;
    boxes.answerWith({mbYes});
    // the section's Add shows the company card, cancelled here
    bool cardShown = false;
    // The card is modal and btnNewClick does not return while it is open. The timer fires inside
    // the card's own event loop and closes it; without it the test would hang.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Until the card is up there is no such widget, the cast gives null and the timer tries
        // again 10 ms later.
        if (auto* card = qobject_cast<TfrmCompanyEdit*>(QApplication::activeModalWidget())) {
            cardShown = true;
            watch.stop();
            card->reject();
        }
    });
    watch.start(10);
    picker.btnNewClick();
    // Without this flag the test would also pass if the section opened but its Add never ran.
    EXPECT_TRUE(cardShown);
    ASSERT_NE(TfmCompany::Instance(), nullptr);
    // The section came from RecordingWindow, not from open(), so frame stays null and TearDown
    // frees it through window.section.
    EXPECT_EQ(TfmCompany::Instance(), window.section);
    EXPECT_TRUE(dmMain->cdCompany().isActive());
    EXPECT_EQ(boxes.texts().first(), TranslateText("msgCompanyPageIsNotActive"));
}

TEST_F(CompanyParts, AFilterAppliedInTheBoxNarrowsTheListWithBoundValues)
{
    login(15, false);
    TfmCompany& f = open();
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 2);
    FilterBox& box = f.FilterBox()->Box();
    // The field is found by its caption, the DisplayName set up in SetUp, because conditions are
    // added by the field's name.
    QString name;
    for (const FilterField& field : box.model().fields())
        if (field.caption == QLatin1String("Company name"))
            name = field.name;
    ASSERT_FALSE(name.isEmpty());
    // User 15 starts with Alpha and Gamma. Only Gamma can match; the filter narrows what he may
    // read and must not bring in O'Neil or Beta, although both exist.
    const struct
    {
        const char* value;
        QList<qint64> expected;
    } cases[] = {{"Gamma", {102}}, {"O'Neil", {}}, {"Beta", {}}}; // O'Neil and Beta are not the user's
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Conditions would otherwise pile up from one case to the next.
        box.clear();
        const int row = box.addCondition(name);
        box.setOperator(row, FilterOperator::Equal);
        box.setValues(row, {QString::fromUtf8(c.value)});
        ASSERT_TRUE(f.FilterBox()->Apply());
        QList<qint64> ids;
        for (int r = 0; r < dmMain->cdCompany().recordCount(); ++r)
            ids << dmMain->cdCompany().storedValue(r, dmMain->cdCompany().fieldByName("id").index()).toLongLong();
        EXPECT_EQ(ids, c.expected);
        // A value pasted into the statement would show in its text. Bound, it stays out, and the
        // apostrophe in O'Neil cannot end a string literal.
        EXPECT_FALSE(f.LastSQL().contains(QString::fromUtf8(c.value)));
    }
}

} // namespace
} // namespace vcrm::test
