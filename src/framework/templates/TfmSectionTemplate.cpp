/*
 * Assembles a section's screen from separately made frames and lets them work together through
 * events. The constructor lays out empty panels; Initialize fills them in a fixed order, loads the
 * script and listens to the frames' dispatchers. Activate then restores the stored layout and sets
 * m_initialized, without which events are ignored. From there HandleEvent turns what the frames
 * send into a refresh of the groups or the list, new details or a call of a script routine. The
 * destructor runs the script's last routine and stores the layout while the frames still exist.
 */
#include "framework/templates/TfmSectionTemplate.h"

#include "framework/templates/DetailPageRegistry.h"

#include "controls/SplitterDrags.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/PageControlLayout.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TStorage.h"
#include "core/services/IReportRunner.h"
#include "core/sql/TSQLEngine.h"
#include "framework/TSectionScriptCaller.h"
#include "framework/TfmSectionData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/groups/TfmItemGroups.h"
#include "framework/templates/ISectionFrameParts.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TSectionPartAdapters.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kLeftWidth = 320; // the left column as designed

// One value for the whole program, made on the first call and returned by reference so that
// SetDefaultPartClasses can assign to it.
TfmSectionTemplate::TGroupsFrameClass& defaultGroupsClass()
{
    static TfmSectionTemplate::TGroupsFrameClass value;
    return value;
}

TfmSectionTemplate::TFilterFrameClass& defaultFilterClass()
{
    static TfmSectionTemplate::TFilterFrameClass value;
    return value;
}

TWebPanel* makePanel(QWidget* parent, const char* name, const char* caption, int openHeight, bool canClose)
{
    auto* panel = new TWebPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // the captions stand one blank off the chevron
    panel->setCaption(u' ' + TranslateText(QString::fromLatin1(caption)));
    // A panel that can't be closed stays open, which RealignSplitters relies on when it lets the
    // groups fill the column without asking whether they are open.
    panel->setCanClose(canClose);
    if (openHeight > 0)
        panel->setOpenHeight(openHeight);
    // the frame keeps the panels' states in its own keys
    panel->setStoreToRegistry(false);
    // the column's splitter, not the panel, decides the height
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return panel;
}

// A part fills its panel once, whether or not it placed itself there.
void placeIn(TWebPanel* Panel, QWidget* Part)
{
    // A part that already added itself to the layout is found by indexOf and not added a second
    // time.
    if (Part && Panel->contentLayout()->indexOf(Part) < 0)
        Panel->contentLayout()->addWidget(Part);
}

// The provider pages (plugins) are told the record and the selection once
// the events under way are handled: a click scrolls the list before its grid
// moves the selection, and a Ctrl+click may change the selection only.
void refreshProviderPagesLater(TfmSectionTemplate* section)
{
    // The section is the context object of the queued call, so Qt drops the call if the section is
    // destroyed before it runs.
    QMetaObject::invokeMethod(
        section,
        [section] {
            // Everything is read when the call runs and not when it was queued: the data frame may
            // be gone by then, or another page active. The groups page has its own refresh in
            // RefreshItemGroups.
            TfmSectionData* data = section->Data();
            if (!data || !section->pcDetails()
                || (section->GroupsPage() && section->GetActiveDetailsPage() == section->GroupsPage()))
                return;
            const int bit = section->GetSectionInfo().PluginSectionBit;
            // The providers are asked in order, and the first whose refresh returns true ends the
            // round. One without a refresh function is passed over.
            for (const TDetailPageProvider& provider : DetailPageProviders())
                if (provider.refresh
                    && provider.refresh(bit, data->GetCurrentId(), data->GetSelectedIdsText(), *section->pcDetails()))
                    break;
        },
        Qt::QueuedConnection);
}

} // namespace

// Applies to the frames created from now on, in sections that set no class of their own; frames
// that exist are not replaced.
void TfmSectionTemplate::SetDefaultPartClasses(TGroupsFrameClass Groups, TFilterFrameClass Filter)
{
    defaultGroupsClass() = std::move(Groups);
    defaultFilterClass() = std::move(Filter);
}

// Creates the layout and the script caller but none of the frames. DataFrameClass and the other
// part classes can thus still be exchanged between construction and Initialize. The section stays
// hidden until ShowIn.
TfmSectionTemplate::TfmSectionTemplate(QWidget* Owner, const QString& KeyName, int SectionId)
    : QWidget(Owner)
    , m_sectionId(SectionId)
    , m_script(std::make_unique<TSectionScriptCaller>(QString()))
{
    setObjectName(QStringLiteral("fmSectionTemplate"));
    hide();
    m_keyPrefix = KeyName.endsWith(u'\\') ? KeyName : KeyName + u'\\';
    DataFrameClass = [](QWidget* owner, const QString& key, int section) {
        return std::make_unique<TfmSectionData>(owner, key, section);
    };
    buildLayout();
    // what every section's script reads of its list (-1 and '' without one)
    m_script->SetSelection([this] { return m_data ? m_data->GetCurrentId() : qint64(-1); },
                           [this] { return m_data ? m_data->GetSelectedIdsText() : QString(); });
}

// OnDestroy runs first, while its objects still exist, and m_destroying already keeps events it
// causes out of HandleEvent. The layout is stored next, since it is read from panels and the data
// frame. The frames go last, and the list goes before the filter and the groups because it holds
// plain pointers to both; the filter goes before the groups for the same reason.
TfmSectionTemplate::~TfmSectionTemplate()
{
    m_destroying = true;
    if (m_initialized || m_data)
        runScript("OnDestroy");
    m_initialized = false;
    try {
        SaveLayout();
    } catch (...) {
        // a layout that cannot be stored is not worth a failing close
    }
    // pages that go make another page the active one: none is made now
    m_detailsPanel.reset();
    // Has to precede the Free calls: the dispatchers are reached through the frames, and a frame
    // already freed could not be unsubscribed from.
    Unsubscribe();
    FreeGroupsPage();
    FreeDataFrame();
    FreeReportsFrame();
    FreeFilterFrame();
    FreeGroupsFrame();
    FreeActionsFrame();
}

// Builds three nested splitters: left column against right side, the four panels within the
// column, and the grid above the details. None lets a child collapse, so a panel disappears only
// by being hidden. The frames come later and go into these panels.
void TfmSectionTemplate::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_spLeft = new QSplitter(Qt::Horizontal, this);
    m_spLeft->setObjectName(QStringLiteral("spLeft"));
    m_spLeft->setHandleWidth(4);
    m_spLeft->setChildrenCollapsible(false);
    outer->addWidget(m_spLeft, 1);

    // --- left column
    m_pnlLeft = new QWidget;
    m_pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    m_pnlLeft->setMinimumWidth(20);
    auto* left = new QVBoxLayout(m_pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_pnlCaption = new QWidget;
    BuildFrameCaption(m_pnlCaption, m_imgCaption, m_lblFrameCaption, m_lblFrameCaptionShadow);
    m_imgCaption->setObjectName(QStringLiteral("imgCaption"));
    left->addWidget(m_pnlCaption);

    m_spColumn = new QSplitter(Qt::Vertical);
    m_spColumn->setObjectName(QStringLiteral("spColumn"));
    m_spColumn->setHandleWidth(4);
    m_spColumn->setChildrenCollapsible(false);
    m_pnlActions = makePanel(m_spColumn, "pnlActions", "Actions", 80, true);
    m_pnlGroups = makePanel(m_spColumn, "pnlGroups", "Groups", 0, false);
    m_pnlFilter = makePanel(m_spColumn, "pnlFilter", "Filter", 80, true);
    m_pnlReports = makePanel(m_spColumn, "pnlReports", "Reports", 80, true);
    // RealignSplitters addresses the panels by their index in this splitter, so the order here and
    // the order of its list must stay the same.
    for (TWebPanel* panel : {m_pnlActions, m_pnlGroups, m_pnlFilter, m_pnlReports}) {
        m_spColumn->addWidget(panel);
        connect(panel, &TWebPanel::changeOpenState, this, [this, panel] { RealignSplitters(panel); });
    }
    left->addWidget(m_spColumn, 1);
    m_spLeft->addWidget(m_pnlLeft);

    // --- right column
    m_pnlRight = new QWidget;
    m_pnlRight->setObjectName(QStringLiteral("pnlRight"));
    auto* right = new QVBoxLayout(m_pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_pnlMessageMain = new TMessageStrip;
    m_pnlMessageMain->setObjectName(QStringLiteral("pnlMessageMain"));
    m_lblInformationMessage = m_pnlMessageMain->lblMessage();
    m_lblInformationMessage->setObjectName(QStringLiteral("lblInformationMessage"));
    right->addWidget(m_pnlMessageMain);

    m_pcMain = new TWebPageControl;
    m_pcMain->setObjectName(QStringLiteral("pcMain"));
    m_tsData = new TWebTabSheet(m_pcMain, TranslateText(QStringLiteral("Data")));
    m_tsData->setObjectName(QStringLiteral("tsData"));
    auto* data = new QVBoxLayout(m_tsData);
    data->setContentsMargins(0, 0, 0, 0);
    m_spDetails = new QSplitter(Qt::Vertical);
    m_spDetails->setObjectName(QStringLiteral("spDetails"));
    m_spDetails->setHandleWidth(4);
    m_spDetails->setChildrenCollapsible(false);
    m_pnlGridAndButtons = new QWidget;
    m_pnlGridAndButtons->setObjectName(QStringLiteral("pnlGridAndButtons"));
    auto* grid = new QVBoxLayout(m_pnlGridAndButtons);
    grid->setContentsMargins(0, 0, 0, 0);
    m_spDetails->addWidget(m_pnlGridAndButtons);
    m_pnlDetails = makePanel(m_spDetails, "pnlDetails", "History", 165, true);
    m_pcDetails = new TWebPageControl;
    m_pcDetails->setObjectName(QStringLiteral("pcDetails"));
    m_pnlDetails->contentLayout()->addWidget(m_pcDetails);
    m_spDetails->addWidget(m_pnlDetails);
    // When the section grows, the grid takes the extra height and the details keep theirs.
    m_spDetails->setStretchFactor(0, 1);
    connect(m_pnlDetails, &TWebPanel::changeOpenState, this, [this] { RealignSplitters(m_pnlDetails); });
    data->addWidget(m_spDetails);
    right->addWidget(m_pcMain, 1);
    m_spLeft->addWidget(m_pnlRight);
    m_spLeft->setStretchFactor(1, 1);
    m_spLeft->setSizes({kLeftWidth, 700});
    // the column's width is stored once the user dragged it
    WatchSplitterDrags(m_spLeft);
    m_pnlLeft->resize(kLeftWidth, 600);

    // Fires for any change of the active page, also while pages are being built; RecordChanged
    // ignores it until Activate has set m_initialized.
    connect(m_pcDetails, &TWebPageControl::changed, this, [this] {
        runCommand(this, [this] {
            RecordChanged();
            runScript("OnDetailsPageChange", {GetActiveDetailsPageCaption()});
        });
    });
    connect(m_pcDetails, &TWebPageControl::buttonPopup, this, [this](const QPoint& at) {
        // The path must match the one CreateDetailsPanel builds, otherwise the menu would store a
        // page order that the panel never reads.
        runCommand(this, [this, at] {
            ShowPageControlMenu(at, *m_pcDetails, TStorage::defaultRoot() + u'\\' + m_keyPrefix + "Details\\Pages");
        });
    });

    // --- selection dialog strip
    m_pnlMainButtons = new QWidget;
    m_pnlMainButtons->setObjectName(QStringLiteral("pnlMainButtons"));
    m_pnlMainButtons->setFixedHeight(35);
    auto* buttons = new QHBoxLayout(m_pnlMainButtons);
    buttons->setContentsMargins(6, 4, 6, 4);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    buttons->addStretch(1);
    m_btnOk = new QPushButton(TranslateText(QStringLiteral("OK")));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    outer->addWidget(divider);
    outer->addWidget(m_pnlMainButtons);
    divider->setVisible(false);
    m_pnlMainButtons->setVisible(false);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnOkClick(); }); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] {
        // Has an effect only when the section stands in a dialog; in any other window the cast
        // gives null and nothing happens.
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->reject();
    });
}

QObject* TfmSectionTemplate::dataObject() const
{
    return m_data.get();
}

TSectionInfo TfmSectionTemplate::GetSectionInfo() const
{
    return FindSection(m_sectionId);
}

// The mode decides two things. Mode 0 allows multiple selection without the OK and Cancel buttons,
// mode 1 shows the buttons with a single selection, and mode 2 shows the buttons with multiple
// selection. Without a data frame only the buttons change, which is why Initialize sets the mode
// after creating it.
void TfmSectionTemplate::SetMode(int Mode)
{
    m_mode = Mode;
    m_pnlMainButtons->setVisible(Mode == 1 || Mode == 2);
    if (m_data)
        m_data->SetMultiSelect(Mode == 0 || Mode == 2);
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetCaptionVisible() const
{
    // The visibility getters here ask isHidden, which tells whether the part itself was switched
    // off. isVisible would also be false as long as the section is not on screen.
    return !m_pnlCaption->isHidden();
}

void TfmSectionTemplate::SetCaptionVisible(bool Value)
{
    m_pnlCaption->setVisible(Value);
}

QString TfmSectionTemplate::GetCaption() const
{
    return m_lblFrameCaption->text();
}

void TfmSectionTemplate::SetCaption(const QString& Value)
{
    m_lblFrameCaption->setText(Value);
    m_lblFrameCaptionShadow->setText(Value);
    // Remembers that a caption was given, so that CreateDataFrame can pass it to a list created
    // later.
    m_captionSet = true;
    if (m_data)
        m_data->SetFrameCaption(Value);
}

QPixmap TfmSectionTemplate::GetCaptionBitmap() const
{
    return m_imgCaption->pixmap();
}

void TfmSectionTemplate::SetCaptionBitmap(const QPixmap& Value)
{
    m_imgCaption->setPixmap(Value);
}

QString TfmSectionTemplate::GetDetailsCaption() const
{
    // Takes off the blank that makePanel and SetDetailsCaption put in front, so a caption read and
    // set again does not gather blanks.
    return m_pnlDetails->caption().mid(1);
}

void TfmSectionTemplate::SetDetailsCaption(const QString& Value)
{
    m_pnlDetails->setCaption(u' ' + Value);
}

int TfmSectionTemplate::MessageType() const
{
    return m_pnlMessageMain->MessageType();
}

void TfmSectionTemplate::SetMessageType(int Value)
{
    m_pnlMessageMain->SetMessageType(Value);
}

QString TfmSectionTemplate::GetMessageText() const
{
    return m_pnlMessageMain->MessageText();
}

void TfmSectionTemplate::SetMessageText(const QString& Value)
{
    m_pnlMessageMain->SetMessageText(Value);
}

bool TfmSectionTemplate::GetLeftPanelVisible() const
{
    return !m_pnlLeft->isHidden();
}

void TfmSectionTemplate::SetLeftPanelVisible(bool Value)
{
    m_pnlLeft->setVisible(Value);
    // A hidden or shown panel leaves its height to be shared out anew; the other visibility
    // setters realign for the same reason.
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetActionsVisible() const
{
    return !m_pnlActions->isHidden();
}

void TfmSectionTemplate::SetActionsVisible(bool Value)
{
    m_pnlActions->setVisible(Value);
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetGroupsVisible() const
{
    return !m_pnlGroups->isHidden();
}

void TfmSectionTemplate::SetGroupsVisible(bool Value)
{
    m_pnlGroups->setVisible(Value);
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetFilterVisible() const
{
    return !m_pnlFilter->isHidden();
}

void TfmSectionTemplate::SetFilterVisible(bool Value)
{
    m_pnlFilter->setVisible(Value);
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetReportsVisible() const
{
    return !m_pnlReports->isHidden();
}

void TfmSectionTemplate::SetReportsVisible(bool Value)
{
    m_pnlReports->setVisible(Value);
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetDetailsVisible() const
{
    return !m_pnlDetails->isHidden();
}

void TfmSectionTemplate::SetDetailsVisible(bool Value)
{
    m_pnlDetails->setVisible(Value);
    RealignSplitters(nullptr);
}

bool TfmSectionTemplate::GetShowTabs() const
{
    return !m_pcMain->hideButtons();
}

void TfmSectionTemplate::SetShowTabs(bool Value)
{
    m_pcMain->setHideButtons(!Value);
}

TWebTabSheet* TfmSectionTemplate::GetActiveDetailsPage() const
{
    return m_pcDetails->activePage();
}

void TfmSectionTemplate::SetActiveDetailsPage(TWebTabSheet* Page)
{
    m_pcDetails->setActivePage(Page);
}

int TfmSectionTemplate::GetDetailsPageIndex() const
{
    return m_pcDetails->activePageIndex();
}

void TfmSectionTemplate::SetDetailsPageIndex(int Index)
{
    m_pcDetails->setActivePageIndex(Index);
}

QString TfmSectionTemplate::GetActiveDetailsPageCaption() const
{
    TWebTabSheet* page = m_pcDetails->activePage();
    return page ? page->caption() : QString();
}

void TfmSectionTemplate::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    if (m_data)
        m_data->SetReadOnly(Value);
    if (m_actions)
        m_actions->SetReadOnly(Value);
    if (m_groups)
        m_groups->SetReadOnly(Value);
    if (m_filter)
        m_filter->SetReadOnly(Value);
    // The menus and the rights passed to the details pages depend on the frames' state, so both
    // are renewed after the frames were told.
    UpdateControls();
    RecordChanged();
}

// Recomputes the heights from each panel's size hint and does not keep the current ones, so it can
// be called after any change of state. Before the first layout the splitters have no height, and
// 600 and 500 stand in for it.
void TfmSectionTemplate::RealignSplitters(QWidget* Changed)
{
    Q_UNUSED(Changed);
    // The column: every panel but the one that fills the free height gets its
    // own height (open or folded); the groups fill it, or the filter when
    // there are no groups, or else the last visible panel.
    const QList<TWebPanel*> panels = {m_pnlActions, m_pnlGroups, m_pnlFilter, m_pnlReports};
    // A folded filter can't fill the column, as its content is not shown. With neither groups nor
    // an open filter there is no filler, and each visible panel is given its hint.
    TWebPanel* filler = nullptr;
    if (!m_pnlGroups->isHidden())
        filler = m_pnlGroups;
    else if (!m_pnlFilter->isHidden() && m_pnlFilter->opened())
        filler = m_pnlFilter;
    int total = m_spColumn->height();
    if (total <= 0)
        total = 600;
    // In a column 600 high with groups visible and hints of 80 for the three other panels, used is
    // 240 and the groups get 360. With hints adding up to 590 the groups still get 20 and not 10.
    // Hidden panels count as 0.
    QList<int> sizes;
    int used = 0;
    for (TWebPanel* panel : panels) {
        const int h = panel->isHidden() || panel == filler ? 0 : panel->sizeHint().height();
        sizes << h;
        used += h;
    }
    if (filler)
        sizes[int(panels.indexOf(filler))] = std::max(20, total - used);
    // The sizes hold only until the next resize; policy and stretch factor make the filler, and
    // not its neighbours, take the difference then. All panels are set each time, so that a former
    // filler loses its role.
    for (int i = 0; i < panels.size(); ++i) {
        QSizePolicy policy = panels.at(i)->sizePolicy();
        policy.setVerticalPolicy(panels.at(i) == filler ? QSizePolicy::Expanding : QSizePolicy::Preferred);
        panels.at(i)->setSizePolicy(policy);
        m_spColumn->setStretchFactor(i, panels.at(i) == filler ? 1 : 0);
    }
    m_spColumn->setSizes(sizes);

    if (!m_pnlDetails->isHidden()) {
        int height = m_spDetails->height();
        if (height <= 0)
            height = 500;
        const int details = m_pnlDetails->sizeHint().height();
        // With a height of 500 and a hint of 165 the grid gets 335; however tall the details are,
        // the grid is given at least 20.
        m_spDetails->setSizes({std::max(20, height - details), details});
    }
}

// Does nothing when the frame exists. The frame is a Qt child of the panel but is owned by the
// unique_ptr; freeing it there first takes it off the panel, so it is not deleted twice.
// SetSectionId reads the actions right away.
void TfmSectionTemplate::CreateActionsFrame()
{
    if (m_actions)
        return;
    m_actions = std::make_unique<TfmSectionActionsTemplate>(m_pnlActions);
    placeIn(m_pnlActions, m_actions.get());
    m_actions->SetSectionId(m_sectionId);
}

void TfmSectionTemplate::FreeActionsFrame()
{
    m_actions.reset();
}

// A section whose GroupKind is 0 has no groups, and m_groups then stays null with its panel
// hidden. The same happens when a factory returns null, so every use of m_groups has to test it.
void TfmSectionTemplate::CreateGroupsFrame()
{
    if (m_groups)
        return;
    if (GetSectionInfo().GroupKind == 0) {
        SetGroupsVisible(false);
        return;
    }
    // The section's own class wins over the program-wide default, and the plain part is used only
    // when neither is set.
    TGroupsFrameClass make = GroupsFrameClass ? GroupsFrameClass : defaultGroupsClass();
    if (make)
        m_groups = make(m_pnlGroups, m_sectionId);
    else
        m_groups = std::make_unique<TSectionGroupsPart>(m_pnlGroups, m_sectionId);
    if (m_groups)
        placeIn(m_pnlGroups, m_groups->Widget());
    if (!m_groups)
        SetGroupsVisible(false);
}

void TfmSectionTemplate::FreeGroupsFrame()
{
    m_groups.reset();
}

// Needs the groups frame to exist already if the section has one: the filter receives a plain
// pointer to it, or null, and does not own it.
void TfmSectionTemplate::CreateFilterFrame()
{
    if (m_filter)
        return;
    TFilterFrameClass make = FilterFrameClass ? FilterFrameClass : defaultFilterClass();
    if (make)
        m_filter = make(m_pnlFilter, m_groups.get(), m_sectionId);
    else
        m_filter = std::make_unique<TSectionFilterPart>(m_pnlFilter, m_groups.get(), m_sectionId);
    if (m_filter)
        placeIn(m_pnlFilter, m_filter->Widget());
}

void TfmSectionTemplate::FreeFilterFrame()
{
    m_filter.reset();
}

void TfmSectionTemplate::CreateReportsFrame()
{
    if (m_reports)
        return;
    // The callback fills the report variables from the list when a report is run, so the data
    // frame may be created after this one.
    m_reports = std::make_unique<TfmSectionReportsTemplate>(m_pnlReports, [this] { PrepareReportParams(); });
    placeIn(m_pnlReports, m_reports.get());
    m_reports->SetChapter(m_sectionId);
}

void TfmSectionTemplate::FreeReportsFrame()
{
    m_reports.reset();
}

// Runs after the groups and filter frames, whose pointers are copied into the list here and are
// not updated later. DataFrameClass has to be set, as it is called without a test.
void TfmSectionTemplate::CreateDataFrame()
{
    if (m_data)
        return;
    m_data = DataFrameClass(m_pnlGridAndButtons, m_keyPrefix + QStringLiteral("Grid"), m_sectionId);
    if (m_pnlGridAndButtons->layout()->indexOf(m_data.get()) < 0)
        m_pnlGridAndButtons->layout()->addWidget(m_data.get());
    m_data->GroupsFrame = m_groups.get();
    m_data->FilterFrame = m_filter.get();
    m_data->ScriptCaller = this;
    // a reading of the list that fails says so in the message strip
    if (!m_unreadNotice)
        m_unreadNotice = new TUnreadListNotice(this, [this]() -> TMessageStrip& { return *m_pnlMessageMain; });
    m_unreadNotice->Follow(&m_data->GetDataSet());
    connect(m_data.get(), &TfmSectionData::listNotRead, this, [this] {
        m_unreadNotice->ListNotRead();
        // the details panel names no row of a list left closed
        if (m_unreadNotice->Told())
            SetDetailsCaption(TranslateText(QStringLiteral("History")));
    });
    if (m_captionSet)
        m_data->SetFrameCaption(GetCaption());
}

// The notice lets go of the data set before the frame that owns it is destroyed.
void TfmSectionTemplate::FreeDataFrame()
{
    if (m_unreadNotice)
        m_unreadNotice->Follow(nullptr);
    m_data.reset();
}

// Collects the dispatchers of the frames that exist at the moment. Subscribe and Unsubscribe both
// go through it, so a new kind of frame has to be added here only. The item groups frame is not
// among them, as it gets its listener when it is created.
QList<TEventsDispatcher*> TfmSectionTemplate::dispatchers() const
{
    QList<TEventsDispatcher*> result;
    if (m_data)
        result << &m_data->Dispatcher();
    if (m_actions)
        result << &m_actions->Dispatcher();
    if (m_groups)
        result << &m_groups->GetDispatcher();
    if (m_filter)
        result << &m_filter->GetDispatcher();
    if (m_reports)
        result << &m_reports->Dispatcher();
    return result;
}

void TfmSectionTemplate::Subscribe()
{
    for (TEventsDispatcher* dispatcher : dispatchers())
        dispatcher->AddListener(this);
}

void TfmSectionTemplate::Unsubscribe()
{
    for (TEventsDispatcher* dispatcher : dispatchers())
        dispatcher->RemoveListener(this);
}

void TfmSectionTemplate::CreateGroupsPage()
{
    // An earlier page is removed first, so a repeated call leaves one groups page and not two.
    FreeGroupsPage();
    m_groupsPage = new TWebTabSheet(m_pcDetails, TranslateText(QStringLiteral("dGroups")));
    m_groupsPage->setObjectName(QStringLiteral("GroupsPage"));
    m_groupsPage->setPageIndex(0);
    // The layout is attached to the page by its constructor. CreateItemGroupsFrame uses it without
    // a test, so a page without one can't take the frame.
    new QVBoxLayout(m_groupsPage);
    m_groupsPage->layout()->setContentsMargins(0, 0, 0, 0);
}

// OwnPages count only in the call that creates the panel; later calls return the same panel and
// drop the pages they bring.
TDetailsPanel& TfmSectionTemplate::CreateDetailsPanel(std::vector<TDetailPageFactory> OwnPages)
{
    if (!m_detailsPanel) {
        // the key of the tab strip's menu, which the layout is read from too
        m_detailsPanel = std::make_unique<TDetailsPanel>(
            *m_pcDetails, m_sectionId, TStorage::defaultRoot() + u'\\' + m_keyPrefix + QStringLiteral("Details\\Pages"));
        m_detailsPanel->AddPages(std::move(OwnPages));
    }
    return *m_detailsPanel;
}

void TfmSectionTemplate::FreeGroupsPage()
{
    // The frame is a child of the page and goes first; after the page it would already have been
    // deleted. Deleting a null pointer does nothing, so the method can be called without a page.
    delete m_itemGroupsFrame;
    delete m_groupsPage;
}

// Page must have a layout. The listener is added before Initialize, so events the frame sends
// while it sets itself up are already delivered.
TfmItemGroups* TfmSectionTemplate::CreateItemGroupsFrame(TWebTabSheet* Page)
{
    auto* frame = new TfmItemGroups(Page);
    if (Page->layout()->indexOf(frame) < 0)
        Page->layout()->addWidget(frame);
    frame->GetDispatcher().AddListener(this);
    frame->Initialize(m_sectionId);
    frame->show();
    return frame;
}

void TfmSectionTemplate::RefreshItemGroups()
{
    if (!m_groupsPage || !m_data)
        return;
    // The frame is created at the first refresh and not with the page, so a groups page that is
    // never opened costs no reading.
    if (!m_itemGroupsFrame)
        m_itemGroupsFrame = CreateItemGroupsFrame(m_groupsPage);
    if (!m_itemGroupsFrame)
        return;
    m_itemGroupsFrame->SetReadOnly(!m_data->CanDelete());
    // A failed reading marks the page as not read before the error goes on to the caller;
    // otherwise the groups of the previous record could pass for those of the current one.
    try {
        m_itemGroupsFrame->SetSubjectId(m_data->GetCurrentId());
    } catch (...) {
        ShowDetailPageRead(*m_groupsPage, *m_itemGroupsFrame, false);
        throw;
    }
    ShowDetailPageRead(*m_groupsPage, *m_itemGroupsFrame, true);
}

// Brings the details in line with the current record: caption, groups page or provider pages, then
// the details panel. Until Activate has run, or without a list, it does nothing, so pages added
// during Initialize cause no reading.
void TfmSectionTemplate::RecordChanged()
{
    if (!m_initialized || !m_data)
        return;
    QString caption = TranslateText(QStringLiteral("History"));
    // The field is looked up first because not every list has a Name. A record named North gives
    // History: North, and a null name leaves just History.
    if (m_data->Engine() && m_data->Engine()->FindField(QStringLiteral("Name"))) {
        const QVariant name = m_data->GetFieldValue(QStringLiteral("Name"));
        if (name.isValid() && !name.isNull())
            caption = QStringLiteral("%1: %2").arg(caption, name.toString());
    }
    SetDetailsCaption(caption);
    // Only the visible groups page is read. When the user turns to it later, the page change calls
    // this method again and it catches up.
    if (m_groupsPage && GetActiveDetailsPage() == m_groupsPage) {
        RefreshItemGroups();
    } else {
        refreshProviderPagesLater(this);
    }
    // the same rule as the groups page: the record may be changed by a user who may delete it
    if (m_detailsPanel)
        m_detailsPanel->RecordChanged(m_data->CanDelete(), m_data->GetCurrentId());
}

void TfmSectionTemplate::DoRecordChange()
{
    if (!m_initialized)
        return;
    // Details and buttons are renewed before the script is called, so OnRecordChange finds them
    // matching the record whose id it gets.
    RecordChanged();
    UpdateControls();
    runScript("OnRecordChange", {qlonglong(m_data ? m_data->GetCurrentId() : -1)});
}

void TfmSectionTemplate::DetailsPageChanged()
{
    RecordChanged();
    runScript("OnDetailsPageChange", {GetActiveDetailsPageCaption()});
}

// Runs before each report and hands the list's current selection to the report runner. Old
// parameters are cleared first, so nothing is carried over from an earlier report.
void TfmSectionTemplate::PrepareReportParams()
{
    IReportRunner* runner = ReportRunner();
    if (!runner || !runner->Ready() || !m_data)
        return;
    runner->ClearParams();
    const TSectionInfo info = GetSectionInfo();
    // the ids are integers the list read: the text holds nothing else
    QString ids = m_data->GetSelectedIdsText();
    QString names = m_data->GetSelectedNamesText();
    // With table T, a selection of 7 gives T.id = 7, and 7,9 gives T.id in (7,9). An empty
    // selection leaves the text empty, as an in () without values is not valid SQL.
    if (!ids.isEmpty())
        ids = m_data->GetSelectedCount() < 2 ? QStringLiteral("%1.id = %2").arg(info.TableName, ids)
                                             : QStringLiteral("%1.id in (%2)").arg(info.TableName, ids);
    if (!names.isEmpty())
        names = QStringLiteral("%1: %2").arg(info.Caption, names);
    runner->SetParam(QStringLiteral("id"), qlonglong(m_data->GetCurrentId()));
    runner->SetParam(QStringLiteral("Filter"), ids);
    runner->SetParam(QStringLiteral("FilterText"), names);
    // Set to empty texts so that a report that reads the second filter finds a value.
    runner->SetParam(QStringLiteral("Filter2"), QString());
    runner->SetParam(QStringLiteral("FilterText2"), QString());
}

// The one place where the frames' events meet. Events are dropped before Activate and during
// destruction, when frames may be incomplete. The buttons and menus are renewed for every code,
// also for those the switch does not handle.
void TfmSectionTemplate::HandleEvent(int Code, const QVariant& Value, QObject* Sender)
{
    if (!m_initialized || m_destroying)
        return;
    UpdateControls();
    switch (Code) {
    case seRecordChanged:
        DoRecordChange();
        break;
    case seDataRefresh:
    case seItemGroupsChanged:
        // With groups, only they are refreshed here; the list follows under seGroupsRefreshed.
        // Reading it here as well would do the work twice. Without groups the list is refreshed
        // directly.
        if (m_groups) {
            try {
                m_groups->Refresh();
            } catch (...) {
                // the list is read after its groups: the rows shown would
                // pass for a reading that failed
                if (m_data)
                    m_data->CloseUnread();
                throw;
            }
        } else if (m_data)
            m_data->Refresh();
        break;
    case seGroupsRefreshed:
        if (m_data)
            m_data->Refresh();
        // Called after the list was refreshed, so the script sees the rows of the new group.
        runScript("OnGroupChange", {Value});
        break;
    case seItemsDropped:
        if (m_data)
            m_data->PutSelectedInGroup(Value.toLongLong());
        break;
    case seActionClicked:
        // A sender of another type casts to null, which ExecuteAction ignores.
        ExecuteAction(qobject_cast<TSectionAction*>(Sender));
        break;
    case seFilterApplied:
        if (m_data)
            m_data->Refresh();
        break;
    case seAddInfoChanged:
        if (m_data)
            m_data->RefreshCurrentRecord();
        break;
    default:
        break;
    }
}

void TfmSectionTemplate::ExecuteAction(TSectionAction* Action)
{
    // An action with the code Print runs the routine OnPrintExecute. The code is thus part of a
    // routine's name, and changing it detaches the action from its routine.
    if (Action)
        RunScriptMethod(QStringLiteral("On") + Action->Code() + QStringLiteral("Execute"), {});
}

// The order of the steps is binding. The filter needs the groups, the list needs both, and the
// script needs them all. Events stay ignored up to the end, because m_initialized is set only by
// Activate, which must follow.
void TfmSectionTemplate::Initialize()
{
    m_initialized = false;
    SetMessageType(0);
    SetMessageText(QString());
    SetShowTabs(false);
    if (GetSectionInfo().GroupKind == 2)
        CreateGroupsPage();
    CreateDetailsPanel();
    CreateActionsFrame();
    CreateGroupsFrame();
    CreateFilterFrame();
    CreateReportsFrame();
    CreateDataFrame(); // last: the list receives the group tree and the filter panel

    // The script is read once the list exists, so that every object it may
    // use is registered when it first runs.
    m_script->SetObjectName(objectName());
    // Loading comes before registering, and OnCreate runs after both, so it finds the objects it
    // names.
    m_script->LoadScript();
    RegisterScriptObjects();
    runScript("OnCreate");

    // The groups learn of the grid only here, because they were created before the list.
    if (m_groups)
        m_groups->SetDataGrid(&m_data->GetGrid());
    m_actions->Initialize();
    if (m_groups)
        m_groups->InitializePart();
    m_filter->InitializePart();
    m_reports->Initialize();
    // a list too large to read whole opens in simple mode and says so here
    FollowLargeList(m_data->GetGrid(), this, [this](const QString& Text) {
        SetMessageType(Text.isEmpty() ? 0 : 1);
        SetMessageText(Text);
    });
    // Comes after the groups, the filter and the large list notice are ready, so whatever the list
    // does at its start meets prepared parts.
    m_data->Initialize();
    // a selection changed by a click or key, also with the current row staying
    connect(&m_data->GetGrid(), &CustomGrid::selectionChanged, this, [this] {
        if (m_initialized)
            refreshProviderPagesLater(this);
    });
    SetDetailsPageIndex(0);
    SetMode(0);
    m_data->SetScriptButtonVisible(CurrentUserIsAdmin);
    // The providers add their pages after the section's own ones; the section's bit tells them
    // which section they are adding to.
    for (const TDetailPageProvider& provider : DetailPageProviders())
        if (provider.add)
            provider.add(GetSectionInfo().PluginSectionBit, *m_pcDetails);
    // Listening starts last, so what the frames send while they are set up does not reach this
    // section.
    Subscribe();
}

void TfmSectionTemplate::Activate()
{
    // Done before m_initialized is set: restoring the pages can change the active one, which must
    // not cause a refresh yet.
    LoadLayout();
    m_initialized = true;
    // OnInitialize runs before the list is activated, so settings made by the script are in place
    // by then.
    runScript("OnInitialize");
    m_data->Activate();
    // the pages are in the user's order now, and the list knows its current record
    if (m_detailsPanel) {
        m_detailsPanel->RecordChanged(m_data->CanDelete(), m_data->GetCurrentId());
        m_detailsPanel->Start();
    }
}

// The groups panel is not stored, since it can't be folded. The Details key serves both the panel
// and its pages. LoadLayout must use the same keys.
void TfmSectionTemplate::SaveLayout() const
{
    if (!Storage)
        return;
    Storage->saveWebPanel(m_keyPrefix + QStringLiteral("Actions"), *m_pnlActions);
    Storage->saveWebPanel(m_keyPrefix + QStringLiteral("Filter"), *m_pnlFilter);
    Storage->saveWebPanel(m_keyPrefix + QStringLiteral("Reports"), *m_pnlReports);
    Storage->saveControl(m_keyPrefix + QStringLiteral("Left"), *m_pnlLeft);
    Storage->saveWebPanel(m_keyPrefix + QStringLiteral("Details"), *m_pnlDetails);
    Storage->savePageControl(m_keyPrefix + QStringLiteral("Details"), *m_pcDetails);
    if (m_data)
        m_data->SaveLayout();
}

// The stored width is read into the left panel first and then passed on to the splitter, which
// alone decides the width on screen. Without Storage only the list's layout is read and the
// heights are realigned.
void TfmSectionTemplate::LoadLayout()
{
    if (Storage) {
        // without a stored width the column keeps the one it has (320 until shown)
        m_pnlLeft->resize(m_spLeft->isVisible() ? m_spLeft->sizes().value(0) : kLeftWidth, m_pnlLeft->height());
        Storage->loadWebPanel(m_keyPrefix + QStringLiteral("Actions"), *m_pnlActions);
        Storage->loadWebPanel(m_keyPrefix + QStringLiteral("Filter"), *m_pnlFilter);
        Storage->loadWebPanel(m_keyPrefix + QStringLiteral("Reports"), *m_pnlReports);
        Storage->loadControl(m_keyPrefix + QStringLiteral("Left"), *m_pnlLeft);
        Storage->loadWebPanel(m_keyPrefix + QStringLiteral("Details"), *m_pnlDetails);
        Storage->loadPageControl(m_keyPrefix + QStringLiteral("Details"), *m_pcDetails);
        // the column's width lives in the splitter
        const int width = std::max(20, m_pnlLeft->width());
        // A stored width of 250 in a splitter of 1000 gives 250 and 750. Before the first layout
        // the splitter may report only 100; the total is then taken as 450, and the right side
        // gets 200 instead of a negative size.
        const int total = std::max(m_spLeft->width(), width + 200);
        m_spLeft->setSizes({width, total - width});
    }
    if (m_data)
        m_data->LoadLayout();
    // Panels may have been opened or folded by the loading, so the heights are shared out again at
    // the end.
    RealignSplitters(nullptr);
}

// Renews everything that depends on the selection or the user's rights. It reads no records itself
// and is cheap enough to run on each event.
void TfmSectionTemplate::UpdateControls()
{
    if (!m_initialized || !m_data)
        return;
    m_data->UpdateButtons();
    if (m_actions)
        m_actions->UpdateMenu();
    if (m_groups)
        m_groups->UpdateMenu();
    if (m_filter)
        m_filter->UpdateMenu();
    if (m_reports) {
        m_reports->UpdateMenu();
        // Reports take their filter from the selected rows, so without a selection the links are
        // disabled.
        m_reports->SetReportsEnabled(m_data->HasSelection());
    }
    m_btnOk->setEnabled(m_data->GetSelectedCount() > 0);
}

void TfmSectionTemplate::ShowIn(QWidget* Parent)
{
    setParent(Parent);
    if (Parent && Parent->layout() && Parent->layout()->indexOf(this) < 0)
        Parent->layout()->addWidget(this);
    // Qt hides a widget when its parent is changed, so it has to be shown again. The heights are
    // computed afterwards, in the new surroundings.
    show();
    RealignSplitters(nullptr);
}

void TfmSectionTemplate::btnOkClick()
{
    // Tests the selection again, although UpdateControls disables the button without one, so that
    // a dialog is not accepted with nothing chosen.
    if (!m_data || !m_data->HasSelection())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->accept();
}

// --- the script

void TfmSectionTemplate::runScript(const char* Name, const QVariantList& Params)
{
    RunScriptMethod(QString::fromLatin1(Name), Params);
}

QString TfmSectionTemplate::GetScriptObjectName() const
{
    return objectName();
}

QString TfmSectionTemplate::GetDefaultScript() const
{
    const QStringList codes = m_actions ? m_actions->ActionCodes() : QStringList();
    m_script->SetActionCodes(m_actions ? &codes : nullptr);
    return m_script->GetDefaultScript();
}

ScriptEngine& TfmSectionTemplate::GetScripter()
{
    return m_script->GetScripter();
}

QString TfmSectionTemplate::GetScriptText() const
{
    return m_script->GetScriptText();
}

void TfmSectionTemplate::SetScriptText(const QString& Text)
{
    m_script->SetScriptText(Text);
    // The objects are registered again after every change of text, as Initialize does after
    // loading, so the new script can use them too.
    RegisterScriptObjects();
}

void TfmSectionTemplate::RegisterScriptObjects()
{
    // the standard objects ("SectionData" among them) come with the libraries
    TfrmEditTemplate::ApplyStandardScripterParams(m_script->GetScripter(), this);
}

QVariant TfmSectionTemplate::RunScriptMethod(const QString& Name, const QVariantList& Params)
{
    // All script calls of this class, also those by runScript, end here.
    return m_script->RunScriptMethod(Name, Params);
}

} // namespace vcrm
