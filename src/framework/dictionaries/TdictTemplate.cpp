/*
 * Provides the common dictionary window: a titled list with buttons to add, copy, edit, delete,
 * refresh, customize and print, and OK and Cancel to pick a row. Button clicks, keys and double
 * clicks lead to the same operations, which check the write permission and hand the row to the
 * edit dialog in EditForm. The dataset sits in a data source and is lent to the grid while that
 * source is enabled. A window can be shown many times: the one-time setup runs on the first show,
 * later shows only reset selection, columns and buttons. UpdateButtons has to run after each
 * change of the dataset's state, because keys and double clicks rely on the buttons being enabled
 * correctly.
 */
#include "framework/dictionaries/TdictTemplate.h"

#include "controls/ControlTypes.h"
#include "controls/DrawnIcons.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/services/IMainWindow.h"
#include "core/SystemSettings.h"
#include "core/TdmAddInfo.h"
#include "core/TdmModify.h"
#include "forms/TfrmEditTemplate.h"
#include "forms/menus/dxGridMenus.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace vcrm {

Q_LOGGING_CATEGORY(lcDictionaries, "vcrm.dictionaries")

namespace {

constexpr WinColor kWhite = 0xFFFFFF;
constexpr WinColor kButtonStripColor = 0xE9E2DC;

// One hook shared by all dictionary windows, created on first use. While it is empty,
// grdDataMouseUp shows the standard column menu.
TdictTemplate::GridPopupHook& gridPopupHook()
{
    static TdictTemplate::GridPopupHook hook;
    return hook;
}

TWebStyleButton* makeButton(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new TWebStyleButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCaption(TranslateText(QLatin1String(caption)));
    button->setAlignment(ControlTypes::taCenter);
    // as wide as its caption needs, which a dictionary's own texts
    // ("Добавить страну...") and other languages make longer
    button->setFixedHeight(21);
    button->setMinimumWidth(75);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

QToolButton* makeTitleButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(TranslateText(QLatin1String(hint)));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    // Without focus of its own, a clicked title button leaves the keyboard in the list, so Insert,
    // Delete and F5 go on working there.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TdictTemplate::TdictTemplate(QWidget* parent)
    : QDialog(parent)
{
    // The order is fixed: the commands connect to widgets made by buildForm, and UpdateReadOnly
    // ends in UpdateButtons, which touches the buttons. A derived window that sets
    // AdminOnlyWriting in its own constructor does so after this and has to call UpdateReadOnly
    // again.
    buildForm();
    connectCommands();
    UpdateReadOnly();
}

TdictTemplate::~TdictTemplate() = default;

void TdictTemplate::SetGridPopupHook(GridPopupHook hook)
{
    // Replaces the hook for the windows that already exist too; an empty hook brings the standard
    // menu back.
    gridPopupHook() = std::move(hook);
}

void TdictTemplate::buildForm()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setModal(true);
    // the designed smallest size is the list's (below): the window's own
    // minimum comes from its layout, so it is never narrower than its row of
    // buttons, which longer captions (other languages, a dictionary's own
    // buttons) widen
    resize(625, 420);

    m_pnlMain = new QFrame(this);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    // A plain child widget paints its palette's window colour only with this switched on.
    m_pnlMain->setAutoFillBackground(true);
    QPalette white = m_pnlMain->palette();
    white.setColor(QPalette::Window, colorFromWin(kWhite));
    m_pnlMain->setPalette(white);

    m_pnlTitle = new QFrame(m_pnlMain);
    m_pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    // at least one line of the title; a long one that wraps (the duplicate
    // checks' questions) makes the panel taller instead of being cut off
    m_pnlTitle->setMinimumHeight(33);
    m_lblTitle = new QLabel(m_pnlTitle);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_lblTitle->font();
    titleFont.setPixelSize(24);
    m_lblTitle->setFont(titleFont);
    QPalette navy = m_lblTitle->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_lblTitle->setPalette(navy);
    m_btnPrint = makeTitleButton(m_pnlTitle, "btnPrint", "Print", QStyle::SP_FileDialogDetailedView);
    m_btnPrint->setIcon(drawnIcon(DrawnIcon::Printer)); // the style has no printer picture
    m_btnChooseSalesColumn =
        makeTitleButton(m_pnlTitle, "btnChooseSalesColumn", "Column customizing", QStyle::SP_FileDialogListView);
    m_btnCustomizeSalesGrid =
        makeTitleButton(m_pnlTitle, "btnCustomizeSalesGrid", "Display params and export", QStyle::SP_FileDialogInfoView);
    m_btnRefresh = makeTitleButton(m_pnlTitle, "btnRefresh", "Refresh", QStyle::SP_BrowserReload);
    auto* title = new QHBoxLayout(m_pnlTitle);
    title->setContentsMargins(8, 2, 4, 2);
    title->addWidget(m_lblTitle, 1);
    for (QToolButton* button : {m_btnRefresh, m_btnCustomizeSalesGrid, m_btnChooseSalesColumn, m_btnPrint})
        title->addWidget(button);

    m_pnlItems = new QWidget(m_pnlMain);
    m_pnlItems->setObjectName(QStringLiteral("pnlItems"));
    // The height comes to 224 - 33 - 35 = 156 pixels.
    m_pnlItems->setMinimumSize(625, 224 - 33 - 35); // less the title and the buttons
    m_grdData = new DataGrid(m_pnlItems);
    m_grdData->setObjectName(QStringLiteral("grdData"));
    // The key field is what CurrentKey, Refresh and the handler for vanished rows use to find a
    // row again.
    m_grdData->setKeyField(QStringLiteral("id"));
    m_grdData->setGroupPanelVisible(true);
    m_grdData->setMultiSelect(true);
    m_grdData->setAutoWidth(true);
    m_grdData->setEditable(false); // rows change through the edit dialog only
    m_grdData->setHighlightColor(QColor(215, 215, 255));
    m_grdData->setHideSelectionColor(QColor(244, 244, 255));
    m_grdData->setCellStyleHook([this](GridCellStyle& cell) { grdDataCustomDrawCell(cell); });
    auto* items = new QHBoxLayout(m_pnlItems);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    items->addWidget(m_grdData, 1);

    m_pnlButtons = new QFrame(m_pnlMain);
    m_pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    m_pnlButtons->setFixedHeight(35);
    m_pnlButtons->setAutoFillBackground(true);
    QPalette strip = m_pnlButtons->palette();
    strip.setColor(QPalette::Window, colorFromWin(kButtonStripColor));
    m_pnlButtons->setPalette(strip);
    m_btnNew = makeButton(m_pnlButtons, "btnNew", "Add...");
    m_btnCopy = makeButton(m_pnlButtons, "btnCopy", "Copy...");
    m_btnEdit = makeButton(m_pnlButtons, "btnEdit", "Edit...");
    m_btnDelete = makeButton(m_pnlButtons, "btnDelete", "Delete...");
    m_btnOK = makeButton(m_pnlButtons, "btnOK", "OK");
    m_btnOK->setDefaultButton(true);
    m_btnCancel = makeButton(m_pnlButtons, "btnCancel", "Cancel");
    m_btnCancel->setCancelButton(true);
    auto* buttons = new QHBoxLayout(m_pnlButtons);
    buttons->setContentsMargins(7, 7, 7, 7);
    buttons->setSpacing(6);
    for (TWebStyleButton* button : {m_btnNew, m_btnCopy, m_btnEdit, m_btnDelete})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    auto* main = new QVBoxLayout(m_pnlMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_pnlTitle);
    m_pnlMessage = new TMessageStrip(m_pnlMain);
    m_pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    m_pnlMessage->SetMessageType(0);
    main->addWidget(m_pnlMessage);
    main->addWidget(m_pnlItems, 1);
    main->addWidget(m_pnlButtons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pnlMain);

    m_dsMain = new DataSource(this);
    m_dsMain->setObjectName(QStringLiteral("dsMain"));
    // The notice gets at the strip through a function, and reports there when the list could not
    // be read.
    m_unreadNotice = new TUnreadListNotice(this, [this]() -> TMessageStrip& { return *m_pnlMessage; });
}

void TdictTemplate::connectCommands()
{
    // Each click runs inside runCommand, so a failing operation ends there and no exception
    // travels through Qt's event handling.
    const auto command = [this](QAbstractButton* sender, void (TdictTemplate::*handler)()) {
        connect(sender, &QAbstractButton::clicked, this, [this, handler] { runCommand(this, [this, handler] {
                    (this->*handler)();
                }); });
    };
    command(m_btnNew, &TdictTemplate::btnNewClick);
    command(m_btnEdit, &TdictTemplate::btnEditClick);
    command(m_btnCopy, &TdictTemplate::btnCopyClick);
    command(m_btnDelete, &TdictTemplate::btnDeleteClick);
    command(m_btnRefresh, &TdictTemplate::btnRefreshClick);
    command(m_btnPrint, &TdictTemplate::btnPrintClick);
    command(m_btnChooseSalesColumn, &TdictTemplate::btnChooseSalesColumnClick);
    command(m_btnCustomizeSalesGrid, &TdictTemplate::wlCustomizeClick);
    connect(m_btnOK, &QAbstractButton::clicked, this, [this] {
        if (m_btnOK->isEnabled())
            done(ModalResult::mrOk);
    });
    connect(m_btnCancel, &QAbstractButton::clicked, this, [this] { done(ModalResult::mrCancel); });
    connect(m_grdData, &CustomGrid::rowDoubleClicked, this,
            [this](int) { runCommand(this, [this] { grdDataDblClick(); }); });
    connect(m_grdData, &CustomGrid::popupRequested, this, [this](const GridHitInfo& hit, const QPoint& at) {
        runCommand(this, [&] { grdDataMouseUp(m_grdData, hit, at); });
    });
    // Key presses arrive at the grid or at its inner view, whichever has the focus, so both are
    // watched.
    m_grdData->installEventFilter(this);
    m_grdData->view()->installEventFilter(this);
    // a row of the list that a save found deleted by another user: the list
    // shows it no longer, now or when the window opens again (a list whose
    // row of another table merely shares the id is read once more, unchanged)
    if (dmModify)
        connect(dmModify, &TdmModify::recordGone, this, [this](const QString&, qint64 id) {
            // The table name of the signal is not used; whether the list holds the id decides. A
            // null lookup means the row is not in this list and nothing needs reading.
            const DataSet* data = m_grdData->dataSet();
            const QString key = m_grdData->keyField();
            if (!data || !data->isActive() || !data->findField(key) || data->lookup(key, id, key).isNull())
                return;
            // A hidden window only remembers that it is out of date; showEvent reads the list when
            // it opens again.
            if (!isVisible()) {
                m_goneWhileHidden = true;
                return;
            }
            // A row being edited or added is left in peace, since closing the dataset for a new
            // reading would disturb that work.
            if (data->state() == DataSet::State::Browse)
                runCommand(this, [this] { refreshList(); });
        });
}

DataSet* TdictTemplate::MainDataSet() const
{
    return m_dsMain->dataSet();
}

void TdictTemplate::SetMainDataSet(DataSet* data)
{
    // The data source takes the dataset in any case, but the grid gets it only while the source is
    // enabled; SetSourceEnabled(true) hands it over later.
    m_dsMain->setDataSet(data);
    m_grdData->setDataSet(m_dsMain->isEnabled() ? data : nullptr);
}

void TdictTemplate::SetSourceEnabled(bool enabled)
{
    m_dsMain->setEnabled(enabled);
    // Disabling takes the rows out of the grid while the data source keeps its dataset, so
    // enabling can restore it. The comparison spares the grid a needless rebinding.
    DataSet* shown = enabled ? m_dsMain->dataSet() : nullptr;
    if (m_grdData->dataSet() != shown)
        m_grdData->setDataSet(shown);
}

namespace {

// A window narrower than its list's columns at their own widths (each fits
// its caption and its values) grows to them, as far as its screen allows:
// sharing too little width out would cut every caption and value.
void widenForColumns(CustomGrid* grid)
{
    QWidget* window = grid->window();
    // A maximized or full-screen window already has the width it can get, and a hidden one has no
    // final layout to measure.
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen())
        return;
    const int missing = grid->columnsWidth() - grid->view()->viewport()->width();
    if (missing <= 0)
        return;
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The limit is the screen less the window's frame. With a width of 625, 200 missing, a screen
    // of 800 and a frame of 641 the frame takes 16, so the result is min(825, 784) = 784.
    const int width = qMin(window->width() + missing, screen.width() - (frame.width() - window->width()));
    if (width <= window->width())
        return;
    window->resize(width, window->height());
    // still whole on the screen
    const int right = window->frameGeometry().right();
    // Moves the window left by what sticks out, but not past the screen's left edge: a right edge
    // at 850 on a screen ending at 799 moves it by 51.
    if (right > screen.right())
        window->move(qMax(screen.left(), window->x() - (right - screen.right())), window->y());
}

} // namespace

void TdictTemplate::FitColumns(CustomGrid* grid)
{
    // the grid shares its width among its columns on a resize; its final
    // size may have come before its columns and rows did
    QMetaObject::invokeMethod(grid, [grid] {
        // Runs from the event queue once the current show step is over, and is dropped if the grid
        // has been destroyed by then. The resize event with an unchanged size makes the grid share
        // out its width anew.
        widenForColumns(grid);
        QResizeEvent resize(grid->size(), grid->size());
        QCoreApplication::sendEvent(grid, &resize);
    }, Qt::QueuedConnection);
}

void TdictTemplate::SetTitle(const QString& caption)
{
    setWindowTitle(caption);
    // The two leading blanks only indent the label, which is why the code that reuses this text as
    // a title trims it.
    m_lblTitle->setText(QStringLiteral("  ") + caption);
}

void TdictTemplate::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateButtons();
}

void TdictTemplate::UpdateReadOnly()
{
    bool readOnly = false;
    // Administrators pass both branches and may write. Others are shut out by AdminOnlyWriting at
    // once, and only without it does the system parameter decide.
    if (!CurrentUserIsAdmin && AdminOnlyWriting) {
        readOnly = true;
    } else if (!CurrentUserIsAdmin) {
        // Writing is allowed when the parameter cannot be asked or is not set. Only the value 1
        // allows it otherwise: both 0 and 2 make the window read-only.
        QVariant allowed = 1;
        if (dmAddInfo) {
            const QString code = QStringLiteral("UserCanChangeDictionary");
            allowed = TdmAddInfo::GetSysInfo(dmAddInfo->OpenSysInfo(code), code, 1);
        }
        readOnly = allowed.toInt() != 1;
    }
    SetReadOnly(readOnly);
}

bool TdictTemplate::CheckCanWrite()
{
    // Asks and also tells the user, so an operation should call it once, before it changes
    // anything.
    if (!m_readOnly)
        return true;
    ShowMessageDlg(TranslateText(QStringLiteral("msgDictionaryIsReadOnly")), mtWarning, MsgButtons::OK, 0);
    return false;
}

QString TdictTemplate::LayoutKey() const
{
    // The object name separates the stored layouts of the dictionaries, so it has to be unique and
    // must not change between FormCreate, which restores the layout, and FormClose, which stores
    // it.
    return TStorage::defaultRoot() + QLatin1Char('\\') + objectName();
}

void TdictTemplate::FormCreate()
{
    // Called from each FormShow, but does its work once. Later calls return here, so captions
    // given to the window after the first run are not reset to the standard ones.
    if (m_created)
        return;
    m_created = true;
    AddCaption = TranslateText(QStringLiteral("Add..."));
    EditCaption = TranslateText(QStringLiteral("Edit..."));
    CopyCaption = TranslateText(QStringLiteral("Copy..."));
    DeleteText = TranslateText(QStringLiteral("Are you sure you want to delete record?"));
    // The dataset is usually attached after construction, so the earliest place to open it is here
    // and not in the constructor.
    if (DataSet* data = MainDataSet(); data && !data->isActive())
        data->open();
    m_grdData->restoreLayout(LayoutKey());
    m_printTitle = m_lblTitle->text().trimmed();
}

int TdictTemplate::ShowModal()
{
    return exec();
}

void TdictTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Such events come from the window system, for example when a minimized window is restored;
    // the show step must not run again and drop the user's selection.
    if (event->spontaneous())
        return;
    // the show step runs before the window is modal: the windows behind
    // take no input meanwhile
    const DialogInProgress pending(this);
    runCommand(this, [this] {
        // The mark is cleared before the reading starts, and the reading comes before FormShow,
        // which then selects a row that still exists.
        if (std::exchange(m_goneWhileHidden, false))
            refreshList();
        FormShow();
    });
}

void TdictTemplate::FormShow()
{
    FormCreate();
    m_grdData->setFocus();
    // The selection of the previous showing would otherwise still be there, since the same window
    // can be shown again.
    m_grdData->clearSelection();
    if (DataSet* data = m_grdData->dataSet(); data && data->isActive() && !data->isEmpty()) {
        // the focused row counts as the selection the user starts from
        const QVariant key = CurrentKey();
        if (!key.isNull())
            m_grdData->locateKey(key);
    }
    FitColumns(m_grdData);
    UpdateButtons();
}

void TdictTemplate::FormClose()
{
    m_grdData->storeLayout(LayoutKey());
}

void TdictTemplate::done(int result)
{
    // OK, Cancel, Escape and the close box all end here, so the layout is stored whichever way the
    // window closes. Running it as a command of its own lets the window close even when storing
    // fails.
    runCommand(this, [this] { FormClose(); });
    QDialog::done(result);
}

QVariant TdictTemplate::CurrentKey() const
{
    const DataSet* data = m_grdData->dataSet();
    // Without a current row the result is an invalid QVariant; callers test it with isNull before
    // they locate or compare.
    if (!data || !data->isActive() || data->isEmpty())
        return QVariant();
    const Field* key = data->findField(m_grdData->keyField());
    if (!key || key->isNull())
        return QVariant();
    return key->value();
}

// --- operations --------------------------------------------------------------

void TdictTemplate::AddRecord()
{
    // The checks come before the append: a row added without a dialog to fill it in would leave
    // the dataset stuck in the middle of an insert.
    if (!CheckCanWrite())
        return;
    DataSet* data = m_grdData->dataSet();
    if (!data)
        return;
    if (!EditForm) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgThereIsNoEditForm")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    data->append();
    EditWithEditForm(EditForm, AddCaption, m_grdData, [this] { UpdateButtons(); }, false);
}

void TdictTemplate::EditRecord()
{
    if (!CheckCanWrite())
        return;
    // UpdateButtons is handed over as a callback, so the buttons can follow the state of the
    // dataset once the dialog has done its work.
    EditWithEditForm(EditForm, EditCaption, m_grdData, [this] { UpdateButtons(); }, false);
}

void TdictTemplate::CopyRecord()
{
    if (!CheckCanWrite())
        return;
    CopyWithEditForm(EditForm, CopyCaption, m_grdData, [this] { UpdateButtons(); }, false, false);
}

void TdictTemplate::DeleteRecord()
{
    if (!CheckCanWrite())
        return;
    // every row about to go, not only the focused one: the caller's field
    // must not keep an id that no longer exists
    // (one selected row or none: the focused row goes, as the driver deletes)
    QVariantList keys = m_grdData->selectedKeyValues();
    // The keys are collected before the deletion, because afterwards neither the selection nor the
    // current row tells what was removed.
    if (keys.size() <= 1) {
        keys.clear();
        if (!CurrentKey().isNull())
            keys.append(CurrentKey());
    }
    TGridDeleteReport report;
    // The caller's field is touched only if rows were really deleted and the caller's record is in
    // editing, since a field cannot be written otherwise.
    if (DeleteGridRecords(m_grdData, DeleteText, &report) && report.Deleted > 0 && TargetDataSet
        && TargetDataSet->isEditing() && !IdFieldName.isEmpty()) {
        Field* target = TargetDataSet->findField(IdFieldName);
        if (target && !target->isNull()) {
            bool deleted = false;
            for (const QVariant& key : keys) {
                // Compared as 64-bit integers, as the two values may come in different numeric
                // types. Rows that were refused still exist: with 12 and 15 selected and 15
                // refused, a field holding 12 is cleared and one holding 15 is kept.
                if (key.toLongLong() == target->value().toLongLong() && !report.RefusedKeys.contains(key))
                    deleted = true;
            }
            if (deleted) {
                target->clear();
                // The name goes together with the id, or the caller's record would show the name
                // of a row it no longer refers to.
                if (!NameFieldName.isEmpty())
                    if (Field* name = TargetDataSet->findField(NameFieldName))
                        name->clear();
            }
        }
    }
    UpdateButtons();
}

void TdictTemplate::UpdateButtons()
{
    DataSet* data = m_grdData->dataSet();
    m_btnRefresh->setEnabled(data != nullptr);
    // Requiring the browse state keeps a second operation from starting while a row is being
    // edited or added.
    const bool canAdd = !m_readOnly && data && data->isActive() && data->state() == DataSet::State::Browse
                        && (EditForm || m_grdData->columnCount() > 0);
    m_btnNew->setEnabled(canAdd);
    // canAdd is false without a dataset, so the pointer is used only when it is set. Copy and Edit
    // take over the result, as all three need an existing row.
    m_btnDelete->setEnabled(canAdd && !data->isEmpty());
    m_btnCopy->setEnabled(m_btnDelete->isEnabled());
    m_btnEdit->setEnabled(m_btnDelete->isEnabled());
}

void TdictTemplate::Refresh()
{
    DataSet* data = m_grdData->dataSet();
    // a list that a failed reading left closed is read again
    m_unreadNotice->Follow(data);
    // An open list is read again only in the browse state, so that no unfinished edit is lost. A
    // closed one is opened only if the notice has reported a failed reading; a list that was never
    // opened stays closed.
    if (!data || (data->isActive() ? data->state() != DataSet::State::Browse : !m_unreadNotice->Told()))
        return;
    // Closing loses the position, so the key is taken first and used to find the row again
    // afterwards.
    const QVariant key = CurrentKey();
    // Keeps the grid from showing the short moment in which the dataset is closed and has no rows.
    data->disableControls();
    try {
        data->close();
        data->open();
    } catch (...) {
        // Each disableControls needs its enableControls, also on failure, or the grid would stay
        // cut off from the data. The row is looked up only if the dataset is still open.
        if (!key.isNull() && data->isActive())
            data->locate(m_grdData->keyField(), key);
        data->enableControls();
        throw;
    }
    if (!key.isNull())
        data->locate(m_grdData->keyField(), key);
    data->enableControls();
}

void TdictTemplate::refreshList()
{
    // Wraps Refresh for use by commands: on failure it puts the notice on the strip, corrects the
    // buttons and passes the exception on to the surrounding runCommand.
    m_unreadNotice->Follow(m_grdData->dataSet());
    try {
        Refresh();
    } catch (...) {
        // a closed list would look like one without rows
        m_unreadNotice->ListNotRead();
        UpdateButtons();
        throw;
    }
    // the rows read now are the ones the buttons act on (none left, or the
    // first of an empty list)
    UpdateButtons();
}

// --- handlers ----------------------------------------------------------------

void TdictTemplate::btnNewClick() { AddRecord(); }
void TdictTemplate::btnEditClick() { EditRecord(); }
void TdictTemplate::btnCopyClick() { CopyRecord(); }
void TdictTemplate::btnDeleteClick() { DeleteRecord(); }
void TdictTemplate::btnRefreshClick()
{
    refreshList();
    // Not reached when the reading failed, as refreshList throws then; the test covers a list that
    // is missing or was left closed.
    if (DataSet* data = m_grdData->dataSet(); data && data->isActive())
        RefreshSucceeded();
}

void TdictTemplate::btnChooseSalesColumnClick()
{
    m_grdData->showColumnChooser();
}

void TdictTemplate::wlCustomizeClick()
{
    ShowGridOptions(m_grdData, m_lblTitle->text().trimmed());
}

void TdictTemplate::btnPrintClick()
{
    // Administrators may always print. For others the main window's settings decide if there is
    // one; without it the system parameter is read, with true as its default, and without
    // dmAddInfo as well printing is refused.
    const bool allowed = CurrentUserIsAdmin
                         || (MainWindow() ? MainWindow()->SystemSettings().UserCanPrintData
                                     : dmAddInfo
                                           && TdmAddInfo::GetSysInfoFlag(
                                               dmAddInfo->OpenSysInfo(QStringLiteral("UserCanPrintData")),
                                               QStringLiteral("UserCanPrintData"), true));
    if (!allowed) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanPrintGrid")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    try {
        // Declared before the preview and so destroyed after it; the lambda below holds a
        // reference to it.
        DataGridReportLink link;
        link.setComponent(m_grdData);
        link.setReportTitle(m_lblTitle->text().trimmed());
        link.setPageFooterText(TranslateText(ReportFooterTitle));
        QPrintPreviewDialog preview(this);
        link.nameDocument(*preview.printer());
        // The preview asks for the pages whenever it has to draw them anew, for example after a
        // change of the paper format, so printTo may run several times for one preview.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&link](QPrinter* printer) { link.printTo(*printer); });
        preview.exec();
    } catch (const std::exception& e) {
        // printing must not end the user's work in the dictionary, but the
        // failure is kept for whoever looks into it
        qCWarning(lcDictionaries, "Printing the dictionary %s failed: %s", qPrintable(objectName()), e.what());
    }
}

void TdictTemplate::grdDataDblClick()
{
    // The enabled button stands for all conditions at once: write permission, browse state and an
    // existing row.
    if (m_btnEdit->isEnabled())
        btnEditClick();
}

bool TdictTemplate::grdDataKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The result tells eventFilter whether the key is used up. A key whose button is disabled
    // still counts as used, so the grid does not react to it in its own way.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt+Enter edits the row, whereas Enter alone travels on to keyPressEvent, which confirms
        // the window.
        if (!(modifiers & Qt::AltModifier))
            return false; // the form's default button (OK)
        if (m_btnEdit->isEnabled())
            btnEditClick();
        return true;
    case Qt::Key_Insert:
        if (m_btnNew->isEnabled())
            btnNewClick();
        return true;
    case Qt::Key_Delete:
        if (m_btnDelete->isEnabled())
            btnDeleteClick();
        return true;
    case Qt::Key_A:
        // A plain A is left to the grid.
        if (!(modifiers & Qt::ControlModifier))
            return false;
        m_grdData->selectAll();
        return true;
    case Qt::Key_F2:
        if (m_btnEdit->isEnabled())
            btnEditClick();
        return true;
    case Qt::Key_F5:
        refreshList();
        return true;
    default:
        return false;
    }
}

void TdictTemplate::grdDataMouseUp(CustomGrid* grid, const GridHitInfo&, const QPoint& globalPos)
{
    // A registered hook takes the place of the standard menu and is not shown in addition to it.
    if (gridPopupHook()) {
        gridPopupHook()(grid, globalPos);
        return;
    }
    ShowColumnPopupMenu(AccessInstance(1, grid), grid, nullptr, globalPos);
}

void TdictTemplate::grdDataCustomDrawCell(GridCellStyle& cell)
{
    GetGridRowColor(*m_grdData, cell, cell.background);
}

bool TdictTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_grdData || watched == m_grdData->view())) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool taken = true; // a key whose command failed was taken all the same
        // The command runs to its end inside this call, so the references to the key event and to
        // taken stay valid.
        runCommand(this, [&] { taken = grdDataKeyDown(key->key(), key->modifiers()); });
        if (taken)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdictTemplate::keyPressEvent(QKeyEvent* event)
{
    // Enter is handled here so that QDialog does not press a default button of its own choice.
    // With OK disabled the key is swallowed and the window stays open.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::AltModifier)) {
        if (m_btnOK->isEnabled())
            m_btnOK->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape goes through the Cancel button, so it ends with the same result, mrCancel, as a
        // click on it.
        m_btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vcrm
