/*
 * Runs the contacts section: a grid of contacts narrowed by the chosen group and filter, with
 * detail pages, reports and a statistics page. The constructor builds the window, then Start fills
 * the group tree, clears Loading and reads the list for the first time. Later group and filter
 * events arrive in HandleEvent and lead to RefreshContactList, which builds the statement and
 * reads only when something changed. Add, copy and edit save the phones along with the contact and
 * finish by telling the row hook; the chosen group is kept in the registry between sessions.
 */
#include "customers/TfmContact.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "core/ServiceRoutines.h"
#include "core/SystemSettings.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmMainSql.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "callcentre/TdmCallCenter.h"
#include "customers/ContactCard.h"
#include "customers/ContactRoutines.h"
#include "customers/RecordLinkPages.h"
#include "customers/TContactGroupRules.h"
#include "customers/TfmContactGraph.h"
#include "customers/TfmContactGroups.h"
#include "customers/TfrmContactEdit.h"
#include "forms/EditFormRoutines.h"
#include "forms/TfmDefaultRights.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TFramePage.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace vcrm {

namespace {

// The filter, groups, reports and detail pages all get this same number.
constexpr int kContactsSection = 2;
const QString kSettingsKey = QStringLiteral("Contacts");
const QString kStartGroupValue = QStringLiteral("StartGroupID");
// Used both inside the SQL text and as the name the value is bound to, so the two cannot drift
// apart.
const QString kGroupParam = QStringLiteral("ContactGroup_id");

} // namespace

TfmContact::TfmContact(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmContact"))
{
    // Start's first reads need nothing of the window: the server runs them
    // while it is built
    m_groupsAhead = dmMain->cdGroup().sendOpenAhead();
    m_listSizeAhead = SendLargeListSizeEarly(*grdData(), *dmMain->cdContact().provider(), QStringLiteral("cm_Contact"));
    SetCaption(TranslateText(QStringLiteral("fcContact")));
    // the glyph of the section's button, at the caption's size
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Contact).pixmap(32, 32));
    buildColumns();
    dsMain()->setDataSet(&dmMain->cdContact());
    RightsTable = QStringLiteral("cm_admContactRight");
    grdData()->setKeyField(QStringLiteral("id"));
    grdData()->setMultiSelect(true);

    TWebPanel* groupPanel = AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("Contacts\\Groups"));
    m_groups = new TfmGroupsTemplate(groupPanel);
    m_groups->SetDropSource(grdData());

    TWebPanel* filterPanel = AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("Contacts\\Filters"));
    // The filter takes the group tree, so the tree has to be made first. The filter's listener is
    // added here, but the tree's only in Start, after the first group has been located.
    m_filter = new TfmSectionFilterTemplate(filterPanel, m_groups);
    m_filter->SetSectionId(kContactsSection);
    m_filter->SetupFilterBox();
    m_filter->GetDispatcher().AddListener(this);

    buildGridMenu();
    // the e-mail and reports panels are built by Start, while the server
    // reads the list

    m_tsStatistics = new TWebTabSheet(pcMain(), TranslateText(QStringLiteral("Statistics")));
    m_tsStatistics->setObjectName(QStringLiteral("tsAnalytic"));
    new QVBoxLayout(m_tsStatistics);
    tsMain()->setCaption(TranslateText(QStringLiteral("Data")));
    // the page chosen reads what it shows: a failure is told in a box
    connect(pcMain(), &TWebPageControl::changed, this, [this] {
        // While Loading is still set, RefreshContactList returns at once, so a page change during
        // construction reads nothing.
        runCommand(this, [this] { RefreshContactList(); });
        UpdateButtons();
    });

    // Start locates this group; the default of 0 leads it to the root instead.
    m_startGroupId = ReadRegistryInteger(kSettingsKey, kStartGroupValue, 0);
}

TfmContact::~TfmContact()
{
    if (m_groups)
        m_groups->GetDispatcher().RemoveListener(this);
    if (m_filter)
        m_filter->GetDispatcher().RemoveListener(this);
    // An exception leaving a destructor would end the program, so a failed write is swallowed
    // here.
    try {
        WriteRegistryInteger(kSettingsKey, kStartGroupValue, int(m_currentGroupId));
    } catch (...) {
        // a group that cannot be stored is not worth a failing close
    }
}

void TfmContact::buildColumns()
{
    // The order of this table is the order of the columns handed to the grid. Captions are put
    // through TranslateText, while field names must match the dataset's fields as they stand.
    const struct
    {
        const char* field;
        const char* caption;
    } columns[] = {{"id", "id"},
                   {"Name", "Name"},
                   {"ManagerName", "Responsible"},
                   {"CompanyName", "Company"},
                   {"WEBAddress", "Web site"},
                   {"PositionName", "Position"},
                   {"PostCode", "Post code"},
                   {"Address", "Address"},
                   {"CountryName", "Country"},
                   {"CityName", "City"},
                   {"RegionName", "Region"},
                   {"EMailAddress1", "E-mail"},
                   {"EMailAddress2", "E-mail 2"},
                   {"Phone1", "Phone 1"},
                   {"Phone2", "Phone 2"},
                   {"Phone3", "Phone 3"},
                   {"Phone4", "Phone 4"},
                   {"ContactTypeName", "Contact type"},
                   {"DepartmentName", "Department"},
                   {"CreateDate", "Created"},
                   {"EditDate", "Changed"},
                   {"isWorker", "Worker"},
                   {"FullPositionName", "Full position"},
                   {"Sex", "Gender"},
                   {"Code", "Code"},
                   {"Dear", "Dear"},
                   {"Phone1Name", "Phone type 1"},
                   {"Phone2Name", "Phone type 2"},
                   {"Phone3Name", "Phone type 3"},
                   {"Phone4Name", "Phone type 4"}};
    // set at once: one reset of the grid rather than one per column
    std::vector<GridColumn> all;
    all.reserve(std::size(columns));
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        // The id column stays in the grid although hidden, as the grid's key field names it.
        column.visible = column.fieldName != QLatin1String("id");
        if (column.fieldName == QLatin1String("isWorker"))
            column.kind = ColumnKind::Check;
        if (column.fieldName == QLatin1String("Name"))
            column.width = 220; // a first name with a surname, whole
        all.push_back(std::move(column));
    }
    grdData()->setColumns(std::move(all));
}

void TfmContact::buildDetailPages()
{
    // Makes the method harmless to call twice: the panel is created at its end, and a second call
    // finds it.
    if (DetailsPanel())
        return;
    const auto page = [](const char* key, const char* caption, int order, DetailPageMaker create) {
        return SectionDetailPage(kContactsSection, QString::fromLatin1(key), QString::fromLatin1(caption), order,
                                 std::move(create));
    };
    // Each entry carries a function that fills its sheet, so a page's content is made when that
    // function is called and not here. The pages are listed by rising order number, from 30 to
    // 180, with gaps left between them.
    std::vector<TDetailPageFactory> pages;
    pages.push_back(page("tsPersonGroup", "dGroup", 30, [this](TWebTabSheet& sheet) {
        auto* groups = new TfmContactGroups(nullptr);
        auto* p = new TFramePage(sheet, [groups](bool editable, qint64 id) { groups->ShowContact(editable, id); });
        p->Host(groups);
        // The refresh is forced because a changed membership leaves the SQL text and its
        // parameters as they were, so the list would look up to date.
        connect(groups, &TfmContactGroups::membershipsChanged, this, [this] {
            // the contact may have left the listed group; member counts changed
            RefreshContactList(true);
            m_groups->Refresh();
        });
        return p;
    }));
    pages.push_back(page("tsSource", "dSource", 45, SourcePageMaker(QStringLiteral("cm_ContactSource"))));
    pages.push_back(page("tsLoyalty", "dLoyalty", 70, LoyaltyPageMaker(QStringLiteral("cm_ContactLoyalty"))));
    pages.push_back(page("tsPlan", "dPlan", 80, PlanPageMaker(QStringLiteral("cm_ContactPlan"))));
    pages.push_back(
        page("tsProductInterest", "dInterest", 90, InterestPageMaker(QStringLiteral("cm_ContactProductInterest"))));
    pages.push_back(
        page("tsAddInfo", "dProfile", 110, AddInfoPageMaker(QStringLiteral("cm_ContactInfo"), kContactsSection)));
    pages.push_back(page("tsFile", "dFile", 120, FilesPageMaker(QStringLiteral("cm_FileInContact"))));
    pages.push_back(page("tsDescription", "dDescription", 130, DescriptionPageMaker(QStringLiteral("cm_contact"))));
    pages.push_back(page("tsRights", "dAccess", 140,
                         RightsPageMaker(QStringLiteral("cm_admContactRight"), [this] { return grdData(); })));
    pages.push_back(page("tsDefaultRights", "dDefaultAccess", 150, [this](TWebTabSheet& sheet) {
        auto* rights = new TfmDefaultRights(nullptr);
        rights->FillSections();
        rights->SubjectGrid = grdData();
        auto* why = new QLabel;
        why->setObjectName(QStringLiteral("pnlDefRightType"));
        why->setWordWrap(true);
        why->setAutoFillBackground(true);
        why->setStyleSheet(QStringLiteral("background: #FFFFDD; padding: 4px"));
        auto* p = new TFramePage(sheet, [rights, why](bool editable, qint64 id) {
            // a worker's defaults are his administrator's to set, or his own
            // when the system allows it; other contacts have none to set
            const ClientDataSet& list = dmMain->cdContact();
            // The worker flag is read from the list's current row, not looked up by id, so the
            // list must stand on the contact being shown.
            const bool worker =
                id > 0 && list.isActive() && !list.isEmpty() && list.fieldByName(QStringLiteral("isWorker")).asInteger() == 1;
            // Without a main window the setting counts as allowed.
            const bool ownAllowed = MainWindow() ? MainWindow()->SystemSettings().UserCanSetDefaultRights : true;
            QString reason;
            if (!worker)
                reason = QStringLiteral("msgYouCanChangeDefRightsOnlyForUsers");
            else if (!CurrentUserIsAdmin && !(ownAllowed && id == CurrentUserID))
                reason = ownAllowed ? QStringLiteral("msgYouCanChangeDefRightsOnlyForYourSelf")
                                    : QStringLiteral("msgOnlyAdminCanChangeDefaultRights");
            // Editable is set before ShowRights runs. With no contact (id 0) a reason exists too,
            // since there is no worker, but the label stays hidden.
            rights->Editable = editable && reason.isEmpty();
            why->setText(reason.isEmpty() ? QString() : TranslateText(reason));
            why->setVisible(!reason.isEmpty() && id > 0);
            rights->ShowRights(id, 0);
        });
        p->Host(why);
        p->Host(rights);
        return p;
    }));
    // the phones of an employee dial him as one
    pages.push_back(page("tsPhones", "dPhones", 170, PhonesPageMaker(TdmCallCenter::Contact, [](qint64 id) {
        const ClientDataSet& list = dmMain->cdContact();
        // The flag belongs to the current row, so the ids are compared first; for any other
        // contact the answer is false.
        return list.isActive() && !list.isEmpty() && list.fieldByName(QStringLiteral("id")).asInteger() == id
            && list.fieldByName(QStringLiteral("isWorker")).asInteger() == 1;
    })));
    pages.push_back(page("tsAss", "dAssociations", 180, AssociationPageMaker(true, [] {
        const ClientDataSet& list = dmMain->cdContact();
        return list.isActive() && !list.isEmpty() ? list.fieldByName(QStringLiteral("Name")).asString() : QString();
    })));
    // the contact's projects are what the section opens on
    CreateDetailsPanel(kContactsSection, std::move(pages), QStringLiteral("tsContactSales"));
}

void TfmContact::buildPanelsBesideList()
{
    // m_reports doubles as the mark that this was done. Start passes this method to the list's
    // opening and then calls it again, so one of the two calls normally ends here.
    if (m_reports)
        return;
    // what runs no statement first: the reports read their definitions, and
    // a statement waits for the list's answer
    buildDetailPages();
    buildMailPanel();
    // the style the window's first show would apply to every widget is
    // applied now, while the server reads, not after the rows came
    ensurePolished();
    TWebPanel* reportsPanel = AddLeftPanel(QStringLiteral("Reports"), QStringLiteral("Contacts\\Reports"));
    m_reports = new TfmSectionReportsTemplate(reportsPanel, [this] { SetReportParams(); });
    m_reports->SetChapter(kContactsSection);
    m_reports->Initialize();
}

bool TfmContact::ShowDetailPage(int Index)
{
    TWebPageControl* pages = pcDetail();
    if (!pages || Index < 0 || Index >= pages->pageCount())
        return false;
    pages->setActivePageIndex(Index);
    // Comparing afterwards reports whether the page control really took the index. A missing
    // control or an index outside the range gives false without changing the page.
    return pages->activePageIndex() == Index;
}

void TfmContact::Start()
{
    auto rules = TContactGroupRules::Make();
    // The rules ask for RecordEditable each time through this function, because it changes with
    // the current row.
    rules->CurrentRecordEditable = [this] { return RecordEditable; };
    // the list's size goes to the server with the groups, in their round
    // trip: sent while the window was built, or now
    std::unique_ptr<pg::EarlyStatement> listSize = std::move(m_listSizeAhead);
    if (listSize && !LargeListSizeAsked(*grdData(), *dmMain->cdContact().provider()))
        listSize.reset(); // the grid's restored layout reads a page at a time
    // The callback sends the size statement only when none is held, so one sent by the constructor
    // is not sent twice.
    m_groups->SetGroupList(dmMain->cdGroup(), std::move(rules), kContactsSection, [&] {
        if (!listSize)
            listSize = SendLargeListSizeEarly(*grdData(), *dmMain->cdContact().provider(), QStringLiteral("cm_Contact"));
    });
    m_groupsAhead.reset(); // taken by the group list's open, or thrown away
    // The tree is positioned before the listener is added and before Loading is cleared. In
    // another order, locating the group would start a read of its own ahead of the one below.
    if (m_startGroupId > 0)
        m_groups->LocateId(m_startGroupId);
    else
        m_groups->LocateRoot();
    if (ExpandGroupsTreeOption())
        m_groups->FullExpand();
    m_currentGroupId = m_groups->GetGroupId();
    m_groups->GetDispatcher().AddListener(this);
    Loading = false;
    // the panels the list does not depend on are built while the server reads
    // its first rows
    RefreshContactList(false, [this] { buildPanelsBesideList(); });
    buildPanelsBesideList(); // when the list was not read
    // opening the list told the hook its first row (rights, the detail page);
    // an empty list changed no row, so the hook is told of it once more
    CurrentRowChanged(dmMain->cdContact().isEmpty());
}

void TfmContact::groupChanged()
{
    // Kept in a member because the destructor stores it, when the tree may no longer be asked.
    m_currentGroupId = m_groups->GetGroupId();
    RefreshContactList();
}

void TfmContact::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    TfmInnerTemplate::HandleEvent(Code, Value, Sender);
    // An applied filter always reads again, even with the same conditions. A group change is not
    // forced, so choosing the group already listed can be skipped.
    if (Code == seFilterApplied)
        RefreshContactList(true);
    else if (Code == seGroupChanged)
        groupChanged();
}

void TfmContact::RefreshContactList(bool Force, const std::function<void()>& WhileReading)
{
    if (Loading)
        return;
    const TSectionFilterCondition filter = m_filter ? m_filter->GetFilterCondition() : TSectionFilterCondition{};
    ClientDataSet& list = dmMain->cdContact();
    // Only the filter is tested here: with this option on, choosing a group does not open the list
    // by itself.
    if (ShowDataOnlyWithFilterOption() && filter.IsEmpty()) {
        // the list is closed rather than left showing rows of another filter
        MessageStrip().ShowMessage(TranslateText(QStringLiteral("msgNeedForceRecordsFiltration")));
        list.close();
        // The last read is forgotten along with its rows. Otherwise applying the former filter
        // again could pass for no change and leave the list closed.
        m_listRule.Forget();
        return;
    }
    if (!IsSimpleForLargeList(*grdData())) // that message stays while the list is simple for its size
        MessageStrip().ShowMessage(QString());

    const qint64 groupId = m_groups->GetGroupId();
    // Only a real, stored group restricts the list. For the root, a filtered node or an id of 0
    // the group text stays empty and adds no condition.
    const bool staticGroup = m_groups->GetDataSet() && m_groups->GetDataSet()->isActive() && groupId > 0
        && !m_groups->GetIsRoot() && !m_groups->GetIsFiltered();
    TSQLBoundText group;
    // Group 12 gives "cm_Contact.id in (Select Contact_id FROM cm_ContactInGroup WHERE Group_id =
    // :ContactGroup_id)" with 12 bound to the parameter.
    if (staticGroup)
        group = {QStringLiteral("cm_Contact.id in (Select Contact_id FROM cm_ContactInGroup WHERE Group_id = :%1)")
                     .arg(kGroupParam),
                 {{kGroupParam, groupId}}};
    // Condition and statement are built from the same filter and group, since the condition's
    // parameters are bound to the statement below. It is kept in a member and also handed to the
    // statistics.
    m_condition = SectionListCondition(QStringLiteral("cm_Contact.id"), QStringLiteral("cm_admContactRight"), filter,
                                       group);
    const TSectionListFrom from{
        QString::fromLatin1(mainsql::kContactSelect) + QString::fromLatin1(mainsql::kContactFromOpen),
        QString::fromLatin1(mainsql::kContactMainTable), QString::fromLatin1(mainsql::kContactJoins)};
    const QString sql = SectionListStatement(from, QStringLiteral("cm_Contact.id"),
                                             QStringLiteral("cm_admContactRight"), filter, group);

    // The active page takes part in the decision, because the data page needs an open list and the
    // statistics page a closed one. When nothing has to be read, the current record is still
    // announced.
    if (!m_listRule.NeedsReading(Force, pcMain()->activePageIndex(), sql, m_condition.Params, groupId)) {
        RecordChanged();
        return;
    }

    SqlQuery* provider = list.provider();
    // the contact comes back after the statistics, which close the list
    if (list.isActive() && !list.isEmpty())
        m_lastContactId = GetCurrentId();
    if (pcMain()->activePage() == m_tsStatistics) {
        // the list stays closed while the statistics show
        list.close();
        provider->setSql(sql);
        BindSQLParams(*provider, m_condition.Params);
        // The chart is made the first time the statistics page is shown, and reused afterwards.
        if (!m_graph) {
            m_graph = new TfmContactGraph(m_tsStatistics);
            m_tsStatistics->layout()->addWidget(m_graph);
        }
        m_graph->SetWhere(m_condition);
        m_graph->RefreshChart();
        return;
    }
    list.close();
    // The statement comes first, as the parameters are bound to it. Both must be in place before
    // the size check, which gets the same provider, and before the open.
    provider->setSql(sql);
    BindSQLParams(*provider, m_condition.Params);
    // a list too large to read whole opens in simple mode
    OpenLargeListSimple(*grdData(), *provider, QStringLiteral("cm_Contact"));
    // Start passes the building of the side panels here; the other calls in this class pass
    // nothing.
    list.openWhile(WhileReading);
    // The result is not used: a contact outside the new group or filter is simply not found.
    if (m_lastContactId > 0)
        list.locate(QStringLiteral("id"), m_lastContactId);
}

void TfmContact::RecordChanged()
{
    TfmInnerTemplate::RecordChanged();
    ShowHistoryCaption(dmMain->cdContact());
}

// Draws workers in navy. Only an isWorker of 1 changes the colour; 0, null or a missing value
// leaves the cell as it was.
void TfmContact::StyleDataCell(GridCellStyle& Cell)
{
    // a highlighted row keeps the highlight's text colour
    if (Cell.rowKind != GridRowKind::Data || Cell.sourceRow < 0 || Cell.selected || Cell.focused)
        return;
    const QVariant worker = grdData()->valueAt(Cell.sourceRow, QStringLiteral("isWorker"));
    if (worker.isValid() && !worker.isNull() && worker.toInt() == 1)
        Cell.textColor = colorFromWin(WinColors::Navy);
}

void TfmContact::UpdateButtons()
{
    TfmInnerTemplate::UpdateButtons();
    const ClientDataSet& list = dmMain->cdContact();
    const bool hasRows = list.isActive() && !list.isEmpty();
    // The reports and detail pages are built during the first read, so this can run before they
    // exist.
    if (m_reports) {
        m_reports->UpdateMenu();
        m_reports->SetReportsEnabled(hasRows);
    }
    if (DetailsPanel())
        if (TWebTabSheet* description = DetailsPanel()->Page(QStringLiteral("tsDescription")))
            description->setEnabled(hasRows && RecordEditable);
    // Both actions are tested through the first one, so they have to be created together. A null
    // company or manager id converts to 0 and disables its action.
    if (m_actGotoCompany) {
        m_actGotoCompany->setEnabled(hasRows && GetFieldValue(QStringLiteral("Company_id")).toLongLong() > 0);
        m_actGotoResp->setEnabled(hasRows && GetFieldValue(QStringLiteral("AccountManager_id")).toLongLong() > 0);
    }
}

// Runs as part of writing the contact, on the list's current row. The company's phones are copied
// only when the caller says that the card took over the company's data.
void TfmContact::saveCardPhones(bool CompanyPhones)
{
    ClientDataSet& list = dmMain->cdContact();
    if (!list.isActive() || list.isEmpty())
        return;
    SaveContactPhones(list);
    if (CompanyPhones)
        CopyCompanyPhones(list.fieldByName(QStringLiteral("id")).asInteger(),
                          list.fieldByName(QStringLiteral("Company_id")).asInteger());
}

namespace {

bool companyDataCopied(const TfrmEditTemplate* Card)
{
    // The cast gives null for a card of another type, which then counts as nothing copied.
    const auto* contactCard = qobject_cast<const TfrmContactEdit*>(Card);
    return contactCard && contactCard->CompanyDataCopied();
}

} // namespace

TfrmEditTemplate* TfmContact::ContactCard()
{
    // the card is no part of the first screen: it is made when a command
    // first needs it, bound to the list as it then stands
    if (!EditForm)
        EditForm = CreateContactCard(this);
    return EditForm;
}

void TfmContact::AddRecord()
{
    ClientDataSet& list = dmMain->cdContact();
    if (!list.isActive())
        return;
    TfrmEditTemplate* form = ContactCard();
    // The lookups are read again before the card opens, so that its choices are current.
    dmMain->RefreshLookups();
    // a row another command already began (call registration names the
    // contact first) is the one the card shows
    if (list.state() != DataSet::State::Insert)
        list.insert();
    // The script runs once the row is in insert state, and before the card is shown.
    RunScriptMethod(QStringLiteral("OnBeforeInsert"), {});
    const EditNotify notify = [this] { UpdateButtons(); };
    auto* card = qobject_cast<TfrmContactEdit*>(form);
    // the phones are written in the contact's own transaction: whole or not at all
    const WrittenWithRecord phones(list, [this, form] { saveCardPhones(companyDataCopied(form)); });
    // A contact card uses its own routine, any other card the general one. Both return false on
    // cancel, which skips the group question and the OnAfterInsert script.
    if (!(card ? card->AddContact(grdData(), AddCaption, notify)
               : EditWithEditForm(form, AddCaption, grdData(), notify, false)))
        return; // a cancelled card leaves no trace
    // Asked only after the card has succeeded, because membership needs the id of a stored
    // contact.
    OfferGroupMembership(GetCurrentId());
    RunScriptMethod(QStringLiteral("OnAfterInsert"), {});
    CurrentRowChanged(true);
}

void TfmContact::CopyRecord()
{
    ClientDataSet& list = dmMain->cdContact();
    if (!list.isActive())
        return;
    TfrmEditTemplate* form = ContactCard();
    dmMain->RefreshLookups();
    // Unlike AddRecord, the script runs before the new row exists, since the copy is made by the
    // card routine below.
    RunScriptMethod(QStringLiteral("OnBeforeCopy"), {});
    const EditNotify notify = [this] { UpdateButtons(); };
    auto* card = qobject_cast<TfrmContactEdit*>(form);
    // False leaves out the company's phones: a copy writes only the phones of the contact itself.
    const WrittenWithRecord phones(list, [this] { saveCardPhones(false); });
    if (!(card ? card->CopyContact(grdData(), CopyCaption, notify)
               : CopyWithEditForm(form, CopyCaption, grdData(), notify, false, false)))
        return;
    OfferGroupMembership(GetCurrentId());
    RunScriptMethod(QStringLiteral("OnAfterCopy"), {});
    CurrentRowChanged(true);
}

void TfmContact::EditRecord()
{
    // The row may have been deleted elsewhere since the list was read, so this is checked before a
    // card is opened for it.
    if (!CurrentRecordStillStored())
        return;
    // Not read again below; it is held in a local so that it lasts until the command ends.
    const RowFoundStored stored = CurrentRecordFoundStored();
    TfrmEditTemplate* form = ContactCard();
    dmMain->RefreshLookups();
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"), {});
    const EditNotify notify = [this] { UpdateButtons(); };
    auto* card = qobject_cast<TfrmContactEdit*>(form);
    // RecordEditable is tested when the record is written, so a contact open for viewing only gets
    // no phones saved.
    const WrittenWithRecord phones(dmMain->cdContact(), [this, form] {
        if (RecordEditable)
            saveCardPhones(companyDataCopied(form));
    });
    // A contact the user may not change still opens; the card is told so by the inverted flag.
    if (!(card ? card->EditContact(grdData(), EditCaption, !RecordEditable, notify)
               : EditWithEditForm(form, EditCaption, grdData(), notify, !RecordEditable)))
        return;
    RunScriptMethod(QStringLiteral("OnAfterUpdate"), {});
    CurrentRowChanged(true);
}

void TfmContact::DeleteRecord()
{
    // every chosen contact is checked before anything is deleted
    QList<qint64> ids;
    // Ids of 0 or less are left out. If nothing usable is selected, the current contact is taken,
    // and without one the command ends silently.
    for (int i = 0; i < GetSelectedCount(); ++i)
        if (const qint64 id = GetSelectedId(i); id > 0)
            ids << id;
    if (ids.isEmpty() && GetCurrentId() > 0)
        ids << GetCurrentId();
    if (ids.isEmpty())
        return;
    // One refusal stops the whole command: of three chosen contacts with one that may not be
    // deleted, none is.
    if (const QString refusal = ContactDeleteRefusal(ids); !refusal.isEmpty()) {
        ShowMessageDlg(TranslateText(refusal), mtWarning, MsgButtons::OK, 0);
        return;
    }
    // The ids gathered above serve the check only; the base method is not given them and finds the
    // selection itself.
    TfmInnerTemplate::DeleteRecord();
    m_groups->Refresh(); // member counts
    CurrentRowChanged(true);
}

// Offers to put a newly added or copied contact into the group being listed. Nothing is asked at
// the root or on a filtered node, where there is no single group to join.
void TfmContact::OfferGroupMembership(qint64 ContactId)
{
    const DataSet* groups = m_groups->GetDataSet();
    if (ContactId <= 0 || !groups || !groups->isActive() || groups->isEmpty() || m_groups->GetIsRoot()
        || m_groups->GetIsFiltered())
        return;
    // The name comes from the current row, so the list must still stand on the contact passed in.
    const QString name = dmMain->cdContact().fieldByName(QStringLiteral("Name")).asString();
    // The group is checked only after a Yes, as it may have been deleted while the question was
    // open.
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgUserIsNotAMemberOfGroup"), name, m_groups->GetGroupName()),
                       mtConfirmation, MsgButtons::YesNo, 0)
            != ModalResult::mrYes
        || !m_groups->GroupStillStored(m_groups->GetGroupId()))
        return;
    const TMembershipResult result = AddContactsToGroup(m_groups->GetGroupId(), {ContactId});
    // The warning does not end the method: the tree is refreshed either way, so its member counts
    // follow whatever was added.
    if (!result.RefusedWorkers.isEmpty())
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanMoveWorkers")), mtWarning, MsgButtons::OK, 0);
    m_groups->Refresh();
}

} // namespace vcrm

#include "moc_TfmContact.cpp"
