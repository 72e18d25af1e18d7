/*
 * Lets the user choose the call centre server, the phone line and the values that calls are
 * registered with, and lists the operators known to the server. The options dialog copies the
 * values of the shared call processor into its fields once, and only btnOKClick writes them back,
 * reconnects or opens the line, and saves. A changed server empties the line list and sets
 * m_linesNeedReload, and LoadLines then fetches the lines when the list is opened or the server
 * name is left. LoadLines may start the process-wide ORB held in callCenterGlobals, which
 * m_startedOrb records for the destructor. Lines and operators are both read through
 * AskCallCenterServer into plain values before they are put into widgets.
 */
#include "callcentre/TfrmCallCenterOptions.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallCenterErrors.h"
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CallCenterSession.h"
#include "callcentre/CorbaText.h"
#include "callcentre/TCallProcessor.h"
#include "controls/ControlTypes.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/registry/MainCommandRegistry.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/RefillingComboBox.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vcrm {

namespace {

QString translated(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

QLabel* heading(const char* text, QWidget* parent)
{
    auto* label = new QLabel(translated(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Fills a pick list from a bound statement (ID and Name of each row) and
// selects the item of Selected; none (an empty field) when it is not there.
// The rows are read before the list is emptied: a failed read leaves it.
void fillRows(QComboBox* list, const QString& sql, const QVariantMap& params, int Selected)
{
    QList<std::pair<QString, int>> rows;
    // With no database connection rows stays empty, so the list ends up empty with nothing chosen
    // and no error is raised.
    if (dmConnection) {
        SqlQuery query(&dmConnection->ADOConnection());
        query.setSql(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.paramByName(it.key()).setValue(it.value());
        query.open();
        for (query.first(); !query.eof(); query.next())
            rows.append({query.fieldByName(QStringLiteral("Name")).asString(),
                         int(query.fieldByName(QStringLiteral("ID")).asInteger())});
    }
    list->clear();
    for (const auto& [name, id] : std::as_const(rows))
        list->addItem(name, id);
    // Has to come after the items are added, because a combo box makes the first item added to it
    // current by itself. findData gives -1 for an id that is not in the list, and index -1 clears
    // the field.
    list->setCurrentIndex(list->findData(Selected));
}

int chosenId(const QComboBox* list);

// fillRows, and again, the choice kept, each time the list drops down: the
// rows other users added or deleted since are offered as stored now.
void fillPick(RefillingComboBox* list, const QString& sql, const QVariantMap& params, int Selected)
{
    fillRows(list, sql, params, Selected);
    // The statement and its parameters are captured by value, so a later refill repeats the query
    // with the values given here. A list that depends on another field, as the task results depend
    // on the task type, therefore needs a new fillPick call when that field changes. The choice is
    // the exception: it is read from the list at the moment of refilling.
    list->setRefill([list, sql, params] { fillRows(list, sql, params, chosenId(list)); });
}

// The id is the item data that fillRows and fillLines store with each item. An empty field gives
// -1, and btnOKClick hands that value to the processor's settings as it is.
int chosenId(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
}

// Draws a 12 by 12 dot whose colour is picked by the status as an index: 0 is green, 1 red, 2
// amber. Another value, such as 3 or -1, gives a transparent picture of the same size, so the
// range check also guards the array access.
QIcon statusIcon(int status)
{
    static const QColor colours[] = {QColor(0, 160, 0), QColor(200, 0, 0), QColor(230, 160, 0)};
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    if (status >= 0 && status < 3) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colours[status]);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 10, 10);
    }
    return QIcon(pixmap);
}

} // namespace

// The hook runs before the base class opens the drop-down, so items it loads are already there
// when the list is shown.
void TOptionsPickList::showPopup()
{
    if (beforePopup)
        beforePopup();
    QComboBox::showPopup();
}

// ---- options

TfrmCallCenterOptions::TfrmCallCenterOptions(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmCallCenterOptions"));
    setWindowTitle(translated("Call Centre options"));
    auto* layout = new QVBoxLayout(pnlControls());
    layout->setContentsMargins(0, 0, 0, 0);
    pcOptions = new TWebPageControl(pnlControls());
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    layout->addWidget(pcOptions);
    // Adds one tab and returns its grid. The grid is created on the sheet, so its parentWidget()
    // is that sheet, which the code below uses as the parent of the controls on the page.
    const auto page = [this](const char* name, const char* caption) {
        auto* sheet = new TWebTabSheet(pcOptions, translated(caption));
        sheet->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(sheet);
        grid->setContentsMargins(8, 8, 8, 8);
        return grid;
    };

    // general
    QGridLayout* general = page("tcGeneral", "ccGeneral");
    QWidget* g = general->parentWidget();
    int row = 0;
    general->addWidget(heading("Call Centre", g), row++, 0, 1, 3);
    cbEnableCallCenter = new QCheckBox(translated("Activate call centre functions"), g);
    cbEnableCallCenter->setObjectName(QStringLiteral("cbEnableCallCenter"));
    general->addWidget(cbEnableCallCenter, row++, 0, 1, 3);
    general->addWidget(heading("Call centre server", g), row++, 0, 1, 3);
    // Widgets that share a grid row use row unchanged, and only the last one of the row advances
    // it. A new control in a row must keep to this, or the ones after it overlap or slip down.
    general->addWidget(new QLabel(translated("ccServerType:"), g), row, 0);
    // The two radio buttons have the same parent, so Qt makes them exclusive. That is why the code
    // checks only one of them to set the type, and serverType() reads only one to learn it.
    rbServerTypeLocal = new QRadioButton(translated("ccServerTypeLocal"), g);
    rbServerTypeLocal->setObjectName(QStringLiteral("rbServerTypeLocal"));
    rbServerTypeDistributed = new QRadioButton(translated("ccServerTypeDistributed"), g);
    rbServerTypeDistributed->setObjectName(QStringLiteral("rbServerTypeDistributed"));
    general->addWidget(rbServerTypeLocal, row, 1);
    general->addWidget(rbServerTypeDistributed, row++, 2);
    lblServerName = new QLabel(translated("ccServerName:"), g);
    general->addWidget(lblServerName, row, 0);
    edServerName = new QLineEdit(g);
    edServerName->setObjectName(QStringLiteral("edServerName"));
    general->addWidget(edServerName, row++, 1, 1, 2);
    general->addWidget(heading("TAPI device settings", g), row++, 0, 1, 3);
    general->addWidget(new QLabel(translated("TAPI Device:"), g), row, 0);
    edtTapiDevices = new TOptionsPickList(g);
    edtTapiDevices->setObjectName(QStringLiteral("edtTapiDevices"));
    general->addWidget(edtTapiDevices, row++, 1, 1, 2);
    lblLoadingWarning = new QLabel(translated("Loaidng TAPI devices list. Please wait..."), g);
    lblLoadingWarning->setObjectName(QStringLiteral("lblLoadingWarning"));
    lblLoadingWarning->hide();
    general->addWidget(lblLoadingWarning, row++, 0, 1, 3);
    general->setRowStretch(row, 1);
    general->setColumnStretch(2, 1);

    // calls
    QGridLayout* calls = page("tcCalls", "ccCalls");
    QWidget* c = calls->parentWidget();
    calls->addWidget(heading("When call register set", c), 0, 0, 1, 3);
    calls->addWidget(new QLabel(translated("Incoming call"), c), 1, 1);
    calls->addWidget(new QLabel(translated("Outgoing call"), c), 1, 2);
    // The four arrays run in parallel, so an entry added or moved in one must be added or moved in
    // the others, and the loop's count with it. Grid rows 0 and 1 hold the heading and the column
    // captions, so entry i goes to row i + 2: entry 2 is the task priority in row 4, and the last
    // entry, 5, fills row 7, just above the next heading in row 8.
    const char* rows[] = {"Phone type:", "Task Type:", "Task Priority:", "Task Status:", "Task Result:",
                          "Contact Role in Task:"};
    const char* names[] = {"PhoneType", "TaskType", "TaskPriority", "TaskState", "TaskResult", "TaskContactRole"};
    // Addresses of the member pointers, so that the loop can create each list and store it in its
    // member. The members are not set until the loop has run.
    RefillingComboBox** incoming[] = {&edtIncomingCallPhoneType, &edtIncomingCallTaskType, &edtIncomingCallTaskPriority,
                              &edtIncomingCallTaskState, &edtIncomingCallTaskResult, &edtIncomingCallTaskContactRole};
    RefillingComboBox** outgoing[] = {&edtOutgoingCallPhoneType, &edtOutgoingCallTaskType, &edtOutgoingCallTaskPriority,
                              &edtOutgoingCallTaskState, &edtOutgoingCallTaskResult, &edtOutgoingCallTaskContactRole};
    for (int i = 0; i < 6; ++i) {
        calls->addWidget(new QLabel(translated(rows[i]), c), i + 2, 0);
        *incoming[i] = new RefillingComboBox(c);
        (*incoming[i])->setObjectName(QStringLiteral("edtIncomingCall") + QString::fromLatin1(names[i]));
        *outgoing[i] = new RefillingComboBox(c);
        (*outgoing[i])->setObjectName(QStringLiteral("edtOutgoingCall") + QString::fromLatin1(names[i]));
        calls->addWidget(*incoming[i], i + 2, 1);
        calls->addWidget(*outgoing[i], i + 2, 2);
    }
    calls->addWidget(heading("When call complete", c), 8, 0, 1, 3);
    cbSwitchToPause = new QCheckBox(translated("Switch status to pause on"), c);
    cbSwitchToPause->setObjectName(QStringLiteral("cbSwitchToPause"));
    calls->addWidget(cbSwitchToPause, 9, 0, 1, 3);
    calls->setRowStretch(10, 1);
    calls->setColumnStretch(1, 1);
    calls->setColumnStretch(2, 1);

    // other
    QGridLayout* other = page("tsOther", "ccOther");
    QWidget* o = other->parentWidget();
    other->addWidget(heading("Other Call Centre options", o), 0, 0);
    const auto check = [&](const char* name, const char* caption, int at) {
        auto* box = new QCheckBox(translated(caption), o);
        box->setObjectName(QString::fromLatin1(name));
        other->addWidget(box, at, 0);
        return box;
    };
    cbShowTrayToolTip = check("cbShowTrayToolTip", "Show tray tool tips", 1);
    cbFixInnerIncomingCalls = check("cbFixInnerIncomingCalls", "Fix inner incoming calls", 2);
    cbFixInnerOutgoingCalls = check("cbFixInnerOutgoingCalls", "Fix inner outgoing calls", 3);
    cbAutoCompleteCalls = check("cbAutoCompleteCalls", "Auto complete cals", 4);
    other->setRowStretch(5, 1);
    pcOptions->setActivePageIndex(0);

    // the processor's values
    TCallProcessor* p = CallProcessorInstance();
    cbEnableCallCenter->setChecked(p->Enabled);
    (p->ServerType != 0 ? rbServerTypeDistributed : rbServerTypeLocal)->setChecked(true);
    edServerName->setText(p->ServerName);
    {
        CallCenter::Lines_var lines = p->GetLines();
        if (!CORBA::is_nil(lines)) {
            // A var type releases its reference at the end of the block; fillLines makes a
            // duplicate for its own work.
            fillLines(lines, p->ServerHost(), p->GetDeviceID());
        } else if (p->Enabled && p->LastLineID() >= 0) {
            // the server cannot be asked (the connection is lost or failed):
            // the field names the line OK opens again, by the name it had;
            // opening the list asks the server for its lines
            const QString name = p->LastLineName();
            edtTapiDevices->addItem(name.isEmpty() ? QString::number(p->LastLineID()) : name, p->LastLineID());
            edtTapiDevices->setCurrentIndex(0);
        }
    }
    const QString phoneTypes = QStringLiteral("select ID, Name from cm_PhoneType order by Name");
    const QString taskTypes = QStringLiteral("select * from cm_TaskType order by Name");
    const QString priorities = QStringLiteral("select * from cm_TaskPriority order by OrderNumber");
    // Only finishing states are offered. A stored state without that flag is not found by
    // fillRows, so its field starts empty and OK then stores -1 for it.
    const QString states = QStringLiteral("select * from cm_TaskState where IsFinish = 1 order by Name");
    const QString roles = QStringLiteral("select * from cm_TaskRole order by Name");
    fillPick(edtIncomingCallPhoneType, phoneTypes, {}, p->IncomingCallPhoneType);
    fillPick(edtIncomingCallTaskType, taskTypes, {}, p->IncomingCallTaskType);
    fillPick(edtIncomingCallTaskPriority, priorities, {}, p->IncomingCallTaskPriority);
    fillPick(edtIncomingCallTaskState, states, {}, p->IncomingCallTaskState);
    fillPick(edtIncomingCallTaskContactRole, roles, {}, p->IncomingCallTaskContactRole);
    fillPick(edtOutgoingCallPhoneType, phoneTypes, {}, p->OutgoingCallPhoneType);
    fillPick(edtOutgoingCallTaskType, taskTypes, {}, p->OutgoingCallTaskType);
    fillPick(edtOutgoingCallTaskPriority, priorities, {}, p->OutgoingCallTaskPriority);
    fillPick(edtOutgoingCallTaskState, states, {}, p->OutgoingCallTaskState);
    fillPick(edtOutgoingCallTaskContactRole, roles, {}, p->OutgoingCallTaskContactRole);
    // Must follow the filling of the task type lists, since fillResults takes the type from the
    // chosen item of its list. The handlers that refill the results on a change of type are not
    // connected yet, so this first fill is made directly.
    fillResults(edtIncomingCallTaskResult, edtIncomingCallTaskType, p->IncomingCallTaskResult);
    fillResults(edtOutgoingCallTaskResult, edtOutgoingCallTaskType, p->OutgoingCallTaskResult);
    cbSwitchToPause->setChecked(p->SwitchToPause);
    cbShowTrayToolTip->setChecked(p->ShowTrayToolTip);
    cbFixInnerIncomingCalls->setChecked(p->FixInnerIncomingCalls);
    cbFixInnerOutgoingCalls->setChecked(p->FixInnerOutgoingCalls);
    cbAutoCompleteCalls->setChecked(p->AutoCompleteCalls);
    EnableControls();

    // Connected only after the fields have their values, so that loading the processor's settings
    // runs none of these handlers. EnableControls was called once just above to set the starting
    // state.
    for (QCheckBox* box : {cbEnableCallCenter, cbSwitchToPause, cbShowTrayToolTip, cbFixInnerIncomingCalls,
                           cbFixInnerOutgoingCalls, cbAutoCompleteCalls})
        connect(box, &QCheckBox::toggled, this, [this] { EnableControls(); });
    // textEdited and clicked come from the user's own actions and not from setText or setChecked,
    // so code that fills these fields does not throw away the list of lines.
    connect(edServerName, &QLineEdit::textEdited, this, [this] { serverChanged(); });
    connect(rbServerTypeLocal, &QRadioButton::clicked, this, [this] { serverChanged(); });
    connect(rbServerTypeDistributed, &QRadioButton::clicked, this, [this] { serverChanged(); });
    // The server is asked only when a change of server has made the list out of date; otherwise
    // the drop-down opens with the lines it already holds.
    edtTapiDevices->beforePopup = [this] {
        if (m_linesNeedReload)
            LoadLines();
    };
    // This signal comes on Enter and when the field loses focus. The flag keeps a second of the
    // two from asking the server again after a successful load, and the enabled check avoids a
    // request while a local server is chosen or the call centre is switched off.
    connect(edServerName, &QLineEdit::editingFinished, this, [this] {
        if (m_linesNeedReload && edServerName->isEnabled())
            LoadLines();
    });
    // The result chosen so far is passed on as the selection: it stays if the new task type has it
    // too, otherwise the field becomes empty.
    connect(edtIncomingCallTaskType, &QComboBox::currentIndexChanged, this, [this] {
        fillResults(edtIncomingCallTaskResult, edtIncomingCallTaskType, chosenId(edtIncomingCallTaskResult));
    });
    connect(edtOutgoingCallTaskType, &QComboBox::currentIndexChanged, this, [this] {
        fillResults(edtOutgoingCallTaskResult, edtOutgoingCallTaskType, chosenId(edtOutgoingCallTaskResult));
    });
    resize(520, 420);
}

TfrmCallCenterOptions::~TfrmCallCenterOptions()
{
    // an ORB this dialog started only to list lines does not outlive it
    // unless the processor now runs on it
    TCallProcessor* p = ExistingCallProcessor();
    if (m_startedOrb && !(p && p->IsConnected(false))) {
        CallCenterGlobals& g = callCenterGlobals();
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program. A failed shutdown is therefore dropped without a message.
        try {
            ShutdownCallCenter(g.CCOrb, g.CCRootPOA, g.CCEnvironment);
        } catch (...) {
        }
    }
}

void TfrmCallCenterOptions::SetPage(int PageIndex)
{
    pcOptions->setActivePageIndex(PageIndex);
}

int TfrmCallCenterOptions::serverType() const
{
    return rbServerTypeDistributed->isChecked() ? CallCenter::Distributed : CallCenter::Local;
}

// Whether the fields still describe the server the processor is set to. For a local server the
// type alone decides and the name is ignored. For a distributed one the names must match apart
// from spaces around them, with letter case counted: " pbx1 " equals "pbx1", "PBX1" does not.
bool TfrmCallCenterOptions::namesProcessorsServer() const
{
    const TCallProcessor* p = CallProcessorInstance();
    const int type = serverType();
    return type == p->ServerType && (type == CallCenter::Local || edServerName->text().trimmed() == p->ServerName.trimmed());
}

// Line ids belong to one server, so the processor's line is offered as the selection only while
// the fields name its own server. Otherwise -1 is returned, for no line to select.
int TfrmCallCenterOptions::processorsLine() const
{
    return namesProcessorsServer() ? CallProcessorInstance()->LastLineID() : -1;
}

// Takes only the direct children of each page. Anything nested inside them follows its parent's
// enabled state in Qt and needs no entry of its own.
QList<QWidget*> TfrmCallCenterOptions::pageControls() const
{
    QList<QWidget*> controls;
    for (int i = 0; i < pcOptions->pageCount(); ++i)
        for (QWidget* w : pcOptions->page(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            controls << w;
    return controls;
}

// The check box that switches the call centre on is left out of the loop, or it could not be
// ticked again once cleared. The server name comes after the loop because it has a second
// condition: with the call centre on and a local server chosen, the loop enables it and the lines
// below disable it again.
void TfrmCallCenterOptions::EnableControls()
{
    const bool on = cbEnableCallCenter->isChecked();
    for (QWidget* w : pageControls())
        if (w != cbEnableCallCenter)
            w->setEnabled(on);
    const bool named = on && rbServerTypeDistributed->isChecked();
    edServerName->setEnabled(named);
    lblServerName->setEnabled(named);
}

// The listed lines belong to the server named before, so they are dropped at once, while the new
// server is asked only later through LoadLines. Until then nothing is chosen, and chosenId gives
// -1 for the line.
void TfrmCallCenterOptions::serverChanged()
{
    edtTapiDevices->clear();
    edtTapiDevices->setCurrentIndex(-1);
    m_linesNeedReload = true;
    EnableControls();
}

void TfrmCallCenterOptions::fillLines(CallCenter::Lines_ptr Lines, const QString& Host, int SelectedId)
{
    lblLoadingWarning->show();
    // Lets the warning label be painted before the request to the server holds things up. User
    // input is excluded, so no click or key press can change the dialog at this point.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const auto hide = qScopeGuard([this] { lblLoadingWarning->hide(); });
    edtTapiDevices->clear();
    try {
        // The work holds its own duplicated reference and does not depend on the caller's Lines
        // staying alive. It returns only names and ids, so the list can be filled without further
        // calls to the server.
        const QList<QPair<QString, int>> lines = AskCallCenterServer(
            Host, [container = CallCenter::Lines_var(CallCenter::Lines::_duplicate(Lines))] {
                QList<QPair<QString, int>> named;
                // The entries are read by position, so the sorting has to be done before the first
                // of them is fetched.
                container->SortByName();
                const int count = container->GetItemsCount();
                for (int i = 0; i < count; ++i) {
                    // The returned string belongs to the caller, and String_var frees it, also
                    // when a later call throws.
                    const CORBA::String_var name = container->GetItemName(i);
                    named.append({fromCorbaString(name), int(container->GetItemID(i))});
                }
                return named;
            });
        for (const auto& [name, id] : lines)
            edtTapiDevices->addItem(name, id);
        // Reached only when the whole list was read. After a failure a pending reload stays
        // pending, so opening the list tries again.
        m_linesNeedReload = false;
    } catch (const CORBA::Exception& e) {
        // Errors of the request are shown here and not passed on, so LoadLines adds no second
        // message for them.
        ShowMessageDlg(CallCenterErrorText(e), mtError, MsgButtons::OK, 0);
    } catch (const std::exception& e) {
        ShowMessageDlg(CallCenterErrorText(e), mtError, MsgButtons::OK, 0);
    }
    // The first line added became current by itself, and without this OK would open a line nobody
    // chose. After a failed read the list is empty, findData gives -1 and the field stays empty.
    edtTapiDevices->setCurrentIndex(edtTapiDevices->findData(SelectedId));
}

// Chooses where the lines come from. With no ORB running it starts one for the entered server; if
// the fields name the processor's server and that can be used, it asks the processor; for another
// distributed server, or the processor's own while lost, it binds a reference of its own on the
// running ORB. A different local server cannot be listed while an ORB runs. Errors on the way are
// collected in failure and shown once at the end.
void TfrmCallCenterOptions::LoadLines()
{
    lblLoadingWarning->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const auto hide = qScopeGuard([this] { lblLoadingWarning->hide(); });
    TCallProcessor* p = CallProcessorInstance();
    CallCenterGlobals& g = callCenterGlobals();
    const int type = serverType();
    const QString host = edServerName->text().trimmed();
    // the server as the wait window names it
    const QString shownHost = type == CallCenter::Distributed ? host : GetLocalComputerName();
    QString failure;
    try {
        if (g.CCOrb.isNil()) {
            // nothing runs: the process's ORB starts for these settings
            InitCallCenter(type, host, g.CCOrb, g.CCRootPOA, g.CCEnvironment, CallProcessorStartOptions());
            // Set directly after the start and before anything else can throw, so that the
            // destructor shuts the ORB down even when listing the lines fails.
            m_startedOrb = true;
            CallCenterSession lister(g.CCOrb, g.CCEnvironment, shownHost);
            CallCenter::Lines_var lines = lister.Lines();
            if (CORBA::is_nil(lines))
                throw Error(translated("Call Centre server not started."));
            fillLines(lines, shownHost, processorsLine());
        } else if (namesProcessorsServer() && !CORBA::is_nil(g.CCEnvironment)
                   && !(p->IsLost() && type == CallCenter::Distributed)) {
            // the server the processor talks to
            CallCenter::Lines_var lines = p->GetLines();
            // A local server with a lost connection comes here as well, since the condition above
            // passes only a lost distributed one on to the next branch.
            if (CORBA::is_nil(lines))
                throw Error(translated("ccCallCenterConnectionLost"));
            fillLines(lines, p->ServerHost(), processorsLine());
        } else if (type == CallCenter::Distributed) {
            // another server, or the processor's own while its connection is
            // lost (the server may be back before OK reconnects), through a
            // reference of our own on the running ORB: the processor's
            // operator and line stay as they are
            const quint16 port = CallProcessorStartOptions().port.value_or(CallCenterPort(CallCenter::Distributed));
            CORBA::Object_var object = BindEnvironment(g.CCOrb, host, port);
            // _narrow gives nil when the object found is not a call centre environment, so the
            // check below covers that case together with a nil object.
            CallCenter::Environment_var environment = CallCenter::Environment::_narrow(object);
            if (CORBA::is_nil(environment))
                throw Error(translated("Call Centre server not started."));
            CallCenterSession lister(g.CCOrb, environment, host);
            CallCenter::Lines_var lines = lister.Lines();
            if (CORBA::is_nil(lines))
                throw Error(translated("Call Centre server not started."));
            fillLines(lines, host, processorsLine());
        } else {
            // the local server runs only in place of the remote one
            throw Error(translated("The local server's lines are listed once the options are applied."));
        }
    } catch (const CORBA::Exception& e) {
        failure = CallCenterErrorText(e);
    } catch (const std::exception& e) {
        failure = CallCenterErrorText(e);
    }
    // The three texts are put in by one arg call, which replaces the markers in a single pass.
    // With chained calls a "%2" inside the translated caption would be taken for a marker.
    if (!failure.isEmpty())
        ShowMessageDlg(QStringLiteral("%1:%2%3").arg(translated("Error loading TAPI devices list"), QStringLiteral("\r\n"), failure),
                       mtError, MsgButtons::OK, 0);
}

// Lists the results that belong to the chosen task type. With no type chosen -1 is bound as the
// type. The type is fixed in the refill that fillPick sets up, so this has to be called again
// whenever the type changes.
void TfrmCallCenterOptions::fillResults(RefillingComboBox* Results, QComboBox* Types, int Selected)
{
    fillPick(Results, QStringLiteral("select * from cm_TaskResult where TaskType_id = :type order by Name"),
             {{QStringLiteral("type"), chosenId(Types)}}, Selected);
}

void TfrmCallCenterOptions::btnOKClick()
{
    TCallProcessor* p = CallProcessorInstance();
    try {
        const bool enabled = cbEnableCallCenter->isChecked();
        const int type = serverType();
        const QString name = edServerName->text();
        // Compared before the assignments below overwrite the processor's values; afterwards no
        // difference would be left to see.
        const bool changed = p->Enabled != enabled || p->ServerType != type || p->ServerName != name;
        p->ServerType = type;
        p->ServerName = name;
        p->Enabled = enabled;
        // the lines of a lost server cannot be listed: its line is kept
        int line = chosenId(edtTapiDevices);
        if (line < 0 && edtTapiDevices->count() == 0 && !changed)
            line = p->LastLineID();
        // a line that is not open (a lost server, a failed start) is opened
        // again by OK as it stands: nothing has to be changed for that
        const bool reconnect = changed || (enabled && !p->IsConnected(true));
        // The server type, name and enabled state are already set on the processor when Connect
        // runs. Switching the call centre off comes this way too, because it counts as a change.
        const bool ok = reconnect ? p->Connect(line) : true;
        if (ok) {
            // Connect was given the line above, so OpenLine is needed only when the existing
            // connection is kept.
            if (!reconnect)
                p->OpenLine(line);
            p->IncomingCallPhoneType = chosenId(edtIncomingCallPhoneType);
            p->IncomingCallTaskType = chosenId(edtIncomingCallTaskType);
            p->IncomingCallTaskPriority = chosenId(edtIncomingCallTaskPriority);
            p->IncomingCallTaskState = chosenId(edtIncomingCallTaskState);
            p->IncomingCallTaskResult = chosenId(edtIncomingCallTaskResult);
            p->IncomingCallTaskContactRole = chosenId(edtIncomingCallTaskContactRole);
            p->OutgoingCallPhoneType = chosenId(edtOutgoingCallPhoneType);
            p->OutgoingCallTaskType = chosenId(edtOutgoingCallTaskType);
            p->OutgoingCallTaskPriority = chosenId(edtOutgoingCallTaskPriority);
            p->OutgoingCallTaskState = chosenId(edtOutgoingCallTaskState);
            p->OutgoingCallTaskResult = chosenId(edtOutgoingCallTaskResult);
            p->OutgoingCallTaskContactRole = chosenId(edtOutgoingCallTaskContactRole);
            p->SwitchToPause = cbSwitchToPause->isChecked();
            p->ShowTrayToolTip = cbShowTrayToolTip->isChecked();
            p->FixInnerIncomingCalls = cbFixInnerIncomingCalls->isChecked();
            p->FixInnerOutgoingCalls = cbFixInnerOutgoingCalls->isChecked();
            p->AutoCompleteCalls = cbAutoCompleteCalls->isChecked();
            if (!p->SaveSettings())
                throw Error(translated("The call centre settings could not be saved."));
        }
    } catch (const CORBA::Exception& e) {
        ShowMessageDlg(CallCenterErrorText(e), mtError, MsgButtons::OK, 0);
    } catch (const std::exception& e) {
        ShowMessageDlg(CallCenterErrorText(e), mtError, MsgButtons::OK, 0);
    }
    // Reached after an error too, since the server settings or the connection may have changed
    // before it came. Any error message has been shown by then, and the dialog closes with mrOk in
    // either case.
    CallCentreConnectionChanged();
    done(ModalResult::mrOk);
}

// ---- operators

void FillOperatorsDataSet(const Orb& ORB, QTableWidget* DataSet, CallCenter::Operators_ptr Container, int LocateID,
                          const QString& Host)
{
    // A plain copy of one operator. With it the table below is filled without touching server
    // objects, so no remote call can fail halfway through the filling.
    struct Row
    {
        int id;
        int status;
        QString name, computer, lineName, linePhone;
    };
    // read whole before the table changes: a wait given up leaves it as it was
    const QList<Row> operators = AskCallCenterServer(
        Host, [ORB, container = CallCenter::Operators_var(CallCenter::Operators::_duplicate(Container))] {
            QList<Row> rows;
            const int count = container->GetItemsCount();
            for (int i = 0; i < count; ++i) {
                const CORBA::String_var reference = container->GetItemReference(i);
                // The container hands out references as text, which the ORB turns back into
                // objects. An entry that does not narrow to an operator is skipped, so the table
                // may have fewer rows than the container has items.
                CORBA::Object_var object = ORB.stringToObject(fromCorbaString(reference));
                CallCenter::Operator_var op = CallCenter::Operator::_narrow(object);
                if (CORBA::is_nil(op))
                    continue;
                const int status = op->GetStatus();
                const CORBA::String_var name = op->GetObjectName();
                const CORBA::String_var computer = op->GetComputerName();
                const CORBA::String_var lineName = op->GetLineName();
                const CORBA::String_var linePhone = op->GetLinePhoneNumber();
                rows.append({int(op->GetID()), status, fromCorbaString(name), fromCorbaString(computer),
                             fromCorbaString(lineName), fromCorbaString(linePhone)});
            }
            return rows;
        });
    // Repainting is held back while the rows are replaced, and the guard turns it on again on
    // every way out, including an exception.
    DataSet->setUpdatesEnabled(false);
    const auto enable = qScopeGuard([DataSet] { DataSet->setUpdatesEnabled(true); });
    DataSet->setRowCount(0);
    for (const Row& op : operators) {
        const int row = DataSet->rowCount();
        DataSet->insertRow(row);
        auto* id = new QTableWidgetItem(QString::number(op.id));
        // GetSelectedID and the search for LocateID read the number from here, not from the cell's
        // text.
        id->setData(Qt::UserRole, op.id);
        DataSet->setItem(row, 0, id);
        DataSet->setItem(row, 1, new QTableWidgetItem(op.name));
        // Column 2 shows only the coloured dot and keeps the status number as data; column 3 gives
        // the same status in words.
        auto* image = new QTableWidgetItem(statusIcon(op.status), QString());
        image->setData(Qt::UserRole, op.status);
        DataSet->setItem(row, 2, image);
        DataSet->setItem(row, 3, new QTableWidgetItem(TCallProcessor::GetStatusCaption(op.status)));
        DataSet->setItem(row, 4, new QTableWidgetItem(op.computer));
        DataSet->setItem(row, 5, new QTableWidgetItem(op.lineName));
        DataSet->setItem(row, 6, new QTableWidgetItem(op.linePhone));
    }
    // The first row is current unless LocateID is found; -1 means there is nobody to look for.
    // With ids 4, 9, 12 and LocateID 9 row 1 is chosen, with LocateID 5 it stays row 0. An empty
    // table gives -1 and no cell is set.
    int current = DataSet->rowCount() > 0 ? 0 : -1;
    if (LocateID != -1)
        for (int row = 0; row < DataSet->rowCount(); ++row)
            if (DataSet->item(row, 0)->data(Qt::UserRole).toInt() == LocateID)
                current = row;
    // Column 1 is used because the operators dialog hides column 0, which holds the id.
    if (current >= 0)
        DataSet->setCurrentCell(current, 1);
}

TfrmCallCenterOperators::TfrmCallCenterOperators(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmCallCenterOperators"));
    TCallProcessor* p = CallProcessorInstance();
    setWindowTitle(QStringLiteral("%1 [%2]").arg(translated("Operators"), p->ServerName));
    auto* layout = new QVBoxLayout(pnlControls());
    layout->setContentsMargins(0, 0, 0, 0);
    lblOperators = heading("Registered operators", pnlControls());
    layout->addWidget(lblOperators);
    // The seven columns must agree with the cells 0 to 6 that FillOperatorsDataSet writes and with
    // the captions below.
    grdOperators = new QTableWidget(0, 7, pnlControls());
    grdOperators->setObjectName(QStringLiteral("grdOperators"));
    grdOperators->setHorizontalHeaderLabels({QStringLiteral("ID"), translated("Name"), QString(), translated("Status"),
                                             translated("Computer name"), translated("Line name"), translated("Phone number")});
    grdOperators->setColumnHidden(0, true);
    grdOperators->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdOperators->setSelectionMode(QAbstractItemView::SingleSelection);
    grdOperators->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdOperators->verticalHeader()->hide();
    grdOperators->horizontalHeader()->setStretchLastSection(true);
    fitOperatorColumns();
    layout->addWidget(grdOperators, 1);
    btnRefresh = new QPushButton(translated("Refresh"), pnlControls());
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // a command of its own: a server the user stopped waiting for is said in
    // a plain box, and the rows read before stay
    connect(btnRefresh, &QPushButton::clicked, this, [this] { runCommand(this, [this] { LoadOperators(); }); });
    // A double click presses the OK button, so both ways of choosing an operator take the same
    // path.
    connect(grdOperators, &QTableWidget::cellDoubleClicked, this, [this] { btnOK()->click(); });
    resize(620, 360);
    // Comes last because it fills the table and fits its columns, which must exist by then. It may
    // show a message box before the dialog itself appears.
    LoadOperators();
}

// Returns -1 when no row is current, as in an empty table, so a caller has to check for it before
// using the id.
int TfrmCallCenterOperators::GetSelectedID() const
{
    const int row = grdOperators->currentRow();
    if (row < 0 || !grdOperators->item(row, 0))
        return -1;
    return grdOperators->item(row, 0)->data(Qt::UserRole).toInt();
}

void TfrmCallCenterOperators::LoadOperators()
{
    TCallProcessor* p = CallProcessorInstance();
    // Without a connection the table is emptied and the method ends with no message of its own.
    if (!p->CheckConnection(true)) {
        grdOperators->setRowCount(0);
        return;
    }
    CallCenter::Operators_var operators = p->GetOperators();
    const bool read = !CORBA::is_nil(operators)
                      && p->remote([&] {
                             // Passing -1 means no operator is looked for, so the first row
                             // becomes current after each refresh.
                             FillOperatorsDataSet(callCenterGlobals().CCOrb, grdOperators, operators, -1, p->ServerHost());
                         });
    // Covers both a missing operator container and a failed remote read; the nil test comes first,
    // so remote is not run without a container. The rows are removed so that old operators are not
    // taken for the current ones.
    if (!read) {
        grdOperators->setRowCount(0);
        ShowMessageDlg(translated("ccCallCenterConnectionLost"), mtError, MsgButtons::OK, 0);
    }
    fitOperatorColumns();
}

// Each column as wide as its caption and its values ("Computer name" is
// longer in Russian than a column's first width); the status picture's stays
// narrow.
void TfrmCallCenterOperators::fitOperatorColumns()
{
    // Starts at 1 because column 0 is hidden. Column 2 is passed over and gets a fixed width, as
    // it holds just the 12 pixel wide dot.
    for (int column = 1; column < grdOperators->columnCount(); ++column)
        if (column != 2)
            grdOperators->resizeColumnToContents(column);
    grdOperators->setColumnWidth(2, 24);
}

} // namespace vcrm

#include "moc_TfrmCallCenterOptions.cpp"
