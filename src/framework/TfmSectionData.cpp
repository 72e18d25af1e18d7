/*
 * Shows the record list of one section and runs the user's commands on it. Rows come from a query
 * through a client dataset into the grid. Buttons, menu items, shortcuts and double clicks meet in
 * connectCommands, which sends most of them through runCommand to the command methods. The
 * selection methods turn grid rows into record ids, and the Can methods decide from the same state
 * what UpdateButtons enables. Automatic rereads after a write wait for m_initialized, and a write
 * made while the frame is hidden is remembered until it is shown.
 */
#include "framework/TfmSectionData.h"

#include "controls/DrawnIcons.h"
#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/services/IMainWindow.h"
#include "core/CommandGuard.h"
#include "core/DataHelpers.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "core/MessageDlg.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TStorage.h"
#include "core/TdmModify.h"
#include "forms/IScriptCaller.h"
#include "framework/ISectionParts.h"
#include "framework/SqlGridAdapter.h"
#include "core/sql/TSQLEngine.h"
#include "core/TdmAddInfo.h"
#include "forms/TfrmEditTemplate.h"
#include "forms/menus/dxGridMenus.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/AfterReads.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The button row's background ($D9E5E9 as the forms store it: blue first).
const QColor kButtonsBackground(0xE9, 0xE5, 0xD9);

// Without a focus policy a click leaves the keyboard focus where it was, so the list's keys go on
// working after a button is used.
QToolButton* imageButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(TranslateText(QString::fromLatin1(hint)));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut)
{
    auto* action = menu->addAction(TranslateText(QString::fromLatin1(caption)));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // the keys work while the focus is anywhere inside the frame
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return action;
}

} // namespace

// Wires the parts in order: query, client dataset, grid, then the adapter over the finished grid.
// connectCommands comes after the buttons and the menu are built, because it connects to the
// objects they create.
TfmSectionData::TfmSectionData(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : QWidget(Owner)
    , m_sectionId(SectionId)
    , m_registryKey(RegistryKey)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
    , m_filter(std::make_unique<TSectionFilterCondition>())
    , m_qrData(new SqlQuery(this))
    , m_cdData(new ClientDataSet(this))
    , m_grdData(new DataGrid(this))
    , m_pnlDataButtons(new QWidget(this))
    , m_pmnuData(new QMenu(this))
{
    setObjectName(QStringLiteral("fmSectionData"));
    m_qrData->setObjectName(QStringLiteral("qrData"));
    m_cdData->setObjectName(QStringLiteral("cdData"));
    // The client dataset reads its rows through the query, and the grid is bound to the client
    // dataset, not to the query itself.
    m_cdData->setProvider(m_qrData);
    m_grdData->setObjectName(QStringLiteral("grdData"));
    // GetSelectedIds reads its ids as the grid's key values, so this field has to be the record
    // id.
    m_grdData->setKeyField(QStringLiteral("id"));
    m_grdData->setDataSet(m_cdData);
    m_gridAdapter = std::make_unique<SqlGridAdapter>(*m_grdData);
    InstallRowColoring(*m_grdData);
    buildButtons();
    buildMenu();
    buildLayout();
    connectCommands();
    // An owner with a layout takes the frame in at once; without one, placing the frame is left to
    // the caller.
    if (Owner && Owner->layout())
        Owner->layout()->addWidget(this);
    // Without the modify module the frame still works but hears nothing of writes and deletions
    // made elsewhere.
    if (dmModify) {
        // This handler acts on a hidden frame alone, and it only sets the flag: several writes in
        // a row cost one reread, made by showEvent.
        connect(dmModify, &TdmModify::recordsChanged, this, [this](const QString& table) {
            if (!isVisible() && table.compare(GetSectionInfo().TableName, Qt::CaseInsensitive) == 0)
                m_writtenWhileHidden = true;
        });
        // a record of the section another user deleted: the list shows it no
        // longer, and the group tree counts it no longer (it may have left
        // the list already)
        connect(dmModify, &TdmModify::recordGone, this, [this](const QString& table, qint64 id) {
            // The signal carries records of other tables too. Names are compared without case, as
            // in the handler above.
            if (table.compare(GetSectionInfo().TableName, Qt::CaseInsensitive) != 0)
                return;
            if (!isVisible()) {
                m_writtenWhileHidden = true;
                return;
            }
            // Rows being edited are left alone. Without a group tree the reread is worth its cost
            // only if the list still holds the id, which a Null lookup result rules out.
            if (m_initialized && m_cdData->isActive() && !m_cdData->isEditing()
                && (GroupsFrame || !m_cdData->lookup(QStringLiteral("id"), id, QStringLiteral("id")).isNull()))
                runCommand(this, [this] { RefreshData(); });
        });
    }
}

void TfmSectionData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Leaving here keeps the flag set, so a show that comes too early, or during an edit, does not
    // lose the pending reread: the next show tries again.
    if (!m_writtenWhileHidden || !m_initialized || !m_cdData->isActive() || m_cdData->isEditing())
        return;
    // Cleared before the read, so another show event arriving meanwhile does not start a second
    // one.
    m_writtenWhileHidden = false;
    // with the group tree: its counts follow what was written
    runCommand(this, [this] { RefreshData(); });
}

TfmSectionData::~TfmSectionData()
{
    // An exception leaving a destructor would end the program. A frame closed before it was
    // initialized saves nothing, so it does not replace the stored layout with an unfinished one.
    try {
        if (m_initialized)
            SaveLayout();
    } catch (...) {
        // a layout that cannot be stored is not worth a failing close
    }
    // The go-to items and the engine are released here, while the menu, the grid and the datasets
    // still exist; as child widgets and objects they are deleted later, by the base class.
    ClearGoToMenu();
    FreeEngine();
}

void TfmSectionData::buildButtons()
{
    m_pnlDataButtons->setObjectName(QStringLiteral("pnlDataButtons"));
    // A plain child widget does not paint its palette's window colour unless this is set, so the
    // colour below would not show.
    m_pnlDataButtons->setAutoFillBackground(true);
    QPalette palette = m_pnlDataButtons->palette();
    palette.setColor(QPalette::Window, kButtonsBackground);
    m_pnlDataButtons->setPalette(palette);
    const auto webButton = [this](const char* name, const char* caption) {
        auto* button = new TWebStyleButton(m_pnlDataButtons);
        button->setObjectName(QString::fromLatin1(name));
        button->setCaption(TranslateText(QString::fromLatin1(caption)));
        return button;
    };
    m_btnAddItem = webButton("btnAddItem", "Add...");
    m_btnCopyItem = webButton("btnCopyItem", "Copy...");
    m_btnEditItem = webButton("btnEditItem", "Edit...");
    m_btnDeleteItem = webButton("btnDeleteItem", "Delete...");
    m_btnScript = webButton("btnScript", "Script...");
    // Hidden until SetScriptButtonVisible asks for it and finds that the user may have it.
    m_btnScript->setVisible(false);
    m_iMode = imageButton(m_pnlDataButtons, "iMode", "Set Simple mode", QStyle::SP_FileDialogDetailedView);
    m_btnPrint = imageButton(m_pnlDataButtons, "btnPrint", "Print", QStyle::SP_DialogSaveButton);
    m_btnPrint->setIcon(drawnIcon(DrawnIcon::Printer)); // the style has no printer picture
    m_btnChooseColumns =
        imageButton(m_pnlDataButtons, "btnChooseColumns", "Column customizing", QStyle::SP_FileDialogListView);
    m_btnCustomizeGrid = imageButton(m_pnlDataButtons, "btnCustomizeGrid", "Display params and export",
                                     QStyle::SP_FileDialogContentsView);
    m_btnRefresh = imageButton(m_pnlDataButtons, "btnRefresh", "Refresh", QStyle::SP_BrowserReload);
    auto* row = new QHBoxLayout(m_pnlDataButtons);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(10);
    for (QWidget* w : {static_cast<QWidget*>(m_btnAddItem), static_cast<QWidget*>(m_btnCopyItem),
                       static_cast<QWidget*>(m_btnEditItem), static_cast<QWidget*>(m_btnDeleteItem),
                       static_cast<QWidget*>(m_btnScript)})
        row->addWidget(w);
    row->addStretch();
    row->setSpacing(2);
    for (QToolButton* b : {m_iMode, m_btnPrint, m_btnChooseColumns, m_btnCustomizeGrid, m_btnRefresh})
        row->addWidget(b);
}

void TfmSectionData::buildMenu()
{
    m_pmnuData->setObjectName(QStringLiteral("pmnuData"));
    m_pmiAddItem = menuItem(m_pmnuData, "pmiAddItem", "Add...", QKeySequence(Qt::Key_Insert));
    m_pmiCopyItem = menuItem(m_pmnuData, "pmiCopyItem", "Copy...", QKeySequence(Qt::ALT | Qt::Key_Insert));
    m_pmiEditItem = menuItem(m_pmnuData, "pmiEditItem", "Edit...", QKeySequence(Qt::Key_F2));
    m_pmiDeleteItem = menuItem(m_pmnuData, "pmiDeleteItem", "Delete...", QKeySequence(Qt::Key_Delete));
    // the go-to items go right after this separator
    m_pmiReferenceSeparator = m_pmnuData->addSeparator();
    m_pmiReferenceSeparator->setObjectName(QStringLiteral("pmiReferenceSeparator"));
    m_pmnuData->addSeparator();
    m_pmiRefreshData = menuItem(m_pmnuData, "pmiRefreshData", "Refresh data", QKeySequence(Qt::Key_F5));
    m_pmiSelectAll = menuItem(m_pmnuData, "pmiSelectAll", "Select all", QKeySequence(Qt::CTRL | Qt::Key_A));
    m_pmnuData->addSeparator();
    m_pmiPrintData = menuItem(m_pmnuData, "pmiPrintData", "Print data...", QKeySequence(Qt::CTRL | Qt::Key_P));
    // the menu's keys reach the frame even while the menu is closed
    addActions({m_pmiAddItem, m_pmiCopyItem, m_pmiEditItem, m_pmiDeleteItem, m_pmiRefreshData, m_pmiSelectAll,
                m_pmiPrintData});
}

void TfmSectionData::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pnlDataButtons);
    // The stretch factor gives the grid the spare height, and the button row keeps its own.
    layout->addWidget(m_grdData, 1);
}

void TfmSectionData::connectCommands()
{
    // Works for buttons and actions alike. The handler takes no arguments, so the checked state
    // that clicked and triggered carry is dropped, and run is copied into the connection because
    // this helper's own copy ends with the call.
    const auto command = [this](auto* sender, auto signal, std::function<void()> run) {
        connect(sender, signal, this, [this, run] { runCommand(this, run); });
    };
    // A record command makes or picks the row its dialog edits; from then
    // on the list takes no clicks (a long script before the dialog shows
    // lets events through).
    const auto recordCommand = [this](auto* sender, auto signal, std::function<void()> run) {
        connect(sender, signal, this, [this, run] {
            // Declared before the command, so it lasts until the command has returned, also when
            // that ends with an exception.
            const DialogInProgress pending;
            runCommand(this, run);
        });
    };
    // Each record command is connected twice, to its button and to its menu item, with the same
    // call, so both routes behave alike.
    recordCommand(m_btnAddItem, &QPushButton::clicked, [this] { AddRecord(false); });
    recordCommand(m_pmiAddItem, &QAction::triggered, [this] { AddRecord(false); });
    recordCommand(m_btnCopyItem, &QPushButton::clicked, [this] { AddRecord(true); });
    recordCommand(m_pmiCopyItem, &QAction::triggered, [this] { AddRecord(true); });
    recordCommand(m_btnEditItem, &QPushButton::clicked, [this] { EditRecord(); });
    recordCommand(m_pmiEditItem, &QAction::triggered, [this] { EditRecord(); });
    recordCommand(m_btnDeleteItem, &QPushButton::clicked, [this] { DeleteSelected(); });
    recordCommand(m_pmiDeleteItem, &QAction::triggered, [this] { DeleteSelected(); });
    const auto refresh = [this] {
        RefreshData();
        // A reread can end with the list closed; RefreshSucceeded is then not called. Rereads
        // started by other parts of the frame do not pass here.
        if (m_cdData->isActive())
            RefreshSucceeded();
    };
    command(m_btnRefresh, &QToolButton::clicked, refresh);
    command(m_pmiRefreshData, &QAction::triggered, refresh);
    command(m_btnPrint, &QToolButton::clicked, [this] { PrintGrid(); });
    command(m_pmiPrintData, &QAction::triggered, [this] { PrintGrid(); });
    command(m_btnChooseColumns, &QToolButton::clicked, [this] { CustomizeColumns(); });
    command(m_btnCustomizeGrid, &QToolButton::clicked,
            [this] { ShowGridOptions(m_grdData, FrameCaption()); });
    command(m_btnScript, &QPushButton::clicked, [this] { EditScript(); });
    command(m_iMode, &QToolButton::clicked, [this] { m_grdData->setSimpleMode(!m_grdData->isSimpleMode()); });
    // the hint says what the next click does, whoever switched the mode
    connect(m_grdData, &DataGrid::simpleModeChanged, this, [this](bool simple) { ShowGridModeButton(m_iMode, simple); });
    connect(m_pmiSelectAll, &QAction::triggered, m_grdData, &CustomGrid::selectAll);
    connect(m_grdData, &CustomGrid::rowDoubleClicked, this, [this](int) {
        // A double click opens the same dialog as the Edit command, so it needs the same guard
        // against further clicks.
        const DialogInProgress pending;
        runCommand(this, [this] { EditRecord(); });
    });
    // the grid moves the dataset's cursor, so this follows both
    connect(m_cdData, &DataSet::afterScroll, this, [this] { runCommand(this, [this] { DataChanged(); }); });
    // the column menus on headers and footers, with the list's own items on
    // top; the list's own menu elsewhere
    AttachGridPopupMenu(m_grdData, m_pmnuData, [this] {
        // Runs for the popup on the grid, so the states and the go-to items match the row the menu
        // is opened on.
        UpdateButtons();
        UpdateGoToMenu();
    });
    // a column shown or hidden changes the statement: read the list with it, once
    // the grid has finished changing its columns and no read is under way (a
    // choice that rereads the list changes its columns while it waits for
    // the server)
    connect(m_grdData, &CustomGrid::columnsChanged, this, [this] {
        // Two delays in one: the lambda is queued by postAfterReads, and the reread itself then
        // goes through runCommand like a user's command.
        postAfterReads(this, [this] { runCommand(this, [this] { columnsChanged(); }); });
    });
    connect(m_pmnuData, &QMenu::aboutToShow, this, [this] { UpdateButtons(); });
    // grouping needs the column set to stay put while the user picks columns
    m_grdData->setGroupingVeto([this](int) { return !m_grdData->isColumnChooserVisible(); });
}

TSectionInfo TfmSectionData::GetSectionInfo() const
{
    // Looked up by id at each call, so the frame keeps no copy of the section's description.
    return FindSection(m_sectionId);
}

// --- selection -------------------------------------------------------------

int TfmSectionData::GetSelectedCount() const
{
    // Follows GetSelectedIds, so with nothing highlighted and the focus on a record the count is
    // 1, not 0.
    return int(GetSelectedIds().size());
}

QVariant TfmSectionData::GetFieldValue(const QString& Name) const
{
    return GetDataSetFieldValue(m_cdData, Name);
}

qint64 TfmSectionData::GetCurrentId() const
{
    // A closed list, a list without an id column and a row whose id is Null give the same answer,
    // -1, which callers test with >= 0.
    if (!m_cdData->isActive() || !m_cdData->findField(QStringLiteral("id")))
        return -1;
    const QVariant id = GetFieldValue(QStringLiteral("id"));
    return HasValue(id) ? id.toLongLong() : -1;
}

QList<qint64> TfmSectionData::GetSelectedIds() const
{
    QList<qint64> ids;
    if (!m_cdData->isActive() || m_cdData->isEmpty())
        return ids;
    // The selection order is preferred, so the ids come in that order; the grid's plain list of
    // selected rows serves when no order is known.
    std::vector<int> rows = m_grdData->selectionOrder();
    if (rows.empty())
        rows = m_grdData->selectedSourceRows();
    for (int row : rows) {
        const QVariant key = m_grdData->keyValueAt(row);
        // Rows without a key are skipped: keys 7, Null and 9 give the ids 7 and 9, so the result
        // can be shorter than the number of selected rows.
        if (HasValue(key))
            ids.append(key.toLongLong());
    }
    // the focused row counts as selected when the user selected nothing
    if (ids.isEmpty() && GetCurrentId() >= 0)
        ids.append(GetCurrentId());
    return ids;
}

qint64 TfmSectionData::GetSelectedId(int Index) const
{
    const QList<qint64> ids = GetSelectedIds();
    // -1 for an index out of range, which includes index 0 when there is no selection.
    return Index >= 0 && Index < ids.size() ? ids.at(Index) : -1;
}

QString TfmSectionData::GetSelectedIdsText() const
{
    // Ids 7 and 9 give "7, 9"; no selection gives an empty text.
    QStringList texts;
    for (qint64 id : GetSelectedIds())
        texts.append(QString::number(id));
    return texts.join(QStringLiteral(", "));
}

QString TfmSectionData::GetSelectedNamesText() const
{
    if (!m_cdData->isActive() || !m_cdData->findField(QStringLiteral("Name")))
        return QString();
    QStringList names;
    for (qint64 id : GetSelectedIds()) {
        // Looked up by id because the selected rows are in general not the current one. Two
        // records named Ann and Bob give 'Ann' or 'Bob', with the word between them translated.
        const QVariant name = m_cdData->lookup(QStringLiteral("id"), id, QStringLiteral("Name"));
        names.append(u'\'' + name.toString() + u'\'');
    }
    return names.join(u' ' + TranslateText(QStringLiteral("or")) + u' ');
}

bool TfmSectionData::HasSelection() const
{
    // Asks about the focused record, not the highlighted rows: a list with highlighted rows but no
    // current id has no selection in this sense.
    return m_cdData->isActive() && !m_cdData->isEmpty() && GetCurrentId() >= 0;
}

bool TfmSectionData::GetMultiSelect() const
{
    return m_grdData->multiSelect();
}

void TfmSectionData::SetMultiSelect(bool Value)
{
    m_grdData->setMultiSelect(Value);
}

bool TfmSectionData::Locate(const QString& FieldName, const QVariant& Value)
{
    // the current row first: in simple mode a search reads every page before the row
    const Field* field = m_cdData->isActive() ? m_cdData->findField(FieldName) : nullptr;
    const bool current = field && !m_cdData->isEmpty() && m_cdData->currentIndex() >= 0
                         && m_cdData->storedValue(m_cdData->currentIndex(), field->index()) == Value;
    // The search runs only when the current row does not already match; on a closed list neither
    // test is made and the result is false.
    const bool found = current || (m_cdData->isActive() && m_cdData->locate(FieldName, Value));
    // Sent in each case, also when nothing was found or the row did not change, so listeners must
    // not take it as proof of a move.
    m_dispatcher->DispatchEvent(seRecordChanged, QVariant(), nullptr);
    return found;
}

bool TfmSectionData::LocateId(qint64 Id)
{
    return Locate(QStringLiteral("id"), Id);
}

// --- buttons ----------------------------------------------------------------

void TfmSectionData::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    // Applies the remembered wish again, so a script button hidden by read-only mode comes back
    // when the mode ends.
    SetScriptButtonVisible(m_scriptButtonWanted);
    UpdateButtons();
}

bool TfmSectionData::GetScriptButtonVisible() const
{
    // isHidden tells whether the button itself was hidden. isVisible would also be false while the
    // frame around it is not on screen yet.
    return !m_btnScript->isHidden();
}

void TfmSectionData::SetScriptButtonVisible(bool Value)
{
    m_scriptButtonWanted = Value;
    // The wish is stored above as it was given, while the button shows only for an administrator
    // in a section that can be changed.
    m_btnScript->setVisible(Value && !m_readOnly && CurrentUserIsAdmin);
}

bool TfmSectionData::GetGridButtonsVisible() const
{
    // The print button answers for the four that SetGridButtonsVisible switches together; the mode
    // button is not one of them.
    return !m_btnPrint->isHidden();
}

void TfmSectionData::SetGridButtonsVisible(bool Value)
{
    for (QToolButton* b : {m_btnPrint, m_btnChooseColumns, m_btnCustomizeGrid, m_btnRefresh})
        b->setVisible(Value);
}

bool TfmSectionData::CanAdd() const
{
    return !m_readOnly && m_cdData->isActive() && bool(EditFormClass);
}

bool TfmSectionData::CanEdit() const
{
    // Read-only mode is not checked here, so a record of a read-only section can still be opened;
    // CanAdd and CanDelete do check it.
    return HasSelection() && bool(EditFormClass);
}

bool TfmSectionData::CanDelete() const
{
    // Builds on CanEdit, so deleting needs a current record and an edit form class as well as the
    // permission.
    return !m_readOnly && CanEdit() && m_deleteAllowed;
}

void TfmSectionData::UpdateButtons()
{
    // Until the frame is initialized the states are left as they are; cursor moves can already
    // arrive by then.
    if (!m_initialized)
        return;
    m_btnAddItem->setEnabled(CanAdd());
    // A copy needs a source row, while a new record can be added to an empty list.
    m_btnCopyItem->setEnabled(CanAdd() && HasSelection());
    m_btnEditItem->setEnabled(CanEdit());
    m_btnDeleteItem->setEnabled(CanDelete());
    // The menu items take their states from the buttons, so the rules stand in one place. A
    // disabled action also ignores its shortcut key, which keeps Insert or Delete from getting
    // round them.
    m_pmiAddItem->setEnabled(m_btnAddItem->isEnabled());
    m_pmiCopyItem->setEnabled(m_btnCopyItem->isEnabled());
    m_pmiEditItem->setEnabled(m_btnEditItem->isEnabled());
    m_pmiDeleteItem->setEnabled(m_btnDeleteItem->isEnabled());
}

bool TfmSectionData::EditScript()
{
    // A hidden button doubles as the permission check: calling this directly does not open the
    // editor for a user who cannot see the button.
    if (!ScriptCaller || m_btnScript->isHidden())
        return false;
    // Any answer but OK leaves the running script as it was and returns false.
    if (TfrmEditTemplate::ShowScriptEditor(*ScriptCaller, ScriptCaller->GetScripter(), nullptr, this)
        != ModalResult::mrOk)
        return false;
    // the editor stored the text; the section runs what is stored
    ScriptCaller->SetScriptText(dmAddInfo ? dmAddInfo->GetScriptBody(ScriptCaller->GetScriptObjectName()) : QString());
    return true;
}

void TfmSectionData::RunScriptMethod(const QString& Name, const QVariantList& Params)
{
    // A section without a script caller has no events to run, so callers need not check first.
    if (!ScriptCaller)
        return;
    ScriptCaller->RunScriptMethod(Name, Params); // a section event's result is not used
}

// --- layout -----------------------------------------------------------------

void TfmSectionData::SaveLayout() const
{
    // The registry key tells the layouts of different frames apart; saving and loading must use
    // the same one.
    StoreGridLayout(*m_grdData, m_registryKey);
}

void TfmSectionData::LoadLayout()
{
    RestoreGridLayout(*m_grdData, m_registryKey);
}

void TfmSectionData::PrintGrid()
{
    PrintGridPreview(m_grdData, FrameCaption(), this);
}

QString TfmSectionData::FrameCaption() const
{
    // An empty caption falls back to the section's own, so SetFrameCaption with an empty text
    // brings that back in the print title and the grid options.
    return m_frameCaption.isEmpty() ? GetSectionInfo().Caption : m_frameCaption;
}

void TfmSectionData::SetFrameCaption(const QString& Caption)
{
    m_frameCaption = Caption;
    // The datasets get the text as given, without the fallback that FrameCaption applies.
    m_cdData->setCaption(Caption);
    m_qrData->setCaption(Caption);
}

void TfmSectionData::CustomizeColumns()
{
    // Nothing is reread here: the grid's columnsChanged signal, connected in connectCommands, does
    // that once the user has shown or hidden a column.
    m_grdData->showColumnChooser();
}

} // namespace vcrm

#include "moc_TfmSectionData.cpp"
