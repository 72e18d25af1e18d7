/*
 * Builds the options dialog and keeps its controls as the live settings: the getters at the end
 * read the boxes directly instead of a separate settings object. buildPages creates the controls
 * with their default values, and LoadSettings then lays the stored values over them from the
 * registry areas, the pages registered by subsystems and the Outlook INI file. The values shown
 * after loading are remembered in m_stored, and SaveSettings passes the current ones through it so
 * that unchanged values are not written. ShowModal notes the values the dialog opens with,
 * btnOKClick saves, and done puts the noted values back on any result but OK. The Outlook folder
 * tree is rebuilt by buildFolderTree alone, which carries the ticks over in m_selectedFolders.
 */
#include "shell/options/TfrmOptions.h"

#include "controls/ControlTypes.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/registry/OptionsPageRegistry.h"
#include "core/MessageDlg.h"
#include "core/SystemDictionaries.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/CommandGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "core/registry/SyncFolderRegistry.h"
#include "platform/store/IniFile.h"
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"

#include <QScopeGuard>

#include <exception>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMetaProperty>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QTreeWidgetItemIterator>
#include <QAction>
#include <QVBoxLayout>

namespace vcrm {

TfrmOptions* frmOptions = nullptr;

namespace {

constexpr int kMaxTempPathLength = 2048;
constexpr char kIniSection[] = "Main";

// Captions are translated once, as the control is built, so text made through this helper does not
// follow a later change of language.
QString tr_(const char* text)
{
    return TranslateText(QString::fromUtf8(text));
}

// The object name is more than a label for some boxes: loadTask, loadChecker and loadIni use it as
// the name of the stored value, so renaming such a box loses the user's stored choice. The box has
// no parent until a layout takes it.
QCheckBox* check(const char* name, const char* caption, bool on)
{
    auto* box = new QCheckBox(tr_(caption));
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

// The loops over the Outlook lookups read and write the INI value under this object name, so it
// has to stay stable.
TOptionLookup* lookup(const char* name)
{
    auto* box = new TOptionLookup;
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QToolButton* browseButton(const char* name)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    return b;
}

// The widgets come in without a parent; adding them to the layout hands them to the new row
// widget, which then owns them. The margins are zero so that a row lines up with single controls
// in the form.
QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : widgets)
        l->addWidget(child);
    return w;
}

// Worked out at the time of the call, so a user who never stored a range gets the current year: on
// any day of 2024 this is 1 January 2024 and the function below gives 31 December 2024.
QDate firstDayOfYear()
{
    return QDate(QDate::currentDate().year(), 1, 1);
}

QDate lastDayOfYear()
{
    return QDate(QDate::currentDate().year(), 12, 31);
}

// Has a side effect: the folder is created while the path is worked out, even if a stored TempPath
// replaces this default later.
QString defaultTempPath()
{
    const QString path = QDir::tempPath() + QStringLiteral("/QR_temp/");
    QDir().mkpath(path); // a folder that cannot be made is still the setting
    return path;
}

// Registry reads: a missing value leaves the control as it is.
void readBool(Registry& r, const QString& name, QCheckBox* box, bool falseWhenUnreadable)
{
    // A missing value returns before the box is touched, which is how the defaults set in
    // buildPages or the opening values survive a load.
    if (!r.valueExists(name))
        return;
    try {
        box->setChecked(r.readBool(name));
    } catch (const Error&) {
        // Two policies for a value that exists but cannot be read as a boolean: with
        // falseWhenUnreadable the box is unchecked and loading goes on, otherwise the Error passes
        // to the caller.
        if (!falseWhenUnreadable)
            throw;
        box->setChecked(false);
    }
}

// The spin box clamps what it is given to its range, so a stored DateRange of 400 is shown as 366.
void readInt(Registry& r, const QString& name, QSpinBox* box)
{
    if (r.valueExists(name))
        box->setValue(r.readInteger(name));
}


} // namespace

// ---- TOptionLookup

TOptionLookup::TOptionLookup(QWidget* parent)
    : RefillingComboBox(parent)
{
    // The blank entry with id -1 stands for no choice and must stay at index 0, because setValue
    // selects index 0 for any negative id.
    addItem(QString(), -1);
}

// The statement must select the id as its first column and the name as its second, since rowsOf
// reads them by position.
void TOptionLookup::fill(const QString& sql)
{
    // The rows are read before the refill is installed, so a failing first read throws with
    // neither the items nor the refill changed.
    setItems(rowsOf(sql));
    // the rows other users added or deleted since are offered as stored now
    setRefill([this, sql] { setItems(rowsOf(sql)); });
}

// The dataset is not owned here. The refill holds it through a QPointer, so a list destroyed in
// the meantime turns into null, and rowsOf answers null with no rows.
void TOptionLookup::fill(DataSet* list)
{
    setItems(rowsOf(list));
    setRefill([this, list = QPointer<DataSet>(list)] {
        // Only a list that is already open is reread; one that is closed is opened by rowsOf just
        // below, which reads it anyway.
        if (list && list->isActive())
            rereadLookup(*list, QStringLiteral("id"));
        setItems(rowsOf(list));
    });
}

QList<std::pair<QString, int>> TOptionLookup::rowsOf(const QString& sql)
{
    QList<std::pair<QString, int>> rows;
    // Without an open connection the result is simply empty and nothing is thrown. setItems then
    // shows the blank entry, plus the current choice as a "#id" entry if there is one.
    if (dmConnection && dmConnection->ADOConnection().isOpen()) {
        // through the data layer, as the lists are: a server that does not
        // answer shows the wait window with its Cancel; a failed reading is
        // told and leaves the box as it was (an emptied box would store no
        // choice when the settings are saved)
        SqlQuery q(&dmConnection->ADOConnection());
        q.setSql(sql);
        q.open();
        for (q.first(); !q.eof(); q.next())
            rows.append({q.field(1).asString(), int(q.field(0).asInteger())});
    }
    return rows;
}

QList<std::pair<QString, int>> TOptionLookup::rowsOf(DataSet* list)
{
    QList<std::pair<QString, int>> rows;
    if (list && dmConnection && dmConnection->ADOConnection().isOpen()) {
        // The list is opened on first use and left open, so later fills from the same dataset find
        // it ready.
        if (!list->isActive())
            list->open();
        const Field* id = list->findField(QStringLiteral("id"));
        const Field* name = list->findField(QStringLiteral("Name"));
        // The field test is part of the loop condition: a list without an "id" or "Name" field
        // yields no rows instead of a null access. Rows are addressed by number, with no first()
        // or next() on the dataset.
        for (int row = 0; id && name && row < list->recordCount(); ++row)
            rows.append({list->storedValue(row, name->index()).toString(), list->storedValue(row, id->index()).toInt()});
    }
    return rows;
}

// Replaces the entries but keeps the choice. With 7 selected and new rows holding only 3 and 5,
// clear() drops the selection, the blank entry, 3 and 5 are added, and setValue(7) appends "#7"
// and selects it, so value() is still 7.
void TOptionLookup::setItems(const QList<std::pair<QString, int>>& rows)
{
    // Has to be read before clear(), after which there is no current entry and value() would give
    // -1.
    const int current = value();
    clear();
    addItem(QString(), -1);
    for (const auto& [name, id] : rows)
        addItem(name, id);
    setValue(current);
}

// A box with no current entry has invalid data and counts as no choice, the same -1 that the blank
// entry carries.
int TOptionLookup::value() const
{
    const QVariant v = currentData();
    return v.isValid() ? v.toInt() : -1;
}

void TOptionLookup::setValue(int id)
{
    if (id < 0) {
        setCurrentIndex(0);
        return;
    }
    // An id that is not in the list gets an entry of its own instead of being refused. A type
    // deleted from the dictionary, or a list that could not be read, therefore does not turn the
    // stored id into -1 at the next save.
    int index = findData(id);
    if (index < 0) {
        addItem(QStringLiteral("#%1").arg(id), id);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

// ---- TfrmOptions

TfrmOptions::TfrmOptions(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(TranslateText(QStringLiteral("General settings")));
    btnScript()->hide();
    // The pages are built before ServiceOptions is set, because whoever uses that pointer ends up
    // in getters that dereference the controls. Until LoadSettings has run, those getters answer
    // with the defaults.
    buildPages();
    ServiceOptions = this;
}

TfrmOptions::~TfrmOptions()
{
    // Another dialog made later has taken the pointer over, and destroying this one must not clear
    // it.
    if (ServiceOptions == this)
        ServiceOptions = nullptr;
}

// Gives the registry key of one settings area, so "Task" becomes the storage root followed by
// \Options\Task. Loading and saving both go through here and so agree on the place.
QString TfrmOptions::optionsKey(const QString& area)
{
    return TStorage::defaultRoot() + QStringLiteral("\\Options\\") + area;
}

QString TfrmOptions::outlookIniFile()
{
    return applicationFilePath(QStringLiteral("OutlookSyncSettings.ini"));
}

// The initial values given to the controls here are settings in their own right: where the store
// holds no value, most loaders leave the control alone and the program works with what was set
// here.
void TfrmOptions::buildPages()
{
    auto* outer = new QVBoxLayout(pnlControls());
    outer->setContentsMargins(0, 0, 0, 0);
    m_pcOptions = new TWebPageControl(pnlControls());
    m_pcOptions->setObjectName(QStringLiteral("pcOptions"));
    outer->addWidget(m_pcOptions);
    auto page = [this](const char* caption) {
        auto* sheet = new TWebTabSheet(m_pcOptions, tr_(caption));
        return sheet;
    };

    // General
    {
        QWidget* p = page("General");
        auto* l = new QVBoxLayout(p);
        cbGlobalAutoCalcSale = check("cbGlobalAutoCalcSale", "AutoCalcSum", false);
        edtTempPath = new QLineEdit;
        edtTempPath->setObjectName(QStringLiteral("edtTempPath"));
        SetBoxMaxLength(edtTempPath, kMaxTempPathLength, BoxLength::Units);
        edtTempPath->setText(defaultTempPath());
        btnTempPath = browseButton("btnTempPath");
        connect(btnTempPath, &QToolButton::clicked, this, &TfrmOptions::btnTempPathClick);
        cbFileEdit = check("cbFileEdit", "DetectFileDoubleClick", true);
        cbHighLightDelayed = check("cbHighLightDelayed", "ShowoverdueTaskAndSale", false);
        cbFilter = check("cbFilter", "ShowDataOnlyWithFilter", false);
        cbStartTaskTimer = check("cbStartTaskTimer", "ShowTimerIconInTray", true);
        // the option is kept, but without a tray there is nowhere to show the icon
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            cbStartTaskTimer->setToolTip(tr_("msgNoSystemTray"));
        dxActivateAddInfo = check("dxActivateAddInfo", "ForceOpenAdditionalInfo", false);
        cbReportDialogSelectAll = check("cbReportDialogSelectAll", "ReportDialogSelectAll", true);
        dxExpandTree = check("dxExpandTree", "Expand first level of groups tree", true);
        dxCheckGotoRecord = check("dxCheckGotoRecord", "Move to record if it's not created in current section", true);
        l->addWidget(new QLabel(tr_("Temporary files folder")));
        l->addWidget(row({edtTempPath, btnTempPath}));
        for (QWidget* w : std::initializer_list<QWidget*>{cbGlobalAutoCalcSale, cbFileEdit, cbHighLightDelayed, cbFilter,
                                                          cbStartTaskTimer, dxActivateAddInfo, cbReportDialogSelectAll,
                                                          dxExpandTree, dxCheckGotoRecord})
            l->addWidget(w);
        l->addStretch();
    }
    // Phones
    {
        QWidget* p = page("Phones");
        auto* l = new QFormLayout(p);
        // The array counts from 0 but the names count from 1: element 0 is edtPhoneDesc1,
        // captioned with the number 1 and stored as DefaultPhoneType1.
        for (int i = 0; i < 4; ++i) {
            edtPhoneDesc[size_t(i)] = lookup(QStringLiteral("edtPhoneDesc%1").arg(i + 1).toLatin1().constData());
            l->addRow(tr_(QStringLiteral("Phone %1:").arg(i + 1).toLatin1().constData()), edtPhoneDesc[size_t(i)]);
        }
    }
    // Additional: the home page
    {
        QWidget* p = page("Additional");
        auto* l = new QFormLayout(p);
        seHPDateRange = new QSpinBox;
        seHPDateRange->setObjectName(QStringLiteral("seHPDateRange"));
        seHPDateRange->setRange(0, 366);
        seHPDateRange->setValue(7);
        edtSaleDateBegin = new QDateEdit(firstDayOfYear());
        edtSaleDateBegin->setObjectName(QStringLiteral("edtSaleDateBegin"));
        edtSaleDateEnd = new QDateEdit(lastDayOfYear());
        edtSaleDateEnd->setObjectName(QStringLiteral("edtSaleDateEnd"));
        for (QDateEdit* d : {edtSaleDateBegin, edtSaleDateEnd})
            d->setCalendarPopup(true);
        dxDueSales = check("dxDueSales", "Always show overdue projects", true);
        dxDueTask = check("dxDueTask", "Always show overdue tasks", true);
        l->addRow(tr_("Show contact events"), row({seHPDateRange, new QLabel(tr_("day(s) before it appear"))}));
        l->addRow(tr_("Show projects from"), row({edtSaleDateBegin, new QLabel(tr_("to:")), edtSaleDateEnd}));
        l->addRow(dxDueSales);
        l->addRow(dxDueTask);
    }
    // Tasks
    {
        QWidget* p = page("dTask");
        auto* l = new QFormLayout(p);
        edtAlarmCheckInterval = new QSpinBox;
        edtAlarmCheckInterval->setObjectName(QStringLiteral("edtAlarmCheckInterval"));
        // The lower bound of 1 means the interval read from this box is never zero, even when the
        // stored number is.
        edtAlarmCheckInterval->setRange(1, 3600);
        edtAlarmCheckInterval->setValue(1);
        edtAlarmFileName = new QLineEdit(applicationFilePath(QStringLiteral("Reminder.wav")));
        edtAlarmFileName->setObjectName(QStringLiteral("edtAlarmFileName"));
        btnAlarmFile = browseButton("btnAlarmFile");
        connect(btnAlarmFile, &QToolButton::clicked, this, &TfrmOptions::btnAlarmFileClick);
        l->addRow(tr_("Reminder interval"), row({edtAlarmCheckInterval, new QLabel(tr_("min."))}));
        l->addRow(tr_("Reminder sound:"), row({edtAlarmFileName, btnAlarmFile}));
        auto* days = new QWidget;
        auto* dl = new QHBoxLayout(days);
        dl->setContentsMargins(0, 0, 0, 0);
        static const char* const dayKeys[] = {"DayShortMonday", "DayShortTuesday", "DayShortWednesday",
                                              "DayShortThursday", "DayShortFriday", "DayShortSaturday",
                                              "DayShortSunday"};
        // Element 0 is Monday with the object name ch1 and element 6 is Sunday with ch7; i < 5
        // ticks Monday to Friday by default. The object names are also the names of the stored
        // values.
        for (int i = 0; i < 7; ++i) {
            ch[size_t(i)] = check(QStringLiteral("ch%1").arg(i + 1).toLatin1().constData(), dayKeys[i], i < 5);
            dl->addWidget(ch[size_t(i)]);
        }
        dl->addStretch();
        l->addRow(tr_("Work days:"), days);
        edtStartTime = new QTimeEdit(QTime(9, 0));
        edtStartTime->setObjectName(QStringLiteral("edtStartTime"));
        edtEndTime = new QTimeEdit(QTime(18, 0));
        edtEndTime->setObjectName(QStringLiteral("edtEndTime"));
        for (QTimeEdit* t : {edtStartTime, edtEndTime})
            t->setDisplayFormat(QStringLiteral("HH:mm"));
        l->addRow(tr_("Start time:"), edtStartTime);
        l->addRow(tr_("End time:"), edtEndTime);
        dxCheckTaskStatus = check("dxCheckTaskStatus", "Send notification when task status changed", true);
        l->addRow(dxCheckTaskStatus);
    }
    // Confirmation: duplicate checks of new contacts and companies
    {
        QWidget* p = page("Confirmation");
        auto* l = new QVBoxLayout(p);
        auto* contacts = new QGroupBox(tr_("New contact"));
        auto* cl = new QVBoxLayout(contacts);
        dxCheckFIO = check("dxCheckFIO", "Last name and First name", true);
        dxCheckPhone = check("dxCheckPhone", "Phone numbers", true);
        dxCheckEmail = check("dxCheckEmail", "E-mail", true);
        for (QCheckBox* b : {dxCheckFIO, dxCheckPhone, dxCheckEmail})
            cl->addWidget(b);
        auto* companies = new QGroupBox(tr_("New company"));
        auto* col = new QVBoxLayout(companies);
        dxCheckCompanyName = check("dxCheckCompanyName", "Name", true);
        dxCheckCompanyPhone = check("dxCheckCompanyPhone", "Phone numbers", true);
        dxCheckCompanyEmail = check("dxCheckCompanyEmail", "E-mail", true);
        for (QCheckBox* b : {dxCheckCompanyName, dxCheckCompanyPhone, dxCheckCompanyEmail})
            col->addWidget(b);
        l->addWidget(contacts);
        l->addWidget(companies);
        l->addStretch();
    }
    // Outlook synchronisation
    {
        QWidget* p = page("Outlook synchronization");
        auto* l = new QGridLayout(p);
        dxEnableOutlook = check("dxEnableOutlook",
                                "Enable synchronization features and connect to MS Outlook on Vantorell CRM startup",
                                false);
        l->addWidget(dxEnableOutlook, 0, 0, 1, 2);
        twFolders = new QTreeWidget;
        twFolders->setObjectName(QStringLiteral("twFolders"));
        // the reason why no folder is listed is a sentence: it wraps, not cut
        twFolders->setWordWrap(true);
        twFolders->header()->setStretchLastSection(true);
        twFolders->header()->hide();
        twFolders->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* refresh = new QAction(tr_("Refresh"), twFolders);
        refresh->setObjectName(QStringLiteral("Refresh1"));
        refresh->setShortcut(QKeySequence(Qt::Key_F5));
        // F5 works only while the tree itself has the focus, so the key stays free for the rest of
        // the dialog.
        refresh->setShortcutContext(Qt::WidgetShortcut);
        twFolders->addAction(refresh);
        connect(refresh, &QAction::triggered, this, &TfrmOptions::Refresh1Click);
        auto* account = new QFormLayout;
        edtAccountAddress = new QLineEdit;
        edtAccountAddress->setObjectName(QStringLiteral("edtAccountAddress"));
        edtAccountUser = new QLineEdit;
        edtAccountUser->setObjectName(QStringLiteral("edtAccountUser"));
        account->addRow(tr_("Account address:"), edtAccountAddress);
        account->addRow(tr_("User name:"), edtAccountUser);
        lblFolders = new QLabel;
        lblFolders->setObjectName(QStringLiteral("lblFolders"));
        lblFolders->setWordWrap(true);
        // a changed account is listed when the user turns to the tree: leaving
        // a box (also by pressing OK) asks nothing and contacts no server
        for (QLineEdit* e : {edtAccountAddress, edtAccountUser})
            connect(e, &QLineEdit::editingFinished, this, [this] {
                // A listing in progress can take the focus from the box and so finish its editing;
                // the flag keeps that from starting a second rebuild. Listing::Not empties the
                // tree of the former account's folders and shows the hint.
                if (!m_listing && twFolders->property("listedAccount").toString() != accountKey())
                    buildFolderTree(Listing::Not);
            });
        // Both objects are needed: mouse presses arrive at the viewport, while focus changes
        // arrive at the tree widget.
        twFolders->installEventFilter(this);
        twFolders->viewport()->installEventFilter(this);
        auto* left = new QVBoxLayout;
        left->addLayout(account);
        left->addWidget(twFolders, 1);
        left->addWidget(lblFolders);
        l->addLayout(left, 1, 0);
        m_outlookPage = new QWidget;
        auto* ol = new QFormLayout(m_outlookPage);
        dxContactsOT = check("dxContactsOT", "Import Contacts from selected Outlook folders", true);
        dxEmailOT = check("dxEmailOT", "Import E-mail messages from selected Outlook folders ", true);
        dxTaskOT = check("dxTaskOT", "Synchronize Tasks from selected Outlook folders", true);
        dxappOT = check("dxappOT", "Synchronize Appointments from selected Outlook folders", true);
        dxTaskTO = check("dxTaskTO", "Synchronize Vantorell CRM tasks with Outlook", true);
        dxappTO = check("dxappTO", "Synchronize Vantorell CRM appointments with Outlook", true);
        for (QCheckBox* b : {dxContactsOT, dxEmailOT, dxTaskOT, dxappOT, dxTaskTO, dxappTO})
            ol->addRow(b);
        struct L
        {
            TOptionLookup** box;
            const char* name;
            const char* caption;
        };
        // Each entry holds the address of a member pointer, so that the loop below can create the
        // box and store it in the member. The name given here is also the value's name in the INI
        // file.
        const L lookups[] = {
            {&edtComplete, "edtComplete", "Complete:"},
            {&edtDeffered, "edtDeffered", "Deferred:"},
            {&edtInProgress, "edtInProgress", "InProgress:"},
            {&edtNotStarted, "edtNotStarted", "Not Started:"},
            {&edtWaiting, "edtWaiting", "Waiting:"},
            {&dxPastTask, "dxPastTask", "For past Appointment set Task Status to:"},
            {&dxFutureTask, "dxFutureTask", "For future Appointment set Task Status to:"},
            {&dxCurrentTask, "dxCurrentTask", "For current Appointment set Status to:"},
            {&dxTaskType, "dxTaskType", "Set type for imported task to:"},
            {&dxAppType, "dxAppType", "Set type for imported appointment to:"},
            {&edtMobPhone, "edtMobPhone", "Mobile Telephone Number:"},
            {&edtHomePhone, "edtHomePhone", "Home Telephone Number:"},
            {&edtBPhone, "edtBPhone", "Business Telephone Number:"},
            {&edtFaxPhone, "edtFaxPhone", "Business Fax Number:"},
        };
        for (const L& x : lookups) {
            *x.box = lookup(x.name);
            ol->addRow(tr_(x.caption), *x.box);
        }
        auto* scroll = new QWidget;
        auto* sl = new QVBoxLayout(scroll);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(m_outlookPage);
        l->addWidget(scroll, 1, 1);
        // Connected last, when the tree, the label and the choices page exist, because the slot
        // rebuilds the tree and touches all of them.
        connect(dxEnableOutlook, &QCheckBox::toggled, this, &TfrmOptions::dxEnableOutlookChange);
    }
    // the pages the subsystems registered
    for (const TOptionsPageEntry& entry : OptionsPages()) {
        auto* sheet = new TWebTabSheet(m_pcOptions, TranslateText(entry.caption));
        // A position that is negative or not below the page count leaves the sheet where it was
        // created, after the pages before it. Positions are applied in the order of registration,
        // so a later entry can push an earlier one along.
        if (entry.position >= 0 && entry.position < m_pcOptions->pageCount())
            sheet->setPageIndex(entry.position);
        // Runs before the width limits below are set, so spin boxes that a registered page puts on
        // its sheet get them too.
        if (entry.create)
            entry.create(sheet);
    }
    // numbers, dates and times need no more room than their text
    for (QAbstractSpinBox* box : pnlControls()->findChildren<QAbstractSpinBox*>())
        box->setMaximumWidth(box->inherits("QDateEdit") ? 140 : 110);
    // Set after the registered pages have taken their positions, so the dialog opens on whichever
    // page ended up first.
    m_pcOptions->setActivePageIndex(0);
    resize(760, 560);
}

// Stops at the first list that cannot be read; the boxes after it keep the entries they had.
// LoadSettings catches the failure and goes on with the stored values.
void TfrmOptions::fillLookups()
{
    for (TOptionLookup* b : edtPhoneDesc)
        b->fill(QStringLiteral("SELECT id, Name FROM cm_PhoneType ORDER BY Name"));
    for (TOptionLookup* b : {edtMobPhone, edtHomePhone, edtBPhone, edtFaxPhone})
        b->fill(QStringLiteral("SELECT id, Name FROM cm_PhoneType ORDER BY Name"));
    for (TOptionLookup* b : {edtComplete, edtDeffered, edtInProgress, edtNotStarted, edtWaiting, dxPastTask,
                             dxFutureTask, dxCurrentTask})
        b->fill(SystemDictionaryDataSet(23)); // the tasks' lookups, when the program has them
    for (TOptionLookup* b : {dxTaskType, dxAppType})
        b->fill(SystemDictionaryDataSet(18));
}

// Can run repeatedly, on controls that already hold values. Besides filling the controls it renews
// what m_stored holds as the stored state, which decides what the next SaveSettings writes.
void TfrmOptions::LoadSettings()
{
    // the stored values are shown even when a list cannot be read (its box
    // keeps the choices it had): the controls are the settings the program
    // reads, and edits that Cancel discarded must not stay in force
    std::exception_ptr listsUnread;
    try {
        fillLookups();
    } catch (...) {
        listsUnread = std::current_exception();
    }
    Registry& r = SharedRegistry();
    for (const TOptionsPageEntry& entry : OptionsPages())
        if (entry.load)
            entry.load(r);
    // The area names tie three places together: this table, the branches of shownValues and the
    // list in SaveSettings. A new area has to be added to all of them, or it is loaded without
    // being saved.
    const std::pair<const char*, void (TfrmOptions::*)(Registry&)> areas[] = {
        {"HomePage", &TfrmOptions::loadHomePage},
        {"Global", &TfrmOptions::loadGlobal},
        {"Task", &TfrmOptions::loadTask},
        {"Checker", &TfrmOptions::loadChecker},
    };
    for (const auto& [area, load] : areas) {
        // The loaders and m_stored use bare value names, so the area's key must stay open until
        // the values have been remembered.
        RegistryKeyScope k(r, optionsKey(QLatin1String(area)), true);
        (this->*load)(r);
        // what the boxes show now is what this program holds as stored
        for (const auto& [name, value] : shownValues(QLatin1String(area)))
            m_stored.remember(r, name, value);
        k.close();
    }
    loadIni();
    {
        const IniFile ini(outlookIniFile());
        for (const auto& [name, value] : shownIniValues())
            m_stored.remember(ini, QString::fromLatin1(kIniSection), name, value);
    }
    // Comes after the registry and the INI file, because the tree depends on the enable box and
    // the account boxes that those fill.
    buildFolderTree(Listing::Quiet);
    // Raised only now, when the controls are filled and the tree is built, so the caller learns of
    // the failed list without losing the stored values.
    if (listsUnread)
        std::rethrow_exception(listsUnread);
}

void TfrmOptions::loadHomePage(Registry& r)
{
    readInt(r, QStringLiteral("DateRange"), seHPDateRange);
    // Unlike the check boxes, a date box does not keep its value when nothing usable is stored: a
    // missing, unreadable or invalid date all end in the fallback, the bounds of the current year.
    auto readDate = [&r](const QString& name, QDateEdit* edit, const QDate& fallback) {
        QDate date;
        try {
            if (r.valueExists(name))
                date = r.readDateTime(name).date();
        } catch (const Error&) {
        }
        edit->setDate(date.isValid() ? date : fallback);
    };
    readDate(QStringLiteral("SaleDateBegin"), edtSaleDateBegin, firstDayOfYear());
    readDate(QStringLiteral("SaleDateEnd"), edtSaleDateEnd, lastDayOfYear());
    readBool(r, QStringLiteral("DueSales"), dxDueSales, false);
    readBool(r, QStringLiteral("DueTask"), dxDueTask, false);
}

void TfrmOptions::loadGlobal(Registry& r)
{
    // Some stored names differ from the controls' object names, such as Filter for cbFilter or
    // AutoCalcSaleSum for cbGlobalAutoCalcSale, so the pairs are spelled out. They must match the
    // pairs in shownValues, or a setting is saved under a name that is not read.
    const std::pair<const char*, QCheckBox*> booleans[] = {
        {"dxEnableOutlook", dxEnableOutlook},
        {"dxCheckGotoRecord", dxCheckGotoRecord},
        {"dxCheckTaskStatus", dxCheckTaskStatus},
        {"dxExpandTree", dxExpandTree},
        {"cbStartTaskTimer", cbStartTaskTimer},
        {"Filter", cbFilter},
        {"dxActivateAddInfo", dxActivateAddInfo},
        {"HighLightDelayed", cbHighLightDelayed},
        {"FileEdit", cbFileEdit},
        {"AutoCalcSaleSum", cbGlobalAutoCalcSale},
        {"ReportDialogSelectAll", cbReportDialogSelectAll},
    };
    // signals of the Outlook box would rebuild the tree before the INI is read
    const QSignalBlocker block(dxEnableOutlook);
    // Here an unreadable boolean counts as unchecked, so one damaged value does not stop the
    // remaining settings of this area from loading.
    for (const auto& [name, box] : booleans)
        readBool(r, QString::fromLatin1(name), box, true);
    if (r.valueExists(QStringLiteral("TempPath")))
        edtTempPath->setText(r.readString(QStringLiteral("TempPath")));
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("DefaultPhoneType%1").arg(i + 1);
        // An id that the phone type list lacks is still shown, as "#id", so the order of filling
        // the lists and reading the values loses nothing.
        if (r.valueExists(name))
            edtPhoneDesc[size_t(i)]->setValue(r.readInteger(name));
    }
}

void TfrmOptions::loadTask(Registry& r)
{
    // The interval and the sound file go back to their defaults when nothing is stored, whereas
    // the times and work days below keep what the controls show.
    edtAlarmCheckInterval->setValue(r.valueExists(QStringLiteral("AlarmCheckInterval"))
                                        ? r.readInteger(QStringLiteral("AlarmCheckInterval"))
                                        : 1);
    edtAlarmFileName->setText(r.valueExists(QStringLiteral("PlayAlarmFile"))
                                  ? r.readString(QStringLiteral("PlayAlarmFile"))
                                  : applicationFilePath(QStringLiteral("Reminder.wav")));
    // The stored value is a full date-time of which only the time counts; the date written by
    // shownValues is dropped here.
    for (QTimeEdit* t : {edtStartTime, edtEndTime})
        if (r.valueExists(t->objectName()))
            t->setTime(r.readDateTime(t->objectName()).time());
    for (QCheckBox* day : ch)
        readBool(r, day->objectName(), day, false);
}

void TfrmOptions::loadChecker(Registry& r)
{
    for (QCheckBox* b : {dxCheckFIO, dxCheckPhone, dxCheckEmail, dxCheckCompanyName, dxCheckCompanyPhone,
                         dxCheckCompanyEmail})
        readBool(r, b->objectName(), b, false);
}

void TfrmOptions::loadIni()
{
    IniFile ini(outlookIniFile());
    const QString section = QString::fromLatin1(kIniSection);
    const QString folders = ini.readString(section, QStringLiteral("SyncFolders"), QString());
    // Splitting an empty string would give a list with one empty entry, which would look like a
    // chosen folder; the test makes it an empty list.
    m_selectedFolders = folders.isEmpty() ? QStringList() : folders.split(u',');
    edtAccountAddress->setText(ini.readString(section, QStringLiteral("AccountAddress"), QString()));
    edtAccountUser->setText(ini.readString(section, QStringLiteral("AccountUser"), QString()));
    // A missing entry means ticked, so a user without an INI file starts with all six import and
    // synchronization choices on.
    for (QCheckBox* b : {dxContactsOT, dxEmailOT, dxTaskOT, dxappOT, dxTaskTO, dxappTO})
        b->setChecked(ini.readBool(section, b->objectName(), true));
    // A missing entry leaves the box as it is, while the check boxes above are set to a default.
    for (TOptionLookup* b : {edtComplete, edtDeffered, edtInProgress, edtNotStarted, edtWaiting, dxPastTask,
                             dxFutureTask, dxCurrentTask, dxTaskType, dxAppType, edtMobPhone, edtHomePhone, edtBPhone,
                             edtFaxPhone})
        if (ini.valueExists(section, b->objectName()))
            b->setValue(ini.readInteger(section, b->objectName(), -1));
}

// The one description of what an area stores, used both to remember the loaded state and to save.
// The names and value types must fit what the loaders read back. An unknown area gives an empty
// list, so nothing is written for it.
QList<std::pair<QString, QVariant>> TfrmOptions::shownValues(const QString& area) const
{
    QList<std::pair<QString, QVariant>> values;
    const auto checks = [&values](std::initializer_list<std::pair<const char*, QCheckBox*>> boxes) {
        for (const auto& [name, box] : boxes)
            values.append({QString::fromLatin1(name), box->isChecked()});
    };
    if (area == QLatin1String("HomePage")) {
        values.append({QStringLiteral("DateRange"), seHPDateRange->value()});
        // A date is stored as midnight of that day, and loadHomePage takes the date part back out
        // of it.
        values.append({QStringLiteral("SaleDateBegin"), QDateTime(edtSaleDateBegin->date(), QTime(0, 0))});
        values.append({QStringLiteral("SaleDateEnd"), QDateTime(edtSaleDateEnd->date(), QTime(0, 0))});
        checks({{"DueSales", dxDueSales}, {"DueTask", dxDueTask}});
    } else if (area == QLatin1String("Global")) {
        checks({{"dxEnableOutlook", dxEnableOutlook},   {"dxCheckGotoRecord", dxCheckGotoRecord},
                {"dxCheckTaskStatus", dxCheckTaskStatus}, {"dxExpandTree", dxExpandTree},
                {"cbStartTaskTimer", cbStartTaskTimer}, {"Filter", cbFilter},
                {"dxActivateAddInfo", dxActivateAddInfo}, {"HighLightDelayed", cbHighLightDelayed},
                {"FileEdit", cbFileEdit},               {"AutoCalcSaleSum", cbGlobalAutoCalcSale},
                {"ReportDialogSelectAll", cbReportDialogSelectAll}});
        values.append({QStringLiteral("TempPath"), edtTempPath->text()});
        for (int i = 0; i < 4; ++i)
            values.append({QStringLiteral("DefaultPhoneType%1").arg(i + 1), edtPhoneDesc[size_t(i)]->value()});
    } else if (area == QLatin1String("Task")) {
        values.append({QStringLiteral("AlarmCheckInterval"), edtAlarmCheckInterval->value()});
        values.append({QStringLiteral("PlayAlarmFile"), edtAlarmFileName->text()});
        // a time of day is stored as a date-time on the platform's day zero
        for (QTimeEdit* t : {edtStartTime, edtEndTime})
            values.append({t->objectName(), QDateTime(QDate(1899, 12, 30), t->time())});
        for (QCheckBox* day : ch)
            values.append({day->objectName(), day->isChecked()});
    } else if (area == QLatin1String("Checker")) {
        for (QCheckBox* b : {dxCheckFIO, dxCheckPhone, dxCheckEmail, dxCheckCompanyName, dxCheckCompanyPhone,
                             dxCheckCompanyEmail})
            values.append({b->objectName(), b->isChecked()});
    }
    return values;
}

QList<std::pair<QString, QVariant>> TfrmOptions::shownIniValues() const
{
    QList<std::pair<QString, QVariant>> values;
    // The folders come from m_selectedFolders and not from the tree, so keepTickedFolders has to
    // run first when the user's latest ticks are wanted. The comma is the separator at which
    // loadIni splits.
    values.append({QStringLiteral("SyncFolders"), m_selectedFolders.join(u',')});
    values.append({QStringLiteral("AccountAddress"), edtAccountAddress->text().trimmed()});
    values.append({QStringLiteral("AccountUser"), edtAccountUser->text().trimmed()});
    for (QCheckBox* b : {dxContactsOT, dxEmailOT, dxTaskOT, dxappOT, dxTaskTO, dxappTO})
        values.append({b->objectName(), b->isChecked()});
    for (TOptionLookup* b : {edtComplete, edtDeffered, edtInProgress, edtNotStarted, edtWaiting, dxPastTask,
                             dxFutureTask, dxCurrentTask, dxTaskType, dxAppType, edtMobPhone, edtHomePhone, edtBPhone,
                             edtFaxPhone})
        values.append({b->objectName(), b->value()});
    return values;
}

void TfrmOptions::SaveSettings()
{
    // Only what differs from the stored values this program read or wrote
    // last is written (and what the store does not hold yet): the same user
    // may run another instance of the program, whose changes meanwhile stay.
    Registry& r = SharedRegistry();
    // a write that fails leaves the store as it was: its values are then
    // still to be written
    m_stored.writing([&] {
        // The registered pages write through their own save function and are not compared with
        // m_stored here; a page without one is skipped.
        for (const TOptionsPageEntry& entry : OptionsPages())
            if (entry.save)
                entry.save(r);
        for (const char* area : {"HomePage", "Global", "Task", "Checker"}) {
            RegistryKeyScope k(r, optionsKey(QLatin1String(area)), true);
            for (const auto& [name, value] : shownValues(QLatin1String(area)))
                m_stored.write(r, name, value);
            k.close();
        }
        // The registry part is flushed before the INI file is touched.
        r.flush();

        IniFile ini(outlookIniFile());
        // only folders of a listed tree are kept: one that is gone from the
        // account is dropped; without a listed tree the kept choice stays
        keepTickedFolders();
        // Unticking the Outlook box empties the tree but keeps the ticks in m_selectedFolders, so
        // ticking it again in the same session brings them back. Only saving with the box off
        // drops them, and SyncFolders is then stored empty.
        if (!dxEnableOutlook->isChecked() && twFolders->topLevelItemCount() == 0)
            m_selectedFolders.clear();
        for (const auto& [name, value] : shownIniValues())
            m_stored.write(ini, QString::fromLatin1(kIniSection), name, value);
    });
}

QString TfrmOptions::accountKey() const
{
    // The line break keeps the two parts apart: "ab" with "c" differs from "a" with "bc". It also
    // makes the key non-empty even with both boxes blank, so an empty listedAccount property,
    // meaning nothing is listed, never equals it.
    return edtAccountAddress->text().trimmed() + u'\n' + edtAccountUser->text().trimmed();
}

// Tells an unlisted tree from one where nothing is ticked. Three listed folders without a tick
// give an empty selection, since the user chose none; a tree without items leaves
// m_selectedFolders untouched.
void TfrmOptions::keepTickedFolders()
{
    QStringList selected;
    bool listed = false;
    for (QTreeWidgetItemIterator it(twFolders); *it; ++it) {
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        listed = listed || !id.isEmpty();
        if ((*it)->checkState(0) == Qt::Checked)
            selected.append(id);
    }
    if (listed)
        m_selectedFolders = selected;
}

// The argument says how far the listing may go: Not leaves the lister alone and shows the hint,
// Quiet calls it with its last argument false, and Asking calls it with true. Whatever the mode,
// the tree is emptied first and the ticks are kept.
void TfrmOptions::buildFolderTree(Listing how)
{
    // The lister may let events through, for instance while a question is shown, and those can
    // lead back here. A nested call would clear the tree that the outer one is about to fill.
    if (m_listing)
        return;
    m_listing = true;
    // Released by a guard, so an exception cannot leave the flag set and block later listings.
    const auto listed = qScopeGuard([this] { m_listing = false; });
    // Must precede clear(), which destroys the items that hold the user's ticks.
    keepTickedFolders();
    // Nothing counts as listed until the folders are in the tree. After a failed or skipped
    // listing the property stays empty, so the next click into the tree tries again.
    twFolders->setProperty("listedAccount", QString());
    twFolders->clear();
    lblFolders->clear();
    // the choices are settings of their own: they can be filled and saved
    // whether or not the account's folders could be listed
    const bool enabled = dxEnableOutlook->isChecked();
    for (QCheckBox* b : {dxContactsOT, dxEmailOT, dxTaskOT, dxappOT, dxTaskTO, dxappTO})
        b->setEnabled(enabled);
    m_outlookPage->setEnabled(enabled);
    const QString address = edtAccountAddress->text().trimmed();
    const QString user = edtAccountUser->text().trimmed();
    const SyncFolderLister& lister = GetSyncFolderLister();
    if (enabled && lister) {
        const QString listHint = TranslateText(QStringLiteral("Click the folder list or press F5 to list the folders of \"%1\" on %2."));
        if (address.isEmpty() || user.isEmpty()) {
            lblFolders->setText(TranslateText(QStringLiteral("Type the account's address and user name to list its folders.")));
        } else {
            try {
                // An empty optional means that no listing took place, either because the mode
                // forbids it or because the lister returned none, and leads to the hint. An empty
                // list is a real answer: the tree stays empty and the account counts as listed.
                const auto folders = how == Listing::Not ? std::optional<QList<SyncFolderInfo>>() : lister(address, user, how == Listing::Asking);
                if (!folders) {
                    lblFolders->setText(listHint.arg(user, SyncServerName(QUrl(address))));
                } else {
                    for (const SyncFolderInfo& f : *folders) {
                        auto* item = new QTreeWidgetItem(twFolders, {f.name});
                        item->setData(0, Qt::UserRole, f.id);
                        item->setToolTip(0, f.id);
                        // a folder kept under the server's former address (http, another
                        // host name or port) is the one at the same path
                        const QString path = QUrl(f.id).path();
                        // An exact id match is tried first, then the path alone: a kept id and a
                        // listed one that both end in the path /cal/1 match even if their hosts
                        // differ. The test for an empty path stops ids without any path from all
                        // matching one another.
                        const bool chosen = m_selectedFolders.contains(f.id)
                            || std::any_of(m_selectedFolders.cbegin(), m_selectedFolders.cend(),
                                           [&](const QString& kept) { return !path.isEmpty() && QUrl(kept).path() == path; });
                        // Setting a state is also what makes the check box appear, so it is set
                        // for folders that are not chosen as well.
                        item->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
                    }
                    // the account the tree shows, so only a changed one is listed again
                    twFolders->setProperty("listedAccount", accountKey());
                }
            } catch (const std::exception& e) {
                // the reason under the tree, whole; the stored folders are kept
                lblFolders->setText(QString::fromUtf8(e.what()) + u' ' + listHint.arg(user, SyncServerName(QUrl(address))));
            }
        }
    }
    // The tree itself is not disabled, only greyed. The normal colour is taken from the
    // application's palette, because the tree's own palette may still carry the grey of an earlier
    // call.
    QPalette palette = twFolders->palette();
    palette.setColor(QPalette::Base, enabled ? QApplication::palette().color(QPalette::Base) : QColor(0xE6, 0xE6, 0xE6));
    twFolders->setPalette(palette);
}

bool TfrmOptions::eventFilter(QObject* watched, QEvent* event)
{
    // the user turns to the folder list (a click, or Tab into it): now the
    // folders are needed, and the password may be asked for
    bool turned = false;
    if (watched == twFolders->viewport() && event->type() == QEvent::MouseButtonPress)
        turned = true;
    if (watched == twFolders && event->type() == QEvent::FocusIn) {
        // Only Tab and Shift+Tab count as turning to the list. Focus that returns for another
        // reason, such as a closed message window making the dialog active again, must not start a
        // listing that may ask for a password.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        turned = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    }
    if (turned && !m_listing && dxEnableOutlook->isChecked()
        && twFolders->property("listedAccount").toString() != accountKey()) {
        // after the question is answered: the press itself is not delayed by it
        QTimer::singleShot(0, this, [this] {
            // Checked again because several events can each have queued a call before the first
            // one ran; once that has listed the account, the others find nothing to do.
            if (twFolders->property("listedAccount").toString() != accountKey())
                buildFolderTree(Listing::Asking);
        });
    }
    // The event is passed on in either case, so the click still selects or ticks as usual.
    return TfrmEditTemplate::eventFilter(watched, event);
}

void TfrmOptions::btnOKClick()
{
    // The base class decides first whether the dialog may close; settings are saved only once it
    // has set the OK result.
    TfrmEditTemplate::btnOKClick();
    if (this->ModalResult() != vcrm::ModalResult::mrOk)
        return;
    SaveSettings();
}

int TfrmOptions::ShowModal()
{
    // The values are noted before the dialog runs, since an edit made afterwards would already
    // count as the value to go back to. Nothing is loaded here: the controls are shown as they
    // stand.
    keepOpeningValues();
    return TfrmEditTemplate::ShowModal();
}

void TfrmOptions::keepOpeningValues()
{
    m_openedWith.clear();
    for (QWidget* box : findChildren<QWidget*>()) {
        // the editor inside a spin or combo box is its box's
        QWidget* owner = box->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))
            continue;
        // A lookup is noted by its id. The generic property of a combo box is its text, which may
        // no longer be found after the list was refilled.
        if (auto* lookup = qobject_cast<TOptionLookup*>(box)) {
            m_openedWith.append({box, lookup->value()});
            continue;
        }
        // The user property is the one Qt marks as a widget's main value: the tick of a check box,
        // the text of a line edit, the number of a spin box. Widgets without a writable one, such
        // as labels, are passed over. Pages from subsystems are covered as well, without being
        // known here.
        const QMetaProperty value = box->metaObject()->userProperty();
        if (value.isValid() && value.isWritable())
            m_openedWith.append({box, value.read(box)});
    }
}

void TfrmOptions::restoreOpeningValues()
{
    for (const auto& [box, value] : std::as_const(m_openedWith)) {
        // A noted widget may have been destroyed while the dialog was open; its entry is then
        // skipped.
        if (!box)
            continue;
        if (auto* lookup = qobject_cast<TOptionLookup*>(box.data()))
            lookup->setValue(value.toInt());
        else
            box->metaObject()->userProperty().write(box, value);
    }
    // Each opening is restored once at most; a further call finds an empty list and changes
    // nothing.
    m_openedWith.clear();
}

void TfrmOptions::done(int result)
{
    // Cancel (and the close box) discards the edits: every control shows the
    // value in force as the dialog opened, the stored value where there is
    // one. A reading that fails is told, and the window still closes.
    if (result != vcrm::ModalResult::mrOk) {
        // Goes before LoadSettings because loading leaves many controls alone when no value is
        // stored. An unticked box with no stored value would otherwise stay unticked after Cancel.
        restoreOpeningValues();
        runCommand(this, [this] { LoadSettings(); });
    }
    TfrmEditTemplate::done(result);
}

// Like the other getters it reads the control itself, so while the dialog is open it already gives
// text that has been typed but not confirmed.
QString TfrmOptions::TempPath() const
{
    return edtTempPath->text();
}

void TfrmOptions::SetTempPath(const QString& path)
{
    // Changes the value in force only; it reaches the registry with the next SaveSettings.
    edtTempPath->setText(path);
}

bool TfrmOptions::IsWorkDayChecked(int dayOfWeek) const
{
    // Days run from 1 for Monday to 7 for Sunday. Any other number is treated as Monday, so 0 and
    // 8 both answer with the first box.
    if (dayOfWeek < 1 || dayOfWeek > 7)
        dayOfWeek = 1;
    return ch[size_t(dayOfWeek - 1)]->isChecked();
}

bool TfrmOptions::HighLightDelayed() const
{
    return cbHighLightDelayed->isChecked();
}

QTime TfrmOptions::WorkDayStart() const
{
    return edtStartTime->time();
}

QTime TfrmOptions::WorkDayEnd() const
{
    return edtEndTime->time();
}

// Returns a copy of the values as they are now; a caller that holds on to it does not see later
// changes.
THomePageOptions TfrmOptions::HomePageOptions() const
{
    THomePageOptions o;
    o.DateRange = seHPDateRange->value();
    o.SaleDateBegin = edtSaleDateBegin->date();
    o.SaleDateEnd = edtSaleDateEnd->date();
    o.DueSales = dxDueSales->isChecked();
    o.DueTask = dxDueTask->isChecked();
    return o;
}

bool TfrmOptions::ShowDataOnlyWithFilter() const
{
    return cbFilter->isChecked();
}

bool TfrmOptions::ExpandGroupsTree() const
{
    return dxExpandTree->isChecked();
}

bool TfrmOptions::EditFileOnDoubleClick() const
{
    return cbFileEdit->isChecked();
}

bool TfrmOptions::DuplicateCheckOn(TDuplicateCheck Criterion) const
{
    // There is no default branch, so a compiler that checks enumerations can point out a criterion
    // added later. A value outside the listed ones answers false, meaning no check.
    switch (Criterion) {
    case TDuplicateCheck::CompanyName:
        return dxCheckCompanyName->isChecked();
    case TDuplicateCheck::CompanyEmail:
        return dxCheckCompanyEmail->isChecked();
    case TDuplicateCheck::CompanyPhone:
        return dxCheckCompanyPhone->isChecked();
    case TDuplicateCheck::ContactName:
        return dxCheckFIO->isChecked();
    case TDuplicateCheck::ContactEmail:
        return dxCheckEmail->isChecked();
    case TDuplicateCheck::ContactPhone:
        return dxCheckPhone->isChecked();
    }
    return false;
}

// The index counts from 1, as in the stored names: 1 reads element 0. An index out of range gives
// -1, which the caller cannot tell from a box without a choice.
int TfrmOptions::DefaultPhoneType(int Index) const
{
    if (Index < 1 || Index > int(edtPhoneDesc.size()))
        return -1;
    return edtPhoneDesc[size_t(Index - 1)]->value();
}

void TfrmOptions::btnTempPathClick()
{
    const QString folder = ChooseFolder(this, TranslateText(QStringLiteral("Выберите каталог")),
                                                             edtTempPath->text());
    // An empty result leaves the path as it was. The chosen folder gets a closing slash if it has
    // none, so "D:/tmp" becomes "D:/tmp/", in the same form as the default path.
    if (!folder.isEmpty())
        edtTempPath->setText(folder.endsWith(u'/') ? folder : folder + u'/');
}

void TfrmOptions::btnAlarmFileClick()
{
    const QString file = ChooseOpenFile(this, QString(), edtAlarmFileName->text(),
                                                      QStringLiteral("Wav - file (*.wav)"));
    if (!file.isEmpty())
        edtAlarmFileName->setText(file);
}

void TfrmOptions::dxEnableOutlookChange()
{
    // Ticking the box uses the quiet mode; the asking mode is left to a click or Tab into the tree
    // and to Refresh.
    buildFolderTree(Listing::Quiet);
}

void TfrmOptions::Refresh1Click()
{
    // Lists again even when the account is unchanged, unlike a click into the tree, so this is the
    // way to see folders added on the server since.
    buildFolderTree(Listing::Asking);
}

} // namespace vcrm
