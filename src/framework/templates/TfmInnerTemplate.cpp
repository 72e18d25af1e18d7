#include "framework/templates/TfmInnerTemplate.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebStyleButton.h"
#include "core/services/IMainWindow.h"
#include "core/CommandGuard.h"
#include "core/DataHelpers.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "framework/TSectionScriptCaller.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "core/TdmAddInfo.h"
#include "core/TdmAdmin.h"
#include "core/TdmModify.h"
#include "forms/TfrmEditTemplate.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebTabSheet.h"
#include "core/TStorage.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/util/Error.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace vcrm {

namespace {

// The button row's background ($D9E5E9 as the forms store it: blue first).
const QColor kButtonArea(0xE9, 0xE5, 0xD9);
// The message strip above the grid ($DDFFFF).
const QColor kMessageStrip(0xFF, 0xFF, 0xDD);

} // namespace

TfmInnerTemplate::TfmInnerTemplate(QWidget* Owner, const QString& Name)
    : TfmBaseTemplate(Owner, Name)
    , m_script(std::make_unique<TSectionScriptCaller>(Name))
    , m_grdData(new DataGrid(pnlGridAndButtons()))
    , m_pnlButtonArea(new QWidget(pnlGridAndButtons()))
    , m_pmGrid(new QMenu(this))
{
    m_grdData->setObjectName(QStringLiteral("grdData"));
    m_grdData->setKeyField(QStringLiteral("id"));
    m_grdData->setMultiSelect(true);
    m_grdData->installEventFilter(this);
    m_pmGrid->setObjectName(QStringLiteral("pmGrid"));
    buildButtons();
    pnlGridAndButtons()->layout()->addWidget(m_grdData);
    pnlGridAndButtons()->layout()->addWidget(m_pnlButtonArea);

    // a reading of the list that fails says so above the grid
    m_unreadNotice = new TUnreadListNotice(this, [this]() -> TMessageStrip& { return MessageStrip(); });
    // the grid and the current-row hook follow the dataset the section puts into dsMain
    connect(dsMain(), &DataSource::dataSetChanged, this, [this] { followDataSet(); });
    connect(dsMain(), &DataSource::stateChanged, this, [this] { UpdateButtons(); });
    connect(m_grdData, &CustomGrid::rowDoubleClicked, this, [this](int) { clickIfEnabled(m_btnEdit); });
    // the provider pages are told the selection as the grid holds it once a
    // click or key has changed it, also when the current row stays
    connect(m_grdData, &CustomGrid::selectionChanged, this, [this] { refreshProviderPagesLater(); });
    // a left press on the rows is half a click (see refreshProviderPagesLater)
    m_grdData->view()->viewport()->installEventFilter(this);
    connect(m_grdData, &CustomGrid::rowDragEnded, this, [this] { gridClickEnded(); });
    // the column menus on headers and footers with the section's own items on
    // top; the section's menu elsewhere
    AttachGridPopupMenu(m_grdData, m_pmGrid, [this] { UpdateButtons(); });
    // the grid also leaves simple mode by itself (a sort it cannot page)
    connect(m_grdData, &DataGrid::simpleModeChanged, this, [this](bool simple) { ShowGridModeButton(m_iMode, simple); });
    // and enters it by itself for a list too large to read whole
    FollowLargeList(*m_grdData, this, [this](const QString& Text) {
        MessageStrip().SetMessageType(Text.isEmpty() ? 0 : 1);
        MessageStrip().ShowMessage(Text);
    });
    // group rows darken with their depth, under the common row colours;
    // then the section's own styling
    m_grdData->setCellStyleHook([this](GridCellStyle& cell) {
        GetSectionGridCellColor(*m_grdData, cell);
        StyleDataCell(cell);
    });
    SetSimpleMode(m_grdData->isSimpleMode());
    // "SelectedID" and "SelectedIDs": what a section script reads of the grid
    m_script->SetSelection([this] { return GetCurrentId(); }, [this] { return GetSelectedIdsText(); });
}

TfmInnerTemplate::~TfmInnerTemplate()
{
    for (const QMetaObject::Connection& c : std::as_const(m_rowSignals))
        disconnect(c);
    m_rowSignals.clear();
    if (m_initialized) {
        runScript("OnDestroy");
        try {
            SaveLayout();
        } catch (...) {
            // a layout that cannot be stored is not worth a failing close
        }
    }
    m_initialized = false;
    FreeActionsFrame();
    m_script->SetSelection({}, {});
}

void TfmInnerTemplate::Initialize(const QString& LayoutKey)
{
    if (m_initialized)
        return;
    m_layoutKey = LayoutKey.isEmpty() ? objectName() + u'\\' + m_grdData->objectName() : LayoutKey;
    try {
        LoadLayout();
    } catch (const Error&) {
        // a broken stored layout leaves the designed one
    }
    SetScriptText(dmAddInfo ? dmAddInfo->GetScriptBody(objectName()) : QString());
    runScript("OnCreate");
    m_initialized = true;
    followDataSet();
    CurrentRowChanged(true);
}

void TfmInnerTemplate::SaveLayout() const
{
    if (!m_layoutKey.isEmpty())
        StoreGridLayout(*m_grdData, m_layoutKey);
}

void TfmInnerTemplate::LoadLayout()
{
    if (!m_layoutKey.isEmpty())
        RestoreGridLayout(*m_grdData, m_layoutKey);
    SetSimpleMode(m_grdData->isSimpleMode());
}

// --- the current row

void TfmInnerTemplate::followDataSet()
{
    DataSet* data = dsMain()->dataSet();
    if (m_grdData->dataSet() != data)
        m_grdData->setDataSet(data);
    // the user knows the list by the section's caption
    if (data && !Caption().isEmpty())
        data->setCaption(Caption());
    m_unreadNotice->Follow(data);
    if (m_followed == data)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_rowSignals))
        disconnect(c);
    m_rowSignals.clear();
    m_followed = data;
    if (data) {
        // a scroll, and the end of an operation that may have given the row
        // another id (a posted insert, a delete, a reopen)
        const auto follow = [this] { CurrentRowChanged(); };
        m_rowSignals << connect(data, &DataSet::afterScroll, this, follow)
                     << connect(data, &DataSet::recordChanged, this, follow)
                     << connect(data, &DataSet::stateChanged, this, follow);
    }
    m_lastRowId.reset();
    CurrentRowChanged();
}

void TfmInnerTemplate::CurrentRowChanged(bool Force)
{
    if (!m_initialized || m_rowHookPaused > 0)
        return;
    const DataSet* data = dsMain()->dataSet();
    const qint64 id = data && data->isActive() && !data->isEmpty() ? GetCurrentId() : -1;
    if (!Force && m_lastRowId && *m_lastRowId == id)
        return;
    m_lastRowId = id;
    runCommand(this, [this, id] {
        UpdateRecordEditable();
        UpdateButtons();
        RecordChanged();
        CurrentRecordChanged(RecordEditable && id >= 0, id >= 0 ? id : 0);
        // the dataset scrolls before the grid moves its selection: the pages
        // are told once the click or key is done with both
        refreshProviderPagesLater();
    });
}

void TfmInnerTemplate::UpdateRecordEditable()
{
    if (CurrentUserIsAdmin) {
        RecordEditable = true;
        return;
    }
    if (RightsTable.isEmpty())
        return;
    const qint64 id = GetCurrentId();
    RecordEditable = id >= 0 && dmAdmin && dmAdmin->GetRights(RightsTable, id, CurrentUserID) > 1;
}

void TfmInnerTemplate::CurrentRecordChanged(bool Editable, qint64 Id)
{
    if (m_detailsPanel)
        m_detailsPanel->RecordChanged(Editable, Id);
}

QColor TfmInnerTemplate::grdDataGetLevelColor(int Level)
{
    return GridGroupLevelColor(Level);
}

void TfmInnerTemplate::buildButtons()
{
    m_pnlButtonArea->setObjectName(QStringLiteral("pnlButtonArea"));
    m_pnlButtonArea->setFixedHeight(35);
    m_pnlButtonArea->setAutoFillBackground(true);
    QPalette palette = m_pnlButtonArea->palette();
    palette.setColor(QPalette::Window, kButtonArea);
    m_pnlButtonArea->setPalette(palette);
    const auto webButton = [this](const char* name, const char* caption) {
        auto* button = new TWebStyleButton(m_pnlButtonArea);
        button->setObjectName(QString::fromLatin1(name));
        button->setCaption(TranslateText(QString::fromLatin1(caption)));
        return button;
    };
    m_btnNew = webButton("btnNew", "Add...");
    m_btnCopy = webButton("btnCopy", "Copy...");
    m_btnEdit = webButton("btnEdit", "Edit...");
    m_btnDelete = webButton("btnDelete", "Delete...");
    m_btnScript = webButton("btnScript", "Script...");
    m_iMode = NewImageButton(m_pnlButtonArea, "iMode", "Set Advanced mode", QStyle::SP_FileDialogDetailedView);
    m_btnPrint = NewImageButton(m_pnlButtonArea, "btnPrint", "Print", QStyle::SP_DialogSaveButton);
    m_btnPrint->setIcon(drawnIcon(DrawnIcon::Printer)); // the style has no printer picture
    m_btnChooseSalesColumn =
        NewImageButton(m_pnlButtonArea, "btnChooseSalesColumn", "Column customizing", QStyle::SP_FileDialogListView);
    m_btnCustomizeSalesGrid = NewImageButton(m_pnlButtonArea, "btnCustomizeSalesGrid", "Display params and export",
                                          QStyle::SP_FileDialogContentsView);
    m_btnRefresh = NewImageButton(m_pnlButtonArea, "btnRefresh", "Refresh", QStyle::SP_BrowserReload);
    auto* row = new QHBoxLayout(m_pnlButtonArea);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(10);
    for (TWebStyleButton* b : {m_btnNew, m_btnCopy, m_btnEdit, m_btnDelete, m_btnScript})
        row->addWidget(b);
    row->addStretch();
    row->setSpacing(2);
    for (QToolButton* b : {m_iMode, m_btnPrint, m_btnChooseSalesColumn, m_btnCustomizeSalesGrid, m_btnRefresh})
        row->addWidget(b);

    const auto command = [this](auto* sender, auto signal, std::function<void()> run) {
        connect(sender, signal, this, [this, run] { runCommand(this, run); });
    };
    // A record command makes or picks the row its dialog edits; from then
    // on the list takes no clicks (a long script before the dialog shows
    // lets events through).
    const auto recordCommand = [this](TWebStyleButton* button, void (TfmInnerTemplate::*run)()) {
        connect(button, &QPushButton::clicked, this, [this, run] {
            const DialogInProgress pending;
            runCommand(this, [this, run] { (this->*run)(); });
        });
    };
    recordCommand(m_btnNew, &TfmInnerTemplate::AddRecord);
    recordCommand(m_btnEdit, &TfmInnerTemplate::EditRecord);
    recordCommand(m_btnDelete, &TfmInnerTemplate::DeleteRecord);
    recordCommand(m_btnCopy, &TfmInnerTemplate::CopyRecord);
    command(m_btnScript, &QPushButton::clicked, [this] { EditScript(); });
    command(m_btnRefresh, &QToolButton::clicked, [this] {
        try {
            RefreshKeepPosition(); // a section's own reading, too
        } catch (...) {
            listNotRead();
            throw;
        }
        if (DataSet* data = m_grdData->dataSet(); data && data->isActive())
            RefreshSucceeded();
    });
    command(m_btnChooseSalesColumn, &QToolButton::clicked, [this] { m_grdData->showColumnChooser(); });
    command(m_btnCustomizeSalesGrid, &QToolButton::clicked, [this] { ShowGridOptions(m_grdData, Caption()); });
    command(m_btnPrint, &QToolButton::clicked, [this] { PrintGrid(); });
    command(m_iMode, &QToolButton::clicked, [this] { SetSimpleMode(!m_grdData->isSimpleMode()); });
}

void TfmInnerTemplate::clickIfEnabled(TWebStyleButton* Button)
{
    if (Button->isEnabled() && Button->isVisible())
        Button->click();
    else if (Button->isEnabled() && !isVisible())
        Button->click(); // a frame not shown yet still takes its keys
}

void TfmInnerTemplate::SetSimpleMode(bool Simple)
{
    if (m_grdData->isSimpleMode() != Simple)
        m_grdData->setSimpleMode(Simple); // the button follows the grid's signal
    ShowGridModeButton(m_iMode, Simple);
}

// --- selection

int TfmInnerTemplate::GetSelectedCount() const
{
    return GetGridSelectedCount(m_grdData);
}

QModelIndex TfmInnerTemplate::GetSelectedNode(int Index) const
{
    return GetGridSelectedNode(m_grdData, Index);
}

QModelIndex TfmInnerTemplate::GetFirstSelectedNode() const
{
    return GetGridFirstSelectedNode(m_grdData);
}

void TfmInnerTemplate::SelectSingleNode(const QModelIndex& Node)
{
    m_grdData->clearSelection();
    if (Node.isValid())
        m_grdData->locateKey(GetNodeKeyValue(*m_grdData, Node));
}

QVariant TfmInnerTemplate::GetFieldValue(const QString& Name) const
{
    return GetDataSetFieldValue(dsMain()->dataSet(), Name);
}

qint64 TfmInnerTemplate::GetCurrentId() const
{
    const QVariant id = GetFieldValue(QStringLiteral("id"));
    return id.isValid() && !id.isNull() ? id.toLongLong() : -1;
}

qint64 TfmInnerTemplate::GetSelectedId(int Index) const
{
    const QModelIndex node = GetSelectedNode(Index);
    if (!node.isValid())
        return -1;
    const QVariant id = GetNodeValue(*m_grdData, node, QStringLiteral("id"));
    return id.isValid() && !id.isNull() ? id.toLongLong() : -1;
}

QString TfmInnerTemplate::GetSelectedIdsText() const
{
    QStringList ids;
    for (const QVariant& id : GetSelectedValues(*m_grdData, QStringLiteral("id"), false))
        ids << QString::number(id.toLongLong());
    return ids.join(QStringLiteral(", "));
}

QString TfmInnerTemplate::GetSelectedNamesText() const
{
    QStringList names;
    for (const QVariant& name : GetSelectedValues(*m_grdData, QStringLiteral("Name"), false))
        names << u'\'' + name.toString() + u'\'';
    return names.join(u' ' + TranslateText(QStringLiteral("or")) + u' ');
}

bool TfmInnerTemplate::HasSelection() const
{
    return GetSelectedCount() > 0;
}

// --- events and actions

void TfmInnerTemplate::HandleEvent(int Code, const QVariant&, QObject* Sender)
{
    if (Code == seActionClicked)
        ExecuteAction(qobject_cast<TSectionAction*>(Sender));
    else if (Code == seDataRefresh) { // the list as stored now, as F5 reads it
        RefreshKeepPosition();
        // asked for by the tree when a record dropped onto it was gone: its
        // counts are read again with the list
        if (TfmGroupsTemplate* groups = Groups())
            groups->Refresh();
    }
}

void TfmInnerTemplate::ExecuteAction(TSectionAction* Action)
{
    if (Action)
        RunScriptMethod(QStringLiteral("On") + Action->Code() + QStringLiteral("Execute"), {});
}

void TfmInnerTemplate::RecordChanged()
{
}

void TfmInnerTemplate::DetailsPageChanged()
{
    runScript("OnDetailsPageChange");
}

void TfmInnerTemplate::UpdateButtons()
{
    if (m_actionsFrame)
        m_actionsFrame->UpdateMenu();
    DataSet* data = m_grdData->dataSet();
    const bool ready = data && data->state() == DataSet::State::Browse
                       && (EditForm != nullptr || m_grdData->columnCount() > 0);
    const bool rows = data && data->isActive() && data->recordCount() > 0;
    m_btnNew->setEnabled(ready);
    m_btnEdit->setEnabled(ready && rows);
    m_btnCopy->setEnabled(m_btnNew->isEnabled() && rows);
    m_btnDelete->setEnabled(RecordEditable && m_btnNew->isEnabled() && rows);
    m_btnScript->setVisible(CurrentUserIsAdmin);
}

void TfmInnerTemplate::RefreshKeepPosition()
{
    DataSet* data = m_grdData->dataSet();
    // a list that a failed reading left closed is read again, with the
    // statement and values it failed on; one the section closed on purpose
    // stays closed
    if (!data || (data->isActive() ? data->state() != DataSet::State::Browse : !m_unreadNotice->Told()))
        return;
    const QString key = m_grdData->keyField();
    const QVariant current = data->isEmpty() ? QVariant() : data->fieldByName(key).value();
    // the rows passed on the way back to the current one are no change of it
    ++m_rowHookPaused;
    data->disableControls();
    // also after a failed reading, which leaves the list closed: nothing to
    // find in it then, and the grid and the row hook must follow it again
    const auto done = [&] {
        if (data->isActive() && current.isValid() && !current.isNull())
            data->locate(key, current);
        data->enableControls();
        --m_rowHookPaused;
    };
    try {
        data->close();
        // a list grown too large to read whole reads again in simple mode
        auto* client = qobject_cast<ClientDataSet*>(data);
        if (SqlQuery* query = client ? client->provider() : qobject_cast<SqlQuery*>(data))
            OpenLargeListSimple(*m_grdData, *query);
        data->open();
    } catch (...) {
        done();
        CurrentRowChanged();
        listNotRead();
        throw;
    }
    done();
    // the row was read again: its rights and details may have changed
    CurrentRowChanged(true);
}

void TfmInnerTemplate::EditScript()
{
    TfrmEditTemplate::ShowScriptEditor(*this, GetScripter(), dsMain()->dataSet(), this);
    // whatever the editor's result, the frame runs what is stored
    SetScriptText(dmAddInfo ? dmAddInfo->GetScriptBody(GetScriptObjectName()) : QString());
}

void TfmInnerTemplate::CreateActionsFrame(int SectionId)
{
    if (m_actionsFrame)
        return;
    m_actionsFrame = std::make_unique<TfmSectionActionsTemplate>(pnlActionsMain());
    m_actionsFrame->SetSectionId(SectionId);
    m_actionsFrame->Initialize();
    m_actionsFrame->Dispatcher().AddListener(this);
}

void TfmInnerTemplate::FreeActionsFrame()
{
    if (!m_actionsFrame)
        return;
    m_actionsFrame->Dispatcher().RemoveListener(this);
    m_actionsFrame.reset();
}

void TfmInnerTemplate::PrintGrid()
{
    PrintGridPreview(m_grdData, Caption(), this);
}

// --- record operations: a before-script never cancels its operation

void TfmInnerTemplate::AddRecord()
{
    DataSet* data = m_grdData->dataSet();
    if (!data)
        return;
    data->insert();
    runScript("OnBeforeInsert");
    if (EditWithEditForm(EditForm, AddCaption, m_grdData, [this] { UpdateButtons(); }, false))
        runScript("OnAfterInsert");
}

void TfmInnerTemplate::EditRecord()
{
    if (!CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    runScript("OnBeforeUpdate");
    if (EditWithEditForm(EditForm, EditCaption, m_grdData, [this] { UpdateButtons(); }, !RecordEditable))
        runScript("OnAfterUpdate");
}

bool TfmInnerTemplate::CurrentRecordStillStored()
{
    // the list and the tree hear of it as of a record a save found deleted;
    // a section without a details panel does not follow those and reads its
    // list itself
    return ListedRecordStillStored(RecordTable(), GetCurrentId(), [this] {
        if (!m_detailsPanel)
            RefreshKeepPosition();
    });
}

RowFoundStored TfmInnerTemplate::CurrentRecordFoundStored()
{
    return RowFoundStored(m_grdData->dataSet(), RecordTable(), GetCurrentId());
}

void TfmInnerTemplate::CopyRecord()
{
    runScript("OnBeforeCopy");
    if (CopyWithEditForm(EditForm, CopyCaption, m_grdData, [this] { UpdateButtons(); }, false, false))
        runScript("OnAfterCopy");
}

void TfmInnerTemplate::DeleteRecord()
{
    runScript("OnBeforeDelete");
    try {
        if (DeleteGridRecords(m_grdData, DeleteConfirmText))
            runScript("OnAfterDelete");
    } catch (...) {
        UpdateButtons();
        throw;
    }
    UpdateButtons();
}

// --- keys

// The provider pages (plugins) are told the record and the selection once,
// after the events under way are handled: a click scrolls the dataset and
// then moves the grid's selection, each signalling. A left press is only
// half a click: a Ctrl+press on a selected row deselects it on release
// (the press may start a drag), so the pages wait for the release.
void TfmInnerTemplate::refreshProviderPagesLater()
{
    if (std::exchange(m_providerRefreshQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_providerRefreshQueued = false;
            if (m_gridPressed)
                m_providerRefreshAfterClick = true;
            else
                RefreshProviderPages();
        },
        Qt::QueuedConnection);
}

void TfmInnerTemplate::gridClickEnded()
{
    m_gridPressed = false;
    if (std::exchange(m_providerRefreshAfterClick, false))
        refreshProviderPagesLater();
}

bool TfmInnerTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grdData->view()->viewport()) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_gridPressed = true;
        else if ((type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                 || type == QEvent::Hide)
            gridClickEnded();
    }
    if (watched == m_grdData && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        bool handled = true;
        if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
            clickIfEnabled(m_btnNew);
        else if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier)
            clickIfEnabled(m_btnDelete);
        else if ((key->key() == Qt::Key_F2 && mods == Qt::NoModifier)
                 || ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::AltModifier))
            clickIfEnabled(m_btnEdit);
        else if (key->key() == Qt::Key_A && mods == Qt::ControlModifier)
            m_grdData->selectAll();
        else if (key->key() == Qt::Key_F5 && mods == Qt::NoModifier)
            runCommand(this, [this] { RefreshKeepPosition(); });
        else
            handled = false;
        if (handled)
            return true;
    }
    return TfmBaseTemplate::eventFilter(watched, event);
}

// --- the script

void TfmInnerTemplate::runScript(const char* Name)
{
    RunScriptMethod(QString::fromLatin1(Name), {});
}

QString TfmInnerTemplate::GetScriptObjectName() const
{
    return objectName();
}

QString TfmInnerTemplate::GetDefaultScript() const
{
    const QStringList codes = m_actionsFrame ? m_actionsFrame->ActionCodes() : QStringList();
    m_script->SetActionCodes(m_actionsFrame ? &codes : nullptr);
    return m_script->GetDefaultScript();
}

ScriptEngine& TfmInnerTemplate::GetScripter()
{
    return m_script->GetScripter();
}

QString TfmInnerTemplate::GetScriptText() const
{
    return m_script->GetScriptText();
}

void TfmInnerTemplate::SetScriptText(const QString& Text)
{
    m_script->SetScriptText(Text);
    TfrmEditTemplate::ApplyStandardScripterParams(m_script->GetScripter(), this);
}

QVariant TfmInnerTemplate::RunScriptMethod(const QString& Name, const QVariantList& Params)
{
    return m_script->RunScriptMethod(Name, Params);
}

TDetailsPanel& TfmInnerTemplate::CreateDetailsPanel(int SectionId, std::vector<TDetailPageFactory> OwnPages,
                                                    const QString& FirstPage)
{
    if (m_detailsPanel)
        return *m_detailsPanel;
    // the list and its buttons above, the pages below
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("spDetail"));
    split->setHandleWidth(4);
    split->setChildrenCollapsible(false);
    delete tsMain()->layout()->replaceWidget(pnlGridAndButtons(), split);
    split->addWidget(pnlGridAndButtons());
    m_wpDetail = new TWebPanel;
    m_wpDetail->setObjectName(QStringLiteral("wpDetail"));
    // the splitter, not the panel, decides the height
    m_wpDetail->setCanClose(false);
    m_wpDetail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    SetDetailsCaption(QString());
    m_pcDetail = new TWebPageControl;
    m_pcDetail->setObjectName(QStringLiteral("pcDetail"));
    m_wpDetail->contentLayout()->addWidget(m_pcDetail);
    split->addWidget(m_wpDetail);
    split->setStretchFactor(0, 1);
    split->setSizes({400, 165});

    m_detailsPanel = std::make_unique<TDetailsPanel>(
        *m_pcDetail, SectionId, TStorage::defaultRoot() + u'\\' + GetScriptObjectName() + QStringLiteral("\\Pages"));
    connect(m_detailsPanel.get(), &TDetailsPanel::ActivePageChanged, this, [this] {
        DetailsPageChanged();
        RefreshProviderPages();
    });
    connect(m_pcDetail, &TWebPageControl::buttonPopup, this, [this](const QPoint& at) {
        runCommand(this, [this, at] { m_detailsPanel->ShowMenu(at); });
    });
    // a record of the section that another user deleted, found so by a
    // dialog that saved it or a row of it: the list shows it no longer, and
    // the group tree counts it no longer (it may have left the list already)
    m_recordTable = FindSection(SectionId).TableName;
    if (const QString table = m_recordTable; dmModify && !table.isEmpty())
        connect(dmModify, &TdmModify::recordGone, this, [this, table](const QString& gone, qint64 id) {
            DataSet* data = m_grdData->dataSet();
            const QString key = m_grdData->keyField();
            if (gone.compare(table, Qt::CaseInsensitive) != 0 || !data || !data->isActive()
                || data->state() != DataSet::State::Browse)
                return;
            const bool listed = data->findField(key) && !data->lookup(key, id, key).isNull();
            if (listed || Groups())
                runCommand(this, [this, listed] {
                    if (listed)
                        RefreshKeepPosition();
                    if (TfmGroupsTemplate* groups = Groups())
                        groups->Refresh();
                });
        });
    m_detailsPanel->AddPages(std::move(OwnPages));
    m_detailsPanel->SetFirstPage(FirstPage);
    m_detailsPanel->LoadLayout();
    m_detailsPanel->Start();
    // the pages other subsystems and plugins add for the section's bit, as
    // the sections on the section template get them
    m_sectionBit = FindSection(SectionId).PluginSectionBit;
    if (m_sectionBit > 0)
        for (const TDetailPageProvider& provider : DetailPageProviders())
            if (provider.add)
                provider.add(m_sectionBit, *m_pcDetail);
    return *m_detailsPanel;
}

void TfmInnerTemplate::RefreshProviderPages()
{
    if (!m_pcDetail || m_sectionBit <= 0 || !m_initialized)
        return;
    const qint64 id = GetCurrentId();
    const QString ids = id >= 0 ? GetSelectedIdsText() : QString();
    for (const TDetailPageProvider& provider : DetailPageProviders())
        if (provider.refresh && provider.refresh(m_sectionBit, id, ids, *m_pcDetail))
            break;
}

void TfmInnerTemplate::SetDetailsCaption(const QString& Caption)
{
    if (m_wpDetail)
        m_wpDetail->setCaption(Caption.isEmpty() ? u' ' + TranslateText(QStringLiteral("History")) : Caption);
}

void TfmInnerTemplate::listNotRead()
{
    m_unreadNotice->ListNotRead();
    if (m_unreadNotice->Told())
        SetDetailsCaption(QString());
}

QString TfmInnerTemplate::HistoryCaption(const DataSet& List)
{
    // a list closed or left without rows names no row
    if (!List.isActive() || List.isEmpty())
        return u' ' + TranslateText(QStringLiteral("History"));
    return u' ' + TranslateText(QStringLiteral("History:")) + u' ' + List.fieldByName(QStringLiteral("Name")).asString();
}

void TfmInnerTemplate::ShowHistoryCaption(const DataSet& List)
{
    if (List.isActive() && List.state() != DataSet::State::Browse)
        return;
    SetDetailsCaption(HistoryCaption(List));
}

void TfmInnerTemplate::StyleDataCell(GridCellStyle&) {}

TMessageStrip& TfmInnerTemplate::MessageStrip()
{
    if (!m_messageStrip) {
        m_messageStrip = new TMessageStrip(pnlGridAndButtons());
        m_messageStrip->SetColor(kMessageStrip);
        static_cast<QVBoxLayout*>(pnlGridAndButtons()->layout())->insertWidget(0, m_messageStrip);
    }
    return *m_messageStrip;
}

} // namespace vcrm
