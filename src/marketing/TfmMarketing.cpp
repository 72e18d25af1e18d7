/*
 * Runs the marketing section: the campaign list, the panels on the left for the Gantt chart,
 * e-mail, reports, groups and filter, and the detail pages of the current campaign. The
 * constructor builds the controls; Start then opens the lookups and groups and clears
 * Initializing, before which RefreshEvents reads nothing. Group and filter changes arrive in
 * HandleEvent, where RefreshEvents rebuilds the list's SQL and CurrentRowChanged brings the pages
 * to the current campaign. The data sets belong to dmMarketing and are shared with the pages.
 * Changes on the audience page come back through UpdateEventFigures, which writes the new counts
 * into the campaign's row.
 */
#include "marketing/TfmMarketing.h"

#include "controls/ControlTypes.h"
#include "controls/DrawnIcons.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/StoredChoice.h"
#include "core/TdmModify.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmMain.h"
#include "core/SectionOpeners.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "marketing/TEventRowsPage.h"
#include "marketing/TMarketingGroupRules.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfmEventAudience.h"
#include "marketing/TfmMarketingGantt.h"
#include "marketing/TfrmEventStageInEvent.h"
#include "marketing/TfrmEventTeamEdit.h"
#include "marketing/TfrmMarketingEdit.h"
#include "marketing/TfrmProductInEventEdit.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/PgText.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QScopeGuard>
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The reports, the filter, the groups and the detail pages are all set up with this same section
// number.
constexpr int kMarketingSection = 7;
// Holds the Gantt tick and the two e-mail ticks alike, so another key would lose the stored
// choices of both panels.
const QString kGanttKey = QStringLiteral("fmMarketing\\Gantt");
const QString kLastGroupKey = QStringLiteral("Marketing\\LastGroup");
// Used both for the placeholder in the SQL text and as the name of the bound value in
// RefreshEvents; a single constant keeps the two equal.
const QString kGroupParam = QStringLiteral("MarketingGroup_id");

void openContact(qint64 Id)
{
    if (IMainWindow* window = MainWindow())
        window->OpenContacts(int(Id), 0);
}

void openInSection(const char* Button, qint64 Id)
{
    TSectionRequest request;
    request.id = int(Id);
    if (IMainWindow* window = MainWindow())
        window->OpenSection(QString::fromLatin1(Button), request);
}

// Returns a reference, so the constructor and the destructor can assign through it while Instance
// just reads it. It is null while no section is alive.
TfmMarketing*& liveSection()
{
    static TfmMarketing* section = nullptr;
    return section;
}

// A null field reads as 0, which lets callers use one test for an id above 0. The data set must be
// open and have a row; the callers check that first.
qint64 idOf(const DataSet& d, const char* name)
{
    const Field& f = d.fieldByName(QString::fromLatin1(name));
    return f.isNull() ? 0 : f.asInteger();
}

} // namespace

// The steps build on one another: the columns come before the data set, the left panels before
// their stored options, and these before the detail pages, because the Gantt page takes its first
// setting from the tick.
TfmMarketing::TfmMarketing(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmMarketing"))
{
    // Set first, so Instance already answers while the panels and pages are being built.
    liveSection() = this;
    // a constructor that throws (the section's data unreadable) leaves no
    // dangling live section behind
    auto taken = qScopeGuard([this] {
        if (liveSection() == this)
            liveSection() = nullptr;
    });
    SetCaption(TranslateText(QStringLiteral("fcMarketing")));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Marketing).pixmap(32, 32));
    buildColumns();
    dsMain()->setDataSet(&dmMarketing->cdMarketingEvent());
    RightsTable = QStringLiteral("cm_admMarketingEventRight");
    grdData()->setKeyField(QStringLiteral("id"));
    grdData()->setMultiSelect(true);
    buildLeftPanels();
    // Just read here; Start goes to this group once the group list is open.
    m_lastGroupId = ReadRegistryInteger(kLastGroupKey, QStringLiteral("Group_id"), 0);
    m_gotoResponsible = pmGrid()->addAction(TranslateText(QStringLiteral("Go to responsible...")));
    m_gotoResponsible->setObjectName(QStringLiteral("btnGotoResp"));
    connect(m_gotoResponsible, &QAction::triggered, this, [this] {
        runCommand(this, [this] {
            const ClientDataSet& list = dmMarketing->cdMarketingEvent();
            if (list.isActive() && !list.isEmpty() && idOf(list, "Responsible_id") > 0)
                openContact(idOf(list, "Responsible_id"));
        });
    });
    loadGanttOptions();
    buildDetailPages();
    // From here on the section is complete and the destructor takes over clearing the pointer.
    taken.dismiss();
}

// Leaves both dispatchers before the object goes, since they would otherwise keep sending events
// to a deleted listener. The live pointer is cleared if it still names this section, so a newer
// one is not wiped out.
TfmMarketing::~TfmMarketing()
{
    if (liveSection() == this)
        liveSection() = nullptr;
    if (m_groups)
        m_groups->GetDispatcher().RemoveListener(this);
    if (m_filter)
        m_filter->GetDispatcher().RemoveListener(this);
    // A destructor is noexcept unless declared otherwise, so an exception leaving it would end the
    // program.
    try {
        SaveLastGroup();
    } catch (...) {
        // a group that cannot be stored is not worth a failing close
    }
}

TfmMarketing* TfmMarketing::Instance()
{
    return liveSection();
}

// The table gives field, caption and first visibility; captions go through TranslateText. A new
// field goes in here and must also be delivered by the list's SQL.
void TfmMarketing::buildColumns()
{
    const struct
    {
        const char* field;
        const char* caption;
        bool visible;
    } columns[] = {{"id", "id", false},
                   {"Code", "Code", false},
                   {"Name", "CampaignName", true},
                   {"DateBegin", "Start date", false},
                   {"DateEnd", "Close date", true},
                   {"StartPrepare", "Preparation date", false},
                   {"TargetSegment", "Target segment", false},
                   {"ResponsibleName", "Responsible", true},
                   {"EventStateName", "State", true},
                   {"EventTypeName", "Campaign type", false},
                   {"Target", "Target", false},
                   {"CalcResp", "Calculate responses", false},
                   {"CalcCoverage", "Calculate coverage", false},
                   {"ExpRespCount", "Expected responses", false},
                   {"PlanningCoverage", "Planned coverage", false},
                   {"RealRespCount", "Actual responses", false},
                   {"RealRespPercent", "Actual responses, %", false},
                   {"ExpRespPercent", "Expected responses, %", false},
                   {"ExpROI", "Expected ROI", false},
                   {"RealROI", "Actual ROI", false},
                   {"ExpSaleAmount", "Expected sales", false},
                   {"RealAmount", "Actual budget", false},
                   {"PlanningAmount", "Planned budget", false},
                   {"RealSaleAmount", "Actual sales", false}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = TranslateText(QString::fromLatin1(c.caption));
        column.visible = c.visible;
        // The id stays hidden and is not offered for customizing, but it has to remain a column,
        // as the grid uses it as its key field.
        column.customizable = column.fieldName != QLatin1String("id");
        if (column.fieldName == QLatin1String("Name"))
            column.width = 220;
        // The prefix picks out CalcResp and CalcCoverage, which are shown as ticks. Another field
        // whose name starts with Calc would become a tick as well.
        if (column.fieldName.startsWith(QLatin1String("Calc")))
            column.kind = ColumnKind::Check;
        grdData()->addColumn(column);
    }
}

// Panels are added in the order they are to appear in. The groups must exist before the filter,
// which is built on them.
void TfmMarketing::buildLeftPanels()
{
    // the Gantt chart's options, shown while its page is the active one
    m_pnlGantt = AddLeftPanel(QStringLiteral("Gantt diagram"), QStringLiteral("fmMarketing\\GanttDiagramm"));
    m_pnlGantt->setObjectName(QStringLiteral("pnlGantt"));
    m_showFact = new QCheckBox(TranslateText(QStringLiteral("Show fact data")), m_pnlGantt);
    m_showFact->setObjectName(QStringLiteral("dxShowFact"));
    auto* print = new TWebStyleButton(m_pnlGantt);
    print->setObjectName(QStringLiteral("WebStyleLabel1"));
    print->setCaption(TranslateText(QStringLiteral("Print diagram")));
    m_pnlGantt->layout()->addWidget(m_showFact);
    m_pnlGantt->layout()->addWidget(print);
    // Hidden until UpdateButtons finds the Gantt page active.
    m_pnlGantt->hide();
    // each tick stores its choice first: one that could not be stored is
    // shown as stored again
    connect(m_showFact, &QCheckBox::toggled, this, [this](bool on) {
        runCommand(this, [&] {
            // The chart is redrawn after the store step. GanttPage is null as long as that page
            // has not been made, and the choice is then picked up when it is.
            StoreTick(m_showFact, on, [&] { SaveGanttOption(QStringLiteral("ShowFactOnGantt"), on); });
            if (TfmMarketingGantt* gantt = GanttPage())
                gantt->SetShowFact(on);
        });
    });
    connect(print, &QAbstractButton::clicked, this, [this] {
        runCommand(this, [this] {
            if (TfmMarketingGantt* gantt = GanttPage())
                gantt->Print();
        });
    });

    TWebPanel* mail = AddLeftPanel(QStringLiteral("E-mail"), QStringLiteral("Contacts\\E-mail"));
    mail->setObjectName(QStringLiteral("pnlEmail"));
    auto* send = new TWebStyleButton(mail);
    send->setObjectName(QStringLiteral("lblSendEmail"));
    send->setCaption(TranslateText(QStringLiteral("Send e-mail")));
    m_showEditWindow = new QCheckBox(TranslateText(QStringLiteral("Display message edit window")), mail);
    m_showEditWindow->setObjectName(QStringLiteral("dxShowEditWindow"));
    // This default is set before the signal is connected below, so it stores nothing;
    // loadGanttOptions replaces it with the stored choice.
    m_showEditWindow->setChecked(true);
    m_useTemplate = new QCheckBox(TranslateText(QStringLiteral("Use message template")), mail);
    m_useTemplate->setObjectName(QStringLiteral("dxUseTemplate"));
    m_useTemplate->setChecked(true);
    auto* sendAll = new TWebStyleButton(mail);
    sendAll->setObjectName(QStringLiteral("lblSendToAllGroup"));
    sendAll->setCaption(TranslateText(QStringLiteral("Send e-mail to all objects")));
    for (QWidget* w : std::initializer_list<QWidget*>{send, m_showEditWindow, m_useTemplate, sendAll})
        mail->layout()->addWidget(w);
    connect(send, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { SendEmail(false); }); });
    connect(sendAll, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { SendEmail(true); }); });
    // The name in each pair is the value name loadGanttOptions reads, so both places must change
    // together. Box and name are captured by value because the loop variables are gone when a tick
    // is toggled.
    for (const auto& [box, name] : {std::pair{m_showEditWindow, "dxShowEditWindow"}, {m_useTemplate, "dxUseTemplate"}})
        connect(box, &QCheckBox::toggled, this, [this, box, name = QString::fromLatin1(name)](bool on) {
            runCommand(this, [&] { StoreTick(box, on, [&] { SaveGanttOption(name, on); }); });
        });

    TWebPanel* reportsPanel = AddLeftPanel(QStringLiteral("Reports"), QStringLiteral("Marketing\\Groups"));
    // The callback lets the reports ask for the parameters when they need them, so they get the
    // campaign current then.
    m_reports = new TfmSectionReportsTemplate(reportsPanel, [this] { setReportParams(); });
    m_reports->SetChapter(kMarketingSection);
    m_reports->Initialize();

    TWebPanel* groupPanel = AddLeftPanel(QStringLiteral("Groups"), QStringLiteral("fmMarketing\\Groups"));
    m_groups = new TfmGroupsTemplate(groupPanel);
    m_groups->setObjectName(QStringLiteral("tlGroup"));
    m_groups->SetDropSource(grdData());

    TWebPanel* filterPanel = AddLeftPanel(QStringLiteral("Filter"), QStringLiteral("Contacts\\Filters"));
    m_filter = new TfmSectionFilterTemplate(filterPanel, m_groups);
    m_filter->SetSectionId(kMarketingSection);
    m_filter->SetupFilterBox();
    // The filter is listened to from here on, the groups from Start on, after the last group has
    // been located.
    m_filter->GetDispatcher().AddListener(this);
}

// Missing values fall back to 0 for the fact data and to 1 for both e-mail ticks, so a new user
// sends with the edit window and a template.
void TfmMarketing::loadGanttOptions()
{
    // setChecked emits toggled when the state changes, which would write the value just read
    // straight back. The flag makes SaveGanttOption ignore those signals.
    m_loadingGanttOptions = true;
    m_showFact->setChecked(ReadRegistryInteger(kGanttKey, QStringLiteral("ShowFactOnGantt"), 0) != 0);
    m_showEditWindow->setChecked(ReadRegistryInteger(kGanttKey, QStringLiteral("dxShowEditWindow"), 1) != 0);
    m_useTemplate->setChecked(ReadRegistryInteger(kGanttKey, QStringLiteral("dxUseTemplate"), 1) != 0);
    m_loadingGanttOptions = false;
    m_ganttOptionsLoaded = true;
}

// Stores a tick as 1 or 0, but not before the options have been loaded or while they are. For
// example, a stored 0 for dxUseTemplate clears the box in loadGanttOptions, the toggled handler
// ends up here and returns without writing.
void TfmMarketing::SaveGanttOption(const QString& Name, bool On) const
{
    if (!m_ganttOptionsLoaded || m_loadingGanttOptions)
        return;
    WriteRegistryInteger(kGanttKey, Name, On ? 1 : 0);
}

// Describes each page by key, caption, order number and a maker that builds it for its tab sheet.
// The keys are more than labels: UpdateButtons, AudiencePage, GanttPage and SendEmail look pages
// up by them. The numbers leave gaps for further pages, such as 50 between the audience and the
// stages.
void TfmMarketing::buildDetailPages()
{
    const auto page = [](const char* key, const char* caption, int order, DetailPageMaker create) {
        return SectionDetailPage(kMarketingSection, QString::fromLatin1(key), QString::fromLatin1(caption), order,
                                 std::move(create));
    };
    // Common maker for the simple row pages. Each page reports changed rows to UpdateButtons. The
    // makers copy this lambda, so they do not depend on the locals of this function.
    const auto rowsPage = [this](TWebTabSheet& sheet, TEventRowsPage::Description d) {
        auto* p = new TEventRowsPage(sheet, std::move(d));
        connect(p, &TEventRowsPage::rowsChanged, this, [this] { UpdateButtons(); });
        return p;
    };
    std::vector<TDetailPageFactory> pages;
    pages.push_back(page("tsAddInfo", "dProfile", 10,
                         AddInfoPageMaker(QStringLiteral("cm_MarketingEventInfo"), kMarketingSection)));
    pages.push_back(page("tsTeam", "dTeam", 20, [rowsPage](TWebTabSheet& sheet) {
        TEventRowsPage::Description d;
        d.GridName = QStringLiteral("grdTeam");
        d.LayoutKey = QStringLiteral("fmMarketing\\grdTeam");
        d.List = &dmMarketing->cdEventTeam();
        // Start opens the roles too; the test here covers a roles list that is closed when the
        // team is shown, since the team rows are read after it.
        d.Open = [](qint64 id) {
            if (!dmMarketing->cdEventRole().isActive())
                dmMarketing->cdEventRole().open();
            dmMarketing->OpenEventTeam(id);
        };
        d.Shown = {{"ContactName", "Contact"}, {"RoleName", "Role"}, {"CompanyName", "Company"},
                   {"Description", "Description"}};
        d.CreateDialog = [](QWidget* parent) { return new TfrmEventTeamEdit(parent); };
        d.AddCaption = TranslateText(QStringLiteral("Add team member"));
        d.EditCaption = TranslateText(QStringLiteral("Edit team member"));
        d.CopyCaption = TranslateText(QStringLiteral("Copy team member"));
        d.DeleteQuestion = TranslateText(QStringLiteral("msgDeleteTeamMember"));
        d.ReloadAfterDialog = true;
        d.InsertAndEditKeys = true;
        // Each entry ties a menu text to the id field of the row and to the function that opens
        // that id.
        d.GoTos = {{"Go to contact...", QStringLiteral("Contact_id"), openContact},
                   {"Go to company...", QStringLiteral("Company_id"), [](qint64 id) { openInSection("bCompany", id); }}};
        return rowsPage(sheet, std::move(d));
    }));
    pages.push_back(page("tsProduct", "dProduct", 30, [rowsPage](TWebTabSheet& sheet) {
        TEventRowsPage::Description d;
        d.GridName = QStringLiteral("grdProduct");
        d.LayoutKey = QStringLiteral("fmMArketing\\grdProduct");
        d.List = &dmMarketing->cdProductInEvent();
        d.Open = [](qint64 id) { dmMarketing->OpenEventProducts(id); };
        d.Shown = {{"ProductName", "Product"}, {"Description", "Description"}};
        d.CreateDialog = [](QWidget* parent) { return new TfrmProductInEventEdit(parent); };
        d.AddCaption = TranslateText(QStringLiteral("Add product to campaign"));
        d.EditCaption = TranslateText(QStringLiteral("Edit product in campaign"));
        d.CopyCaption = TranslateText(QStringLiteral("Copy product in campaign"));
        d.DeleteQuestion = TranslateText(QStringLiteral("msgDeleteProductInCampaign"));
        // the product in the Products section
        d.GoTos = {{"Go to product ...", QStringLiteral("Product_id"), [](qint64 id) { openInSection("bProducts", id); }}};
        return rowsPage(sheet, std::move(d));
    }));
    // The page knows the section just through these three callbacks. Both ticks are read when a
    // mailing starts, not when the page is made, so a change between two mailings takes effect.
    pages.push_back(page("tsSubject", "dInfluenceObject", 40, [this](TWebTabSheet& sheet) {
        TfmEventAudience::Options o;
        o.UpdateFigures = [this](bool coverage) { UpdateEventFigures(coverage); };
        o.ShowEditWindow = [this] { return m_showEditWindow->isChecked(); };
        o.UseTemplate = [this] { return m_useTemplate->isChecked(); };
        return new TfmEventAudience(sheet, std::move(o));
    }));
    pages.push_back(page("tsStage", "dStage", 60, [rowsPage](TWebTabSheet& sheet) {
        TEventRowsPage::Description d;
        d.GridName = QStringLiteral("grdStage");
        d.LayoutKey = QStringLiteral("fmMarketing\\grdStage");
        d.List = &dmMarketing->cdEventStageInEvent();
        // As with the team's roles, the lookup list of stages is opened before the rows of the
        // campaign.
        d.Open = [](qint64 id) {
            if (!dmMarketing->cdEventStage().isActive())
                dmMarketing->cdEventStage().open();
            dmMarketing->OpenEventStages(id);
        };
        d.Shown = {{"EventStageName", "Stage"}, {"DateBegin", "Start date"}, {"DateEnd", "Close date"},
                   {"ActualDateBegin", "Actual start"}, {"ActualDateEnd", "Actual close"}};
        d.CreateDialog = [](QWidget* parent) { return new TfrmEventStageInEvent(parent); };
        // these captions are fixed texts of the stage commands
        d.AddCaption = QStringLiteral("Добавить стадию в воздействие");
        d.EditCaption = QStringLiteral("Изменить стадию в воздействии");
        d.CopyCaption = QStringLiteral("Копировать стадию в воздействии");
        d.DeleteQuestion = QStringLiteral("Вы действительно хотите удалить стадию из воздействия?");
        return rowsPage(sheet, std::move(d));
    }));
    pages.push_back(page("tsGantt", "dGanttDiagram", 70, [this](TWebTabSheet& sheet) {
        // The chart gets a function and not a fixed list, so it can ask for the selection anew.
        // The fact tick is passed once here; later changes come from its toggled handler.
        auto* gantt = new TfmMarketingGantt([this] { return eventsForGantt(); }, &sheet);
        gantt->SetShowFact(m_showFact->isChecked());
        return gantt;
    }));
    pages.push_back(page("tsGroup", "dGroup", 90, [this, rowsPage](TWebTabSheet& sheet) {
        TEventRowsPage::Description d;
        d.GridName = QStringLiteral("grdGroupMember");
        d.LayoutKey = QStringLiteral("fmMarketing\\grdGroup");
        d.List = &dmMarketing->cdEventInGroup();
        d.Open = [](qint64 id) { dmMarketing->OpenEventGroups(id); };
        d.Shown = {{"Name", "Group"}};
        d.DeleteQuestion = TranslateText(QStringLiteral("msgDoYouWantToDelEventFromGroup"));
        d.DeleteQuestionSeveral = TranslateText(QStringLiteral("msgDoYouWantToDelEventFromGroups"));
        // This page has no dialog and no captions for adding or editing, just the questions for
        // deleting one or several memberships. The handler below comes on top of the one rowsPage
        // has already connected.
        auto* p = rowsPage(sheet, std::move(d));
        connect(p, &TEventRowsPage::rowsChanged, this, [this] {
            // the list of a group and the counts of the tree change
            RefreshEvents(true);
            m_groups->Refresh();
        });
        return p;
    }));
    pages.push_back(page("tsFile", "dFile", 100, FilesPageMaker(QStringLiteral("cm_FileInMarketingEvent"))));
    pages.push_back(
        page("tsDescription", "dDescription", 110, DescriptionPageMaker(QStringLiteral("cm_MarketingEvent"))));
    pages.push_back(page("tsRights", "dAccess", 120,
                         RightsPageMaker(QStringLiteral("cm_admMarketingEventRight"), [this] { return grdData(); })));
    CreateDetailsPanel(kMarketingSection, std::move(pages));
    // Changing the page must refresh the buttons, as that is where the Gantt panel is shown or
    // hidden.
    connect(DetailsPanel(), &TDetailsPanel::ActivePageChanged, this, [this] { UpdateButtons(); });
}

// Gives the chart its campaigns as id and name. Three selected rows give three named pairs; one
// selected row or none gives the current campaign with an empty name; a closed or empty list gives
// no pairs.
QList<QPair<qint64, QString>> TfmMarketing::eventsForGantt() const
{
    // the selected campaigns, each named; the current one alone without a name
    QList<QPair<qint64, QString>> events;
    const ClientDataSet& list = dmMarketing->cdMarketingEvent();
    if (!list.isActive() || list.isEmpty())
        return events;
    if (GetSelectedCount() >= 2) {
        const QVariantList ids = GetSelectedValues(*grdData(), QStringLiteral("id"), false);
        const QVariantList names = GetSelectedValues(*grdData(), QStringLiteral("Name"), true);
        // Ids and names belong together by position, so both are read from the same selection.
        // Should there be fewer names than ids, value(i) yields an empty one where at(i) would run
        // past the end.
        for (int i = 0; i < ids.size(); ++i)
            events << qMakePair(ids.at(i).toLongLong(), names.value(i).toString());
    } else if (GetCurrentId() > 0) {
        events << qMakePair(GetCurrentId(), QString());
    }
    return events;
}

// Opens what the section needs and shows the first list. The order of the steps keeps the campaign
// list from being read more than once: the group is located before this object listens to the
// groups, and Initializing is cleared just before the one forced reading.
void TfmMarketing::Start()
{
    // Lists already open are left alone, so they are not read a second time.
    for (ClientDataSet* list : {&dmMarketing->cdEventType(), &dmMarketing->cdEventState(),
                                &dmMarketing->cdEventStage(), &dmMarketing->cdEventRole()})
        if (!list->isActive())
            list->open();
    auto rules = std::make_shared<TMarketingGroupRules>();
    // Asked when the rule is applied, so it follows the Delete button's state at that time and not
    // the one at the start.
    rules->CampaignDeletable = [this] { return btnDelete()->isEnabled(); };
    // the list's size goes to the server with the groups, in their round trip
    std::unique_ptr<pg::EarlyStatement> listSize;
    // The pending statement is held by a local of Start, not of this callback, so it stays alive
    // until the list has been opened further down.
    m_groups->SetGroupList(dmMarketing->cdMarketingEventGroup(), std::move(rules), kMarketingSection, [&] {
        listSize = SendLargeListSizeEarly(*grdData(), *dmMarketing->cdMarketingEvent().provider(),
                                          QStringLiteral("cm_MarketingEvent"));
    });
    if (m_lastGroupId > 0)
        m_groups->LocateId(m_lastGroupId);
    // Read back and not assumed: the stored group may have been deleted since, and then another
    // one is current.
    m_lastGroupId = m_groups->GetGroupId();
    m_groups->GetDispatcher().AddListener(this);
    // Has to come before RefreshEvents, which returns at once while this is set.
    Initializing = false;
    RefreshEvents(true);
    CurrentRowChanged(true);
    UpdateButtons();
}

// Negative ids are stored as 0, and Start takes 0 as no group to go to.
void TfmMarketing::SaveLastGroup() const
{
    WriteRegistryInteger(kLastGroupKey, QStringLiteral("Group_id"), int(qMax<qint64>(m_lastGroupId, 0)));
}

// The base class handles the event first. A new filter or group can change which campaigns are
// listed, so those read the list again. Dropped items and a deleted group just bring the pages and
// buttons up to date.
void TfmMarketing::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    TfmInnerTemplate::HandleEvent(Code, Value, Sender);
    if (Code == seFilterApplied) {
        RefreshEvents();
        CurrentRowChanged(true);
    } else if (Code == seGroupChanged) {
        groupChanged();
    } else if (Code == seItemsDropped || Code == seGroupDeleted) {
        CurrentRowChanged(true);
        UpdateButtons();
    }
}

// Reads the list for the new group, then moves the pages and buttons to the campaign that is
// current in it.
void TfmMarketing::groupChanged()
{
    if (Initializing)
        return;
    RefreshEvents();
    CurrentRowChanged(true);
    UpdateButtons();
    // The group is remembered for the next start just while the group list is open and has rows;
    // otherwise the last good id is kept.
    const DataSet* groups = m_groups->GetDataSet();
    if (groups && groups->isActive() && !groups->isEmpty())
        m_lastGroupId = m_groups->GetGroupId();
}

// Builds the list's SQL from rights, filter and group and returns true when the list was read. It
// returns false while initializing and when m_listRule finds no need for a reading. Callers follow
// up with CurrentRowChanged, since this method does not refresh the detail pages itself.
bool TfmMarketing::RefreshEvents(bool Force)
{
    if (Initializing)
        return false;
    const TSectionFilterCondition filter = m_filter ? m_filter->GetFilterCondition() : TSectionFilterCondition{};
    const qint64 groupId = m_groups->GetGroupId();
    const DataSet* groups = m_groups->GetDataSet();
    // a plain group narrows the list to its members; the root shows every
    // readable campaign, a dynamic group's filter comes through the filter box
    const bool plainGroup = groups && groups->isActive() && groupId > 0 && !m_groups->GetIsRoot()
                            && !m_groups->GetIsFiltered();
    TSQLBoundText group;
    // For group 12 the condition ends in MarketingGroup_id = :MarketingGroup_id with 12 as its
    // bound value; the id is not written into the text. For the root or a filtered group the
    // condition stays empty.
    if (plainGroup)
        group = {QStringLiteral(" cm_MarketingEvent.id in (Select MarketingEvent_id FROM cm_EventInGroup "
                                "WHERE MarketingGroup_id = :%1)")
                     .arg(kGroupParam),
                 {{kGroupParam, groupId}}};
    // The condition and the statement are built from the same filter and group. The statement
    // gives the SQL and the condition gives the parameters, so differing arguments would leave
    // parameters unbound or unknown.
    const TSQLBoundText condition = SectionListCondition(QStringLiteral("cm_MarketingEvent.id"),
                                                         QStringLiteral("cm_admMarketingEventRight"), filter, group);
    const QString sql = SectionListStatement(TdmMarketing::EventListFrom(), QStringLiteral("cm_MarketingEvent.id"),
                                             QStringLiteral("cm_admMarketingEventRight"), filter, group)
                        + QStringLiteral("\r\nORDER BY cm_MarketingEvent.Name");
    if (!m_listRule.NeedsReading(Force, 0, sql, condition.Params, groupId))
        return false;
    ++m_readCount;
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    // Noted before the list is closed, because the current id is gone afterwards. -1 stands for no
    // row and is not looked for again.
    const qint64 current = list.isActive() && !list.isEmpty() ? GetCurrentId() : -1;
    list.close();
    list.provider()->setSql(sql);
    BindSQLParams(*list.provider(), condition.Params);
    // a list too large to read whole opens in simple mode
    OpenLargeListSimple(*grdData(), *list.provider(), QStringLiteral("cm_MarketingEvent"));
    list.open();
    // Keeps the user on the same campaign when the new list still contains it.
    if (current > 0)
        list.locate(QStringLiteral("id"), current);
    return true;
}

// While UpdateEventFigures posts its counts the same campaign stays current, so UpdatingEvent
// suppresses refreshing the caption.
void TfmMarketing::RecordChanged()
{
    // a closed list (a reading that failed) names none of its events
    if (!UpdatingEvent)
        ShowHistoryCaption(dmMarketing->cdMarketingEvent());
}

// Null while there is no edit form or it is of another type, so each caller tests the result.
TfrmMarketingEdit* TfmMarketing::Card() const
{
    return qobject_cast<TfrmMarketingEdit*>(EditForm);
}

// Null when the details panel is missing or holds no audience page under this key; callers must
// test it.
TfmEventAudience* TfmMarketing::AudiencePage() const
{
    return DetailsPanel() ? dynamic_cast<TfmEventAudience*>(DetailsPanel()->Content(QStringLiteral("tsSubject")))
                          : nullptr;
}

TfmMarketingGantt* TfmMarketing::GanttPage() const
{
    return DetailsPanel() ? dynamic_cast<TfmMarketingGantt*>(DetailsPanel()->Content(QStringLiteral("tsGantt")))
                          : nullptr;
}

// The base class goes first, because the description page below takes its state from the Delete
// button. It may run before the panel and its pages exist, hence the tests for m_reports and
// DetailsPanel.
void TfmMarketing::UpdateButtons()
{
    TfmInnerTemplate::UpdateButtons();
    const ClientDataSet& list = dmMarketing->cdMarketingEvent();
    // A row being edited or inserted does not count: reports and the jump to the responsible
    // person need a stored current row.
    const bool rows = list.isActive() && list.state() == DataSet::State::Browse && !list.isEmpty();
    if (m_reports) {
        m_reports->UpdateMenu();
        m_reports->SetReportsEnabled(rows);
    }
    m_gotoResponsible->setEnabled(rows && idOf(list, "Responsible_id") > 0);
    if (!DetailsPanel())
        return;
    if (TWebTabSheet* description = DetailsPanel()->Page(QStringLiteral("tsDescription")))
        description->setEnabled(btnDelete()->isEnabled());
    TWebTabSheet* gantt = DetailsPanel()->Page(QStringLiteral("tsGantt"));
    // The options panel is of use for the chart alone, so it shows while the Gantt page is active
    // and hides with it.
    m_pnlGantt->setVisible(gantt && pcDetail()->activePage() == gantt);
    // The audience page is of another class and is handled separately below. A page that has no
    // content yet gives null in the cast and is skipped.
    for (const char* key : {"tsTeam", "tsProduct", "tsStage", "tsGroup"})
        if (auto* page = dynamic_cast<TEventRowsPage*>(DetailsPanel()->Content(QString::fromLatin1(key))))
            page->UpdateButtons();
    if (TfmEventAudience* audience = AudiencePage())
        audience->UpdateButtons();
}

void TfmMarketing::AddRecord()
{
    NewEvent();
}

// Returns true when the new campaign was saved from the card. It returns false when the list
// cannot be opened or the card is left without saving.
bool TfmMarketing::NewEvent()
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    // A closed list gets one more reading. RefreshEvents can return without opening it, for
    // instance while initializing, so the state is tested again before a row is inserted.
    if (!list.isActive())
        RefreshEvents(true);
    if (!list.isActive())
        return false;
    if (dmMain)
        dmMain->RefreshLookups();
    // A new campaign has no id yet, so the type frame starts from 0 and not from the values of the
    // campaign shown before. afterCard gives it the real id.
    if (TfrmMarketingEdit* card = Card())
        card->TypeFrame()->SetRecordId(0);
    list.insert();
    // The script runs after insert, so it finds the new row current; for a copy it runs before the
    // row is made.
    RunScriptMethod(QStringLiteral("OnBeforeInsert"), {});
    if (!EditWithEditForm(EditForm, AddCaption, grdData(), [this] { UpdateButtons(); }, false))
        return false;
    afterCard("OnAfterInsert", true);
    return true;
}

void TfmMarketing::EditRecord()
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    // The stored check comes last, so it is made just when there is a current row. A campaign that
    // is no longer stored ends the command before the card opens.
    if (!list.isActive() || list.isEmpty() || !CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    if (dmMain)
        dmMain->RefreshLookups();
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"), {});
    // the values are those of the event the card opens on: the one current
    // once the script has run
    if (TfrmMarketingEdit* card = Card())
        card->TypeFrame()->SetRecordId(list.fieldByName(QStringLiteral("id")).asInteger());
    // A saved card goes on to afterCard, which refreshes pages and buttons. Otherwise the pages
    // are refreshed here, because the script may have changed which campaign is current.
    if (EditWithEditForm(EditForm, EditCaption, grdData(), [this] { UpdateButtons(); }, !RecordEditable))
        afterCard("OnAfterUpdate", false);
    else
        CurrentRowChanged(true);
}

void TfmMarketing::CopyRecord()
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    if (!list.isActive() || list.isEmpty())
        return;
    // The copy is a new record, so the type frame is set to 0 as in NewEvent and not left on the
    // source campaign.
    if (TfrmMarketingEdit* card = Card())
        card->TypeFrame()->SetRecordId(0);
    RunScriptMethod(QStringLiteral("OnBeforeCopy"), {});
    if (CopyWithEditForm(EditForm, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false))
        afterCard("OnAfterCopy", true);
}

// Common end of adding, editing and copying, called after the card was saved. The group question
// comes before the script, so the script finds the membership settled; the pages are refreshed
// last and show what both have changed.
void TfmMarketing::afterCard(const char* Script, bool NewRecord)
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    // Read after saving, so for a new campaign or a copy this is the id of the new row and not of
    // the one it came from.
    const qint64 id = list.fieldByName(QStringLiteral("id")).asInteger();
    // the additional values were saved with the row
    if (TfrmMarketingEdit* card = Card())
        card->TypeFrame()->SetRecordId(id);
    // An edited campaign keeps its groups, so the question is asked for new ones and copies.
    if (NewRecord)
        OfferGroupMembership();
    RunScriptMethod(QString::fromLatin1(Script), {});
    CurrentRowChanged(true);
    UpdateButtons();
}

// Offers to put the new campaign into the current group. A plain group's list holds its members
// alone, so without this the campaign would drop out at the next reading. The root and filtered
// groups are left out, as RefreshEvents does not select by membership for them.
void TfmMarketing::OfferGroupMembership()
{
    const DataSet* groups = m_groups->GetDataSet();
    if (!groups || !groups->isActive() || groups->isEmpty() || m_groups->GetIsRoot() || m_groups->GetIsFiltered())
        return;
    const ClientDataSet& list = dmMarketing->cdMarketingEvent();
    const QString text = TranslateText(QStringLiteral("msgEventIsNotMemberOfGroup"));
    const QString event = list.fieldByName(QStringLiteral("Name")).asString();
    // A translation with %2 takes both names in one pass, so a % in the campaign's name is not
    // replaced again. One without it gets them appended: Expo in group Fairs adds a line reading
    // Expo - Fairs.
    const QString question = text.contains(QLatin1String("%2"))
                                 ? text.arg(event, m_groups->GetGroupName())
                                 : text + u'\n' + event + QStringLiteral(" - ") + m_groups->GetGroupName();
    // Noted before the question is asked. Another user may delete the group while it is open, so
    // GroupStillStored is asked after the Yes and before anything is written.
    const qint64 group = m_groups->GetGroupId();
    if (ShowMessageDlg(question, mtConfirmation, MsgButtons::YesNo, 0, mbYes) != ModalResult::mrYes
        || !m_groups->GroupStillStored(group))
        return;
    TMarketingGroupRules::PutEventsInGroup(group, {QVariant(list.fieldByName(QStringLiteral("id")).asInteger())});
    // The refresh updates the member counts, and LocateId then returns to the group the user was
    // in.
    m_groups->Refresh();
    m_groups->LocateId(group);
}

void TfmMarketing::DeleteRecord()
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    if (!list.isActive() || list.isEmpty())
        return;
    // The base class asks and deletes; comparing the counts shows whether rows really went. With
    // 20 before and 18 after, pages and groups are refreshed; with 20 both times, just the buttons
    // are.
    const int before = list.recordCount();
    TfmInnerTemplate::DeleteRecord();
    if (list.recordCount() != before) {
        CurrentRowChanged(true);
        m_groups->Refresh(); // the member counts changed
    }
    UpdateButtons();
}

void TfmMarketing::PostDescription()
{
    PostRichText();
}

// Recounts the current campaign's figures on the server and writes them into its row in the list.
// The campaign's own ticks decide what is counted: with CalcCoverage 1, CalcResp 0 and Coverage
// false nothing is written, while Coverage true updates the coverage.
void TfmMarketing::UpdateEventFigures(bool Coverage)
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    if (!list.isActive() || list.isEmpty())
        return;
    // Taken once, so both counts are made for the same campaign even though a post lies between
    // them.
    const qint64 id = list.fieldByName(QStringLiteral("id")).asInteger();
    UpdatingEvent = true;
    // Resets the flag also when counting or posting throws; left set, it would keep the caption
    // from following the current campaign.
    const auto done = qScopeGuard([this] { UpdatingEvent = false; });
    try {
        // Coverage is false when just a response tick changed, and the coverage count is then
        // skipped.
        if (Coverage && list.fieldByName(QStringLiteral("CalcCoverage")).asInteger() == 1) {
            const int coverage = dmMarketing->UpdateCoverage(id);
            AutoEdit change(list);
            list.fieldByName(QStringLiteral("PlanningCoverage")).setAsInteger(coverage);
            change.post();
        }
        // Not tied to Coverage: adding or deleting members can change the responses as much as a
        // tick does. If the coverage post above finds the campaign deleted, this part is not
        // reached.
        if (list.fieldByName(QStringLiteral("CalcResp")).asInteger() == 1) {
            int count = 0;
            double percent = 0;
            dmMarketing->UpdateResponse(id, count, percent);
            AutoEdit change(list);
            list.fieldByName(QStringLiteral("RealRespCount")).setAsInteger(count);
            list.fieldByName(QStringLiteral("RealRespPercent")).setAsFloat(percent);
            change.post();
        }
    } catch (const RecordDeletedMeanwhile&) {
        // another user deleted the campaign: the post said so and read the
        // list again; the pages follow the campaign that is current now, and
        // the command that changed the audience ends as it would
        CurrentRowChanged(true);
    }
}

// Fills the campaign's stages from its type and its preparation date, then reloads the pages so
// the new stages show. A missing date is passed as an invalid QDate, and the time of day is
// dropped.
void TfmMarketing::FillMarketingEventStages()
{
    const ClientDataSet& list = dmMarketing->cdMarketingEvent();
    if (!list.isActive() || list.isEmpty())
        return;
    const Field& prepare = list.fieldByName(QStringLiteral("StartPrepare"));
    dmMarketing->FillEventStages(idOf(list, "id"), idOf(list, "EventType_id"),
                                 prepare.isNull() ? QDate() : prepare.asDateTime().date());
    CurrentRowChanged(true);
}

// The audience page mails the members its own list holds, so that page has to be active and loaded
// for the current campaign first.
void TfmMarketing::SendEmail(bool All)
{
    if (!DetailsPanel())
        return;
    TWebTabSheet* sheet = DetailsPanel()->Page(QStringLiteral("tsSubject"));
    if (!sheet)
        return;
    if (pcDetail()->activePage() != sheet) {
        // The user may have hidden the tab, so it is shown before it is made active.
        // CurrentRowChanged then loads the campaign's members into it.
        sheet->setTabVisible(true);
        pcDetail()->setActivePage(sheet);
        CurrentRowChanged(true);
    }
    if (TfmEventAudience* audience = AudiencePage())
        audience->SendEmail(All);
}

void TfmMarketing::setReportParams()
{
    IReportRunner* runner = ReportRunner();
    if (!runner)
        return;
    // Clearing first removes what an earlier report left behind. Without a current campaign the id
    // is set to a null value, so the report does not run with an old one.
    runner->ClearParams();
    const ClientDataSet& list = dmMarketing->cdMarketingEvent();
    const bool hasCurrent = list.isActive() && !list.isEmpty() && GetCurrentId() > 0;
    runner->SetParam(QStringLiteral("MarketingEvent_id"), hasCurrent ? QVariant(GetCurrentId()) : QVariant());
}

} // namespace vcrm

#include "moc_TfmMarketing.cpp"
