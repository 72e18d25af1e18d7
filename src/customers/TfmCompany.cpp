/*
 * Drives a master list of companies: it joins the group chosen in a tree and the filter box's
 * condition into one SQL statement and shows the result in a grid, a statistics chart or an ABC
 * analysis, depending on the active page. Group, filter and page changes lead to
 * RefreshCompanyList, which reads only when its list rule finds a difference or the reading is
 * forced. The constructor builds the widgets, and Start must follow, because Loading blocks every
 * reading until then. Record commands share one lazily made card and the dataset in dmMain, and a
 * confirmed card ends in afterCard.
 */
#include "customers/TfmCompany.h"

#include "controls/ControlTypes.h"
#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "sales/TfmABC.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/FunctionUnavailable.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/SectionOpeners.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/services/IMainWindow.h"
#include "core/services/IPhoneList.h"
#include "core/services/IReportRunner.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmMain.h"
#include "core/TdmMainSql.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/sql/TSQLRightsCondition.h"
#include "customers/CompanyHistoryPages.h"
#include "customers/ContactRoutines.h"
#include "customers/TSectionListRule.h"
#include "customers/TfrmCompanyEdit.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/IAddInfoFrame.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/SelectionReportFilter.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QScopeGuard>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace vcrm {

namespace {

// The filter box, group list, reports panel and details panel are all given this same number, so
// they must keep agreeing on it.
constexpr int kCompaniesSection = 1;
// The constructor reads the last group under this key and value name, and the destructor writes it
// back under the same pair.
const QString kStartGroupKey = QStringLiteral("Company");
const QString kStartGroupValue = QStringLiteral("StartGroupID");
// The name stands both in the statement's placeholder and in the bound value list; the two have to
// match for the value to be found.
const QString kGroupParam = QStringLiteral("CompanyGroup_id");

// Returns a reference to the pointer itself, so callers can assign through it: buildSectionParts
// sets it, while the destructor and the constructor's guard clear it.
TfmCompany*& liveSection()
{
    static TfmCompany* section = nullptr;
    return section;
}

} // namespace

TfmCompany::TfmCompany(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmCompany"))
{
    SetCaption(TranslateText(QStringLiteral("fcCompany")));
    buildColumns();
    dsMain()->setDataSet(&dmMain->cdCompany());
    RightsTable = QStringLiteral("cm_admCompanyRight");
    grdData()->setKeyField(QStringLiteral("id"));

    TWebPanel* groupPanel = AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("Company\\Groups"));
    m_groups = new TfmGroupsTemplate(groupPanel);
    m_groups->SetDropSource(grdData());

    TWebPanel* filterPanel = AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("Company\\Filter"));
    m_filter = new TfmSectionFilterTemplate(filterPanel, m_groups);
    m_filter->SetSectionId(kCompaniesSection);
    m_filter->SetupFilterBox();
    // Filter events can arrive from here on, before Start has run; Loading makes
    // RefreshCompanyList ignore them until the groups are open.
    m_filter->GetDispatcher().AddListener(this);

    m_tsStatistics = new TWebTabSheet(pcMain(), TranslateText(QStringLiteral("Statistics")));
    m_tsStatistics->setObjectName(QStringLiteral("tsStatistics"));
    new QVBoxLayout(m_tsStatistics);
    m_tsABC = new TWebTabSheet(pcMain(), TranslateText(QStringLiteral("ABC Analysis")));
    m_tsABC->setObjectName(QStringLiteral("tsABC"));
    new QVBoxLayout(m_tsABC);
    tsMain()->setCaption(TranslateText(QStringLiteral("Data")));
    // the page chosen reads what it shows: a failure is told in a box
    connect(pcMain(), &TWebPageControl::changed, this, [this] {
        runCommand(this, [this] { RefreshCompanyList(); });
        UpdateButtons();
    });

    m_startGroupId = ReadRegistryInteger(kStartGroupKey, kStartGroupValue, 0);
    // a constructor that throws (the section's data unreadable) leaves no
    // dangling live section behind
    auto taken = qScopeGuard([this] {
        if (liveSection() == this)
            liveSection() = nullptr;
    });
    buildSectionParts();
    // C++ does not run the destructor of an object whose constructor threw, which is why the guard
    // repeats its clearing. Once everything is built the guard is dropped and the destructor takes
    // over.
    taken.dismiss();
}

TfmCompany::~TfmCompany()
{
    // The comparison matters if a second section was built later and took the pointer over:
    // destroying the older one must not clear the newer one's entry.
    if (liveSection() == this)
        liveSection() = nullptr;
    // The frames belong to their panels, so they can still exist while this body runs;
    // unregistering keeps them from sending an event to a half-destroyed listener.
    if (m_groups)
        m_groups->GetDispatcher().RemoveListener(this);
    if (m_filter)
        m_filter->GetDispatcher().RemoveListener(this);
    // A destructor is noexcept by default, so an exception leaving it would end the program. The
    // id is narrowed to int because the registry routine stores integers.
    try {
        WriteRegistryInteger(kStartGroupKey, kStartGroupValue, int(m_currentGroupId));
    } catch (...) {
        // a group that cannot be stored is not worth a failing close
    }
}

void TfmCompany::buildColumns()
{
    // the grid's columns in their designed order, each with its caption key;
    // the key stays hidden
    const struct
    {
        const char* field;
        const char* caption;
    } columns[] = {{"id", "id"},
                   {"Name", "Name"},
                   {"Phone1", "Phone 1"},
                   {"Phone2", "Phone 2"},
                   {"Phone3", "Phone 3"},
                   {"Address", "Address"},
                   {"PostCode", "Post code"},
                   {"EMailAddress", "E-mail"},
                   {"WEBAddress", "Web site"},
                   {"CityName", "City"},
                   {"CountryName", "Country"},
                   {"RegionName", "Region"},
                   {"Phone1Name", "Phone type 1"},
                   {"Phone2Name", "Phone type 2"},
                   {"Phone3Name", "Phone type 3"},
                   {"CompanyTypeName", "Company type"},
                   {"BankName", "Bank"},
                   {"AccountNumber", "Account number"},
                   {"FullName", "Full name"},
                   {"Code", "Code"},
                   {"ManagerName", "Account manager"}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        // The key column is added like the others but hidden, since the constructor names id as
        // the grid's key field.
        column.visible = column.fieldName != QLatin1String("id");
        if (column.fieldName == QLatin1String("Name"))
            column.width = 220; // a name with its legal form and quotes, whole
        grdData()->addColumn(column);
    }
}

// The order counts: the group list is loaded, the starting group located, the listener added,
// Loading cleared, and only then is the list read. With Loading still set, RefreshCompanyList
// would return at once and the section would open empty.
void TfmCompany::Start()
{
    ClientDataSet& groups = dmMain->cdCompanyGroup();
    auto rules = TSharedGroupListRules::ForCompanyGroups();
    // The rule reads RecordEditable through this at the moment it is asked, not a copy taken now.
    // Code that relies on the answer should therefore call UpdateRecordEditable first, as
    // OfferGroupMembership does.
    rules->CurrentRecordEditable = [this] { return RecordEditable; };
    // the list's size goes to the server with the groups, in their round trip
    std::unique_ptr<pg::EarlyStatement> listSize;
    // The callback writes to a local variable by reference, so it may run only while Start is
    // active. The early statement it stores is held until Start returns, which covers the first
    // reading of the list below.
    m_groups->SetGroupList(groups, std::move(rules), kCompaniesSection, [&] {
        listSize = SendLargeListSizeEarly(*grdData(), *dmMain->cdCompany().provider(), QStringLiteral("cm_Company"));
    });
    // A stored value of 0, also the default when nothing was saved, selects the root instead of a
    // particular group.
    if (m_startGroupId > 0)
        m_groups->LocateId(m_startGroupId);
    else
        m_groups->LocateRoot();
    if (ExpandGroupsTreeOption())
        m_groups->FullExpand();
    m_currentGroupId = m_groups->GetGroupId();
    // Listening begins after the starting group is located, so that placing the cursor does not
    // arrive here as a group change made by the user.
    m_groups->GetDispatcher().AddListener(this);
    Loading = false;
    RefreshCompanyList();
    CurrentRowChanged(true);
}

// The id is copied to a member because the destructor saves that copy as the next session's
// starting group.
void TfmCompany::groupChanged()
{
    m_currentGroupId = m_groups->GetGroupId();
    RefreshCompanyList();
}

// The base class sees each event first. Of the codes handled here, a filter change only rebuilds
// the list, while a group change also records the new group id.
void TfmCompany::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    TfmInnerTemplate::HandleEvent(Code, Value, Sender);
    if (Code == seFilterApplied)
        RefreshCompanyList();
    else if (Code == seGroupChanged)
        groupChanged();
}

// Works in stages: build the condition and statement from filter and group, ask m_listRule whether
// anything differs, hand the statement to the list's provider, then let the active page decide who
// reads. The chart and ABC pages return early without opening the list.
void TfmCompany::RefreshCompanyList(bool Force)
{
    if (Loading)
        return;
    const TSectionFilterCondition filter = m_filter ? m_filter->GetFilterCondition() : TSectionFilterCondition{};
    ClientDataSet& list = dmMain->cdCompany();
    if (ShowDataOnlyWithFilterOption() && filter.IsEmpty()) {
        // the list is closed rather than left showing rows of another filter
        MessageStrip().ShowMessage(TranslateText(QStringLiteral("msgNeedForceRecordsFiltration")));
        list.close();
        // Without forgetting the last reading, setting the same filter again could look unchanged
        // and leave the closed list unread.
        m_listRule.Forget();
        return;
    }
    if (!IsSimpleForLargeList(*grdData())) // that message stays while the list is simple for its size
        MessageStrip().ShowMessage(QString());

    const qint64 groupId = m_groups->GetGroupId();
    // Only an ordinary static group narrows the list by membership. The root, a group defined by a
    // filter, an id of 0 or an inactive group list adds no group condition here.
    const bool staticGroup = m_groups->GetDataSet() && m_groups->GetDataSet()->isActive() && groupId > 0
        && !m_groups->GetIsRoot() && !m_groups->GetIsFiltered();
    TSQLBoundText group;
    // The %1 takes the parameter's name, not its value. For group 7 the text ends in
    // "CompanyGroup_id = :CompanyGroup_id" and 7 travels as a bound value, so group 8 gives the
    // very same text. That is why the rule below also compares the values and the group id.
    if (staticGroup)
        group = {QStringLiteral(" cm_Company.id in (Select Company_id FROM cm_CompanyInGroup "
                                "WHERE CompanyGroup_id = :%1)").arg(kGroupParam),
                 {{kGroupParam, groupId}}};
    // The condition and the full statement are built from the same filter and group, so the chart
    // and the list cover the same companies. Keep the arguments of both calls in step.
    m_condition = SectionListCondition(QStringLiteral("cm_Company.id"), QStringLiteral("cm_admCompanyRight"),
                                       filter, group);
    const TSQLParamList& params = m_condition.Params;
    const TSectionListFrom from{QString::fromLatin1(mainsql::kCompanySelect),
                                QString::fromLatin1(mainsql::kCompanyMainTable),
                                QString::fromLatin1(mainsql::kCompanyJoins)};
    const QString sql = SectionListStatement(from, QStringLiteral("cm_Company.id"),
                                             QStringLiteral("cm_admCompanyRight"), filter, group);

    // a list that a failed reading left closed is read whatever changed
    const bool closedList = !list.isActive() && pcMain()->activePage() == tsMain();
    // The page index takes part in the comparison: when the filter changes on the statistics page,
    // returning to the data page still reads the list, although the statement was already seen
    // there.
    if (!m_listRule.NeedsReading(Force || closedList, pcMain()->activePageIndex(), sql, params, groupId))
        return;

    SqlQuery* provider = list.provider();
    provider->setSql(sql);
    BindSQLParams(*provider, params);

    if (pcMain()->activePage() == m_tsStatistics) {
        // The chart is made when its page is first shown. Its QPointer turns null if the page
        // destroys the frame, and the next visit then makes a new one.
        if (!m_graph) {
            m_graph = new TfmCompanyGraph(m_tsStatistics);
            m_tsStatistics->layout()->addWidget(m_graph);
        }
        m_graph->SetWhere(m_condition);
        m_graph->RefreshChart();
        return;
    }
    if (pcMain()->activePage() == m_tsABC) {
        if (!m_abc) {
            m_abc = new TfmABC(m_tsABC);
            m_abc->SetDataType(1);
            m_tsABC->layout()->addWidget(m_abc);
        }
        // the companies of the list as it reads now; its own statement as a
        // sub-select, so that conditions on its joined tables keep their meaning
        TSQLBoundText listed = m_condition;
        // An empty condition stays empty and means no restriction. Otherwise only the text is
        // replaced: the whole list statement becomes the sub-select, and the values copied from
        // m_condition still fit, because that statement uses the same placeholders.
        if (!listed.IsEmpty())
            listed.Text = QStringLiteral("cm_Company.id in (select ABCList.id from (%1) ABCList)").arg(sql);
        m_abc->SetCondition(listed);
        m_abc->RefreshValues();
        return;
    }
    // a list too large to read whole opens in simple mode
    OpenLargeListSimple(*grdData(), *provider, QStringLiteral("cm_Company"));
    // An open list is reread in place; a closed one has no position to keep and is simply opened.
    if (list.isActive())
        RefreshKeepPosition();
    else
        list.open();
}

// This method and RefreshCompanyList call each other, but not endlessly: the list must be closed
// for the call below, and RefreshCompanyList comes back here only when it is open.
void TfmCompany::RefreshKeepPosition()
{
    // the list is read again as the section reads it, when a failed reading
    // left it closed (the list being refreshed has no rows to keep a place in)
    if (!Loading && !dmMain->cdCompany().isActive()) {
        // Forced, because on a page other than the data page a closed list does not count as a
        // reason to read, and an unchanged statement would be skipped.
        RefreshCompanyList(true);
        return;
    }
    TfmInnerTemplate::RefreshKeepPosition();
}

// --- the reports panel, the History pages, the go-to items, the routines

TfmCompany* TfmCompany::Instance()
{
    return liveSection();
}

// The constructor's last step. The live section is registered at the start, so a failure in any
// later step relies on the constructor's guard to take it back.
void TfmCompany::buildSectionParts()
{
    liveSection() = this;
    // the glyph of the section's button, at the caption's size
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Company).pixmap(32, 32));

    m_pnlReports = AddLeftPanel(QStringLiteral("Reports"), QStringLiteral("Company\\Reports"));
    m_pnlReports->setObjectName(QStringLiteral("pnlReports"));
    // The frame gets a callback instead of ready values, so the parameters are computed from the
    // row and selection current when it is called.
    m_reports = new TfmSectionReportsTemplate(m_pnlReports, [this] { SetReportParams(); });
    m_reports->SetChapter(kCompaniesSection);
    m_reports->Initialize();

    m_actGotoResp = new QAction(TranslateText(QStringLiteral("Go to responsible...")), pmGrid());
    m_actGotoResp->setObjectName(QStringLiteral("btnGotoResp"));
    m_actGotoSite = new QAction(TranslateText(QStringLiteral("Go to site...")), pmGrid());
    m_actGotoSite->setObjectName(QStringLiteral("btnGotoSite"));
    pmGrid()->addAction(m_actGotoResp);
    pmGrid()->addAction(m_actGotoSite);
    connect(m_actGotoResp, &QAction::triggered, this, [this] { runCommand(this, [this] { GotoResponsible(); }); });
    connect(m_actGotoSite, &QAction::triggered, this, [this] { runCommand(this, [this] { GotoSite(); }); });

    TCompanyHistoryHost host;
    host.Companies = grdData();
    host.CompanyName = [] {
        const ClientDataSet& list = dmMain->cdCompany();
        return list.isActive() && !list.isEmpty() ? list.fieldByName(QStringLiteral("Name")).asString() : QString();
    };
    host.MembershipsChanged = [this] {
        // the company may have left the listed group; member counts changed
        RefreshCompanyList(true);
        UpdateButtons();
        m_groups->Refresh();
    };
    CreateDetailsPanel(kCompaniesSection, CompanyHistoryPages(host));
    connect(DetailsPanel(), &TDetailsPanel::ActivePageChanged, this, [this] { UpdateButtons(); });
}

// Old parameters are cleared first so none survive from an earlier report. With company 42
// current, Company_id is the number 42 and CompanyID the text "42"; with no current company they
// are a null value and "0".
void TfmCompany::SetReportParams()
{
    IReportRunner* runner = ReportRunner();
    if (!runner)
        return;
    runner->ClearParams();
    const QVariant current = GetFieldValue(QStringLiteral("id"));
    const bool hasCurrent = current.isValid() && !current.isNull();
    runner->SetParam(QStringLiteral("Company_id"), hasCurrent ? QVariant(current.toLongLong()) : QVariant());
    SetSelectionReportFilter(*this, *runner, QStringLiteral("cm_Company.id"), QStringLiteral("Company"), hasCurrent,
                             QStringLiteral(", "));
    runner->SetParam(QStringLiteral("CompanyID"),
                     hasCurrent ? QString::number(current.toLongLong()) : QStringLiteral("0"));
}

void TfmCompany::RecordChanged()
{
    TfmInnerTemplate::RecordChanged();
    ShowHistoryCaption(dmMain->cdCompany());
}

void TfmCompany::UpdateButtons()
{
    // The base class goes first because the description page below takes its state from the Delete
    // button.
    TfmInnerTemplate::UpdateButtons();
    const ClientDataSet& list = dmMain->cdCompany();
    const bool rows = list.isActive() && list.recordCount() > 0;
    // The checks for missing parts let this run before buildSectionParts has created them.
    if (m_reports) {
        m_reports->UpdateMenu();
        m_reports->SetReportsEnabled(rows);
    }
    // Testing one action is enough for both, since they are created together.
    if (m_actGotoResp) {
        // A missing manager reads as 0 and disables the item, the same as an id that is not
        // positive.
        m_actGotoResp->setEnabled(rows && GetFieldValue(QStringLiteral("AccountManager_id")).toLongLong() > 0);
        m_actGotoSite->setEnabled(rows && !GetFieldValue(QStringLiteral("WEBAddress")).toString().trimmed().isEmpty());
    }
    // the description is open to editing only while the company may be changed
    if (DetailsPanel())
        if (TWebTabSheet* description = DetailsPanel()->Page(QStringLiteral("tsDescription")))
            description->setEnabled(btnDelete()->isEnabled());
}

// Repeats the conditions that enable the menu item, as the method is public and can be called
// without it. If there is no main window or it declines, the user is told the function is
// unavailable.
void TfmCompany::GotoResponsible()
{
    const ClientDataSet& list = dmMain->cdCompany();
    const qint64 manager = GetFieldValue(QStringLiteral("AccountManager_id")).toLongLong();
    if (!list.isActive() || list.recordCount() == 0 || manager <= 0)
        return;
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenContacts(int(manager), -1))
        ShowFunctionUnavailable(m_actGotoResp->text());
}

// An address of blanks only counts as none, here as in UpdateButtons, and the request carries the
// trimmed text.
void TfmCompany::GotoSite()
{
    const ClientDataSet& list = dmMain->cdCompany();
    const QString address = GetFieldValue(QStringLiteral("WEBAddress")).toString().trimmed();
    if (!list.isActive() || list.recordCount() == 0 || address.isEmpty())
        return;
    TSectionRequest request;
    request.address = address;
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bSite"), request))
        ShowFunctionUnavailable(m_actGotoSite->text());
}

// Looks up the handler registered for Kind and passes it the current company as a preset;
// RoutineName serves only the message shown when there is no handler. Returns true only when a
// record was created.
bool TfmCompany::createFor(const char* Kind, const char* RoutineName)
{
    const TNewRecordHandler handler = FindNewRecordHandler(QString::fromLatin1(Kind));
    if (!handler) {
        ShowFunctionUnavailable(QString::fromLatin1(RoutineName));
        return false;
    }
    const ClientDataSet& list = dmMain->cdCompany();
    QVariantMap presets;
    // With no current row the handler still runs, but without a company preset.
    if (list.isActive() && list.recordCount() > 0)
        presets.insert(QStringLiteral("Company_id"), GetFieldValue(QStringLiteral("id")));
    const TNewRecord created = handler(presets);
    if (!created)
        return false;
    RecordChanged();
    // The details panel is reloaded so that it can show the new record; a negative current id is
    // passed on as 0.
    if (DetailsPanel())
        DetailsPanel()->RecordChanged(RecordEditable && GetCurrentId() > 0, std::max<qint64>(GetCurrentId(), 0));
    OfferGoToCreatedRecord(created);
    return true;
}

void TfmCompany::CreateCompanyTask()
{
    const ClientDataSet& list = dmMain->cdCompany();
    if (!btnEdit()->isEnabled() || !list.isActive() || GetCurrentId() < 0)
        return;
    // Lookups are refreshed before the handler runs, so a task opens with current choices.
    dmMain->RefreshLookups();
    createFor("Task", "CreateCompanyTask");
}

void TfmCompany::CreateCompanyContact()
{
    createFor("Contact", "CreateCompanyContact");
}

void TfmCompany::CreateCompanySale()
{
    createFor("Sale", "CreateCompanySale");
}

// Success is judged from the list, because AddRecord returns nothing: with 12 rows before, 13 rows
// and a list back in browse state mean the card was confirmed. A cancelled card leaves 12 and
// gives 0.
qint64 TfmCompany::NewCompany()
{
    ClientDataSet& list = dmMain->cdCompany();
    if (!list.isActive() || !btnNew()->isEnabled())
        return 0;
    const int before = list.recordCount();
    AddRecord();
    // a confirmed card leaves the new company as the current row
    if (list.state() == DataSet::State::Browse && list.recordCount() > before)
        return std::max<qint64>(GetCurrentId(), 0);
    return 0;
}

// The description and the file frames are posted separately. findChildren searches the page at
// every depth, so nested frames are included, and a missing page is skipped.
void TfmCompany::SaveDescription()
{
    PostRichText();
    if (DetailsPanel())
        if (TWebTabSheet* files = DetailsPanel()->Page(QStringLiteral("tsFile")))
            for (TfmFile* frame : files->findChildren<TfmFile*>())
                frame->PostChanges();
}

// ---- the record commands

TfrmCompanyEdit* TfmCompany::CompanyCard()
{
    // The card is kept for later commands, and EditForm is set together with it so the base class
    // knows the same form. The QPointer lets a destroyed card be made again.
    if (!m_card) {
        m_card = new TfrmCompanyEdit(this);
        EditForm = m_card;
    }
    m_card->dsMainEdit()->setDataSet(&dmMain->cdCompany());
    return m_card;
}

void TfmCompany::AddRecord()
{
    ClientDataSet& list = dmMain->cdCompany();
    TfrmCompanyEdit* card = CompanyCard();
    // Zero stands for a company that has no id yet; afterCard gives the frame the real one after
    // saving.
    card->TypeFrame()->SetRecordId(0);
    if (!list.isActive())
        list.open();
    if (list.state() != DataSet::State::Insert)
        list.insert();
    // Runs once the row is in insert state, so the script meets the new record and not the company
    // that was current before.
    RunScriptMethod(QStringLiteral("OnBeforeInsert"), {});
    // Has to be a named local that outlives the card call: an unnamed temporary would be destroyed
    // before the card opened, and the phones would not be saved with the record.
    const WrittenWithRecord phones(list, [this] { SaveCompanyPhones(); });
    if (EditWithEditForm(card, AddCaption, grdData(), [this] { UpdateButtons(); }, false))
        afterCard("OnAfterInsert", true);
}

void TfmCompany::EditRecord()
{
    ClientDataSet& list = dmMain->cdCompany();
    // The conditions run left to right, so the stored-record check is reached only with an open
    // list that has a current row.
    if (!list.isActive() || list.isEmpty() || !CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    TfrmCompanyEdit* card = CompanyCard();
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"), {});
    // the values are those of the company the card opens on: the one current
    // once the script has run
    card->TypeFrame()->SetRecordId(list.fieldByName(QStringLiteral("id")).asInteger());
    const WrittenWithRecord phones(list, [this] { SaveCompanyPhones(); });
    // a full name that only followed the name never replaces one another user stored
    const FollowedWithRecord followed(list, [card](const Field& f) {
        return card->FullNameFollowsName() && f.fieldName().compare(QLatin1String("FullName"), Qt::CaseInsensitive) == 0;
    });
    // The last argument is true when the user may not change this company; AddRecord passes false
    // there, as a new record has no such restriction.
    if (EditWithEditForm(card, EditCaption, grdData(), [this] { UpdateButtons(); }, !RecordEditable))
        afterCard("OnAfterUpdate", false);
}

void TfmCompany::CopyRecord()
{
    ClientDataSet& list = dmMain->cdCompany();
    if (!list.isActive() || list.isEmpty())
        return;
    TfrmCompanyEdit* card = CompanyCard();
    // The copy is a new company, so the frame must not stay tied to the id of the source row.
    card->TypeFrame()->SetRecordId(0);
    RunScriptMethod(QStringLiteral("OnBeforeCopy"), {});
    const WrittenWithRecord phones(list, [this] { SaveCompanyPhones(); });
    if (CopyWithEditForm(card, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false))
        afterCard("OnAfterCopy", true);
}

// The id is read before the script and the group offer run, as either may change the current row.
// The group offer is made only for new records, and the row and button states are renewed last so
// they reflect whatever those steps did.
void TfmCompany::afterCard(const char* Script, bool NewRecord)
{
    ClientDataSet& list = dmMain->cdCompany();
    const qint64 id = list.fieldByName(QStringLiteral("id")).asInteger();
    // the additional values and the phones were saved with the company's row
    if (IAddInfoFrame* info = m_card ? m_card->TypeFrame() : nullptr)
        info->SetRecordId(id);
    RunScriptMethod(QString::fromLatin1(Script), {});
    if (NewRecord)
        OfferGroupMembership();
    CurrentRowChanged(true);
    UpdateButtons();
}

void TfmCompany::DeleteRecord()
{
    ClientDataSet& list = dmMain->cdCompany();
    if (!list.isActive() || list.isEmpty())
        return;
    // the button is greyed for such a company; a script or key is refused here too
    UpdateRecordEditable();
    if (!RecordEditable) {
        ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgNotEnoughRightsToDeleteCompany")),
                                      {list.fieldByName(QStringLiteral("Name")).asString()}),
                       mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    // The base method reports no result, so the row count tells whether a company really went.
    // After a declined deletion the count is equal, and neither the row state nor the groups are
    // refreshed.
    const int before = list.recordCount();
    TfmInnerTemplate::DeleteRecord();
    if (list.recordCount() != before) {
        CurrentRowChanged(true);
        m_groups->Refresh(); // the member counts changed
    }
}

void TfmCompany::SaveCompanyPhones()
{
    // With no phone service or no current row there is nothing to mirror, and the method returns
    // without an error.
    IPhoneList* phones = PhoneList();
    ClientDataSet& list = dmMain->cdCompany();
    if (!phones || !list.isActive() || list.isEmpty())
        return;
    phones->SaveChangedPhones(IPhoneList::Company, list, 3);
}

// Makes no offer for the root, a filtered group or a missing group, since none of these can take a
// member directly. The question appears only after the group's own rules allow the drop.
void TfmCompany::OfferGroupMembership()
{
    DataSet* groups = m_groups->GetDataSet();
    ClientDataSet& list = dmMain->cdCompany();
    if (!groups || !groups->isActive() || groups->isEmpty() || m_groups->GetIsRoot() || m_groups->GetIsFiltered()
        || !list.isActive() || list.isEmpty())
        return;
    const qint64 groupId = m_groups->GetGroupId();
    if (groupId <= 0)
        return;
    // the group's rules decide as for a dropped company
    TGroupRow group;
    group.Id = groupId;
    // Fixed at 0 because the root was already turned away above.
    group.IsRoot = 0;
    group.IsPrivate = m_groups->GetIsPrivate();
    group.OwnerId = m_groups->GetOwnerId();
    // Must precede CanDropRowsOn: the rule set up in Start reads RecordEditable, which may still
    // describe the company that was current before this one.
    UpdateRecordEditable();
    if (!m_groups->Rules().CanDropRowsOn(group))
        return;
    const QString question = FormatPercentS(TranslateText(QStringLiteral("msgCompanyIsNotGroupMember")),
                                            {list.fieldByName(QStringLiteral("Name")).asString(),
                                             m_groups->GetGroupName()});
    // The group is checked for existence only after a Yes, because another user may delete it
    // while the question is on screen.
    if (ShowMessageDlg(question, mtConfirmation, MsgButtons::YesNo, 0, mbYes) != ModalResult::mrYes
        || !m_groups->GroupStillStored(groupId))
        return;
    m_groups->Rules().PutDroppedRows(groupId, {list.fieldByName(QStringLiteral("id")).value()});
    // The tree is read again because the group has gained a member.
    m_groups->Refresh();
}

} // namespace vcrm


#include "moc_TfmCompany.cpp"
