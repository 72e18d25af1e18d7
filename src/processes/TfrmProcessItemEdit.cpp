/*
 * Builds two editors over dmTask's lists: one for a process step, one for the task result of a
 * link. The duration and delay lists are plain combo boxes outside the data binding, so the code
 * carries them: FormShow splits the stored minutes into number and unit, storeOrWarn writes back
 * each finished change, and FormCloseQuery stores both once more on OK. Writes to the row happen
 * only while it is in an editing state, and m_showing blocks them while the lists are being
 * filled. The names belonging to chosen ids, and the attached file, are also put into the row by
 * code here.
 */
#include "processes/TfrmProcessItemEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "framework/addinfo/FileStore.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/widgets/FileDialogs.h"
#include "sales/TdmSales.h"
#include "tasks/TdmTask.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace vcrm {

namespace {

// The order must match UnitMinutes, because the index of the chosen unit is used directly as the
// index into that array: "day(s)" is entry 2, and UnitMinutes[2] is 1440.
const char* const kUnits[] = {"minutes", "hour(s)", "day(s)", "week(s)", "month(s)"};

// The number pick list and the unit list of one interval, side by side.
QWidget* intervalRow(QWidget* parent, const char* numberName, const char* unitName, QComboBox*& number,
                     QComboBox*& unit)
{
    // Both lists are children of the returned row widget and are handed back through the reference
    // parameters, so the caller gets pointers it must not delete.
    auto* row = new QWidget(parent);
    number = new QComboBox(row);
    number->setObjectName(QString::fromLatin1(numberName));
    // Any number may be typed, the listed ones being shortcuts. NoInsert keeps Enter from adding
    // the typed text to the list.
    number->setEditable(true);
    number->setInsertPolicy(QComboBox::NoInsert);
    for (const char* n : {"1", "2", "3", "5", "10", "15", "20", "30"})
        number->addItem(QString::fromLatin1(n));
    unit = new QComboBox(row);
    unit->setObjectName(QString::fromLatin1(unitName));
    for (const char* u : kUnits)
        unit->addItem(TranslateText(QString::fromLatin1(u)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(number, 1);
    layout->addWidget(unit, 1);
    return row;
}

// Tests the form of the text only, not its range: " 15 " and "-5" pass, while an empty text or
// "1.5" fails. Negative and too large numbers are turned down by StoreInterval.
bool isInteger(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

TfrmProcessItemEdit::TfrmProcessItemEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmProcessItemEdit"));
    dsMainEdit()->setDataSet(dmTask ? &dmTask->cdProcessItem() : nullptr);
    DialogRows rows(this);
    QLineEdit* name = rows.Line("edtName", "eProcessItemName:", QStringLiteral("Name"), 120);
    SetFocusControl(name);

    // Successive Lookup calls reuse this variable for their button, so each button has to be
    // connected before the next call overwrites it. The task type button goes into a member
    // instead, because SetTaskTypeEditable needs it later.
    TWebStyleButton* button = nullptr;
    edtResponsible = rows.Lookup("edtResponsible", "eResponsible:", QStringLiteral("responsible_id"),
                                 dmMain ? &dmMain->cdContactLookup() : nullptr, &button, "btnAcoountManager");
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(14, MainDataSet(), QStringLiteral("responsible_id"), QStringLiteral("ResponsibleName"), true,
                       false, false, 0);
    });
    edtTaskType = rows.Lookup("edtTaskType", "eTaskType:", QStringLiteral("TaskType_id"),
                              dmTask ? &dmTask->cdTaskType() : nullptr, &btnTaskType, "btnTaskType");
    connect(btnTaskType, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(18, MainDataSet(), QStringLiteral("TaskType_id"), QStringLiteral("TaskTypeName"), true, false,
                       false, 0);
    });

    rows.Row("eInTime:", intervalRow(pnlControls(), "edtDuration", "edtDurationType", edtDuration, edtDurationType));
    rows.Row("eDoAfter:", intervalRow(pnlControls(), "edtDelay", "edtDelayType", edtDelay, edtDelayType));
    // Connects one interval to storeOrWarn. The pointers are captured by value because the
    // connections outlive the constructor. Typed text is stored at Enter or when the focus leaves,
    // a picked entry at once. Changing the unit keeps the number and changes the minutes: 2 with
    // "hour(s)" is 120, and switching to "day(s)" stores 2880.
    const auto hookInterval = [this](QComboBox* number, QComboBox* unit, const char* field) {
        connect(number->lineEdit(), &QLineEdit::editingFinished, this,
                [this, number, unit, field] { storeOrWarn(number, unit, field); });
        connect(number, &QComboBox::activated, this, [this, number, unit, field] { storeOrWarn(number, unit, field); });
        connect(unit, &QComboBox::activated, this, [this, number, unit, field] { storeOrWarn(number, unit, field); });
    };
    hookInterval(edtDuration, edtDurationType, "duration");
    hookInterval(edtDelay, edtDelayType, "TaskDelay");

    auto* when = new QLabel(TranslateText(QStringLiteral("eWenTaskCreates:")), pnlControls());
    rows.Form()->addRow(when);
    edtSaleState = rows.Lookup("edtSaleState", "eChangeProjectStateTo:", QStringLiteral("SaleState_id"),
                               dmSales ? &dmSales->cdSaleState() : nullptr, &button, "btnSaleState");
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(13, MainDataSet(), QStringLiteral("SaleState_id"), QStringLiteral("SaleStateName"), true, false,
                       false, 0);
    });
    edtSaleStage = rows.Lookup("edtSaleStage", "eStartStage:", QStringLiteral("SaleStage_id"),
                               dmSales ? &dmSales->cdSaleStage() : nullptr, &button, "btnSaleStage");
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(12, MainDataSet(), QStringLiteral("SaleStage_id"), QStringLiteral("SaleStageName"), true, false,
                       false, 0);
    });
    // The start and finish stages share one lookup list and one dictionary; only the id and name
    // fields differ, so these must not be mixed up.
    edtStopStage = rows.Lookup("edtStopStage", "eFinishStage:", QStringLiteral("StopStage_id"),
                               dmSales ? &dmSales->cdSaleStage() : nullptr, &button, "WebStyleButton1");
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(12, MainDataSet(), QStringLiteral("StopStage_id"), QStringLiteral("StopStageName"), true, false,
                       false, 0);
    });
    // the designer draws the box caption from these names without reading the row again
    copyName(edtResponsible, "ResponsibleName");
    copyName(edtTaskType, "TaskTypeName");
    copyName(edtSaleState, "SaleStateName");
    copyName(edtSaleStage, "SaleStageName");
    copyName(edtStopStage, "StopStageName");

    auto* file = new QWidget(pnlControls());
    imgFile = new QLabel(file);
    imgFile->setObjectName(QStringLiteral("imgFile"));
    imgFile->setFixedSize(34, 34);
    DBText1 = new QLabel(file);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    btnAddFile = CommandButton(file, "btnAddFile", "Add file...");
    btnDeleteFile = CommandButton(file, "btnDeleteFile", "Delete...");
    auto* fileLayout = new QHBoxLayout(file);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(imgFile);
    fileLayout->addWidget(DBText1, 1);
    fileLayout->addWidget(btnAddFile);
    fileLayout->addWidget(btnDeleteFile);
    rows.Row("File", file);
    connect(btnAddFile, &QAbstractButton::clicked, this, [this] {
        runCommand(this, [this] {
            const QStringList files = ChooseOpenFiles(
                this, TranslateText(QStringLiteral("Add files")), QString(),
                AnyOrOfficeFilesFilter());
            // The row has room for one file, so only the first chosen one is attached. An empty
            // list means the choice was cancelled and leaves the present attachment alone.
            if (!files.isEmpty())
                AttachFile(files.first());
        });
    });
    connect(btnDeleteFile, &QAbstractButton::clicked, this, [this] { DeleteFile(); });

    pnlCantEditType = new QLabel(
        u' ' + TranslateText(QStringLiteral("It is not allowed to change task type when there are outgoing connections")),
        this);
    pnlCantEditType->setObjectName(QStringLiteral("pnlCantEditType"));
    static_cast<QLabel*>(pnlCantEditType)->setWordWrap(true);
    // Places the notice directly below the field panel in the template's outer layout. It stays
    // hidden until FormShow finds the task type locked.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout()))
        outer->insertWidget(outer->indexOf(pnlControls()) + 1, pnlCantEditType);
    pnlCantEditType->hide();
    resize(460, 405);
}

// Writes the text of the picked entry into NameField, next to the id. The activated signal comes
// only from a choice by the user, so filling the list or moving to another row writes nothing.
void TfrmProcessItemEdit::copyName(QComboBox* Lookup, const char* NameField)
{
    connect(Lookup, &QComboBox::activated, this, [this, Lookup, NameField] {
        if (DataSet* row = MainDataSet(); row && row->isEditing())
            row->fieldByName(QString::fromLatin1(NameField)).setAsString(Lookup->currentText());
    });
}

// Traced examples: 2880 is no multiple of 43800 or 10080 but is one of 1440, so it shows as 2
// days; 10080 shows as 1 week, not 7 days; 90 fits no larger unit and stays 90 minutes.
void TfrmProcessItemEdit::ShowInterval(QComboBox* NumberEdit, QComboBox* UnitEdit, qint64 Minutes)
{
    int unit = 0;
    qint64 number = Minutes;
    // Zero is a multiple of every unit, so without this test it would show as 0 months.
    if (Minutes != 0) {
        // Runs from the largest unit down, so the first match is the one to show. Minutes need no
        // test, since they are the starting values.
        for (int i = 4; i >= 1; --i) {
            if (Minutes % UnitMinutes[i] == 0) {
                unit = i;
                number = Minutes / UnitMinutes[i];
                break;
            }
        }
    }
    NumberEdit->setEditText(QString::number(number));
    UnitEdit->setCurrentIndex(unit);
}

// Shows no message itself; the callers choose the wording. The field is touched only after all
// checks have passed, so a refused entry leaves the stored minutes unchanged.
bool TfrmProcessItemEdit::StoreInterval(QComboBox* NumberEdit, QComboBox* UnitEdit, Field& Field)
{
    bool ok = false;
    const qint64 number = NumberEdit->currentText().trimmed().toLongLong(&ok);
    const int unit = UnitEdit->currentIndex();
    // The unit must be checked before it is used as an index, because currentIndex is -1 when
    // nothing is chosen.
    if (!ok || unit < 0 || unit > 4)
        return false;
    // minutes are stored in a 32-bit column; a negative delay or duration means nothing
    if (number < 0 || number > std::numeric_limits<qint32>::max() / UnitMinutes[unit])
        return false;
    Field.setAsInteger(number * UnitMinutes[unit]);
    return true;
}

// Stores one interval while the dialog is in use. After a refusal the typed text stays in the list
// and the row keeps its previous value; FormCloseQuery tests the text again.
void TfrmProcessItemEdit::storeOrWarn(QComboBox* NumberEdit, QComboBox* UnitEdit, const char* FieldName)
{
    DataSet* row = MainDataSet();
    if (m_showing || !row || !row->isEditing())
        return;
    if (!StoreInterval(NumberEdit, UnitEdit, row->fieldByName(QString::fromLatin1(FieldName))))
        ShowMessageDlg(TranslateText(QStringLiteral("msgInvalidNumber"), NumberEdit->currentText()), mtWarning,
                       MsgButtons::OK, 0);
}

bool TfrmProcessItemEdit::AttachFile(const QString& Path)
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing())
        return false;
    const QFileInfo info(Path);
    // The smaller of the configured limit and the built-in maximum applies, so the settings file
    // can lower the maximum but not raise it. It is read at each attachment. A file of exactly the
    // limit is accepted.
    const qint64 limit = qMin(FileStore::sizeLimitFrom(IniFile(applicationFilePath(QStringLiteral("Settings.ini")))),
                              FileStore::kLargestLimit);
    if (info.size() > limit) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgFileTooLarge"),
                                     info.fileName(), FileStore::megabytes(info.size()), FileStore::megabytes(limit)),
                       mtWarning, MsgButtons::OK, 0);
        return false;
    }
    refuseLiveDatabaseFile(Path);
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantOpenFile"), Path), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    // The row is untouched up to here, so a file that is too large or cannot be opened leaves the
    // earlier attachment in place. Content and name are set together, because ShowFileIcon takes
    // the presence from one and the text and icon from the other.
    row->fieldByName(QStringLiteral("FileImage")).setAsBytes(file.readAll());
    row->fieldByName(QStringLiteral("FileName")).setAsString(info.fileName());
    ShowFileIcon();
    return true;
}

// Empties the two file fields of the row without asking first; no file on disk is touched.
void TfrmProcessItemEdit::DeleteFile()
{
    DataSet* row = MainDataSet();
    if (!row || !row->isEditing())
        return;
    row->fieldByName(QStringLiteral("FileImage")).clear();
    row->fieldByName(QStringLiteral("FileName")).clear();
    ShowFileIcon();
}

void TfrmProcessItemEdit::ShowFileIcon()
{
    DataSet* row = MainDataSet();
    // The content decides whether there is a file, not the name: a name without content shows as
    // no file and leaves the delete button disabled. The icon is chosen from the name alone.
    const bool hasFile = row && !row->fieldByName(QStringLiteral("FileImage")).isNull();
    const QString name = row ? row->fieldByName(QStringLiteral("FileName")).asString() : QString();
    btnDeleteFile->setEnabled(hasFile);
    DBText1->setText(hasFile ? name : QString());
    // with no file, the generic icon of a made-up extension
    imgFile->setPixmap(GetFileIcon(hasFile ? name : QStringLiteral("file.D-S-D"), false).pixmap(32, 32));
}

// Call this before the dialog is shown. FormShow reads the enabled state of the list to decide on
// the notice and the height, so a later call changes the controls but not those two.
void TfrmProcessItemEdit::SetTaskTypeEditable(bool Editable)
{
    edtTaskType->setEnabled(Editable);
    btnTaskType->setEnabled(Editable);
}

void TfrmProcessItemEdit::FormShow()
{
    // Set again at each show, so a dialog built before dmTask existed still gets its list.
    dsMainEdit()->setDataSet(dmTask ? &dmTask->cdProcessItem() : nullptr);
    TfrmEditTemplate::FormShow();
    if (dmMain) {
        // The contact list belongs to dmMain and is shared, so the restriction to workers must
        // last only as long as the dialog is open; FormClose lifts it.
        ClientDataSet& contacts = dmMain->cdContactLookup();
        contacts.setFilter(QStringLiteral("IsWorker=1"));
        contacts.setFiltered(true);
    }
    if (DataSet* row = MainDataSet()) {
        // While this is set, storeOrWarn ignores signals from the lists, so displaying a row
        // cannot write to it.
        m_showing = true;
        ShowInterval(edtDuration, edtDurationType, row->fieldByName(QStringLiteral("duration")).asInteger());
        ShowInterval(edtDelay, edtDelayType, row->fieldByName(QStringLiteral("TaskDelay")).asInteger());
        m_showing = false;
    }
    const bool locked = !edtTaskType->isEnabled();
    pnlCantEditType->setVisible(locked);
    // The notice needs 35 more pixels of height; a width chosen by the user is kept.
    resize(width(), locked ? 440 : 405);
    ShowFileIcon();
}

bool TfrmProcessItemEdit::FormCloseQuery(int Result)
{
    // This test applies to every result, not just OK. It lets "-5" through, which is then refused
    // below when the result is OK.
    if (!isInteger(edtDelay->currentText()) || !isInteger(edtDuration->currentText())) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValuesForFields")), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    if (Result == ModalResult::mrOk) {
        // the texts typed last, also when the lists still have the focus
        DataSet* row = MainDataSet();
        // Duration is stored before delay. If only the delay is refused, the new duration is
        // already in the row, but the dialog stays open and both are stored again at the next OK.
        if (row && row->isEditing()
            && (!StoreInterval(edtDuration, edtDurationType, row->fieldByName(QStringLiteral("duration")))
                || !StoreInterval(edtDelay, edtDelayType, row->fieldByName(QStringLiteral("TaskDelay"))))) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgNeedValuesForFields")), mtWarning, MsgButtons::OK, 0);
            return false;
        }
    }
    // The base class is asked last, so its own checks see the intervals just stored.
    return TfrmEditTemplate::FormCloseQuery(Result);
}

void TfrmProcessItemEdit::reject()
{
    // Cancel always closes: a list holding no number shows the stored value again
    if (DataSet* row = MainDataSet()) {
        // Only the lists are repaired, the row is not written. A text such as "-5" may stay, since
        // closing without OK requires just an integer.
        m_showing = true;
        if (!isInteger(edtDuration->currentText()))
            ShowInterval(edtDuration, edtDurationType, row->fieldByName(QStringLiteral("duration")).asInteger());
        if (!isInteger(edtDelay->currentText()))
            ShowInterval(edtDelay, edtDelayType, row->fieldByName(QStringLiteral("TaskDelay")).asInteger());
        m_showing = false;
    }
    TfrmEditTemplate::reject();
}

// Switches the contact filter off but leaves its text set; FormShow sets both again.
void TfrmProcessItemEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    if (dmMain)
        dmMain->cdContactLookup().setFiltered(false);
}

TfrmProcessItemLinkEdit::TfrmProcessItemLinkEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmProcessItemLinkEdit"));
    dsMainEdit()->setDataSet(dmTask ? &dmTask->cdProcessItemLink() : nullptr);
    DialogRows rows(this);
    TWebStyleButton* button = nullptr;
    edtResult = rows.Lookup("edtResult", "eResult:", QStringLiteral("TaskResult_id"),
                            dmTask ? &dmTask->cdTaskResult() : nullptr, &button, "btnResult");
    // Does for the result what copyName does for a step's lookups: the name goes into the row with
    // the id, so it can be shown without reading the row again.
    connect(edtResult, &QComboBox::activated, this, [this] {
        if (DataSet* row = MainDataSet(); row && row->isEditing())
            row->fieldByName(QStringLiteral("TaskResultName")).setAsString(edtResult->currentText());
    });
    connect(button, &QAbstractButton::clicked, this, [this] {
        ShowDictionary(19, MainDataSet(), QStringLiteral("TaskResult_id"), QStringLiteral("TaskResultName"), true,
                       false, false, 0);
    });
    SetFocusControl(edtResult);
    resize(360, 130);
}

} // namespace vcrm

#include "moc_TfrmProcessItemEdit.cpp"
