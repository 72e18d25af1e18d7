#include "sync/TfrmOutlookSynchronize.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/PasswordKeyring.h"
#include "core/services/IMainWindow.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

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

namespace vcrm {

namespace {

const QString kSection = QStringLiteral("Main");

QString keyringKey(const QUrl& url, const QString& user)
{
    return QStringLiteral("calendar-account:%1@%2").arg(user, url.host());
}

} // namespace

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
    connect(btnStart, &QPushButton::clicked, this, [this] { runCommand(this, [&] { btnStartClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { runCommand(this, [&] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmOutlookSynchronize::settingsFile()
{
    return applicationFilePath(QStringLiteral("OutlookSyncSettings.ini"));
}

SyncOptions TfrmOutlookSynchronize::readOptions()
{
    IniFile ini(settingsFile());
    SyncOptions o;
    const QString folders = ini.readString(kSection, QStringLiteral("SyncFolders"), QString());
    o.folders = folders.isEmpty() ? QStringList() : folders.split(u',');
    const auto flag = [&](const char* key) { return ini.readBool(kSection, QString::fromLatin1(key), true); };
    const auto id = [&](const char* key) { return qint64(qMax(0, ini.readInteger(kSection, QString::fromLatin1(key), 0))); };
    o.importContacts = flag("dxContactsOT");
    o.countMail = flag("dxEmailOT");
    o.importTasks = flag("dxTaskOT");
    o.importAppointments = flag("dxappOT");
    o.exportTasks = flag("dxTaskTO");
    o.exportAppointments = flag("dxappTO");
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

DavAccountSettings TfrmOutlookSynchronize::readAccount()
{
    IniFile ini(settingsFile());
    DavAccountSettings a;
    a.url = QUrl(ini.readString(kSection, QStringLiteral("AccountAddress"), QString()));
    a.user = ini.readString(kSection, QStringLiteral("AccountUser"), QString());
    a.trustedFingerprint = ini.readString(kSection, QStringLiteral("AccountFingerprint"), QString());
    return a;
}

bool TfrmOutlookSynchronize::optionsComplete(const SyncOptions& o)
{
    bool ok = true;
    if (o.importTasks)
        for (qint64 s : o.states)
            ok = ok && s > 0;
    ok = ok && (!o.importTasks || o.taskType > 0);
    ok = ok && (!o.importAppointments || (o.appointmentType > 0 && o.futureState > 0 && o.currentState > 0 && o.pastState > 0));
    ok = ok && (!o.importContacts || (o.phoneBusiness > 0 && o.phoneFax > 0 && o.phoneMobile > 0 && o.phoneHome > 0));
    return ok;
}

void TfrmOutlookSynchronize::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    IniFile ini(settingsFile());
    const QString stored = ini.readString(kSection, QStringLiteral("LastSyncTime"), QString());
    if (!stored.isEmpty()) {
        QDateTime last = ini.readDateTime(kSection, QStringLiteral("LastSyncTime"), QDateTime());
        if (!last.isValid())
            last = QDateTime::currentDateTime().addDays(-1);
        edtDate->setDate(last.date());
        edtTime->setTime(QTime(last.time().hour(), last.time().minute(), last.time().second()));
        edtLastSync->setText(QLocale().toString(last, QLocale::ShortFormat));
    } else {
        edtDate->setDate(QDate::currentDate());
        edtTime->setTime(QTime::currentTime());
        edtLastSync->setText(TranslateText(QStringLiteral("LastSyncTimeUnknown")));
    }
    lblItemCount->clear();
}

QDateTime TfrmOutlookSynchronize::since() const
{
    return QDateTime(edtDate->date(), edtTime->time());
}

namespace {

// The account with its password from the keyring; asked for and kept there
// the first time. Throws Abort-free Error when there is no account.
DavAccountSettings accountWithPassword(QWidget* parent)
{
    DavAccountSettings a = TfrmOutlookSynchronize::readAccount();
    if (!a.url.isValid() || a.url.host().isEmpty())
        throw Error(TranslateText(QStringLiteral("Before syncronize with Outlook You must fill synchronize options.")));
    TfrmOutlookSynchronize::fillPassword(a, parent);
    TfrmOutlookSynchronize::ApproveServerCertificate(a);
    return a;
}

bool accountConfigured()
{
    const DavAccountSettings a = TfrmOutlookSynchronize::readAccount();
    return a.url.isValid() && !a.url.host().isEmpty();
}

// The main window's status bar shows the run's progress as well as the dialog.
void statusText(const QString& text)
{
    if (IMainWindow* window = MainWindow())
        window->SetStatusText(text);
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
    static QHash<QString, std::optional<QString>> answers;
    return answers;
}

} // namespace

void TfrmOutlookSynchronize::fillPassword(DavAccountSettings& a, QWidget* parent, bool askAgainAfterCancel)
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
    const auto answered = answeredPasswords().constFind(key);
    if (!password && answered != answeredPasswords().cend()) {
        if (answered->has_value())
            password = **answered;
        else if (!askAgainAfterCancel)
            throw Error(TranslateText(QStringLiteral("No password was given for the calendar account.")));
    }
    if (!password) {
        bool ok = false;
        const QString typed = QInputDialog::getText(parent, TranslateText(QStringLiteral("Password")),
                                                    QStringLiteral("%1 @ %2").arg(a.user, a.url.host()),
                                                    QLineEdit::Password, QString(), &ok);
        if (!ok) {
            answeredPasswords().insert(key, std::nullopt);
            throw Abort();
        }
        password = typed;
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
}

bool TfrmOutlookSynchronize::ApproveServerCertificate(DavAccountSettings& a)
{
    if (!a.trustedFingerprint.isEmpty() || a.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return true;
    DavClient probe(a);
    const DavClient::Reply r = probe.request("OPTIONS", a.url);
    if (r.peerFingerprint.isEmpty())
        return true; // verified, or failed for another reason the run reports
    const QString text =
        TranslateText(QStringLiteral("msgSyncApproveCertificate")).arg(a.url.host(), r.peerFingerprint);
    if (ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbNo) != msgDlgModalResult(mbYes))
        return false;
    IniFile ini(settingsFile());
    ini.writeString(kSection, QStringLiteral("AccountFingerprint"), r.peerFingerprint);
    a.trustedFingerprint = r.peerFingerprint;
    return true;
}

void TfrmOutlookSynchronize::btnStartClick()
{
    SyncAccount account(accountWithPassword(this));
    SyncRun run(account, readOptions());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const auto [items, tasks] = run.count(since());
    lblItemCount->setText(QStringLiteral("Outlook: %1; Vantorell CRM: %2").arg(items).arg(tasks));
}

void TfrmOutlookSynchronize::btnOKClick()
{
    // incomplete settings open the settings dialog on the synchronisation
    // page until they are complete or the user gives up
    SyncOptions options = readOptions();
    while (!optionsComplete(options) || !accountConfigured()) {
        ShowMessageDlg(TranslateText(QStringLiteral("Before syncronize with Outlook You must fill synchronize options.")),
                       mtWarning, msgButtons({mbOK}), 0);
        IMainWindow* window = MainWindow();
        if (!window || !window->ShowOptions(kSyncOptionsPage))
            return;
        options = readOptions();
    }
    options.showContactEdit = dxShowContactEdit->isChecked();
    SyncAccount account(accountWithPassword(this));
    SyncRun run(account, options);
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
    for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnStart)})
        w->setEnabled(false);
    const auto enable = qScopeGuard([this] {
        for (QWidget* w : {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnStart)})
            w->setEnabled(true);
    });
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        run.run(since());
    }
    if (run.counters().noFolder) {
        // nothing was read or written: the window of changes stays open for the next run
        lblStatus->setText(TranslateText(QStringLiteral("No chosen folder was found in the account")));
        statusText(lblStatus->text());
        ShowMessageDlg(SyncRun::summary(run.counters()), mtWarning, msgButtons({mbOK}), 0);
        return;
    }
    waitForNextMinute();
    IniFile ini(settingsFile());
    ini.writeDateTime(kSection, QStringLiteral("LastSyncTime"), QDateTime::currentDateTime());
    lblStatus->setText(TranslateText(QStringLiteral("Synchronization complete")));
    statusText(lblStatus->text());
    ShowMessageDlg(SyncRun::summary(run.counters()), mtInformation, msgButtons({mbOK}), 0);
    accept();
}

void TfrmOutlookSynchronize::waitForNextMinute()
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
        lblStatus->setText(TranslateText(QStringLiteral("Complete synchronization. Please wait for %d seconds..."))
                               .replace(QStringLiteral("%d"), QString::number(60 - now.second())));
        statusText(lblStatus->text());
    };
    connect(&tick, &QTimer::timeout, &loop, update);
    tick.start(250);
    update();
    if (QTime::currentTime().minute() == minute)
        loop.exec();
}

} // namespace vcrm
