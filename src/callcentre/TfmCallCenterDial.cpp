/*
 * Shows a panel from which the operator dials either a typed number or a phone of an employee,
 * contact or company. The checked radio button holds the mode, and entering a field switches to
 * the mode of that field. Choosing a subject loads its phones from the database, and the number to
 * dial is then read from the list item's data, or from the typed text in number mode. Dialling and
 * cancelling go through the call processor, which is given the dial's context before the server is
 * told to dial. m_updating marks the stretches where a list is being refilled, so that the signals
 * this raises do not refresh the panel. Used numbers are kept in the registry as a history shared
 * between instances of the program.
 */
#include "callcentre/TfmCallCenterDial.h"

#include "callcentre/TdmCallCenter.h"

#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CorbaText.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TfmCallDetails.h"
#include "controls/ControlTypes.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace vcrm {

// The panel built last. The constructor sets it; Close and the destructor clear it only when it
// still names the panel in question, so that an older panel going away does not hide a newer one.
TfmCallCenterDial* fmCallCenterDial = nullptr;

namespace {

// The key passes through Latin-1, so captions given here must be plain Latin-1 text.
QString translated(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

// Dereferences dmConnection without a check: fillSubjects and loadPhones test it for null before
// they come here.
Connection& db()
{
    return dmConnection->ADOConnection();
}

} // namespace

TfmCallCenterDial::TfmCallCenterDial(TWebTabSheet* Sheet)
    : TfmExtraTemplate(Sheet)
{
    setObjectName(QStringLiteral("fmCallCenterDial"));
    // The controls go into the base class's own layout, so that layout must already exist here and
    // be a QVBoxLayout.
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    auto* pnlControls = new QWidget(this);
    pnlControls->setObjectName(QStringLiteral("pnlControls"));
    auto* grid = new QGridLayout(pnlControls);
    grid->setContentsMargins(0, 0, 0, 0);
    lblSelectCallType = new QLabel(translated("Select call type"), pnlControls);
    QFont bold = lblSelectCallType->font();
    bold.setBold(true);
    lblSelectCallType->setFont(bold);
    grid->addWidget(lblSelectCallType, 0, 0);
    // Row 0 is the heading. Each helper below takes the next free row, so the order of the calls
    // is the order on the screen: the fields fill rows 1 to 11, the buttons row 12, and row 13
    // takes the spare height.
    int row = 1;
    const auto radio = [&](const char* name, const char* caption) {
        auto* r = new QRadioButton(translated(caption), pnlControls);
        r->setObjectName(QString::fromLatin1(name));
        grid->addWidget(r, row++, 0);
        return r;
    };
    const auto phones = [&](const char* name) {
        auto* list = new RefillingComboBox(pnlControls); // read again before it drops down
        list->setObjectName(QString::fromLatin1(name));
        list->setMaxVisibleItems(10);
        grid->addWidget(list, row++, 0);
        return list;
    };
    const auto subject = [&](const char* name) {
        auto* edit = new TCallPickEdit(pnlControls);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxVisibleItems(10);
        grid->addWidget(edit, row++, 0);
        return edit;
    };
    rbPhoneNumberDial = radio("rbPhoneNumberDial", "ccPhoneNumberDial");
    edPhoneNumber = new QComboBox(pnlControls);
    edPhoneNumber->setObjectName(QStringLiteral("edPhoneNumber"));
    edPhoneNumber->setEditable(true);
    // Pressing Enter must not add the text to the list: SavePhoneHistory alone decides the order
    // and content of the history.
    edPhoneNumber->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box completes what is typed from its items by default. Here that would
    // turn a short number into a longer one from the history, and the wrong number would be
    // dialled.
    edPhoneNumber->setCompleter(nullptr);
    edPhoneNumber->setMaxVisibleItems(10);
    grid->addWidget(edPhoneNumber, row++, 0);
    rbEmployeeDial = radio("rbEmployeeDial", "ccEmployeeDial");
    edEmployee = subject("edEmployee");
    auto* employeePhones = phones("edEmployeePhone");
    edEmployeePhone = employeePhones;
    rbContactDial = radio("rbContactDial", "ccContactDial");
    edContact = subject("edContact");
    auto* contactPhones = phones("edContactPhone");
    edContactPhone = contactPhones;
    rbCompanyDial = radio("rbCompanyDial", "ccCompanyDial");
    edCompany = subject("edCompany");
    auto* companyPhones = phones("edCompanyPhone");
    edCompanyPhone = companyPhones;
    rbPhoneNumberDial->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnDial = new QToolButton(pnlControls);
    btnDial->setObjectName(QStringLiteral("btnDial"));
    btnDial->setText(translated("Dial"));
    btnDial->setMinimumWidth(80);
    btnCancel = new QToolButton(pnlControls);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setText(translated("Cancel"));
    btnCancel->setMinimumWidth(80);
    buttons->addWidget(btnDial);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row++, 0);
    grid->setRowStretch(row, 1);
    outer->addWidget(pnlControls, 1);

    // a field the user enters switches to its mode
    for (QWidget* field : std::initializer_list<QWidget*>{edPhoneNumber, edEmployee, edEmployeePhone, edContact,
                                                          edContactPhone, edCompany, edCompanyPhone}) {
        // The line edit inside an editable combo box is a widget of its own and gets the focus and
        // mouse events itself, so it needs the filter as well as the combo box.
        field->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
    // The clicked signal comes from the user only, not from setChecked. Code that checks a button
    // itself, such as eventFilter and SetDialType, therefore has to refresh the panel on its own.
    for (QRadioButton* r : {rbPhoneNumberDial, rbEmployeeDial, rbContactDial, rbCompanyDial})
        connect(r, &QRadioButton::clicked, this, [this] {
            UpdateContents();
            moveFocus();
        });
    for (TDialSubjectType type : {TDialSubjectType::dsEmployee, TDialSubjectType::dsContact, TDialSubjectType::dsCompany}) {
        TCallPickEdit* edit = subjectOf(type);
        // The list is read again at each opening, narrowed by the text in the field; -1 means no
        // limit to a single record.
        connect(edit, &TCallPickEdit::popupAboutToShow, this, [this, type, edit] {
            fillSubjects(type, edit->currentText(), -1);
        });
        connect(edit, &QComboBox::activated, this, [this, type] {
            loadPhones(type);
            UpdateContents();
        });
        connect(edit, &TCallPickEdit::left, this, [this, type] {
            loadPhones(type);
            UpdateContents();
        });
    }
    employeePhones->setRefill([this] { loadPhones(TDialSubjectType::dsEmployee); });
    contactPhones->setRefill([this] { loadPhones(TDialSubjectType::dsContact); });
    companyPhones->setRefill([this] { loadPhones(TDialSubjectType::dsCompany); });
    // Clearing and filling a combo box emits change signals while its content is half built; a
    // refresh then would judge the Dial button by a number that is about to change.
    const auto refresh = [this] {
        if (!m_updating)
            UpdateContents();
    };
    connect(edPhoneNumber, &QComboBox::editTextChanged, this, refresh);
    connect(edEmployeePhone, &QComboBox::currentIndexChanged, this, refresh);
    connect(edCompanyPhone, &QComboBox::currentIndexChanged, this, refresh);
    connect(edContactPhone, &QComboBox::activated, this, refresh);
    connect(edPhoneNumber->lineEdit(), &QLineEdit::editingFinished, this, [this] { SavePhoneHistory(); });
    // each button is one command: a server the operator stopped waiting for,
    // or a lost one, is said in a plain box and the panel goes on
    connect(btnDial, &QToolButton::clicked, this, [this] { runCommand(this, [this] { Dial(); }); });
    connect(btnCancel, &QToolButton::clicked, this, [this] { runCommand(this, [this] { Cancel(); }); });

    fmCallCenterDial = this;
    LoadPhoneHistory();
    UpdateTab();
    UpdateContents();
}

TfmCallCenterDial::~TfmCallCenterDial()
{
    if (fmCallCenterDial == this)
        fmCallCenterDial = nullptr;
}

TCallProcessor* TfmCallCenterDial::processor() const
{
    return CallProcessorInstance();
}

// Answers with a button for whatever type it is given, the number mode being the default, so
// callers use the result without a null check.
QRadioButton* TfmCallCenterDial::radioOf(TDialSubjectType Type) const
{
    switch (Type) {
    case TDialSubjectType::dsEmployee: return rbEmployeeDial;
    case TDialSubjectType::dsContact: return rbContactDial;
    case TDialSubjectType::dsCompany: return rbCompanyDial;
    default: return rbPhoneNumberDial;
    }
}

// Null in number mode, which has no subject. Callers either go through the three subject types
// only, leave before this in number mode, or test the result as subjectId does.
TCallPickEdit* TfmCallCenterDial::subjectOf(TDialSubjectType Type) const
{
    switch (Type) {
    case TDialSubjectType::dsEmployee: return edEmployee;
    case TDialSubjectType::dsContact: return edContact;
    case TDialSubjectType::dsCompany: return edCompany;
    default: return nullptr;
    }
}

QComboBox* TfmCallCenterDial::phonesOf(TDialSubjectType Type) const
{
    switch (Type) {
    case TDialSubjectType::dsEmployee: return edEmployeePhone;
    case TDialSubjectType::dsContact: return edContactPhone;
    case TDialSubjectType::dsCompany: return edCompanyPhone;
    default: return nullptr;
    }
}

// Whatever belongs to none of the three subjects counts as the number field. That holds because
// the filter is installed only on the panel's own fields.
TDialSubjectType TfmCallCenterDial::modeOf(QObject* field) const
{
    for (TDialSubjectType type : {TDialSubjectType::dsEmployee, TDialSubjectType::dsContact, TDialSubjectType::dsCompany}) {
        QComboBox* subject = subjectOf(type);
        if (field == subject || field == subject->lineEdit() || field == phonesOf(type))
            return type;
    }
    return TDialSubjectType::dsPhoneNumber;
}

bool TfmCallCenterDial::eventFilter(QObject* watched, QEvent* event)
{
    // The mouse press is needed besides the focus: a field that already has the focus gets no
    // FocusIn when clicked, though the mode may have been changed by a radio button meanwhile.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        const TDialSubjectType mode = modeOf(watched);
        // Without this test each click inside the current field would refresh the panel, and a
        // refresh may ask the server about the call.
        if (mode != GetDialType()) {
            radioOf(mode)->setChecked(true);
            UpdateContents();
        }
    }
    // The event is only observed here; it goes on to the base class and then to the field as
    // usual.
    return TfmExtraTemplate::eventFilter(watched, event);
}

TDialSubjectType TfmCallCenterDial::GetDialType() const
{
    if (rbPhoneNumberDial->isChecked())
        return TDialSubjectType::dsPhoneNumber;
    if (rbEmployeeDial->isChecked())
        return TDialSubjectType::dsEmployee;
    if (rbContactDial->isChecked())
        return TDialSubjectType::dsContact;
    // The three other buttons are ruled out by now, so company is the answer without a test of its
    // own.
    return TDialSubjectType::dsCompany;
}

void TfmCallCenterDial::SetDialType(TDialSubjectType Type)
{
    radioOf(Type)->setChecked(true);
    UpdateContents();
    moveFocus();
}

void TfmCallCenterDial::moveFocus()
{
    // A hidden panel leaves the focus alone, so the mode can be set from outside while the user
    // works elsewhere.
    if (!isVisible())
        return;
    const TDialSubjectType type = GetDialType();
    if (type == TDialSubjectType::dsPhoneNumber) {
        edPhoneNumber->setFocus();
        return;
    }
    // A user who is already in the phone list of this mode stays there instead of being sent back
    // to the subject's name.
    if (!phonesOf(type)->hasFocus())
        subjectOf(type)->setFocus();
}

// In number mode this is the text as typed, punctuation included. In the other modes it is the
// digits stored with the list item, not the text shown: for "12-34 [Work]" the result is "1234".
// It is empty when no phone is selected, and this keeps the Dial button off.
QString TfmCallCenterDial::GetPhone() const
{
    const TDialSubjectType type = GetDialType();
    if (type == TDialSubjectType::dsPhoneNumber)
        return edPhoneNumber->currentText().trimmed();
    QComboBox* phones = phonesOf(type);
    const int index = phones->currentIndex();
    return index >= 0 ? phones->itemData(index).toString().trimmed() : QString();
}

void TfmCallCenterDial::SetPhone(const QString& Phone)
{
    const QString phone = Phone.trimmed();
    const TDialSubjectType type = GetDialType();
    // a number the operator typed since the panel was last filled or dialled
    // from stays: what the server says of a call does not write over it
    if (type == TDialSubjectType::dsPhoneNumber && edPhoneNumber->lineEdit()->isModified()) {
        UpdateContents();
        return;
    }
    {
        m_updating = true;
        const auto done = qScopeGuard([this] { m_updating = false; });
        if (type == TDialSubjectType::dsPhoneNumber) {
            edPhoneNumber->setEditText(phone);
        } else {
            edPhoneNumber->setEditText(QString());
            loadPhones(type);
            // The phones are loaded first so that the search runs over the subject's present
            // numbers. Items carry digits only, so a phone written in another way, or one the
            // subject does not have, gives -1 and leaves the list without a selection.
            phonesOf(type)->setCurrentIndex(phonesOf(type)->findData(phone));
        }
        // The lists of the other modes lose their selection, so that no second number looks chosen
        // beside this one.
        for (TDialSubjectType other : {TDialSubjectType::dsEmployee, TDialSubjectType::dsContact, TDialSubjectType::dsCompany})
            if (other != type)
                phonesOf(other)->setCurrentIndex(-1);
    }
    UpdateContents();
}

// Refills the subject's list from the database. Id, when not -1, wins over SearchText and limits
// the list to that one record; with neither, all records of the type are listed. Type must be one
// of the three subject types, since the number mode has no field to fill.
void TfmCallCenterDial::fillSubjects(TDialSubjectType Type, const QString& SearchText, int Id)
{
    if (!dmConnection)
        return;
    QString sql;
    QVariantMap params;
    QString message;
    const bool company = Type == TDialSubjectType::dsCompany;
    if (company) {
        // The condition that is true for each row lets the parts below be appended with "and",
        // just as for the contact table.
        sql = QStringLiteral("select ID, Name from cm_Company where 1 = 1");
        message = translated("Getting companies list");
    } else {
        // Employees and contacts share one table and are told apart by IsWorker: 1 for employees,
        // 0 for contacts.
        sql = QStringLiteral("select ID, Name from cm_Contact where IsWorker = %1")
                  .arg(Type == TDialSubjectType::dsEmployee ? 1 : 0);
        if (Type == TDialSubjectType::dsContact)
            message = translated("Getting contacts list");
    }
    if (Id != -1) {
        sql += QStringLiteral(" and ID = :id");
        params.insert(QStringLiteral("id"), Id);
    } else if (!SearchText.isEmpty()) {
        sql += QStringLiteral(" and ") + db().dialect().like(QStringLiteral("Name"), QStringLiteral(":pattern"));
        // The text may stand anywhere in the name: a search for "an" becomes the pattern %an%. It
        // is passed as a parameter, so quotes in a name do not break the statement.
        params.insert(QStringLiteral("pattern"),
                      QString(QLatin1Char('%') + SqlDialect::escapeLikePattern(SearchText) + QLatin1Char('%')));
    }
    // a warning or error shown before (a busy number) comes back whole after
    // the list was read: its words as well as its kind
    const int oldType = MessageType();
    const QString oldText = pnlMessage()->MessageText();
    if (!message.isEmpty()) {
        SetMessageText(message);
        SetMessageType(1);
        // The query below blocks the event loop, so the waiting text has to be painted now. User
        // input is held back, because a click handled here could enter this method again before
        // the list is filled.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Runs on leaving the method, also when the query throws. An earlier type 1 is the kind set
    // here for waiting, so it ends as 0 and is not brought back; employees show no waiting text
    // and have nothing to restore.
    const auto hide = qScopeGuard([&] {
        if (message.isEmpty())
            return;
        if (oldType == 1 || oldType == 0) {
            SetMessageType(0);
            return;
        }
        SetMessageText(oldText);
        SetMessageType(oldType);
    });
    TCallPickEdit* edit = subjectOf(Type);
    // the subject chosen stays chosen while its name is searched for: a
    // namesake listed before it is another record
    const int chosen = edit->ChosenID();
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    FillStringsFromSQL(edit, sql + QStringLiteral(" order by Name"), params, QStringLiteral("Name"), QStringLiteral("ID"));
    if (!company)
        ShowCompaniesOfNamesakes(edit);
    edit->ShowText(SearchText, chosen);
}

// An Id of -1 clears the choice while the full list is loaded. The same clearing happens when the
// record is not of this type: a contact's id passed as an employee is filtered out by IsWorker, is
// not found in the list and leaves the field empty. The phones come last because loadPhones reads
// the subject chosen here.
void TfmCallCenterDial::selectSubject(TDialSubjectType Type, int Id)
{
    fillSubjects(Type, QString(), Id);
    TCallPickEdit* edit = subjectOf(Type);
    const int index = Id == -1 ? -1 : edit->findData(Id);
    edit->setCurrentIndex(index);
    if (index < 0)
        edit->setEditText(QString());
    loadPhones(Type);
    UpdateContents();
}

void TfmCallCenterDial::SelectSubject(int SubjectID)
{
    // In number mode there is no subject to select, and the call does nothing.
    const TDialSubjectType type = GetDialType();
    if (type != TDialSubjectType::dsPhoneNumber)
        selectSubject(type, SubjectID);
}

void TfmCallCenterDial::SelectEmployee(int Id)
{
    selectSubject(TDialSubjectType::dsEmployee, Id);
}

void TfmCallCenterDial::SelectContact(int Id)
{
    selectSubject(TDialSubjectType::dsContact, Id);
}

void TfmCallCenterDial::SelectCompany(int Id)
{
    selectSubject(TDialSubjectType::dsCompany, Id);
}

int TfmCallCenterDial::subjectId(TDialSubjectType Type) const
{
    TCallPickEdit* edit = subjectOf(Type);
    return edit ? edit->PickID() : -1;
}

// Fills the phone list for the subject now chosen in the field of the same type and keeps the
// selected number where it can. The query is opened before the list is touched, so an error there
// leaves the old list as it was.
void TfmCallCenterDial::loadPhones(TDialSubjectType Type)
{
    QComboBox* list = phonesOf(Type);
    if (!list || !dmConnection)
        return;
    const bool company = Type == TDialSubjectType::dsCompany;
    const QString table = company ? QStringLiteral("cm_CompanyPhone") : QStringLiteral("cm_ContactPhone");
    const QString link = company ? QStringLiteral("Company_id") : QStringLiteral("Contact_id");
    SqlQuery query(&db());
    // The left join keeps phones that have no type; they are shown without the brackets. Only the
    // fixed table and column names are put into the text, the subject goes in as a parameter.
    query.setSql(QStringLiteral("select %1.Phone, cm_PhoneType.Name as TypeName, %1.OptimizedPhone from %1 "
                                "left join cm_PhoneType on cm_PhoneType.id = %1.PhoneType_id "
                                "where %1.%2 = :subject order by %1.Phone")
                     .arg(table, link));
    query.paramByName(QStringLiteral("subject")).setAsInteger(subjectId(Type));
    query.open();
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    // Has to be read before clear, which drops the items together with their data.
    const QString remembered = list->currentIndex() >= 0 ? list->currentData().toString() : QString();
    list->clear();
    for (query.first(); !query.eof(); query.next()) {
        QString text = query.fieldByName(QStringLiteral("Phone")).asString();
        const QString typeName = query.fieldByName(QStringLiteral("TypeName")).asString();
        if (!typeName.isEmpty())
            text += QStringLiteral(" [") + typeName + u']';
        // the digits dialled are those of the number as written now, without
        // its extension (a row written before may keep the extension's digits)
        list->addItem(text, TdmCallCenter::GetOptimizedPhone(query.fieldByName(QStringLiteral("Phone")).asString()));
    }
    // The number selected before is found again by its digits, so a new sort order or a changed
    // type name does not move the choice. If it is gone, as after a change of subject, the first
    // phone is taken; an empty list ends at -1.
    int index = remembered.isEmpty() ? -1 : list->findData(remembered);
    if (index < 0 && list->count() > 0)
        index = 0;
    list->setCurrentIndex(index);
}

// Puts a yes-or-no question to the server's line. False also stands for "no line" and "no answer",
// so a caller for whom false permits something must test for a lost connection as well, as
// UpdateControls does.
bool TfmCallCenterDial::lineSays(std::function<bool(const TCallProcessor::TServer&)> ask)
{
    TCallProcessor* p = processor();
    return !CORBA::is_nil(p->Line()) && p->askOr(false, std::move(ask));
}

void TfmCallCenterDial::UpdateControls()
{
    const TDialSubjectType type = GetDialType();
    // The grey only marks the fields of the other modes. They stay enabled, because entering one
    // of them is how the user switches to its mode.
    QPalette grey = palette();
    grey.setColor(QPalette::Base, QColor(228, 228, 228));
    const QPalette normal = QApplication::palette();
    const auto paint = [&](QWidget* field, bool current) { field->setPalette(current ? normal : grey); };
    paint(edPhoneNumber, type == TDialSubjectType::dsPhoneNumber);
    for (TDialSubjectType other : {TDialSubjectType::dsEmployee, TDialSubjectType::dsContact, TDialSubjectType::dsCompany}) {
        paint(subjectOf(other), other == type);
        paint(phonesOf(other), other == type);
    }
    // The tests go from cheap to costly: the number and the message first, then whether there is a
    // line, and the question to the server only if all of these allow a dial.
    bool enabled = !GetPhone().isEmpty() && MessageType() != 2;
    TCallProcessor* p = processor();
    if (enabled)
        enabled = p->HasLine(); // a refresh asks the server nothing it need not
    if (enabled) {
        // the panel's call, asked in one go: dialling, ringing, busy or connected
        const int call = currentCall();
        // IsLost is asked after the question on purpose: if the connection breaks during it,
        // lineSays gives false, and that alone would switch the button on.
        enabled = !lineSays([call](const TCallProcessor::TServer& server) {
            const CallCenter::Line_ptr line = server.Line;
            return line->GetCallIsDialing(call) || line->GetCallIsOffering(call) || line->GetCallIsBusy(call)
                   || line->GetCallIsConnected(call);
        }) && !p->IsLost();
    }
    btnDial->setEnabled(enabled);
    UpdateTab();
}

void TfmCallCenterDial::SetCallID(int CallID)
{
    m_callId = CallID;
    // Call ids count only within one connection to the server, so the connection's number is kept
    // beside the id.
    m_callConnection = processor()->ConnectionGeneration();
}

// The panel's call, or 0 once the connection has been replaced. With call 5 set on connection 3,
// the result is 5 until the processor moves to connection 4 and 0 from then on.
int TfmCallCenterDial::currentCall() const
{
    return m_callConnection == processor()->ConnectionGeneration() ? m_callId : 0;
}

void TfmCallCenterDial::UpdateTab()
{
    if (!Sheet())
        return;
    SetTabCaption(translated("Dialing"));
    SetImageIndex(1);
}

void TfmCallCenterDial::SetMessage(const QString& Text, int Type)
{
    SetMessageText(Text);
    SetMessageType(Type);
}

void TfmCallCenterDial::Close()
{
    // Cleared before the base class closes the panel, so that code run by the closing no longer
    // finds it here. Cancel relies on this to see whether the panel was closed already.
    if (fmCallCenterDial == this)
        fmCallCenterDial = nullptr;
    TfmExtraTemplate::Close();
}

void TfmCallCenterDial::Dial()
{
    TCallProcessor* p = processor();
    // The task goes with the one dial it was given for: the call made carries
    // it on the server, and a refused, failed or cancelled dial, a busy
    // number or no answer ends it. What the panel dials next (another number,
    // on the handset's new call) is a call of its own.
    const int task = std::exchange(m_taskId, -1);
    if (!p->CheckConnection(true))
        return;
    // Both ids are fetched in one question. The empty optional means that no answer came, which
    // differs from an answer of "no such call", an id below 1.
    const auto calls = p->askOr(std::optional<std::pair<int, int>>(), [](const TCallProcessor::TServer& server) {
        return std::optional(std::pair(int(server.Line->GetOfferingCall()), int(server.Line->GetActiveCall())));
    });
    if (!calls)
        return;
    const auto [offering, active] = *calls;
    if (offering >= 1) {
        ShowMessageDlg(translated("ccCanNotDialOfferingCallExists"), mtError, MsgButtons::OK, 0);
        return;
    }
    // An active call stops the dial unless it is the panel's own: with own call 7, an active 7
    // passes and an active 8 is refused. After a reconnect the own call is 0, so any active call
    // is refused.
    if (active >= 1 && active != currentCall()) {
        ShowMessageDlg(translated("ccCanNotDialActiveCallExists"), mtError, MsgButtons::OK, 0);
        return;
    }
    const TDialSubjectType type = GetDialType();
    const int subject = type == TDialSubjectType::dsPhoneNumber ? -1 : subjectId(type);
    const QString phone = GetPhone();
    // The context gets the phone as chosen, while the server below gets it without the extension.
    // It must be set before the dial is sent; the guard further down takes it back when the
    // sending fails or throws.
    p->SetDialContext(type, subject, phone);
    SavePhoneHistory();
    // an extension is for the person who answers, not for the exchange
    const QString number = TdmCallCenter::PhoneWithoutExtension(phone);
    const int call = currentCall();
    // a dial the server never took (or that the user stopped waiting for) has
    // nothing to connect
    auto dialled = qScopeGuard([p] { p->ResetDialContext(); });
    // The values are captured by copy, so the command does not read the panel's fields while it
    // runs. Only a true result keeps the dial context.
    if (p->tell([call, number, task](const TCallProcessor::TServer& server) {
            CORBA::String_var wire = toCorbaString(number);
            server.Line->Dial(call, wire, task);
        }))
        dialled.dismiss();
}

void TfmCallCenterDial::Cancel()
{
    TCallProcessor* p = processor();
    p->ResetDialContext();
    SavePhoneHistory();
    // a call of an earlier connection is not cancelled on the new server,
    // where its id names another caller
    if (currentCall() == m_callId && p->CheckConnection(true)) {
        // The held call's id is taken out now, so that the command carries plain values and not a
        // pointer to the frame.
        ICallDetailsFrame* held = p->FindCallDetailsByHoldType({htTransfer});
        const int heldCall = held ? held->CallID() : 0;
        const int call = currentCall();
        // the transfer is abandoned: the caller is back; else the dial ends
        p->tell([held = held != nullptr, heldCall, call](const TCallProcessor::TServer& server) {
            // The held caller is taken back only if the server still holds that call and the
            // panel's own call is not busy. In the remaining cases the dial itself is cancelled.
            if (held && server.Line->GetCallIsHeld(heldCall) && !server.Line->GetCallIsBusy(call))
                server.Line->Unhold(heldCall);
            else
                server.Line->CancelDial(call);
        });
    }
    // the processor forgets the panel, then it closes
    p->CloseDialFrame(0, true);
    // If the processor has closed the panel, the global no longer names it and nothing is left to
    // do; otherwise the panel closes itself.
    if (fmCallCenterDial == this)
        Close();
}

QString TfmCallCenterDial::PhoneHistoryKey()
{
    // The spelling of the last part is the name of the stored key. Correcting it would cut the
    // program off from the history already saved.
    return TStorage::defaultRoot() + QStringLiteral("\\Options\\CallCenter\\PhonesHystory");
}

namespace {

// The numbers of the stored history, most recent first: read in the order
// of the numbers the names carry (Phone_2 before Phone_10), other names
// after them as they come; each trimmed, blank ones left out. Nullopt when
// its key cannot be opened.
std::optional<QStringList> storedPhoneHistory(Registry& r)
{
    RegistryKeyScope key(r, TfmCallCenterDial::PhoneHistoryKey(), true);
    if (!key.open())
        return std::nullopt;
    QStringList names = r.getValueNames();
    static const QRegularExpression numbered(QStringLiteral("^Phone_(\\d+)$"));
    const auto rank = [](const QString& name) {
        // A plain text sort would put Phone_10 before Phone_2; by rank they compare as 10 and 2.
        // Names of another form get the largest value and so come last, and the stable sort keeps
        // their order among themselves. Digits too long for 64 bits convert to 0 and come first.
        const QRegularExpressionMatch m = numbered.match(name);
        return m.hasMatch() ? m.captured(1).toLongLong() : std::numeric_limits<qint64>::max();
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    QStringList numbers;
    for (const QString& name : names) {
        const QString value = r.readString(name).trimmed();
        if (!value.isEmpty())
            numbers << value;
    }
    key.close();
    return numbers;
}

} // namespace

void TfmCallCenterDial::LoadPhoneHistory()
{
    try {
        const std::optional<QStringList> numbers = storedPhoneHistory(SharedRegistry());
        if (!numbers)
            return;
        m_updating = true;
        const auto done = qScopeGuard([this] { m_updating = false; });
        // Filling an empty combo box makes its first item current and puts that item's text into
        // the field. The text is therefore kept here and set again after the selection is removed,
        // so an old number does not appear as if typed.
        const QString text = edPhoneNumber->currentText();
        edPhoneNumber->addItems(*numbers);
        edPhoneNumber->setCurrentIndex(-1);
        edPhoneNumber->setEditText(text);
    } catch (...) {
        // only the history is lost
    }
}

// Moves the number in the number field to the front of the history, in the list and in the
// registry. It reads that field in each mode, so a dial to a subject's phone adds nothing while
// the field is empty. Dial and Cancel call it midway, so a failing registry must not throw into
// them.
void TfmCallCenterDial::SavePhoneHistory()
{
    try {
        m_updating = true;
        const auto done = qScopeGuard([this] { m_updating = false; });
        const QString text = edPhoneNumber->currentText().trimmed();
        // the number used here is what this panel adds: it goes first into
        // the history as stored now, which keeps the numbers another
        // instance of the program added meanwhile
        if (text.isEmpty())
            return;
        Registry& r = SharedRegistry();
        const std::optional<QStringList> stored = storedPhoneHistory(r);
        if (!stored)
            return;
        QStringList numbers{text};
        // The number's earlier entries are dropped, so it moves instead of appearing twice: with
        // A, B, C stored, using B gives B, A, C.
        for (const QString& number : *stored)
            if (number.compare(text, Qt::CaseInsensitive) != 0)
                numbers << number;
        edPhoneNumber->clear();
        edPhoneNumber->addItems(numbers);
        edPhoneNumber->setCurrentIndex(-1);
        // Setting the text also clears the line edit's modified mark. SetPhone tests that mark, so
        // from here on a number reported from outside may replace this one until the user types
        // again.
        edPhoneNumber->setEditText(text);
        // The number already led the history, so the registry is left untouched; this is the usual
        // case when editing ends and Dial follows.
        if (numbers == *stored)
            return;
        // the key replaced in one write of the file
        RegistryWriteHold hold(r);
        // The old values go first because the new list can be shorter: 1, 2, 1 becomes 1, 2 when 1
        // is used, and a leftover Phone_2 would bring the dropped entry back at the next reading.
        r.deleteKey(PhoneHistoryKey());
        withOpenKey(r, PhoneHistoryKey(), [&](Registry& key) {
            for (int i = 0; i < numbers.size(); ++i)
                key.writeString(QStringLiteral("Phone_%1").arg(i), numbers.at(i));
        });
        hold.release();
    } catch (...) {
        // only the history is lost
    }
}

} // namespace vcrm

#include "moc_TfmCallCenterDial.cpp"
