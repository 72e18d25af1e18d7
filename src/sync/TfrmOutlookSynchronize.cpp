/*
 * Builds the synchronisation dialog and carries out its two operations, a count of changed items
 * and a full run. Options, account address and approved certificate come from one INI file, the
 * password from the keyring or from an answer kept in memory; together they make the SyncAccount
 * that a SyncRun works on. A full run goes in a fixed order: complete options, password and
 * certificate questions, records of earlier versions, the run, the wait for the minute to end, and
 * last the new LastSyncTime. Scope guards undo cursor, buttons, progress and status text, so early
 * returns and exceptions need no cleanup of their own.
 */
#include "sync/TfrmOutlookSynchronize.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/PasswordKeyring.h"
#include "core/registry/SyncFolderRegistry.h"
#include "core/services/IMainWindow.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QFormLayout>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace vcrm {

namespace {

// Options, account, approved fingerprint and time of the last run share this section; the per-item
// records of SyncState have their own section in the same file.
const QString kSection = QStringLiteral("Main");

// The key is made of user and host alone: user "ann" on host "server" gives
// "calendar-account:ann@server". A new scheme, port or path therefore finds the same password,
// while another user or host has its own entry.
QString keyringKey(const QUrl& url, const QString& user)
{
    // Both values go into one arg() call, which replaces the places in a single pass; chained
    // calls would also replace a "%2" that happens to stand in the user name.
    return QStringLiteral("calendar-account:%1@%2").arg(user, url.host());
}

} // namespace

// Lays out the window without reading any settings; showEvent puts in the time of the last run.
// The dialog is the parent of the widgets and deletes them, so the raw member pointers need no
// destructor.
TfrmOutlookSynchronize::TfrmOutlookSynchronize(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOutlookSynchronize"));
    setWindowTitle(TranslateText(QStringLiteral("Outlook synchronization")));
    auto* form = new QFormLayout;
    auto* when = new QHBoxLayout;
    edtDate = new QDateEdit(QDate::currentDate(), this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setCalendarPopup(true);
    edtTime = new QTimeEdit(QTime::currentTime(), this);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    // Seconds are shown because since() passes them on: a shorter format would hide part of the
    // bound the user is choosing.
    edtTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    when->addWidget(edtDate);
    when->addWidget(edtTime);
    form->addRow(TranslateText(QStringLiteral("Syncronize all items modified after:")), when);
    edtLastSync = new QLabel(this);
    edtLastSync->setObjectName(QStringLiteral("edtLastSync"));
    form->addRow(TranslateText(QStringLiteral("Last synchronization:")), edtLastSync);
    btnStart = new QPushButton(TranslateText(QStringLiteral("Calculate count...")), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    lblItemCount = new QLabel(this);
    lblItemCount->setObjectName(QStringLiteral("lblItemCount"));
    auto* count = new QHBoxLayout;
    count->addWidget(btnStart);
    count->addWidget(new QLabel(TranslateText(QStringLiteral("Changed items:")), this));
    count->addWidget(lblItemCount, 1);
    dxShowContactEdit = new QCheckBox(TranslateText(QStringLiteral("When import contacts, Show Contact edit window")), this);
    dxShowContactEdit->setObjectName(QStringLiteral("dxShowContactEdit"));
    // This choice is not among those readOptions() fills in. It starts checked in each new dialog,
    // and btnOKClick copies it into the options.
    dxShowContactEdit->setChecked(true);
    auto* notice = new QLabel(TranslateText(QStringLiteral(
        "When data synchronization in progress, please don't delete records both in Vantorell CRM and Microsoft Outlook")), this);
    notice->setWordWrap(true);
    notice->setFrameShape(QFrame::StyledPanel);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    btnOK = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(count);
    main->addWidget(dxShowContactEdit);
    main->addWidget(notice);
    main->addWidget(lblStatus);
    main->addLayout(buttons);
    // The handlers can throw Error or Abort, and Qt does not support exceptions leaving a slot, so
    // both are entered through runCommand.
    connect(btnStart, &QPushButton::clicked, this, [this] { runCommand(this, [&] { btnStartClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { runCommand(this, [&] { btnOKClick(); }); });
    // reject() is virtual, so this reaches the override below, which during the final wait ends
    // the wait instead of closing the window.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmOutlookSynchronize::settingsFile()
{
    return applicationFilePath(QStringLiteral("OutlookSyncSettings.ini"));
}

// On an empty file every switch is on and every id is 0, which missingOption() then reports as not
// set.
SyncOptions TfrmOutlookSynchronize::readOptions()
{
    IniFile ini(settingsFile());
    SyncOptions o;
    const QString folders = ini.readString(kSection, QStringLiteral("SyncFolders"), QString());
    // Splitting an empty string would give a list with one empty folder name, not an empty list.
    o.folders = folders.isEmpty() ? QStringList() : folders.split(u',');
    const auto flag = [&](const char* key) { return ini.readBool(kSection, QString::fromLatin1(key), true); };
    // Negative numbers become 0, the value that stands for "not set": -3 gives 0, 7 stays 7.
    const auto id = [&](const char* key) { return qint64(qMax(0, ini.readInteger(kSection, QString::fromLatin1(key), 0))); };
    o.importContacts = flag("dxContactsOT");
    o.countMail = flag("dxEmailOT");
    o.importTasks = flag("dxTaskOT");
    o.importAppointments = flag("dxappOT");
    o.exportTasks = flag("dxTaskTO");
    o.exportAppointments = flag("dxappTO");
    // The order is fixed by missingOption(), which addresses the states by index: 0 is not
    // started, 4 is deferred. The strings are the stored keys, so a corrected spelling here would
    // read 0 from existing files.
    const char* states[] = {"edtNotStarted", "edtInProgress", "edtComplete", "edtWaiting", "edtDeffered"};
    for (int i = 0; i < 5; ++i)
        o.states[i] = id(states[i]);
    o.taskType = id("dxTaskType");
    o.appointmentType = id("dxAppType");
    o.futureState = id("dxFutureTask");
    o.currentState = id("dxCurrentTask");
    o.pastState = id("dxPastTask");
    o.phoneBusiness = id("edtBPhone");
    o.phoneFax = id("edtFaxPhone");
    o.phoneMobile = id("edtMobPhone");
    o.phoneHome = id("edtHomePhone");
    return o;
}

// Leaves the password empty, since the INI holds none; fillPassword() adds it. An empty
// fingerprint means that no certificate has been approved yet.
DavAccountSettings TfrmOutlookSynchronize::readAccount()
{
    IniFile ini(settingsFile());
    DavAccountSettings a;
    a.url = QUrl(ini.readString(kSection, QStringLiteral("AccountAddress"), QString()));
    a.user = ini.readString(kSection, QStringLiteral("AccountUser"), QString());
    a.trustedFingerprint = ini.readString(kSection, QStringLiteral("AccountFingerprint"), QString());
    return a;
}

// Returns the first gap only, in table order, and the caller asks again after each correction.
// With importTasks on, states[0] = 3 and states[1] = 0, the message names "InProgress:" and the
// later rows are not looked at.
QString TfrmOutlookSynchronize::missingOption(const SyncOptions& o)
{
    // One row is a value that must be above 0 while its switch is on. The texts stay untranslated
    // here, and only the row that is reported gets translated.
    struct Need
    {
        bool wanted;
        qint64 value;
        const char* caption;
        const char* by;
    };
    const char* tasks = "Synchronize Tasks from selected Outlook folders";
    const char* appointments = "Synchronize Appointments from selected Outlook folders";
    const char* contacts = "Import Contacts from selected Outlook folders";
    // The export switches and countMail have no row, so they never hold up a run.
    const Need needs[] = {
        {o.importTasks, o.states[0], "Not Started:", tasks},
        {o.importTasks, o.states[1], "InProgress:", tasks},
        {o.importTasks, o.states[2], "Complete:", tasks},
        {o.importTasks, o.states[3], "Waiting:", tasks},
        {o.importTasks, o.states[4], "Deferred:", tasks},
        {o.importTasks, o.taskType, "Set type for imported task to:", tasks},
        {o.importAppointments, o.appointmentType, "Set type for imported appointment to:", appointments},
        {o.importAppointments, o.futureState, "For future Appointment set Task Status to:", appointments},
        {o.importAppointments, o.currentState, "For current Appointment set Status to:", appointments},
        {o.importAppointments, o.pastState, "For past Appointment set Task Status to:", appointments},
        {o.importContacts, o.phoneBusiness, "Business Telephone Number:", contacts},
        {o.importContacts, o.phoneFax, "Business Fax Number:", contacts},
        {o.importContacts, o.phoneMobile, "Mobile Telephone Number:", contacts},
        {o.importContacts, o.phoneHome, "Home Telephone Number:", contacts},
    };
    for (const Need& n : needs)
        if (n.wanted && n.value <= 0)
            return TranslateText(QStringLiteral("Not set: \"%1\" (needed by \"%2\")."))
                .arg(TranslateText(QString::fromLatin1(n.caption)), TranslateText(QString::fromLatin1(n.by)));
    // The account is read from the file, not taken from the argument. The host is tested as well
    // because a bare word such as "calendar" is a valid relative URL without a host.
    const DavAccountSettings account = readAccount();
    if (!account.url.isValid() || account.url.host().isEmpty())
        return TranslateText(QStringLiteral("Not set: \"%1\".")).arg(TranslateText(QStringLiteral("Account address:")));
    return QString();
}

void TfrmOutlookSynchronize::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    IniFile ini(settingsFile());
    // Read as text first, to tell a missing time from one that is there but gives no valid date:
    // the first shows the current moment, the second goes back one day.
    const QString stored = ini.readString(kSection, QStringLiteral("LastSyncTime"), QString());
    if (!stored.isEmpty()) {
        QDateTime last = ini.readDateTime(kSection, QStringLiteral("LastSyncTime"), QDateTime());
        if (!last.isValid())
            last = QDateTime::currentDateTime().addDays(-1);
        edtDate->setDate(last.date());
        // Drops the milliseconds, which the editor does not show. 10:15:30.500 becomes 10:15:30,
        // so the bound moves slightly earlier and leaves nothing out.
        edtTime->setTime(QTime(last.time().hour(), last.time().minute(), last.time().second()));
        edtLastSync->setText(QLocale().toString(last, QLocale::ShortFormat));
    } else {
        edtDate->setDate(QDate::currentDate());
        edtTime->setTime(QTime::currentTime());
        edtLastSync->setText(TranslateText(QStringLiteral("LastSyncTimeUnknown")));
    }
    // A count from an earlier showing belongs to another bound.
    lblItemCount->clear();
}

// Takes the moment from the editors, not from the INI, so a date the user changed decides both the
// count and the run. It is local time.
QDateTime TfrmOutlookSynchronize::since() const
{
    return QDateTime(edtDate->date(), edtTime->time());
}

namespace {

// The account with its password from the keyring; asked for and kept
// there the first time. Throws Error when there is no account.
DavAccountSettings accountWithPassword(QWidget* parent)
{
    DavAccountSettings a = TfrmOutlookSynchronize::readAccount();
    // The count button gets here without missingOption(), so the address is checked again before a
    // password is asked for.
    if (!a.url.isValid() || a.url.host().isEmpty())
        throw Error(TranslateText(QStringLiteral("Before syncronize with Outlook You must fill synchronize options.")));
    // With `ask` left at true this either fills the password or throws Abort, so the result needs
    // no check. It comes before the certificate step, whose probe copies nothing from the keyring
    // itself but works with these settings.
    TfrmOutlookSynchronize::fillPassword(a, parent);
    TfrmOutlookSynchronize::ApproveServerCertificate(a);
    return a;
}

// The line the synchronisation last put into the status bar.
QString& syncStatusLine()
{
    // Static, so that the line outlives the dialog that wrote it and a later dialog can still
    // withdraw it.
    static QString line;
    return line;
}

// The main window's status bar shows the run's progress as well as the dialog.
void statusText(const QString& text)
{
    if (IMainWindow* window = MainWindow())
        window->SetStatusText(text);
    syncStatusLine() = text;
}

// What an earlier run or a run that failed left in the status bar is no
// longer true once another run starts or this one has ended without its summary.
void endStatusText()
{
    // The exchange empties the record while handing the line over, so a second call does not pass
    // the same line again.
    EndStatusText(std::exchange(syncStatusLine(), QString()));
}

// "Outlook synchronization" among the general settings' pages.
constexpr int kSyncOptionsPage = 6;

} // namespace

namespace {

// What was answered to the password question in this run of the program,
// by account: a password the keyring could not keep (in memory only), or
// nothing when the question was cancelled.
QHash<QString, std::optional<QString>>& answeredPasswords()
{
    // No entry means not asked yet, an entry without a value means cancelled. A typed password is
    // entered here even when the keyring takes it too.
    static QHash<QString, std::optional<QString>> answers;
    return answers;
}

} // namespace

// Looks in the keyring first, then among the answers of this run of the program, and only then
// asks. A recorded cancel counts as no password, so the next call that may ask puts the question
// again.
bool TfrmOutlookSynchronize::fillPassword(DavAccountSettings& a, QWidget* parent, bool ask)
{
    IPasswordKeyring& keyring = LoginKeyring();
    const QString key = keyringKey(a.url, a.user);
    const bool keeps = keyring.unavailableReason().isEmpty();
    std::optional<QString> password;
    if (keeps) {
        try {
            password = keyring.readPassword(key);
        } catch (const Error&) {
            // a keyring that refuses now is asked no more in this run
        }
    }
    // The iterator is used up before the inserts below, which could invalidate it.
    const auto answered = answeredPasswords().constFind(key);
    // The first star gives the map's optional, the second the password in it. An empty typed
    // password still counts as an answer, since has_value() is tested and not the text.
    if (!password && answered != answeredPasswords().cend() && answered->has_value())
        password = **answered;
    if (!password && !ask)
        return false;
    if (!password) {
        // says whose password it wants: the calendar account, not the database login
        QInputDialog question(parent);
        question.setObjectName(QStringLiteral("dlgCalendarPassword"));
        question.setWindowTitle(TranslateText(QStringLiteral("Calendar account password")));
        question.setLabelText(TranslateText(QStringLiteral("Password of the calendar account \"%1\" on %2:"))
                                  .arg(a.user, SyncServerName(a.url)));
        question.setTextEchoMode(QLineEdit::Password);
        question.setMinimumWidth(420);
        if (question.exec() != QDialog::Accepted) {
            answeredPasswords().insert(key, std::nullopt);
            throw Abort();
        }
        const QString typed = question.textValue();
        password = typed;
        // Stored in memory before the keyring is tried, so a failing write does not lose what was
        // typed.
        answeredPasswords().insert(key, typed);
        if (keeps) {
            try {
                keyring.writePassword(key, typed);
            } catch (const Error&) {
                // kept for this run of the program only
            }
        }
    }
    a.password = *password;
    return true;
}

// Called from scope guards, where an escaping exception would end the program; this is why the
// Error of a failed delete is swallowed.
void TfrmOutlookSynchronize::forgetRefusedPassword(const DavClient& client)
{
    if (!client.credentialsRefused())
        return;
    // Must be built from the same URL and user as in fillPassword(), or the refused password would
    // stay under its own key.
    const QString key = keyringKey(client.settings().url, client.settings().user);
    // Memory comes first, ahead of the return for an unavailable keyring; otherwise fillPassword()
    // would find the refused answer again.
    answeredPasswords().remove(key);
    IPasswordKeyring& keyring = LoginKeyring();
    if (!keyring.unavailableReason().isEmpty())
        return;
    try {
        keyring.deletePassword(key);
    } catch (const Error&) {
        // a keyring that refuses now keeps the entry; the server refuses it again
    }
}

// Sends one OPTIONS request to learn whether the certificate needs approval. With a fingerprint
// already stored, or an address that is not https, it returns without contacting the server.
bool TfrmOutlookSynchronize::ApproveServerCertificate(DavAccountSettings& a, bool ask)
{
    if (!a.trustedFingerprint.isEmpty() || a.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return true;
    DavClient probe(a);
    const DavClient::Reply r = probe.request("OPTIONS", a.url);
    if (r.peerFingerprint.isEmpty())
        return true; // verified, or failed for another reason the run reports
    if (!ask)
        return false;
    const QString text =
        TranslateText(QStringLiteral("msgSyncApproveCertificate"), a.url.host(), r.peerFingerprint);
    // Anything but Yes leaves both the file and the account unchanged.
    if (ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbNo) != msgDlgModalResult(mbYes))
        return false;
    // The file serves later runs; the account was read before the question, so it needs the
    // fingerprint separately for this one.
    IniFile ini(settingsFile());
    ini.writeString(kSection, QStringLiteral("AccountFingerprint"), r.peerFingerprint);
    a.trustedFingerprint = r.peerFingerprint;
    return true;
}

// Leaves LastSyncTime alone, so a count can be repeated with other dates.
void TfrmOutlookSynchronize::btnStartClick()
{
    SyncAccount account(accountWithPassword(this));
    // Declared after the account and so run before it is destroyed, while the client can still
    // tell whether its password was refused. This holds when count() throws, too.
    const auto forget = qScopeGuard([&] { forgetRefusedPassword(account.client()); });
    SyncState state; // counting changes nothing
    // The options are taken as stored, without missingOption(): an unset state or type does not
    // hold up a count.
    SyncRun run(account, readOptions(), state);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const auto [items, tasks] = run.count(since());
    lblItemCount->setText(QStringLiteral("Outlook: %1; Vantorell CRM: %2").arg(items).arg(tasks));
}

// Only the path to the very end stores a new LastSyncTime and closes the dialog. Every earlier
// return leaves the window open and the old time in place, so the same changes are looked at
// again.
void TfrmOutlookSynchronize::btnOKClick()
{
    endStatusText();
    lblStatus->clear();
    bool finished = false;
    // The first guard declared is the last to run, so the status text is withdrawn after buttons
    // and progress are back.
    const auto endUnfinished = qScopeGuard([&] {
        if (!finished)
            endStatusText();
    });
    // incomplete settings open the settings dialog on the synchronisation
    // page until they are complete or the user gives up
    SyncOptions options = readOptions();
    // Each pass names one gap. The options are read anew after the settings dialog, since the old
    // copy would report the same gap for ever.
    for (QString missing = missingOption(options); !missing.isEmpty(); missing = missingOption(options)) {
        ShowMessageDlg(TranslateText(QStringLiteral("Before syncronize with Outlook You must fill synchronize options."))
                           + u'\n' + missing,
                       mtWarning, msgButtons({mbOK}), 0);
        IMainWindow* window = MainWindow();
        if (!window || !window->ShowOptions(kSyncOptionsPage))
            return;
        options = readOptions();
    }
    // Set after the loop, because each readOptions() there replaces the whole object and would
    // lose the choice.
    options.showContactEdit = dxShowContactEdit->isChecked();
    SyncAccount account(accountWithPassword(this));
    const auto forget = qScopeGuard([&] { forgetRefusedPassword(account.client()); });
    // read after the password and certificate questions, which may write the file
    SyncState state(settingsFile());
    SyncRun run(account, options, state);
    run.onProgress = [this](const QString& text, int max, int position) {
        lblStatus->setText(text);
        statusText(text);
        if (IMainWindow* window = MainWindow())
            window->SetStatusProgress(max, position);
    };
    const auto hideProgress = qScopeGuard([] {
        if (IMainWindow* window = MainWindow())
            window->SetStatusProgress(0, 0);
    });
    // The final wait runs an event loop, in which an enabled OK or count button could start a
    // second operation inside this one. The casts give the list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnStart)})
        w->setEnabled(false);
    const auto enable = qScopeGuard([this] {
        for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnStart)})
            w->setEnabled(true);
    });
    try {
        // Cursor and guard live inside the try block, so the normal cursor is back before the
        // catch block opens its message box.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        run.run(since());
    } catch (const PeerWaitCancelled& cancelled) {
        // what was brought across until then stays, each item whole; the
        // time of the last run stays, so that the next one reads the rest
        SyncCounters done = run.counters();
        // Marked on a copy of the counters, for the summary shown here.
        done.cancelled = true;
        lblStatus->setText(cancelled.message());
        ShowMessageDlg(cancelled.message() + u'\n' + SyncRun::summary(done), mtWarning, msgButtons({mbOK}), 0);
        return;
    }
    if (run.counters().noFolder) {
        // nothing was read or written: the window of changes stays open for the next run
        lblStatus->setText(TranslateText(QStringLiteral("No chosen folder was found in the account")));
        statusText(lblStatus->text());
        ShowMessageDlg(SyncRun::summary(run.counters()), mtWarning, msgButtons({mbOK}), 0);
        // said in the box: the status bar does not keep it past this run
        return;
    }
    if (!waitForNextMinute()) {
        // the minute of the run is not over: its time is not kept, and the
        // next run starts from where this one did (what this one brought
        // across it knows, and takes nothing twice)
        SyncCounters done = run.counters();
        done.cancelled = true;
        const QString said = TranslateText(QStringLiteral("msgSyncFinalWaitCancelled"));
        lblStatus->setText(said);
        statusText(said);
        ShowMessageDlg(said + u'\n' + SyncRun::summary(done), mtWarning, msgButtons({mbOK}), 0);
        return;
    }
    // the next run starts from before this one read either side: what
    // changed meanwhile, also during the wait, is not left behind
    IniFile ini(settingsFile());
    // LastSyncTime is written here alone, once both the run and the wait have ended normally.
    ini.writeDateTime(kSection, QStringLiteral("LastSyncTime"), run.resumeFrom());
    lblStatus->setText(TranslateText(QStringLiteral("Synchronization complete")));
    statusText(lblStatus->text());
    // Set before the box opens: the completion line now stays in the status bar, until the next
    // click on OK withdraws it.
    finished = true;
    ShowMessageDlg(SyncRun::summary(run.counters()), mtInformation, msgButtons({mbOK}), 0);
    accept();
}

// m_finalWait is set only while waitForNextMinute() is in its loop. The flag tells that method
// that the user ended the loop and not the clock.
void TfrmOutlookSynchronize::reject()
{
    if (m_finalWait) {
        m_finalWaitCancelled = true;
        m_finalWait->quit();
        return;
    }
    QDialog::reject();
}

// Started at 10:15:42, it shows 18 seconds and ends once the clock reads 10:16.
bool TfrmOutlookSynchronize::waitForNextMinute()
{
    const int minute = QTime::currentTime().minute();
    QEventLoop loop;
    QTimer tick;
    const auto update = [&] {
        const QTime now = QTime::currentTime();
        if (now.minute() != minute) {
            loop.quit();
            return;
        }
        // Seconds 0 to 59 give 60 down to 1, so 0 is never shown. The text carries "%d", which
        // arg() does not know, hence the replace().
        lblStatus->setText(TranslateText(QStringLiteral("Complete synchronization. Please wait for %d seconds..."))
                               .replace(QStringLiteral("%d"), QString::number(60 - now.second())));
        statusText(lblStatus->text());
    };
    connect(&tick, &QTimer::timeout, &loop, update);
    // Four looks a second keep the countdown from skipping numbers and notice the new minute
    // within about 250 ms.
    tick.start(250);
    // Shows the first text at once instead of after the first tick.
    update();
    // quit() has no effect before exec(), so a minute that turned during the first update is
    // caught here.
    if (QTime::currentTime().minute() != minute)
        return true;
    // the wait is the user's to end: Cancel (or Escape) stops it
    m_finalWaitCancelled = false;
    // Points to a local object: the guard below clears it before the loop is destroyed, so
    // reject() cannot reach a dead loop.
    m_finalWait = &loop;
    // btnOKClick disabled Cancel for the run. It is usable for this wait only, and btnOKClick's
    // own guard enables it again at the end.
    btnCancel->setEnabled(true);
    const auto ended = qScopeGuard([this] {
        m_finalWait = nullptr;
        btnCancel->setEnabled(false);
    });
    loop.exec();
    return !m_finalWaitCancelled;
}

} // namespace vcrm
