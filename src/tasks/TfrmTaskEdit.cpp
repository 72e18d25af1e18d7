/*
 * Edits one task in a modal-style form laid over the current row of dmTask's cdTask. Lookup boxes,
 * texts and the percentage are bound to the row, while dates, reminders, worked time and the
 * schedule tick live only in their editors between PrepareEditor, which fills them, and
 * ValidateAndStore, which writes them back. The user's choices cascade: a process limits the
 * steps, a step sets the type, and step and type together limit the results; a state decides
 * completion, and a project brings its company. FormShow prepares the form, btnOKClick validates
 * before the base class goes on, and FormClose lifts the filters. Those filters sit on lookup
 * lists owned by the data modules, so closing must follow every showing.
 */
#include "tasks/TfrmTaskEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/data/bindings/SpinBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "marketing/TdmMarketing.h"
#include "sales/TdmSales.h"
#include "tasks/TaskRules.h"
#include "tasks/TdmTask.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QTimeEdit>

namespace vcrm {

namespace {

QString tr_(const char* key)
{
    return TranslateText(QString::fromLatin1(key));
}

// A null field reads as 0, so callers use 0 for "none". Flags, durations and worked minutes are
// read through it too: an empty isFinish counts as not finishing.
qint64 idOf(const Field& f)
{
    return f.isNull() ? 0 : f.asInteger();
}

// The time editors show hours and minutes only, so moments are cut to the minute before they are
// compared or stored: 14:35:42 becomes 14:35:00.
QTime minutesOnly(const QTime& t)
{
    return QTime(t.hour(), t.minute());
}

// Takes the milliseconds off the current time: 10:15:30.250 becomes 10:15:30.000.
QDateTime nowToTheSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

QLabel* label(QWidget* parent, const char* key)
{
    auto* l = new QLabel(tr_(key), parent);
    return l;
}

// Puts two or three editors into one grid cell. They are moved under the new row widget, which
// owns them from then on; the third may be null and is skipped.
QWidget* pair(QWidget* parent, QWidget* a, QWidget* b, QWidget* c = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {a, b, c}) {
        if (!w)
            continue;
        w->setParent(row);
        // A check box keeps its natural width, and the date and time editors share the rest
        // equally.
        layout->addWidget(w, qobject_cast<QCheckBox*>(w) ? 0 : 1);
    }
    return row;
}

// A hidden widget normally gives up its place in the layout. With this policy the hidden button
// still takes its 24 pixels, so the box beside it ends where the boxes in the other rows do.
void keepRoomHidden(QWidget* w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    w->hide();
}

// Hands back the pointer with its own type, so that a widget can be made, named and assigned in
// one expression.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// Builds the widgets and their connections once and loads no task values; that is left to
// PrepareEditor at each showing. The data modules may be missing, in which case the lists passed
// on are null.
TfrmTaskEdit::TfrmTaskEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmTaskEdit"));
    setWindowTitle(tr_("Task"));
    dsMainEdit()->setDataSet(dmTask ? &dmTask->cdTask() : nullptr);
    // The query has no connection yet; RestrictResults gives it one before each opening.
    m_qrTRes = new SqlQuery(this);
    m_qrTRes->setObjectName(QStringLiteral("qrTRes"));

    QWidget* panel = pnlControls();
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Columns 0 and 2 hold labels; 1 and 3 hold editors and share the spare width equally, neither
    // going under 230 pixels.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(1, 230);
    grid->setColumnMinimumWidth(3, 230);

    edtName = named(new QPlainTextEdit(panel), "edtName");
    // Tab moves on to the next editor instead of being typed into the text.
    edtName->setTabChangesFocus(true);
    edtName->setFixedHeight(44);
    new PlainTextEditBinding(edtName, dsMainEdit(), QStringLiteral("Name"));
    grid->addWidget(label(panel, "eTaskName:"), 0, 0);
    grid->addWidget(edtName, 0, 1, 1, 3);

    const auto dateEdit = [panel](const char* name) {
        auto* e = named(new QDateEdit(panel), name);
        e->setCalendarPopup(true);
        e->setDisplayFormat(shortDateFormat());
        return e;
    };
    const auto timeEdit = [panel](const char* name) {
        auto* e = named(new QTimeEdit(panel), name);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    };
    // lookupRow returns its new button through this one variable, so each button has to be
    // connected or hidden before the next lookupRow call overwrites it.
    TWebStyleButton* button = nullptr;
    // The current grid row: left cells use r as it is, and the last cell of a row advances it with
    // r++. A widget added out of this order would land in a neighbour's row.
    int r = 1;
    // left: the when, who and how far; right: what it belongs to
    edtStartDate = dateEdit("edtStartDate");
    edtStartTime = timeEdit("edtStartTime");
    grid->addWidget(label(panel, "eBegin:"), r, 0);
    grid->addWidget(pair(panel, edtStartDate, edtStartTime), r, 1);
    edtSale = lookupRow(panel, "edtSale", dmSales ? &dmSales->cdSaleLookup() : nullptr, QStringLiteral("Sale_id"),
                        QStringLiteral("ID"), &button, "btnSale");
    connect(button, &QAbstractButton::clicked, this, [this] {
        pick(24, "Sale_id", "SaleName", [this] { projectChanged(); });
    });
    grid->addWidget(label(panel, "eProject:"), r, 2);
    grid->addWidget(edtSale->parentWidget(), r++, 3);

    edtEndDate = dateEdit("edtEndDate");
    edtEndTime = timeEdit("edtEndTime");
    grid->addWidget(label(panel, "eEnd:"), r, 0);
    grid->addWidget(pair(panel, edtEndDate, edtEndTime), r, 1);
    edtCompany = lookupRow(panel, "edtCompany", dmMain ? &dmMain->cdCompanyLookup() : nullptr,
                           QStringLiteral("Company_id"), QStringLiteral("id"), &button, "btnCompany");
    connect(button, &QAbstractButton::clicked, this, [this] {
        const Field* company = row() ? row()->findField(QStringLiteral("Company_id")) : nullptr;
        // The dictionary is called directly and not through pick, because the rule differs: here a
        // result of 0 also ends the company's following of the project, while pick acts on
        // positive results only.
        const int result = ShowDictionary(1, row(), QStringLiteral("Company_id"), QStringLiteral("CompanyName"), true,
                                          false, false, company ? idOf(*company) : 0);
        if (result != -1)
            CompanyFollowsProject = false;
    });
    grid->addWidget(label(panel, "eCompany:"), r, 2);
    grid->addWidget(edtCompany->parentWidget(), r++, 3);

    edtMarketingEvent = lookupRow(panel, "edtMarketingEvent", dmMarketing ? &dmMarketing->cdEventLookup() : nullptr,
                                  QStringLiteral("MarketingEvent_id"), QStringLiteral("id"), &button,
                                  "btnMarketingEvent");
    connect(button, &QAbstractButton::clicked, this,
            [this] { pick(55, "MarketingEvent_id", "MarketingEventName", {}); });
    grid->addWidget(label(panel, "eMarketingEvent:"), r, 2);
    grid->addWidget(edtMarketingEvent->parentWidget(), r++, 3);

    // The list holds contacts; PrepareEditor narrows it to those with IsWorker=1 while the form is
    // open.
    edtManager = lookupRow(panel, "edtManager", dmMain ? &dmMain->cdContactLookup() : nullptr,
                           QStringLiteral("Manager_ID"), QStringLiteral("ID"), &button, "btnManager");
    connect(button, &QAbstractButton::clicked, this,
            [this] { pick(14, "Manager_ID", "ResponsibleName", [this] { responsibleChanged(); }); });
    grid->addWidget(label(panel, "eResponsible:"), r, 0);
    grid->addWidget(edtManager->parentWidget(), r, 1);
    edtProcess_id = lookupRow(panel, "edtProcess_id", dmTask ? &dmTask->cdProcess() : nullptr,
                              QStringLiteral("Process_id"), QStringLiteral("id"), &button, "btnProcess");
    // the processes are designed in their own section; the column stays aligned
    keepRoomHidden(button);
    grid->addWidget(label(panel, "eProcess:"), r, 2);
    grid->addWidget(edtProcess_id->parentWidget(), r++, 3);

    edtTaskState = lookupRow(panel, "edtTaskState", dmTask ? &dmTask->cdTaskState() : nullptr,
                             QStringLiteral("TaskState_ID"), QStringLiteral("ID"), &button, "btnTaskState");
    connect(button, &QAbstractButton::clicked, this,
            [this] { pick(23, "TaskState_ID", "StateName", [this] { TaskStateChange(true); }); });
    grid->addWidget(label(panel, "eState:"), r, 0);
    grid->addWidget(edtTaskState->parentWidget(), r, 1);
    edtProcessItem_id = lookupRow(panel, "edtProcessItem_id", dmTask ? &dmTask->cdProcessItem() : nullptr,
                                  QStringLiteral("ProcessItem_id"), QStringLiteral("id"), &button, "btnProcessItem");
    keepRoomHidden(button);
    grid->addWidget(label(panel, "eProcessElement:"), r, 2);
    grid->addWidget(edtProcessItem_id->parentWidget(), r++, 3);

    edtPriority_id = lookupRow(panel, "edtPriority_id", dmTask ? &dmTask->cdTaskPriority() : nullptr,
                               QStringLiteral("Priority_id"), QStringLiteral("id"), &button, "btnPriority");
    connect(button, &QAbstractButton::clicked, this, [this] { pick(27, "Priority_id", "PriorityName", {}); });
    grid->addWidget(label(panel, "ePriority:"), r, 0);
    grid->addWidget(edtPriority_id->parentWidget(), r, 1);
    edtCompletedDate = named(new QLineEdit(panel), "edtCompletedDate");
    // Not bound to the row: showCompletion writes its text, and TaskStateChange alone decides the
    // moment it shows.
    edtCompletedDate->setReadOnly(true);
    edtCompletedDate->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(label(panel, "eActualCloseDate:"), r, 2);
    grid->addWidget(edtCompletedDate, r++, 3);

    // This button is kept in a member, since enableResult switches it together with the box and
    // its width is used below to align the type frame.
    edtResult = lookupRow(panel, "edtResult", dmTask ? &dmTask->cdTaskResult() : nullptr, QStringLiteral("Result_id"),
                          QStringLiteral("ID"), &btnResult, "btnResult");
    connect(btnResult, &QAbstractButton::clicked, this,
            [this] { pick(19, "Result_id", "ResultName", [this] { RestrictResults(); }); });
    grid->addWidget(label(panel, "eResult:"), r, 0);
    grid->addWidget(edtResult->parentWidget(), r, 1);
    chbShowInShedule = named(new QCheckBox(tr_("eShowInShedule"), panel), "chbShowInShedule");
    grid->addWidget(chbShowInShedule, r++, 3);

    edtResultDetails = named(new QPlainTextEdit(panel), "edtResultDetails");
    edtResultDetails->setTabChangesFocus(true);
    edtResultDetails->setFixedHeight(44);
    new PlainTextEditBinding(edtResultDetails, dsMainEdit(), QStringLiteral("ResultDetails"));
    grid->addWidget(label(panel, "eResultDetails:"), r, 0);
    // Spans two grid rows, to stand beside the two reminder rows added on its right.
    grid->addWidget(edtResultDetails, r, 1, 2, 1);
    chbRemind = named(new QCheckBox(panel), "chbRemind");
    edtRemindDate = dateEdit("edtRemindDate");
    edtRemindTime = timeEdit("edtRemindTime");
    grid->addWidget(label(panel, "eRemindToResponsible:"), r, 2);
    grid->addWidget(pair(panel, chbRemind, edtRemindDate, edtRemindTime), r++, 3);
    chbRemindAuthor = named(new QCheckBox(panel), "chbRemindAuthor");
    edtRemindAuthorDate = dateEdit("edtRemindAuthorDate");
    edtRemindAuthorTime = timeEdit("edtRemindAuthorTime");
    grid->addWidget(label(panel, "eRemindToAuthor:"), r, 2);
    grid->addWidget(pair(panel, chbRemindAuthor, edtRemindAuthorDate, edtRemindAuthorTime), r++, 3);

    edtDonePecent = named(new QSpinBox(panel), "edtDonePecent");
    edtDonePecent->setRange(0, 100);
    edtDonePecent->setSingleStep(10);
    edtDonePecent->setSuffix(QStringLiteral(" %"));
    new SpinBoxBinding(edtDonePecent, dsMainEdit(), QStringLiteral("DonePercent"));
    grid->addWidget(label(panel, "eDone:"), r, 0);
    grid->addWidget(edtDonePecent, r, 1, Qt::AlignLeft);
    lblWorkedTime = named(new QLabel(panel), "lblWorkedTime");
    grid->addWidget(label(panel, "eOverallWorkingTime:"), r, 2);
    grid->addWidget(lblWorkedTime, r++, 3);

    // Hours and minutes are two views of the one RealWork field, which counts minutes. They are
    // not bound, so PrepareEditor splits the number and ValidateAndStore joins it again.
    edtRealH = named(new QSpinBox(panel), "edtRealH");
    edtRealH->setRange(0, 99999);
    edtRealH->setSuffix(QStringLiteral(" ") + tr_("h."));
    edtRealM = named(new QSpinBox(panel), "edtRealM");
    edtRealM->setRange(0, 59);
    edtRealM->setSuffix(QStringLiteral(" ") + tr_("min."));
    grid->addWidget(label(panel, "eActualWorkingTime:"), r, 0);
    {
        auto* work = new QWidget(panel);
        auto* layout = new QHBoxLayout(work);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edtRealH);
        layout->addWidget(edtRealM);
        layout->addStretch(1);
        grid->addWidget(work, r, 1);
    }
    lblStatusChanged = named(new QLabel(panel), "lblStatusChanged");
    grid->addWidget(label(panel, "eStatusChanged:"), r, 2);
    grid->addWidget(lblStatusChanged, r++, 3);

    // A hint bar with the step's recommended time and a link that applies it. UpdateDurationInfo
    // alone shows or hides it after this point.
    pnlDateChange = named(new QWidget(panel), "pnlDateChange");
    {
        auto* layout = new QHBoxLayout(pnlDateChange);
        layout->setContentsMargins(0, 0, 0, 0);
        lblDuration = named(new QLabel(pnlDateChange), "lblDuration");
        auto* link = named(new TWebStyleButton(pnlDateChange), "lblClickHereToCorrect");
        link->setCaption(tr_("eClickHereToCorrect"));
        connect(link, &QAbstractButton::clicked, this, [this] { CorrectDuration(); });
        layout->addWidget(lblDuration);
        layout->addWidget(link);
        layout->addStretch(1);
        pnlDateChange->setStyleSheet(QStringLiteral("background: #FFFFDD;"));
    }
    pnlDateChange->hide();
    grid->addWidget(pnlDateChange, r++, 0, 1, 4);

    // the task type is picked in the additional-information frame, which
    // shows the type's own fields below it
    m_addInfo = named(new TfmAddInfoInner(panel), "TypeFrame");
    m_addInfo->SectionCode = 4;
    m_addInfo->InfoTable = QStringLiteral("cm_TaskInfo");
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoTaskType");
    // The frame works on the same data source as the form, so both see the type of one and the
    // same row.
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = QStringLiteral("Type_id");
    m_addInfo->SubjTypeNameField = QStringLiteral("TypeName");
    m_addInfo->SubjTypeDictionary = 18;
    if (auto* typeLabel = m_addInfo->findChild<QLabel*>(QStringLiteral("lblSubjectType")))
        typeLabel->setText(tr_("eTaskType:"));
    // A type picked in the frame goes the same way as one set by a process step: through
    // TaskTypeChange, which copies its name and limits the results.
    m_addInfo->OnSubjectTypeChange = [this] { TaskTypeChange(); };
    m_addInfo->OnValueChanged = [this](const QString& name) {
        RunScriptMethod(QStringLiteral("OnDataChange"), QVariantList{QVariant(name)});
    };
    grid->addWidget(m_addInfo, r++, 0, 1, 4);
    // r has already moved past the frame, so r - 1 is the frame's own row; it takes the spare
    // height when the window grows.
    grid->setRowStretch(r - 1, 1);
    // its rows lined up with the task's first column
    m_addInfo->AlignWithColumn(TfmAddInfoInner::GridColumn(*grid, 0), grid->horizontalSpacing(),
                               btnResult->maximumWidth(), Qt::AlignLeft);
    setTypeFrame(m_addInfo);

    // the user's changes
    connect(edtName, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when the binding or a process step writes the name. Only a change
        // made while the box has the focus, outside PrepareEditor, counts as typed; from then on a
        // step no longer replaces the name.
        if (!m_preparing && edtName->hasFocus())
            m_nameTyped = true;
    });
    // Qt emits activated for a choice made by the user and not for an index set by code, so
    // showing a row in the boxes does not start these cascades.
    connect(edtManager, &QComboBox::activated, this, [this] { responsibleChanged(); });
    connect(edtTaskState, &QComboBox::activated, this, [this] { TaskStateChange(true); });
    connect(edtPriority_id, &QComboBox::activated, this, [this] { copyName(edtPriority_id, "PriorityName"); });
    connect(edtResult, &QComboBox::activated, this, [this] { copyName(edtResult, "ResultName"); });
    connect(edtSale, &QComboBox::activated, this, [this] { projectChanged(); });
    connect(edtMarketingEvent, &QComboBox::activated, this,
            [this] { copyName(edtMarketingEvent, "MarketingEventName"); });
    connect(edtCompany, &QComboBox::activated, this, [this] {
        // The flag falls before the name is copied, so a project chosen later leaves this company
        // alone.
        CompanyFollowsProject = false;
        copyName(edtCompany, "CompanyName");
    });
    edtCompany->installEventFilter(this);
    connect(edtProcess_id, &QComboBox::activated, this, [this] {
        copyName(edtProcess_id, "ProcessName");
        LoadProcessItems();
    });
    connect(edtProcessItem_id, &QComboBox::activated, this, [this] {
        copyName(edtProcessItem_id, "ProcessItemName");
        processItemChanged();
    });
    // Unlike activated, dateChanged and timeChanged also fire for values set by code, which is why
    // UpdateDurationInfo returns at once while PrepareEditor fills the editors.
    for (QDateEdit* e : {edtStartDate, edtEndDate})
        connect(e, &QDateEdit::dateChanged, this, [this] { UpdateDurationInfo(); });
    for (QTimeEdit* e : {edtStartTime, edtEndTime})
        connect(e, &QTimeEdit::timeChanged, this, [this] { UpdateDurationInfo(); });
    for (QCheckBox* c : {chbRemind, chbRemindAuthor})
        connect(c, &QCheckBox::toggled, this, [this] { enableReminders(); });
    SetFocusControl(edtName);
    resize(760, 500);
}

// Makes a box bound to the field, with a "..." button beside it. Both are children of a new row
// widget, so the caller puts the box's parentWidget() into the grid, not the box. The binding
// handles the id; the name kept beside it in the row is written by copyName or a change handler.
QComboBox* TfrmTaskEdit::lookupRow(QWidget* parent, const char* name, DataSet* list, const QString& field,
                                   const QString& key, TWebStyleButton** button, const char* buttonName)
{
    auto* row = new QWidget(parent);
    auto* box = named(new RefillingComboBox(row), name);
    new LookupComboBoxBinding(box, dsMainEdit(), field, list, key, QStringLiteral("Name"));
    *button = named(new TWebStyleButton(row), buttonName);
    (*button)->setCaption(QStringLiteral("..."));
    (*button)->setAlignment(ControlTypes::taCenter);
    (*button)->setFixedWidth(24);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box, 1);
    layout->addWidget(*button);
    return box;
}

bool TfrmTaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    // a company the user clicked or keyed in is his own, chosen again or kept
    // as it was: a project chosen afterwards no longer writes its company
    if (watched == edtCompany && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        CompanyFollowsProject = false;
    // The event is only watched: the base class decides whether it goes on, so the box still opens
    // and takes keys as usual.
    return TfrmEditTemplate::eventFilter(watched, event);
}

// The test before a handler writes to the row. It is false for a missing row as well as for one
// that is merely shown, so callers that pass it may use row() without a null check.
bool TfrmTaskEdit::rowEditing() const
{
    const DataSet* d = row();
    return d && d->isEditing();
}

// The row keeps the chosen entry's name beside its id. By the time activated arrives, the box
// already shows the new text, so that text is copied.
void TfrmTaskEdit::copyName(QComboBox* box, const char* field)
{
    if (rowEditing())
        row()->fieldByName(QString::fromLatin1(field)).setAsString(box->currentText());
}

// Opens a dictionary at the id the row has now (0 when it has none). The follow-up runs only for a
// positive result, so a dictionary closed without a choice leaves the dependent fields as they
// were; an empty follow-up is allowed.
void TfrmTaskEdit::pick(int code, const char* idField, const char* nameField, const std::function<void()>& after)
{
    DataSet* d = row();
    if (!d)
        return;
    const Field& id = d->fieldByName(QString::fromLatin1(idField));
    const int result = ShowDictionary(code, d, QString::fromLatin1(idField), QString::fromLatin1(nameField), true,
                                      false, false, idOf(id));
    if (result > 0 && after)
        after();
}

// A result can be given only for an editable record in a finishing state. ValidateAndStore also
// reads the enabled state of edtResult to decide whether to ask about a missing result, so
// switching the box elsewhere would change that check.
void TfrmTaskEdit::enableResult(bool finishing)
{
    const bool on = RecordEditable && finishing;
    edtResult->setEnabled(on);
    btnResult->setEnabled(on);
    edtResultDetails->setEnabled(on);
}

// A disabled date or time keeps its value, so ticking the box again brings back what was shown.
// Unticked, the value is ignored and ValidateAndStore clears the field.
void TfrmTaskEdit::enableReminders()
{
    edtRemindDate->setEnabled(RecordEditable && chbRemind->isChecked());
    edtRemindTime->setEnabled(RecordEditable && chbRemind->isChecked());
    edtRemindAuthorDate->setEnabled(RecordEditable && chbRemindAuthor->isChecked());
    edtRemindAuthorTime->setEnabled(RecordEditable && chbRemindAuthor->isChecked());
}

// Writes the name and department that belong to the new Manager_ID. If the contact list is closed
// or gives no valid name, the box's text serves as the name; with the list closed the department
// is emptied, so that the former person's does not remain.
void TfrmTaskEdit::responsibleChanged()
{
    if (!rowEditing())
        return;
    DataSet& d = *row();
    const Field& manager = d.fieldByName(QStringLiteral("Manager_ID"));
    QVariant department;
    QVariant name;
    if (dmMain && !manager.isNull()) {
        ClientDataSet& contacts = dmMain->cdContactLookup();
        if (contacts.isActive()) {
            department = contacts.lookup(QStringLiteral("ID"), manager.value(), QStringLiteral("DepartmentName"));
            name = contacts.lookup(QStringLiteral("ID"), manager.value(), QStringLiteral("Name"));
        }
    }
    d.fieldByName(QStringLiteral("ResponsibleName")).setValue(name.isValid() ? name : QVariant(edtManager->currentText()));
    d.fieldByName(QStringLiteral("DepartmentName")).setValue(department);
}

// Tells whether a field is being filled from another one. That holds for the company alone, and
// only until the user takes it over; the name is compared without regard to case.
bool TfrmTaskEdit::FieldFollows(const Field& F) const
{
    return CompanyFollowsProject && F.fieldName().compare(QLatin1String("Company_id"), Qt::CaseInsensitive) == 0;
}

// Brings the project's company into the row while the company still follows. A project of company
// 12 sets Company_id to 12; emptying the project afterwards empties the company too, because both
// values are written even when nothing was found.
void TfrmTaskEdit::projectChanged()
{
    if (!rowEditing())
        return;
    DataSet& d = *row();
    copyName(edtSale, "SaleName");
    const Field& sale = d.fieldByName(QStringLiteral("Sale_id"));
    // Tested after the project's name is copied: the name must change with the project even when
    // the company no longer follows it.
    if (!CompanyFollowsProject || !dmSales)
        return;
    QVariant company;
    QVariant companyName;
    ClientDataSet& sales = dmSales->cdSaleLookup();
    // locate moves the list to the project's record, and the two reads below depend on that
    // position.
    if (!sale.isNull() && sales.isActive() && sales.locate(QStringLiteral("ID"), sale.value())) {
        company = sales.fieldByName(QStringLiteral("Company_id")).value();
        companyName = sales.fieldByName(QStringLiteral("CompanyName")).value();
    }
    d.fieldByName(QStringLiteral("Company_id")).setValue(company);
    d.fieldByName(QStringLiteral("CompanyName")).setValue(companyName);
}

// Runs for a type picked in the frame, one set by a step and the one found at opening. It copies
// the type's name and limits the results to the type.
void TfrmTaskEdit::TaskTypeChange()
{
    if (!rowEditing() || !dmTask)
        return;
    DataSet& d = *row();
    const Field& type = d.fieldByName(QStringLiteral("Type_id"));
    ClientDataSet& types = dmTask->cdTaskType();
    if (!type.isNull() && types.isActive() && types.locate(QStringLiteral("ID"), type.value()))
        d.fieldByName(QStringLiteral("TypeName")).setValue(types.fieldByName(QStringLiteral("Name")).value());
    // Without a type the result filter is left as it stands; processItemChanged calls
    // RestrictResults itself when no step is found.
    if (!type.isNull())
        RestrictResults();
}

// Brings the row in line with its new TaskState_ID, which must be written beforehand. Every call
// copies the state's properties and stamps who changed it and when. Only with UserAction are the
// completion and the result touched as well, so a state given in advance for a new task does not
// wipe values given with it.
void TfrmTaskEdit::TaskStateChange(bool UserAction)
{
    if (!rowEditing() || !dmTask)
        return;
    DataSet& d = *row();
    ClientDataSet& states = dmTask->cdTaskState();
    const Field& state = d.fieldByName(QStringLiteral("TaskState_ID"));
    const bool found = !state.isNull() && locateRereading(states, QStringLiteral("ID"), state.value());
    bool finishing = false;
    if (found) {
        d.fieldByName(QStringLiteral("StateName")).setValue(states.fieldByName(QStringLiteral("Name")).value());
        // ValidateAndStore later reads isFinish from the row and not from the list, so this copy
        // decides whether the task is saved as finished.
        for (const char* name : {"Color", "isStart", "isFinish"})
            d.fieldByName(QString::fromLatin1(name)).setValue(states.fieldByName(QString::fromLatin1(name)).value());
        finishing = idOf(states.fieldByName(QStringLiteral("isFinish"))) == 1;
    }
    d.fieldByName(QStringLiteral("StatusChangedName")).setAsString(CurrentUserName);
    d.fieldByName(QStringLiteral("StatusChangedBy_id")).setAsInteger(CurrentUserID);
    d.fieldByName(QStringLiteral("StatusChangedAt")).setAsDateTime(nowToTheSecond());
    showStatusChanged();
    // A state that is not in the list counts as not finishing, which locks the result.
    enableResult(found && finishing);
    if (!UserAction)
        return;
    // Choosing a finishing state sets the completion moment and 100 percent. Choosing another one
    // afterwards empties the moment and the result but leaves the percentage at 100 for the user
    // to change.
    if (finishing) {
        d.fieldByName(QStringLiteral("CompletedDateTime")).setAsDateTime(nowToTheSecond());
        d.fieldByName(QStringLiteral("DonePercent")).setAsInteger(100);
    } else {
        for (const char* name : {"Result_id", "ResultName", "CompletedDateTime"})
            d.fieldByName(QString::fromLatin1(name)).clear();
    }
    // The completion box is not bound, so it has to be refreshed after the field is set or
    // cleared.
    showCompletion();
}

// Shows the name, two spaces and the moment. findField gives null for an absent field, so a
// missing row, field or moment simply leaves its part of the text empty.
void TfrmTaskEdit::showStatusChanged()
{
    DataSet* d = row();
    const Field* by = d ? d->findField(QStringLiteral("StatusChangedName")) : nullptr;
    const Field* at = d ? d->findField(QStringLiteral("StatusChangedAt")) : nullptr;
    lblStatusChanged->setText((by ? by->asString() : QString())
                              + (!at || at->isNull() ? QString()
                                                     : QStringLiteral("  ") + formatShortDateTime(at->asDateTime())));
}

void TfrmTaskEdit::showCompletion()
{
    const Field* completed = row() ? row()->findField(QStringLiteral("CompletedDateTime")) : nullptr;
    edtCompletedDate->setText(!completed || completed->isNull()
                                  ? QString()
                                  : formatShortDateTime(completed->asDateTime()));
}

// Limits the result list in two steps: a query collects the allowed ids, then a filter on the
// lookup list hides the others. If the row holds result 9 and the query gives 4 and 7, the result
// and its name are cleared. It also sets ItemHasNoLinks, which ValidateAndStore needs, so it has
// to run after each change of step or type.
void TfrmTaskEdit::RestrictResults()
{
    // Reset first, so that it stays false for a task without a step and after an early return.
    ItemHasNoLinks = false;
    DataSet* d = row();
    if (!d || !dmTask || !dmConnection)
        return;
    const Field& type = d->fieldByName(QStringLiteral("Type_id"));
    const Field& item = d->fieldByName(QStringLiteral("ProcessItem_id"));
    Connection& db = dmConnection->ADOConnection();
    bool byLinks = false;
    // A step without outgoing links puts no limit on the results: byLinks stays false and only the
    // type narrows the list. Otherwise the user would face an empty list on the last step of a
    // process.
    if (!item.isNull()) {
        SqlQuery count(&db);
        count.setSql(QStringLiteral("SELECT COUNT(id) FROM cm_ProcessItemLink WHERE StartItem_id = :StartItem_id"));
        count.paramByName(QStringLiteral("StartItem_id")).setAsInteger(item.asInteger());
        count.open();
        byLinks = count.field(0).asInteger() > 0;
        ItemHasNoLinks = !byLinks;
    }
    // only the results that lead somewhere from the step, of the task's type
    QString sql = QStringLiteral("SELECT cm_TaskResult.id, cm_TaskResult.Name FROM cm_TaskResult WHERE 1 = 1");
    // The condition 1 = 1 in the text above lets each optional part be added with AND, whichever
    // of them are present.
    if (byLinks)
        sql += QStringLiteral(" AND cm_TaskResult.id IN (SELECT TaskResult_id FROM cm_ProcessItemLink "
                              "WHERE StartItem_id = :StartItem_id)");
    if (!type.isNull())
        sql += QStringLiteral(" AND cm_TaskResult.TaskType_id = :TaskType_id");
    sql += QStringLiteral(" ORDER BY cm_TaskResult.Name");
    // The query is closed before its connection and text are replaced, since it may still be open
    // from the previous call.
    m_qrTRes->close();
    m_qrTRes->setConnection(&db);
    m_qrTRes->setSql(sql);
    // Parameters are set after the text and under the same conditions that added them, so none is
    // set that the statement does not contain.
    if (byLinks)
        m_qrTRes->paramByName(QStringLiteral("StartItem_id")).setAsInteger(item.asInteger());
    if (!type.isNull())
        m_qrTRes->paramByName(QStringLiteral("TaskType_id")).setAsInteger(type.asInteger());
    m_qrTRes->open();
    QSet<qint64> allowed;
    for (m_qrTRes->first(); !m_qrTRes->eof(); m_qrTRes->next())
        allowed.insert(m_qrTRes->field(0).asInteger());
    ClientDataSet& results = dmTask->cdTaskResult();
    if (!results.isActive())
        results.open();
    // The set is captured by value because the predicate outlives this call: it stays on the list
    // until FinishEditing removes it.
    results.setFilterPredicate([allowed](const DataSet& r) {
        const Field* id = r.findField(QStringLiteral("ID"));
        return id && allowed.contains(idOf(*id));
    });
    results.setFiltered(true);
    const Field& result = d->fieldByName(QStringLiteral("Result_id"));
    // A result that is no longer allowed is dropped only while the row is being edited; a row that
    // is merely shown keeps its value.
    if (!result.isNull() && d->isEditing() && !allowed.contains(result.asInteger())) {
        d->fieldByName(QStringLiteral("Result_id")).clear();
        d->fieldByName(QStringLiteral("ResultName")).clear();
    }
}

// Follows a process chosen by the user: loads its steps, drops a step that is not among them and
// then applies the rest through processItemChanged. PrepareEditor does not use it, because opening
// a task must not drop its step.
void TfrmTaskEdit::LoadProcessItems()
{
    DataSet* d = row();
    if (!d || !dmTask)
        return;
    const Field& process = d->fieldByName(QStringLiteral("Process_id"));
    // Without a process the id passed is 0. The steps are loaded before the editing test, so the
    // list matches the row even when nothing may be written.
    dmTask->OpenProcessItems(idOf(process));
    if (!d->isEditing())
        return;
    const Field& item = d->fieldByName(QStringLiteral("ProcessItem_id"));
    // For example, with step 31 of one process in the row, choosing a process that has no step 31
    // makes locate fail, and the step is cleared with its name. An emptied process clears the step
    // in any case.
    if (process.isNull() || (!item.isNull() && !dmTask->cdProcessItem().locate(QStringLiteral("id"), item.value()))) {
        d->fieldByName(QStringLiteral("ProcessItem_id")).clear();
        d->fieldByName(QStringLiteral("ProcessItemName")).setAsString(QString());
    }
    processItemChanged();
}

// Applies the chosen step to the task: its type, its name and its recommended time. Without a
// step, or with one that is not in the list, only the results are limited again.
void TfrmTaskEdit::processItemChanged()
{
    DataSet* d = row();
    if (!d || !dmTask)
        return;
    UpdateDurationInfo();
    const Field& item = d->fieldByName(QStringLiteral("ProcessItem_id"));
    ClientDataSet& items = dmTask->cdProcessItem();
    const bool found = !item.isNull() && items.isActive() && items.locate(QStringLiteral("id"), item.value());
    if (found && d->isEditing()) {
        d->fieldByName(QStringLiteral("Type_id")).setValue(items.fieldByName(QStringLiteral("TaskType_id")).value());
        d->fieldByName(QStringLiteral("TypeName")).setValue(items.fieldByName(QStringLiteral("TaskTypeName")).value());
        d->fieldByName(QStringLiteral("ProcessItemName")).setValue(items.fieldByName(QStringLiteral("Name")).value());
        m_addInfo->SetSubjectType(int(items.fieldByName(QStringLiteral("TaskType_id")).asInteger()));
        // Comes after Type_id is written, since TaskTypeChange reads the type from the row, and
        // RestrictResults reads both type and step from it.
        TaskTypeChange();
        // An existing task counts as having a typed name from the start, so only a new task whose
        // name the user has not typed takes the step's name.
        if (!m_nameTyped)
            d->fieldByName(QStringLiteral("Name")).setValue(items.fieldByName(QStringLiteral("Name")).value());
    } else {
        RestrictResults();
    }
    // the step decides the type
    m_addInfo->SetSubjTypeEditable(edtName->isEnabled() && !edtName->isReadOnly() && item.isNull());
    // While the form is hidden the type's fields are not built here; PrepareEditor builds them
    // itself afterwards.
    if (isVisible())
        m_addInfo->BuildFieldEditors();
}

// Joins the two editors into one moment cut to the minute. This, not the row's StartDateTime, is
// the current start while the form is open, since the editors are not bound.
QDateTime TfrmTaskEdit::startFromEditors() const
{
    return QDateTime(edtStartDate->date(), minutesOnly(edtStartTime->time()));
}

QDateTime TfrmTaskEdit::endFromEditors() const
{
    return QDateTime(edtEndDate->date(), minutesOnly(edtEndTime->time()));
}

// Refreshes what depends on start and end: the overall time and the hint bar. During PrepareEditor
// it does nothing, as the four editors are set one after another and would pass through
// meaningless pairs; PrepareEditor calls it again at the end.
void TfrmTaskEdit::UpdateDurationInfo()
{
    if (m_preparing)
        return;
    const QDateTime start = startFromEditors();
    const QDateTime end = endFromEditors();
    // 0 stands for "no recommendation" and keeps the bar hidden: no step, a step that is not in
    // the list, or one without a duration.
    qint64 duration = 0;
    if (DataSet* d = row(); d && dmTask && d->isActive()) {
        const Field& item = d->fieldByName(QStringLiteral("ProcessItem_id"));
        ClientDataSet& items = dmTask->cdProcessItem();
        if (!item.isNull() && items.isActive() && items.locate(QStringLiteral("id"), item.value()))
            duration = idOf(items.fieldByName(QStringLiteral("duration")));
    }
    // The bar appears when the end differs in either direction from the start plus the step's
    // interval.
    const bool wanted = duration > 0 && AddProcessInterval(start, duration) != end;
    // the end a millisecond later, so that a whole number of minutes is kept
    const int minutes = int(start.msecsTo(end.addMSecs(1)) / 60000);
    int hours = 0;
    int mins = 0;
    QString text;
    // From 09:00 to 14:00 the count is 300 minutes. An end before the start gives a negative
    // count, which is shown as 0.
    MinutesToHoursText(std::max(0, minutes), hours, mins, text);
    lblWorkedTime->setText(text);
    if (wanted)
        lblDuration->setText(TranslateText(QStringLiteral("msgTaskExecutionRecommendedTime"),
                                           IntervalToText(int(duration))));
    pnlDateChange->setVisible(wanted);
}

// Moves the end to the start plus the step's recommended interval. The row and the editors are
// both written, because the date editors are not bound and would otherwise keep showing the old
// end, which ValidateAndStore would then store.
void TfrmTaskEdit::CorrectDuration()
{
    DataSet* d = row();
    if (!d || !dmTask)
        return;
    const Field& item = d->fieldByName(QStringLiteral("ProcessItem_id"));
    ClientDataSet& items = dmTask->cdProcessItem();
    if (item.isNull() || !items.locate(QStringLiteral("id"), item.value()))
        return;
    const qint64 duration = idOf(items.fieldByName(QStringLiteral("duration")));
    // Without a positive duration there is nothing to recommend, and the end stays as it is.
    if (duration <= 0)
        return;
    const QDateTime end = AddProcessInterval(startFromEditors(), duration);
    if (d->isEditing())
        d->fieldByName(QStringLiteral("EndDateTime")).setAsDateTime(end);
    edtEndDate->setDate(end.date());
    edtEndTime->setTime(end.time());
    // With the end now matching the recommendation, this call hides the bar.
    UpdateDurationInfo();
}

// Sets the form up for the current row at each showing. The order matters: flags and lookup lists
// first, then defaults for a new row or the stored values of an existing one, then the unbound
// editors, and only after m_preparing falls the cascades for type and step. Preset values come
// last, so that the defaults cannot overwrite them.
void TfrmTaskEdit::PrepareEditor()
{
    DataSet* d = row();
    if (!d || !dmTask)
        return;
    // While this is set, changes in the name box do not count as typing and the duration is not
    // recalculated.
    m_preparing = true;
    // FinishEditing switches the data source off at closing, so each showing has to switch it on
    // again.
    dsMainEdit()->setEnabled(true);
    dmTask->OpenLookups();
    // These flags belong to one showing; left from the task before, they would stop the company or
    // the name from being filled.
    CompanyFollowsProject = true;
    m_nameTyped = false;
    JustFinished = false;
    if (dmSales)
        dmSales->RefreshLookups();
    if (dmMarketing)
        dmMarketing->RefreshLookups();
    if (edtName->isVisible() && edtName->isEnabled())
        edtName->setFocus();

    ClientDataSet& states = dmTask->cdTaskState();
    const Field& state = d->fieldByName(QStringLiteral("TaskState_ID"));
    // a state another user added after the list was read is found too
    const bool stateFound = !state.isNull() && locateRereading(states, QStringLiteral("ID"), state.value());
    // Remembers the state at opening. FinishEditing compares it with the state at closing to tell
    // a task finished just now from one that already was.
    WasFinished = stateFound && idOf(states.fieldByName(QStringLiteral("isFinish"))) == 1;
    enableResult(WasFinished);

    m_isNew = d->state() == DataSet::State::Insert;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime nowMinutes(now.date(), minutesOnly(now.time()));
    const TSystemSettings settings = dmTask->Settings();
    // Most defaults are written only into empty fields, so a responsible, state, type or date
    // already given to the new row is kept. isTask and isAppointment are set regardless.
    if (m_isNew) {
        d->fieldByName(QStringLiteral("isTask")).setAsInteger(1);
        d->fieldByName(QStringLiteral("isAppointment")).setAsInteger(NewTaskInSchedule ? 1 : 0);
        if (d->fieldByName(QStringLiteral("Manager_ID")).isNull())
            d->fieldByName(QStringLiteral("Manager_ID")).setAsInteger(CurrentUserID);
        // Needed after the id is set by code: the box's activated signal does not fire then, and
        // the name and department would stay empty.
        responsibleChanged();
        ClientDataSet& priorities = dmTask->cdTaskPriority();
        // Takes the record the priority list stands on, provided the list has any.
        if (d->fieldByName(QStringLiteral("Priority_id")).isNull() && !priorities.isEmpty()) {
            d->fieldByName(QStringLiteral("Priority_id")).setValue(priorities.fieldByName(QStringLiteral("id")).value());
            d->fieldByName(QStringLiteral("PriorityName")).setValue(priorities.fieldByName(QStringLiteral("Name")).value());
        }
        if (state.isNull()) {
            // The starting state is applied as if the user had chosen it. A state already in the
            // row gets the other call, which leaves a result or completion moment given with it
            // untouched.
            if (states.locate(QStringLiteral("isStart"), QVariant(qlonglong(1)))) {
                d->fieldByName(QStringLiteral("TaskState_ID")).setValue(states.fieldByName(QStringLiteral("ID")).value());
                TaskStateChange(true);
            }
        } else {
            TaskStateChange(false);
        }
        ClientDataSet& types = dmTask->cdTaskType();
        // Only the id is set here; TaskTypeChange further down adds the type's name.
        if (d->fieldByName(QStringLiteral("Type_id")).isNull() && !types.isEmpty())
            d->fieldByName(QStringLiteral("Type_id")).setValue(types.fieldByName(QStringLiteral("ID")).value());
        const Field& start = d->fieldByName(QStringLiteral("StartDateTime"));
        const QDateTime startAt = start.isNull() ? nowMinutes
                                                 : QDateTime(start.asDateTime().date(), minutesOnly(start.asDateTime().time()));
        // Without a given end, a start at 22:30 leads to an end at 03:30 on the next day.
        const Field& end = d->fieldByName(QStringLiteral("EndDateTime"));
        // five hours later by default; the date follows past midnight
        const QDateTime endAt = end.isNull() ? startAt.addSecs(5 * 3600)
                                             : QDateTime(end.asDateTime().date(), minutesOnly(end.asDateTime().time()));
        edtStartDate->setDate(startAt.date());
        edtStartTime->setTime(startAt.time());
        edtEndDate->setDate(endAt.date());
        edtEndTime->setTime(endAt.time());
        const Field& alarm = d->fieldByName(QStringLiteral("AlarmDateTime"));
        // A new task starts with the responsible's reminder unticked. The given alarm, or else the
        // start, only stands ready in the editors for when the box is ticked.
        chbRemind->setChecked(false);
        const QDateTime remindAt = alarm.isNull() ? startAt : alarm.asDateTime();
        edtRemindDate->setDate(remindAt.date());
        edtRemindTime->setTime(remindAt.time());
        const Field& author = d->fieldByName(QStringLiteral("AlarmAuthorDateTime"));
        const QDateTime authorAt = author.isNull() ? endAt : author.asDateTime();
        edtRemindAuthorDate->setDate(authorAt.date());
        edtRemindAuthorTime->setTime(authorAt.time());
        // Ticked by default when the setting asks for it and the task is for somebody else; nobody
        // is reminded of a task he gives himself. The suggested moment is the end of the task.
        chbRemindAuthor->setChecked(settings.SetAuthorReminder
                                    && idOf(d->fieldByName(QStringLiteral("Manager_ID"))) != CurrentUserID);
        if (d->fieldByName(QStringLiteral("DonePercent")).isNull())
            d->fieldByName(QStringLiteral("DonePercent")).setAsInteger(0);
        // A new task has no earlier dates, so CheckTaskDates is given invalid ones.
        m_openedStart = m_openedEnd = QDateTime();
    } else {
        m_nameTyped = true;
        const QDateTime startAt = d->fieldByName(QStringLiteral("StartDateTime")).asDateTime();
        const QDateTime endAt = d->fieldByName(QStringLiteral("EndDateTime")).asDateTime();
        edtStartDate->setDate(startAt.date());
        edtStartTime->setTime(minutesOnly(startAt.time()));
        edtEndDate->setDate(endAt.date());
        edtEndTime->setTime(minutesOnly(endAt.time()));
        // Kept to the minute, like the values read from the editors, so that leftover seconds
        // cannot make untouched dates look changed when CheckTaskDates gets both.
        m_openedStart = QDateTime(startAt.date(), minutesOnly(startAt.time()));
        m_openedEnd = QDateTime(endAt.date(), minutesOnly(endAt.time()));
        const Field& alarm = d->fieldByName(QStringLiteral("AlarmDateTime"));
        // The tick mirrors whether the field has a value. Without one, the editors offer the
        // start, and for the author below the end.
        chbRemind->setChecked(!alarm.isNull());
        const QDateTime remindAt = alarm.isNull() ? startAt : alarm.asDateTime();
        edtRemindDate->setDate(remindAt.date());
        edtRemindTime->setTime(minutesOnly(remindAt.time()));
        const Field& author = d->fieldByName(QStringLiteral("AlarmAuthorDateTime"));
        chbRemindAuthor->setChecked(!author.isNull());
        const QDateTime authorAt = author.isNull() ? endAt : author.asDateTime();
        edtRemindAuthorDate->setDate(authorAt.date());
        edtRemindAuthorTime->setTime(minutesOnly(authorAt.time()));
        // only an administrator or the task's author moves a task without the setting
        const bool datesEditable = CurrentUserIsAdmin || settings.UserCanChangeTaskDate
            || idOf(d->fieldByName(QStringLiteral("RecordCreator_id"))) == CurrentUserID;
        for (QWidget* w : std::initializer_list<QWidget*>{edtStartDate, edtStartTime, edtEndDate, edtEndTime})
            w->setEnabled(datesEditable && RecordEditable);
    }
    // Needed because the branch above may have locked these editors for an existing task shown
    // earlier in the same form.
    if (m_isNew)
        for (QWidget* w : std::initializer_list<QWidget*>{edtStartDate, edtStartTime, edtEndDate, edtEndTime})
            w->setEnabled(true);
    chbShowInShedule->setChecked(idOf(d->fieldByName(QStringLiteral("isAppointment"))) == 1);
    showCompletion();
    showStatusChanged();

    // the type's results, the reminders and the process
    if (dmMain) {
        ClientDataSet& contacts = dmMain->cdContactLookup();
        if (!contacts.isActive())
            contacts.open();
        // Leaves only workers to choose as responsible. The list belongs to dmMain, so
        // FinishEditing switches the filter off again.
        contacts.setFilter(QStringLiteral("IsWorker=1"));
        contacts.setFiltered(true);
    }
    // 135 minutes show as 2 and 15; an empty field shows as 0 and 0.
    const int realWork = int(idOf(d->fieldByName(QStringLiteral("RealWork"))));
    edtRealH->setValue(realWork / 60);
    edtRealM->setValue(realWork % 60);
    m_addInfo->setSubjectTypes(dmTask->cdTaskType());
    if (dmConnection)
        m_addInfo->Bind();
    // Has to come before the calls below, since processItemChanged updates the duration and that
    // does nothing while the flag is set.
    m_preparing = false;
    TaskTypeChange();
    enableReminders();
    // the steps of the process (without clearing a step the task has)
    dmTask->OpenProcessItems(idOf(d->fieldByName(QStringLiteral("Process_id"))));
    processItemChanged();
    // Called here without the visibility test made in processItemChanged, so the type's fields
    // exist before the preset values are put into them.
    m_addInfo->BuildFieldEditors();
    if (!PresetAddInfoValues.isEmpty())
        m_addInfo->SetValues(PresetAddInfoValues);
    UpdateDurationInfo();
    // A state asked for by the opener is applied once: the flag falls first, so the next showing
    // does not repeat it. It is treated as the user's choice, so a finishing state sets the
    // completion and unlocks the result, which then takes the focus.
    if (PresetStatePending) {
        PresetStatePending = false;
        d->fieldByName(QStringLiteral("TaskState_ID")).setAsInteger(PresetStateId);
        TaskStateChange(true);
        if (edtResult->isVisible() && edtResult->isEnabled())
            edtResult->setFocus();
    }
}

// Writes the unbound editors into the row and checks the task, returning true when it may be
// saved. The first failing check shows its message and ends the method. Values written before that
// stay in the row, which remains in editing, so the user can correct the task and press OK again.
bool TfrmTaskEdit::ValidateAndStore()
{
    // Cleared first, so that each refusal below leaves it false.
    OkAccepted = false;
    DataSet* d = row();
    if (!d || !d->isEditing() || !dmTask)
        return false;
    const auto warn = [](const char* key) { ShowMessageDlg(tr_(key), mtWarning, MsgButtons::OK, 0); };
    // An existing task's value that its editors show as stored is left as
    // it was read: its editors drop seconds and show no work as 0, and
    // writing that back would change a time nobody touched, or put it over
    // what another user stored meanwhile (a reminder dismissed, a timer's
    // work).
    const auto shownAsStored = [this](const Field& field, const QDateTime& shown) {
        // For example, a stored 14:35:42 shown as 14:35 counts as unchanged and keeps its seconds,
        // while 14:40 is written as 14:40:00. A new task or an empty field is written in any case.
        if (m_isNew || field.isNull())
            return false;
        const QDateTime stored = field.asDateTime();
        return QDateTime(stored.date(), minutesOnly(stored.time())) == shown;
    };
    const auto storeMoment = [&shownAsStored](Field& field, const QDateTime& shown) {
        if (!shownAsStored(field, shown))
            field.setAsDateTime(shown);
    };
    Field& realWork = d->fieldByName(QStringLiteral("RealWork"));
    // 2 hours and 15 minutes give 135. An empty field reads as 0, so an existing task whose boxes
    // show no work keeps its field empty.
    const int work = edtRealH->value() * 60 + edtRealM->value();
    if (m_isNew || idOf(realWork) != work)
        realWork.setAsInteger(work);
    // A process alone does not say where the task stands in it, so a step is required with it.
    if (!d->fieldByName(QStringLiteral("Process_id")).isNull() && d->fieldByName(QStringLiteral("ProcessItem_id")).isNull()) {
        warn("msgTaskNeedSelectProcess");
        return false;
    }
    const QDateTime start = startFromEditors();
    const QDateTime end = endFromEditors();
    if (!start.isValid() || !end.isValid()) {
        warn("msgWrongDate");
        return false;
    }
    storeMoment(d->fieldByName(QStringLiteral("StartDateTime")), start);
    storeMoment(d->fieldByName(QStringLiteral("EndDateTime")), end);
    // Unticking the box is how a reminder is removed: the field becomes empty, and at the next
    // opening the box shows unticked.
    Field& alarm = d->fieldByName(QStringLiteral("AlarmDateTime"));
    if (chbRemind->isChecked())
        storeMoment(alarm, QDateTime(edtRemindDate->date(), minutesOnly(edtRemindTime->time())));
    else
        alarm.clear();
    Field& author = d->fieldByName(QStringLiteral("AlarmAuthorDateTime"));
    if (chbRemindAuthor->isChecked())
        storeMoment(author, QDateTime(edtRemindAuthorDate->date(), minutesOnly(edtRemindAuthorTime->time())));
    else
        author.clear();
    // an empty flag shows unticked: left unticked, it stays empty
    Field& inSchedule = d->fieldByName(QStringLiteral("isAppointment"));
    if (m_isNew || chbShowInShedule->isChecked() != (idOf(inSchedule) == 1))
        inSchedule.setAsInteger(chbShowInShedule->isChecked() ? 1 : 0);
    // An entry that is not a task must at least be shown in the schedule. A new row has isTask set
    // to 1 by PrepareEditor and passes.
    if (idOf(d->fieldByName(QStringLiteral("isTask"))) != 1 && !chbShowInShedule->isChecked()) {
        warn("msgTaskNeedToDisplayTask");
        return false;
    }
    // the responsible must be one of the users
    const Field& manager = d->fieldByName(QStringLiteral("Manager_ID"));
    if (dmMain && !manager.isNull()) {
        // The box offers contacts, but the check goes against the separate list of workers, so a
        // contact can be in the box and still be refused here.
        ClientDataSet& workers = dmMain->cdWorkerLookup();
        if (!workers.isActive())
            workers.open();
        if (!locateRereading(workers, QStringLiteral("ID"), manager.value())) { // a worker added meanwhile too
            warn("msgTaskResponsibleMustBeUser");
            return false;
        }
    }
    // The rules themselves are in CheckTaskDates, which gets the new and the opened dates with the
    // user's rights. It returns the key of a message, or an empty string when the dates are
    // accepted.
    TTaskDateCheck check;
    check.Start = start;
    check.End = end;
    check.IsNew = m_isNew;
    check.OldStart = m_openedStart;
    check.OldEnd = m_openedEnd;
    check.IsAdmin = CurrentUserIsAdmin;
    check.UserCanCreateTaskInPast = dmTask->Settings().UserCanCreateTaskInPast;
    const QString refused = CheckTaskDates(check);
    if (!refused.isEmpty()) {
        ShowMessageDlg(TranslateText(refused), mtWarning, MsgButtons::OK, 0);
        if (edtStartDate->isVisible() && edtStartDate->isEnabled())
            edtStartDate->setFocus();
        return false;
    }
    // Read from the row, where TaskStateChange put it. A task that is not finished loses its
    // result and completion moment below, whatever the fields held.
    const bool finished = idOf(d->fieldByName(QStringLiteral("isFinish"))) != 0;
    if (finished) {
        // a finished task keeps the time its running timer counted
        TdmTask::StopWorkTimer(*d, QDateTime::currentDateTime());
    } else {
        for (const char* name : {"Result_id", "CompletedDateTime", "ResultName"})
            d->fieldByName(QString::fromLatin1(name)).clear();
    }
    // The question further down is asked only when four things hold together: the result box is
    // enabled, the task has a step, no result is chosen, and the step has links. If one of them
    // fails, the task is accepted at once.
    if (!edtResult->isEnabled() || d->fieldByName(QStringLiteral("ProcessItem_id")).isNull()
        || !d->fieldByName(QStringLiteral("Result_id")).isNull() || ItemHasNoLinks) {
        OkAccepted = true;
        return true;
    }
    // finished on a step with links but without a result: the process stops here
    if (ShowMessageDlg(FormatPercentS(tr_("msgProcessWillbeStoped"), {edtProcess_id->currentText()}),
                       mtConfirmation, MsgButtons::YesNo, 0)
        == ModalResult::mrYes)
        return false;
    // Reached for any answer but Yes; Yes returns to the form with the task unsaved.
    OkAccepted = true;
    return true;
}

// Undoes what PrepareEditor set up and notes whether the task was finished during this showing:
// JustFinished is true only when the state is a finishing one now and was not at opening.
void TfrmTaskEdit::FinishEditing()
{
    if (!dmTask)
        return;
    DataSet* d = row();
    bool finishing = false;
    // An empty or closed data set has no state to read, so it counts as not finishing.
    if (d && d->isActive() && !d->isEmpty()) {
        const Field& state = d->fieldByName(QStringLiteral("TaskState_ID"));
        ClientDataSet& states = dmTask->cdTaskState();
        finishing = !state.isNull() && locateRereading(states, QStringLiteral("ID"), state.value())
            && idOf(states.fieldByName(QStringLiteral("isFinish"))) == 1;
    }
    JustFinished = finishing && !WasFinished;
    // The result list belongs to dmTask; left filtered, it would go on hiding results from its
    // other users.
    dmTask->cdTaskResult().setFiltered(false);
    dmTask->cdTaskResult().setFilterPredicate({});
    dsMainEdit()->setEnabled(false);
    if (dmMain)
        dmMain->cdContactLookup().setFiltered(false);
}

void TfrmTaskEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    PrepareEditor();
}

void TfrmTaskEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    FinishEditing();
}

// The enabled state of the Cancel button is itself the flag here, so the rule also covers other
// ways of closing that do not end in mrOk.
bool TfrmTaskEdit::FormCloseQuery(int Result)
{
    // a follow-up task that must be confirmed cannot be cancelled
    if (Result != ModalResult::mrOk && !btnCancel()->isEnabled())
        return false;
    return TfrmEditTemplate::FormCloseQuery(Result);
}

void TfrmTaskEdit::btnOKClick()
{
    // Moving the focus to OK makes Qt's date, time and number editors take over text still being
    // typed, which pressing OK from the keyboard may not do. It has to come before
    // ValidateAndStore reads them.
    if (isVisible() && btnOK()->isEnabled())
        btnOK()->setFocus(Qt::OtherFocusReason);
    // On a refusal the base class is not called, so the form stays open with the user's input.
    if (!ValidateAndStore())
        return;
    TfrmEditTemplate::btnOKClick();
    // Lifts the ban on cancelling after the task is accepted, so that it does not carry over to
    // the next task shown in this form.
    btnCancel()->setEnabled(true);
}

} // namespace vcrm

#include "moc_TfrmTaskEdit.cpp"
