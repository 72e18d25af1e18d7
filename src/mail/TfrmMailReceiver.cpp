/*
 * Runs one pass of sending and receiving mail behind a small progress window. A timer starts
 * nextStep, which reads what a step needs on the main thread, gives the network work to a worker
 * thread and is called again when that thread ends, until finishRun closes the window or leaves it
 * open with its errors. The worker leaves widgets and database to the main thread: it posts
 * closures there, or waits for an answer through askMain. Both threads share the cancel flag and,
 * under m_clientMutex, the pointers to the active clients; the folder ids and rules are set before
 * a thread starts.
 */
#include "mail/TfrmMailReceiver.h"

#include "core/MessageDlg.h"
#include "core/services/IMainWindow.h"
#include "mail/MailAccountColumns.h"
#include "mail/MailRoutines.h"
#include "mail/MailRefresh.h"
#include "mail/MailRulesPass.h"
#include "mail/OneAheadHandOver.h"
#include "mail/ReceivedMail.h"
#include "mail/TdmEmail.h"
#include "core/ServiceRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FocusChain.h"
#include "platform/mail/MailResult.h"
#include "controls/TCoolTrayIcon.h"
#include "platform/util/CallbackErrors.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QUrl>
#include <climits>
#include <optional>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The fields of the account row the walk stands on.
class AccountRowReader
{
public:
    // Keeps a reference, not a copy: each call reads the row the list stands on at that moment, so
    // a reader must not be used after the walk.
    explicit AccountRowReader(const DataSet& Accounts) : m_accounts(Accounts) {}
    qint64 id() const { return m_accounts.fieldByName(QStringLiteral("id")).asInteger(); }
    QString text(const char* Name) const { return m_accounts.fieldByName(QLatin1String(Name)).asString(); }
    int number(const char* Name) const { return int(m_accounts.fieldByName(QLatin1String(Name)).asInteger()); }

private:
    const DataSet& m_accounts;
};

// Reads every account of the user's list; the list keeps its current row.
template <typename Read>
void forEachAccount(DataSet& Accounts, Read read)
{
    if (!Accounts.isActive())
        Accounts.open();
    // The account list is shared with the account dialog, so the position is remembered and
    // restored. With no current row there is nothing to go back to, hence the test for a number
    // above 0.
    const int at = Accounts.recNo();
    const AccountRowReader row(Accounts);
    for (Accounts.first(); !Accounts.eof(); Accounts.next())
        read(row);
    if (at > 0)
        Accounts.setRecNo(at);
}

// The one registered window. The guarded pointer turns null by itself when the window is
// destroyed, so callers test it and never hold a dangling one.
QPointer<TfrmMailReceiver>& frmMailReceiver()
{
    static QPointer<TfrmMailReceiver> window;
    return window;
}

// For the main thread only, which owns the dictionary of texts; the worker calls it inside posted
// closures.
QString tt(const char* text)
{
    return TranslateText(QString::fromUtf8(text));
}

// Stands in for a body stored as null, so that such a message still goes out as valid HTML.
constexpr char kEmptyBody[] =
    "<HTML><STYLE>body {font-family:Arial;font-size: 10pt;color: black;background-color: #FFFFFF} P "
    "{margin-top: 0;margin-bottom: 0;}</STYLE><BODY></BODY></HTML>";

constexpr int kCollapsedHeight = 150;
constexpr int kExpandedHeight = 290;

} // namespace

// Null when no run's window exists.
TfrmMailReceiver* MailReceiverWindow()
{
    return frmMailReceiver().data();
}

// Gives the rest of the program its access to this window through hooks, so callers need not know
// the class.
void InstallMailReceiverWindow()
{
    SendReceiveWindowHooks hooks;
    hooks.exists = [] { return !frmMailReceiver().isNull(); };
    // The new window is not kept here: its constructor registers it and closing it deletes it. The
    // run starts whether or not Show is set, because the constructor starts the timer, so a hidden
    // run is simply one never shown.
    hooks.create = [](bool Receive, bool Send, bool Show) {
        IMainWindow* main = MainWindow();
        auto* w = new TfrmMailReceiver(main ? main->Window() : nullptr, Receive, Send);
        if (Show)
            showInFront(w);
    };
    hooks.show = [] {
        if (TfrmMailReceiver* w = frmMailReceiver()) {
            showInFront(w);
        }
    };
    hooks.showing = [] { return frmMailReceiver() && frmMailReceiver()->isVisible(); };
    // The arguments are not looked at: a run already under way can only be asked to send once
    // more.
    hooks.again = [](bool, bool) {
        if (TfrmMailReceiver* w = frmMailReceiver())
            w->RequestAnotherSend();
    };
    SetSendReceiveWindowHooks(std::move(hooks));
}

TfrmMailReceiver::TfrmMailReceiver(QWidget* parent, bool Receive, bool Send)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_doReceive(Receive), m_doSend(Send)
{
    // one window per run: a window left from before goes
    if (TfrmMailReceiver* old = frmMailReceiver(); old && old != this)
        old->deleteLater();
    // The old window is deleted later than this line. Its destructor compares the registered
    // pointer with itself, so it does not clear the entry made here.
    frmMailReceiver() = this;
    setObjectName(QStringLiteral("frmMailReceiver"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tt("Sending / receiving messages"));

    auto* layout = new QVBoxLayout(this);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    lblSubStatus = new QLabel(this);
    lblSubStatus->setObjectName(QStringLiteral("lblSubStatus"));
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: rgb(179, 191, 230); }"));

    auto* buttons = new QHBoxLayout;
    btnHide = new QPushButton(tt("Hide"), this);
    btnHide->setObjectName(QStringLiteral("btnHide"));
    btnDetails = new QPushButton(tt("Details") + QStringLiteral(" >>"), this);
    btnDetails->setObjectName(QStringLiteral("btnDetails"));
    // The tag says what the next click does: 1 opens the log, 0 folds it away.
    btnDetails->setProperty("tag", 1);
    btnCancel = new QPushButton(tt("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The buttons stay off until the timer fires and the run begins. Without auto-default, Enter
    // does not press one of them by accident.
    for (QPushButton* b : {btnHide, btnDetails, btnCancel}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
    }
    buttons->addWidget(btnHide);
    buttons->addStretch();
    buttons->addWidget(btnDetails);
    buttons->addWidget(btnCancel);

    Log = new QTreeWidget(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setRootIsDecorated(false);
    Log->setSelectionBehavior(QAbstractItemView::SelectRows);
    Log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Log->setHeaderLabels({QString(), tt("Account"), tt("Status")});
    Log->setColumnWidth(0, 25);
    Log->setColumnWidth(1, 200);
    Log->setColumnWidth(2, 245);
    // a server's answer is whole in its row, in as many lines as it takes
    Log->setWordWrap(true);
    Log->setTextElideMode(Qt::ElideNone);
    Log->setVisible(false);

    layout->addWidget(lblStatus);
    layout->addWidget(lblSubStatus);
    layout->addWidget(Progress);
    layout->addLayout(buttons);
    layout->addWidget(Log, 1);
    resize(500, kCollapsedHeight);

    connect(btnCancel, &QPushButton::clicked, this, &TfrmMailReceiver::btnCancelClick);
    connect(btnHide, &QPushButton::clicked, this, &TfrmMailReceiver::btnHideClick);
    connect(btnDetails, &QPushButton::clicked, this, &TfrmMailReceiver::btnDetailsClick);

    clearStatusBar();
    // The run starts one second after construction, from the event loop, so whoever creates the
    // window gets control back before any account is read.
    Loader.setSingleShot(true);
    Loader.setInterval(1000);
    connect(&Loader, &QTimer::timeout, this, &TfrmMailReceiver::LoaderTimer);
    Loader.start();
}

// The worker posts to this object, so the object may not go before the thread has ended.
TfrmMailReceiver::~TfrmMailReceiver()
{
    if (m_thread) {
        // m_closing must be set before the wait. The worker may be waiting for an answer from this
        // very thread; the flag lets it give up, and without it both threads would wait for each
        // other.
        m_closing = true;
        CancelTransfer();
        m_thread->wait();
        delete m_thread;
    }
    // A newer window may be registered by now, and its entry has to stay.
    if (frmMailReceiver() == this)
        frmMailReceiver() = nullptr;
}

// The pointer is set and cleared on the main thread only, so this is to be asked there.
bool TfrmMailReceiver::running() const
{
    return m_thread != nullptr;
}

// Queues the closure for the main thread. Closures posted by one thread run in the order they were
// posted, which the row handling relies on, and those still waiting when the window is destroyed
// are dropped.
void TfrmMailReceiver::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// Without this, the next run would try the refused password again instead of asking for another.
void TfrmMailReceiver::forgetRefusedPassword(qint64 accountId, MailPasswordKind kind)
{
    post([accountId, kind] {
        if (dmEmail)
            dmEmail->ForgetSessionPassword(accountId, kind);
    });
}

void TfrmMailReceiver::LoaderTimer()
{
    Loader.stop();
    btnHide->setEnabled(true);
    btnDetails->setEnabled(true);
    btnCancel->setEnabled(true);
    nextStep();
}

// Marks the step (0 receiving, 1 sending) in the window and the status bar and
// returns the id of the system folder the step files its messages in.
qint64 TfrmMailReceiver::beginStep(int Kind, const QString& Status, int SystemFolder)
{
    m_runKind = Kind;
    lblStatus->setText(Status);
    if (IMainWindow* main = MainWindow())
        main->SetStatusText(Status);
    // Without the data module the id is -1.
    return dmEmail ? dmEmail->GetSystemFolderId(SystemFolder) : -1;
}

// Picks the next step of the run; called by the timer at first and then at the end of each worker
// thread. Sending goes before receiving. If m_sendAgain is set while messages are being received,
// the order becomes send, receive, send.
void TfrmMailReceiver::nextStep()
{
    try {
        if (m_doSend && !m_cancelled && (!m_sent || m_sendAgain)) {
            // The flags change before the work begins, so that the call at the thread's end does
            // not choose the same step again.
            m_sent = true;
            m_sendAgain = false;
            m_sentGroupId = beginStep(1, tt("Sending messages"), MailGroupSent);
            // Everything the worker needs is read here, because the database and the password
            // questions belong to the main thread. The list is moved into the closure, as it can
            // carry large attachments.
            QList<OutboxAccount> accounts = readOutbox();
            startThread([this, accounts = std::move(accounts)]() mutable { sendMessages(std::move(accounts)); });
            return;
        }
        if (m_doReceive && !m_cancelled && !m_received) {
            m_received = true;
            m_inboxId = beginStep(0, tt("Receiving messages"), MailGroupInbox);
            if (!dmEmail)
                throw Error(QStringLiteral("The mail data module has not been created"));
            QList<PopAccount> accounts = readPopAccounts();
            // The user's own addresses go to the rules along with the folders.
            QStringList own;
            for (const PopAccount& a : std::as_const(accounts))
                own << a.address;
            // The worker uses these rules through a plain pointer. They are replaced only here,
            // when no thread is running, so the pointer holds for the whole step.
            m_rules = std::make_unique<MailRulesPass>(
                MailRulesPass::LoadRules(dmEmail->connection(), GetCurrentUserID()), m_inboxId,
                dmEmail->GetSystemFolderId(MailGroupOutbox), own);
            startThread([this, accounts = std::move(accounts), partsBase = TdmEmail::PrivateMailFolder()]() mutable {
                receiveMessages(std::move(accounts), partsBase);
            });
            return;
        }
    } catch (const Error& e) {
        // An error while a step is being prepared ends the run: it is logged, and finishRun
        // follows without trying the remaining steps.
        m_hadErrors = true;
        AddLogLine(tt("Error"), e.message());
    }
    finishRun();
}

void TfrmMailReceiver::startThread(std::function<void()> work)
{
    m_thread = QThread::create(std::move(work));
    // The window is the context object, so this runs on the main thread, and after the closures
    // the worker posted before it ended: the rows are up to date when the next step is chosen.
    connect(m_thread, &QThread::finished, this, [this] {
        // The finished signal is sent while the thread is still winding down; only after wait()
        // may the object be deleted.
        m_thread->wait();
        // The pointer has to be null before nextStep, since running() tests it and closeEvent
        // would otherwise refuse to let finishRun close the window.
        delete std::exchange(m_thread, nullptr);
        nextStep();
    });
    m_thread->start();
}

void TfrmMailReceiver::finishRun()
{
    // the sound and the notice once for the run, whatever the accounts
    if (m_newMessages > 0) {
        PlayNewMailSound();
        // The count is reset as it is handed over, so the same messages are not announced twice.
        ShowNewMailNotice(std::exchange(m_newMessages, 0));
    }
    clearStatusBar();
    if (IMainWindow* main = MainWindow())
        main->SetStatusText(QString());
    // a run with errors stays open with them, cancelled or not
    if (!m_hadErrors) {
        // Closing also deletes the window, because of the attribute set in the constructor, so
        // nothing may be done with it afterwards.
        close();
        return;
    }
    lblStatus->setText(tt("Sending/Receiving of mail messages completed"));
    Progress->setValue(0);
    // From here the Cancel button serves as Close: m_finished makes btnCancelClick close the
    // window and lets Escape through. A window hidden during the run is brought back to show its
    // errors.
    btnCancel->setText(tt("Close"));
    btnCancel->setEnabled(true);
    btnHide->setEnabled(false);
    m_finished = true;
    ShowDetails(true);
    show();
    raise();
}

// Called on the main thread while the worker may be blocked in a client. The flag goes first, so a
// worker between two calls sees it; cancel() then breaks off the call in progress.
void TfrmMailReceiver::CancelTransfer()
{
    m_cancelled = true;
    // The worker clears these pointers under the same lock before its client is destroyed, so a
    // pointer that is set here names a living client.
    std::lock_guard lock(m_clientMutex);
    if (m_smtp)
        m_smtp->cancel();
    if (m_pop3)
        m_pop3->cancel();
}

void TfrmMailReceiver::btnCancelClick()
{
    // During a run the click only asks for the stop. The window stays until the worker has wound
    // down and finishRun decides.
    CancelTransfer();
    if (m_finished)
        close();
}

void TfrmMailReceiver::btnHideClick()
{
    // A running transfer needs the window as the target of its posts, so it is hidden, not closed.
    if (running())
        hide();
    else
        close();
}

void TfrmMailReceiver::btnDetailsClick()
{
    ShowDetails(btnDetails->property("tag").toInt() == 1);
}

void TfrmMailReceiver::ShowDetails(bool Expand)
{
    Log->setVisible(Expand);
    if (Expand) {
        btnDetails->setText(QStringLiteral("<< ") + tt("Details"));
        btnDetails->setProperty("tag", 0);
        resize(width(), kExpandedHeight);
    } else {
        btnDetails->setText(tt("Details") + QStringLiteral(" >>"));
        btnDetails->setProperty("tag", 1);
        resize(width(), kCollapsedHeight);
    }
}

void TfrmMailReceiver::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the dialog while the transfer runs
    if (event->key() == Qt::Key_Escape && !m_finished) {
        QApplication::beep();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmMailReceiver::closeEvent(QCloseEvent* event)
{
    if (running()) {
        // Alt+F4 and the like: the run goes on hidden
        QApplication::beep();
        // Closing would delete the window while the worker still uses it.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmMailReceiver::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A visible window shows its own progress, so the bar in the main window, used while this one
    // is hidden, is cleared.
    clearStatusBar();
}

// Adds an error line after the existing rows. Rows are only appended, so the account row's index
// in m_rowBase stays right.
void TfrmMailReceiver::AddLogLine(const QString& Title, const QString& Text)
{
    auto* item = new QTreeWidgetItem(Log);
    item->setText(0, QStringLiteral(" "));
    item->setText(1, Title.isEmpty() ? QStringLiteral(" ") : Title);
    item->setText(2, Text);
    item->setToolTip(2, Text); // a server's answer is often wider than the column
    item->setData(0, Qt::UserRole, int(IconError));
    item->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxCritical));
}

// An index out of range gives null, which setRow and endRow take as nothing to do.
QTreeWidgetItem* TfrmMailReceiver::row(int index) const
{
    return index >= 0 && index < Log->topLevelItemCount() ? Log->topLevelItem(index) : nullptr;
}

// Sets an account row's text and state, the state being kept in the first column's user data. A
// fresh row has no state yet; its missing value would convert to 0, so validity is tested before
// it is compared. Once a row shows an error, only another error can change it.
void TfrmMailReceiver::setRow(int index, const QString& status, int icon)
{
    QTreeWidgetItem* item = row(index);
    if (!item)
        return;
    // an account's row that failed keeps its error: the account's next
    // messages go on, but the row must not end green over a refused one
    if (const QVariant shown = item->data(0, Qt::UserRole); shown.isValid() && shown.toInt() == IconError && icon != IconError)
        return;
    item->setText(2, status);
    item->setData(0, Qt::UserRole, icon);
    item->setIcon(0, style()->standardIcon(icon == IconError       ? QStyle::SP_MessageBoxCritical
                                           : icon == IconBusy      ? QStyle::SP_BrowserReload
                                           : icon == IconCancelled ? QStyle::SP_BrowserStop
                                                                   : QStyle::SP_DialogApplyButton));
}

// Closes an account's row at the end of its work. Only a row still marked busy changes; an error
// set on the way remains.
void TfrmMailReceiver::endRow(int index)
{
    QTreeWidgetItem* item = row(index);
    if (!item || item->data(0, Qt::UserRole).toInt() != IconBusy)
        return; // a failed account keeps its error
    // a cancelled account did not complete
    if (m_cancelled)
        setRow(index, tt("Cancelled"), IconCancelled);
    else
        setRow(index, tt("Complete"), IconDone);
}

// Reports one failure in two places: the account's row gets the short text, a new log line the
// detail. If the detail is blank, the log line repeats the text. It also marks the run as failed,
// which keeps the window open at its end.
void TfrmMailReceiver::rowError(int index, const QString& title, const QString& text, const QString& detail)
{
    m_hadErrors = true;
    setRow(index, text, IconError);
    // the status says what failed; the log line says why, as the server or
    // the connection told it
    AddLogLine(title, detail.trimmed().isEmpty() ? text : detail);
    Progress->setValue(0);
}

void TfrmMailReceiver::statusBarProgress(int max, int position, const QString& text)
{
    if (IMainWindow* main = MainWindow()) {
        main->SetStatusProgress(max, position);
        main->SetStatusText(text);
    }
}

void TfrmMailReceiver::clearStatusBar()
{
    if (IMainWindow* main = MainWindow())
        main->SetStatusProgress(0, 0);
}

// Position and total are divided alike, so the proportion stays. A total of 3,000,000,000 exceeds
// int and becomes 2,929,687; a position of 1,500,000,000 becomes 1,464,843.
void TfrmMailReceiver::sendProgress(qint64 position, qint64 total)
{
    // the bar holds int: large messages are shown in kilobytes
    const int scale = total > INT_MAX ? 1024 : 1;
    Progress->setMaximum(int(total / scale));
    Progress->setValue(int(position / scale));
    if (!isVisible())
        statusBarProgress(Progress->maximum(), Progress->value(), QStringLiteral("Sending messages"));
}

// Maps a message's mark to the one it gets once sent: 2, 3 and 4 give 4, 5 and 6 give 6, and all
// other values give 1. A mapped mark maps to itself, so applying this twice changes nothing.
int TfrmMailReceiver::SentMark(int storedMark)
{
    switch (storedMark) {
    case 2:
    case 3:
    case 4:
        return 4;
    case 5:
    case 6:
        return 6;
    default:
        return 1;
    }
}

// Takes a message for this run by moving it from the Outbox into the sent folder before it is
// transmitted. Its type remains "composed" until MarkMessageSent, which is how ReleaseMessage
// recognises a message claimed but not sent.
bool TfrmMailReceiver::ClaimMessage(qint64 MessageId, qint64 SentGroupId)
{
    if (!dmEmail)
        throw Error(QStringLiteral("The mail data module has not been created"));
    // one statement, so one transaction: of two runs moving the same
    // message, the second finds it gone from the Outbox and changes nothing
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("UPDATE cm_MailMessage SET group_id = :grp "
                            "WHERE id = :id AND messagetype = :composed "
                            "AND group_id IN (SELECT id FROM cm_MailGroup WHERE SysCode = :outbox)"));
    q.paramByName(QStringLiteral("grp")).setAsInteger(SentGroupId);
    q.paramByName(QStringLiteral("id")).setAsInteger(MessageId);
    q.paramByName(QStringLiteral("composed")).setAsInteger(MessageComposed);
    q.paramByName(QStringLiteral("outbox")).setAsInteger(MailGroupOutbox);
    // One changed row means the claim succeeded. No changed row means the message was taken, moved
    // or removed, and it must not be sent.
    return q.execSql() == 1;
}

// Undoes a claim after a failed or cancelled send. The conditions require the message to be still
// composed and still in the sent folder, so one the user has moved elsewhere stays there.
void TfrmMailReceiver::ReleaseMessage(qint64 MessageId, qint64 SentGroupId)
{
    if (!dmEmail)
        throw Error(QStringLiteral("The mail data module has not been created"));
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("UPDATE cm_MailMessage SET group_id = :outbox "
                            "WHERE id = :id AND messagetype = :composed AND group_id = :grp"));
    q.paramByName(QStringLiteral("outbox")).setAsInteger(dmEmail->GetSystemFolderId(MailGroupOutbox));
    q.paramByName(QStringLiteral("id")).setAsInteger(MessageId);
    q.paramByName(QStringLiteral("composed")).setAsInteger(MessageComposed);
    q.paramByName(QStringLiteral("grp")).setAsInteger(SentGroupId);
    q.execSql();
}

// Records a successful send. Say the run read mark 2: if it is still 2 it becomes 4, but if the
// user has set it to 5 meanwhile it stays 5. The folder changes only if the message is in the
// Outbox at this moment.
void TfrmMailReceiver::MarkMessageSent(int ReadMark, qint64 MessageId, qint64 SentGroupId)
{
    if (!dmEmail)
        throw Error(QStringLiteral("The mail data module has not been created"));
    // compared with what the run read: a message moved while it was sent
    // (by the user) stays where it was put, and a mark changed meanwhile
    // stays as it was set
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("UPDATE cm_MailMessage SET messagetype = :type, "
                            "group_id = CASE WHEN group_id IN (SELECT id FROM cm_MailGroup WHERE SysCode = :outbox) "
                            "THEN :grp ELSE group_id END, "
                            "mark = CASE WHEN mark = :read THEN :mark ELSE mark END "
                            "WHERE id = :id"));
    q.paramByName(QStringLiteral("type")).setAsInteger(MessageSent);
    q.paramByName(QStringLiteral("outbox")).setAsInteger(MailGroupOutbox);
    q.paramByName(QStringLiteral("grp")).setAsInteger(SentGroupId);
    q.paramByName(QStringLiteral("read")).setAsInteger(ReadMark);
    q.paramByName(QStringLiteral("mark")).setAsInteger(SentMark(ReadMark));
    q.paramByName(QStringLiteral("id")).setAsInteger(MessageId);
    q.execSql();
}

// --- reading the Outbox (main thread)

QList<TfrmMailReceiver::OutboxAccount> TfrmMailReceiver::readOutbox()
{
    // Collects per account the settings, the password and the finished messages, so that the
    // worker needs no database. An account with nothing to send is returned too and gets its row
    // in the log.
    QList<OutboxAccount> result;
    if (!dmEmail)
        return result;
    TdmEmail& m = *dmEmail;
    const qint64 outbox = m.GetSystemFolderId(MailGroupOutbox);
    const QString folderBase = TdmEmail::PrivateMailFolder();
    QDir().mkpath(folderBase);
    // The folder receives parts of private messages, so only the user gets access to it.
    QFile::setPermissions(folderBase, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct AccountRow
    {
        qint64 id;
        QString address, sender, server, user, domain, fingerprint;
        int port, auth, md5, tls;
    };
    // The accounts are copied first. The loop below runs queries and may open a password dialog,
    // and the shared list should not stand in the middle of a walk during that time.
    QList<AccountRow> rows;
    forEachAccount(m.cdAccount, [&rows](const AccountRowReader& r) {
        rows.append({r.id(), r.text("address"), r.text("sendername"), r.text("smtpserver"), r.text("smtpusername"),
                     r.text("defaultdomain").trimmed(), r.text("smtpfingerprint"), r.number("smtpport"),
                     r.number("smtpauth"), r.number("md5"), r.number("smtpsecurity")});
    });

    for (const AccountRow& r : rows) {
        OutboxAccount account;
        account.id = r.id;
        account.address = r.address;
        SmtpSettings& s = account.settings;
        s.mailServer = r.server;
        // A missing or zero port falls back to 25, the standard SMTP port.
        s.mailPort = r.port > 0 ? r.port : 25;
        s.defaultDomain = r.domain;
        // The MD5 flag counts only with authentication on: auth 1 and md5 1 give CRAM-MD5, auth 1
        // and md5 0 give the plain login, and any other auth value gives none, whatever md5 says.
        s.authMode = r.auth == 1 ? (r.md5 == 1 ? SmtpSettings::AuthCramMd5 : SmtpSettings::AuthLogin)
                                 : SmtpSettings::AuthNone;
        s.account = r.user;
        s.security.transport = MailTransportOf(r.tls);
        // Accepting a self-signed certificate is tied to the fingerprint the user approved. An
        // empty one leaves both settings alone, and sendMessages may then ask.
        if (!r.fingerprint.isEmpty()) {
            s.security.acceptSelfSigned = true;
            s.security.trustedFingerprint = r.fingerprint;
        }

        // Only composed messages of the Outbox are taken, in the order of their ids.
        SqlQuery q(&m.connection());
        q.setSql(QStringLiteral("select id, mark, messagesubject, priority, content from cm_MailMessage "
                                "where account_id = :acc and group_id = :grp and messagetype = :type order by id"));
        q.paramByName(QStringLiteral("acc")).setAsInteger(r.id);
        q.paramByName(QStringLiteral("grp")).setAsInteger(outbox);
        q.paramByName(QStringLiteral("type")).setAsInteger(MessageComposed);
        q.open();
        struct Row
        {
            qint64 id;
            int mark, priority;
            QString subject;
            QVariant content;
        };
        QList<Row> messages;
        for (; !q.eof(); q.next()) {
            const Field& content = q.fieldByName(QStringLiteral("content"));
            // A null body is kept as an invalid value, so that readOutboxMessage can tell it from
            // a body that is merely empty.
            messages.append({q.fieldByName(QStringLiteral("id")).asInteger(),
                             int(q.fieldByName(QStringLiteral("mark")).asInteger()),
                             int(q.fieldByName(QStringLiteral("priority")).asInteger()),
                             q.fieldByName(QStringLiteral("messagesubject")).asString(),
                             content.isNull() ? QVariant() : QVariant(QString::fromUtf8(content.asBytes()))});
        }
        // The password is looked up, and the user asked, only if there is something to send and
        // the server wants a login.
        if (!messages.isEmpty() && s.authMode != SmtpSettings::AuthNone) {
            std::optional<QString> password = m.AccountPassword(r.id, MailPasswordKind::Smtp);
            if (!password) {
                bool ok = false;
                const QString typed = QInputDialog::getText(
                    this, windowTitle(), tt("Password for %1 (sending):").arg(r.address), QLineEdit::Password,
                    QString(), &ok);
                if (ok) {
                    // Remembered for the session; forgetRefusedPassword drops it again if the
                    // server turns it down.
                    m.RememberSessionPassword(r.id, MailPasswordKind::Smtp, typed);
                    password = typed;
                }
            }
            // the question was cancelled: nothing reached the server, whose
            // refusal this is not
            if (!password)
                account.failure = tt("No password was given");
            else
                s.password = *password;
        }
        // An account without its password has no messages prepared, but it is still returned, and
        // the worker shows the failure in its row.
        if (account.failure.isEmpty())
            for (const Row& row : messages) {
                try {
                    account.messages.append(
                        readOutboxMessage(folderBase, row.id, row.mark, row.subject, row.priority, row.content));
                } catch (const Error& e) {
                    // One unreadable message does not hold up the others. It has not been claimed,
                    // so it stays in the Outbox.
                    m_hadErrors = true;
                    AddLogLine(tt("Mail sending error"), e.message());
                }
            }
        for (OutboxMessage& msg : account.messages) {
            msg.message.fromName = r.sender;
            msg.message.fromAddress = r.address;
        }
        result.append(std::move(account));
    }
    return result;
}

TfrmMailReceiver::OutboxMessage TfrmMailReceiver::readOutboxMessage(const QString& folderBase, qint64 id, int mark,
                                                                    const QString& subject, int priority,
                                                                    const QVariant& content)
{
    // Turns one stored message into a form that can be sent: body, inner parts written to files,
    // attachments in memory, and recipients. The shared folder object removes the directory when
    // the last copy of the result is gone, so it must live until the send is over, as the body
    // refers to files in it.
    OutboxMessage out;
    out.id = id;
    out.mark = mark;
    // the parts of one message go into a folder of their own (0700), so that
    // two parts of one name, or of two messages, never meet
    out.folder = std::make_shared<QTemporaryDir>(QDir(folderBase).filePath(QStringLiteral("send-XXXXXX")));
    if (!out.folder->isValid())
        throw Error(TranslateText(QStringLiteral("msgCantCreateFolder"), folderBase));
    const QDir dir(out.folder->path());

    QString html = content.isNull() ? QString::fromLatin1(kEmptyBody) : content.toString();
    SqlQuery parts(&dmEmail->connection());
    parts.setSql(QStringLiteral("select filename, filecontent, isinner from cm_MailMessagePart "
                                "where message_id = :id order by id"));
    parts.paramByName(QStringLiteral("id")).setAsInteger(id);
    QList<std::pair<QString, QByteArray>> attachments;
    const QString macro = QLatin1String(kTempPathMacro);
    for (parts.open(); !parts.eof(); parts.next()) {
        const QString stored = parts.fieldByName(QStringLiteral("filename")).asString();
        const QByteArray bytes = parts.fieldByName(QStringLiteral("filecontent")).asBytes();
        // Inner parts are pictures and the like that the body itself refers to; the rest are
        // attachments. For an inner part "logo.png", the macro followed by that name is replaced
        // in the body with what WriteMailPart returns for the file.
        if (parts.fieldByName(QStringLiteral("isinner")).asInteger() == 1) {
            // the body names the part by its stored name behind the placeholder;
            // it becomes a cid: part from that file
            html.replace(macro + stored, WriteMailPart(dir, stored, bytes));
        } else {
            // an attachment goes from memory: no copy of it on the disk
            const QString name = SafeMailPartName(stored);
            // Throwing gives up the whole message, which is logged by readOutbox; it is not sent
            // with an attachment silently left out.
            if (name.isEmpty())
                throw Error(TranslateText(QStringLiteral("The part \"%1\" of the message could not be kept")).arg(stored));
            attachments.append({name, bytes});
        }
    }
    // This has to follow the loop: the replacements there look for the macro in front of a part's
    // name and would find none after this line.
    html.replace(macro, dir.path() + u'/'); // one pass: what is left names the folder only

    OutgoingMessage& msg = out.message;
    msg.charset = QStringLiteral("windows-1251");
    msg.subject = subject;
    msg.priority = QString::number(priority);
    msg.html = html;
    msg.bodyFolder = dir.path();
    // Whether a message was produced automatically is recorded in the message register under a key
    // of its own, not in the message row.
    msg.autoSubmitted = dmEmail->IsMessageRegistered(AutoSubmittedKey(id));
    msg.references = MessageThreading(id);
    for (const auto& [name, bytes] : attachments)
        msg.addAttachment(name, bytes);

    SqlQuery recipients(&dmEmail->connection());
    recipients.setSql(QStringLiteral("select recipttype, emailaddress from cm_MailMessageRecipient "
                                     "where mailmessage_id = :id order by id"));
    recipients.paramByName(QStringLiteral("id")).setAsInteger(id);
    for (recipients.open(); !recipients.eof(); recipients.next()) {
        const QString address = recipients.fieldByName(QStringLiteral("emailaddress")).asString();
        // Blank entries are skipped, as they name nobody.
        if (address.trimmed().isEmpty())
            continue;
        // a recipient stored as written ("Name <address>") goes out with its
        // display name; anything else is sent to as it stands and refused by
        // the server if it is no address
        const int type = int(recipients.fieldByName(QStringLiteral("recipttype")).asInteger());
        if (const std::optional<MailRecipient> recipient = ParseMailRecipient(address))
            msg.addRecipient(recipient->name, recipient->address, type);
        else
            msg.addRecipient(QString(), address, type);
    }
    return out;
}

// --- sending (worker thread)

void TfrmMailReceiver::sendMessages(QList<OutboxAccount> accounts)
{
    // Runs on the worker thread. It opens the log, works through the accounts one after another
    // with a single client, and reports each step by posting to the window.
    openSmtpLog();
    writeSmtpLog(QStringLiteral("SMTP START [%1]").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    SmtpClient smtp;
    smtp.setSessionTextCallback([this](const QString& line) { writeSmtpLog(line); });
    smtp.setProgressCallback(
        [this](qint64 position, qint64 total) { post([this, position, total] { sendProgress(position, total); }); });
    {
        // From here CancelTransfer can reach the client. The pointer is withdrawn under the same
        // lock at the end, before the client goes out of scope.
        std::lock_guard lock(m_clientMutex);
        m_smtp = &smtp;
    }
    for (OutboxAccount& account : accounts) {
        if (m_cancelled)
            break;
        const QString address = account.address;
        // The row is created on the main thread, where m_rowBase also lives. Later posts of this
        // account run after this one and therefore find the right row.
        post([this, address] {
            auto* item = new QTreeWidgetItem(Log);
            item->setText(1, address + QStringLiteral(" (") + tt("sending") + u')');
            m_rowBase = Log->indexOfTopLevelItem(item);
            setRow(m_rowBase, tt("Connecting..."), IconBusy);
            // the collapsed window shows it too: a silent server may keep it long
            lblSubStatus->setText(tt("Connecting..."));
        });
        // texts are translated on the main thread, which owns the dictionary
        const auto rowFailed = [this, &smtp](int code) {
            // The text is fetched now, on the worker: by the time the closure runs, the client may
            // be busy with the next account and hold another error.
            const QString detail = smtp.lastErrorText();
            post([this, code, detail] {
                rowError(m_rowBase, tt("Mail sending error"), SmtpErrorText(code, detail), detail);
            });
        };
        if (!account.failure.isEmpty()) {
            const QString failure = account.failure;
            post([this, failure] { rowError(m_rowBase, tt("Mail sending error"), failure); });
        } else if (!account.messages.isEmpty()) {
            // The client is shared by all accounts, so its settings are replaced as a whole; a
            // certificate approved for the previous account does not carry over.
            smtp.settings() = account.settings;
            int result = smtp.connect();
            // The question is asked only for an account without a stored fingerprint. If one is
            // stored and the server shows another certificate, the connection fails like any other
            // error.
            if (result == SmtpResult::CertificateRejected
                && account.settings.security.trustedFingerprint.isEmpty()) {
                const QString fingerprint = smtp.peerFingerprint();
                const QString server = account.settings.mailServer;
                if (!fingerprint.isEmpty()
                    && askMain([&] { return ApproveCertificate(account.id, true, server, fingerprint); })) {
                    // The approval was written to the account list, but this run works on settings
                    // read earlier, so they are updated here too before the second attempt.
                    smtp.settings().security.acceptSelfSigned = true;
                    smtp.settings().security.trustedFingerprint = fingerprint;
                    result = smtp.connect();
                }
            }
            writeSmtpLog(QStringLiteral("SMTP conecction error code: %1").arg(result));
            if (result == SmtpResult::Cancelled) {
                m_cancelled = true;
            } else if (result != SmtpResult::Ok) {
                // Only a refused login discards the password; other failures say nothing about it.
                if (result == SmtpResult::AuthFailed)
                    forgetRefusedPassword(account.id, MailPasswordKind::Smtp);
                rowFailed(result);
            } else {
                const int count = int(account.messages.size());
                for (int k = 0; k < count && !m_cancelled; ++k) {
                    OutboxMessage& out = account.messages[k];
                    // Counting for the user starts at 1: with k = 0 and three messages the status
                    // ends in "1 of 3".
                    post([this, k, count] {
                        const QString status = tt("Sending message") + QStringLiteral(" %1 ").arg(k + 1) + tt("of")
                                               + QStringLiteral(" %1").arg(count);
                        Progress->setValue(0);
                        setRow(m_rowBase, status, IconBusy);
                        lblSubStatus->setText(status);
                    });
                    // the message is this run's to send only once no other run took it
                    const qint64 claimId = out.id;
                    // The claim uses the database, so the worker asks the main thread and waits.
                    // Errors are caught inside the closure and shown in the row; the answer is
                    // then false and the message is passed over.
                    const bool claimed = askMain([this, claimId] {
                        try {
                            return ClaimMessage(claimId, m_sentGroupId);
                        } catch (const Error& e) {
                            rowError(m_rowBase, tt("Mail sending error"), e.message());
                            return false;
                        }
                    });
                    if (!claimed) {
                        // Not claimed: the message belongs to another run or is gone from the
                        // Outbox. Its content is released, and the loop continues with the next
                        // one.
                        out.message = OutgoingMessage();
                        continue;
                    }
                    smtp.message() = out.message;
                    writeSmtpLog(QStringLiteral("MailServer: %1").arg(account.settings.mailServer));
                    writeSmtpLog(QStringLiteral("MailPort: %1").arg(account.settings.mailPort));
                    writeSmtpLog(QStringLiteral("ESMTP_AuthMode: %1").arg(account.settings.authMode));
                    writeSmtpLog(QStringLiteral("ESMTP_Account: %1").arg(account.settings.account));
                    writeSmtpLog(QStringLiteral("From: %1").arg(out.message.fromName));
                    writeSmtpLog(QStringLiteral("FromAddr: %1").arg(out.message.fromAddress));
                    writeSmtpLog(QStringLiteral("ESMTP_Pipelining: %1").arg(int(account.settings.pipelining)));
                    writeSmtpLog(QStringLiteral("Subject: %1").arg(out.message.subject));
                    // the body is private: the log keeps its size only
                    writeSmtpLog(QStringLiteral("BodyText: %1 characters").arg(out.message.html.size()));
                    // This call blocks until the server has accepted or refused the message, or
                    // the transfer is cancelled.
                    const int sent = smtp.send();
                    writeSmtpLog(QStringLiteral("SMTP send message error code: %1").arg(sent));
                    if (sent == SmtpResult::Ok) {
                        const qint64 id = out.id;
                        const int mark = out.mark;
                        // Posted without waiting, so the next message need not wait for the
                        // database. The mark passed is the one read at the start, which
                        // MarkMessageSent compares with the stored one.
                        post([this, id, mark] {
                            try {
                                MarkMessageSent(mark, id, m_sentGroupId);
                            } catch (const Error& e) {
                                rowError(m_rowBase, tt("Error"), e.message());
                            }
                            Q_EMIT mailChanged();
                            MailRefresh::instance().Post(MailRefresh::FromRun);
                        });
                    } else {
                        // not sent: back into the Outbox for the next run
                        const qint64 id = out.id;
                        // Refused and cancelled messages alike give up their claim, since neither
                        // was accepted by the server.
                        post([this, id] {
                            try {
                                ReleaseMessage(id, m_sentGroupId);
                            } catch (const Error& e) {
                                rowError(m_rowBase, tt("Error"), e.message());
                            }
                        });
                        // A cancel is the user's wish and gets no error; endRow later marks the
                        // row as cancelled.
                        if (sent == SmtpResult::Cancelled)
                            m_cancelled = true;
                        else
                            rowFailed(sent);
                    }
                    out.message = OutgoingMessage(); // the parts' memory goes now
                }
            }
            // Done after each attempt, failed ones included, so the next account starts with a
            // closed connection.
            smtp.disconnect();
        }
        post([this] {
            Progress->setValue(0);
            endRow(m_rowBase);
            lblSubStatus->clear();
        });
    }
    {
        std::lock_guard lock(m_clientMutex);
        m_smtp = nullptr;
    }
    writeSmtpLog(QStringLiteral("SMTP FINISH [%1]").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    closeSmtpLog();
}

// --- receiving

QDateTime TfrmMailReceiver::ParseMailDate(const QString& Text)
{
    // The qualified name reaches the free function of the same name; unqualified, this method
    // would call itself.
    return vcrm::ParseMailDate(Text);
}

int TfrmMailReceiver::PriorityFromHeader(const QString& Text)
{
    return vcrm::PriorityFromHeader(Text);
}

// Reads the incoming settings of all accounts on the main thread. The passwords come in a second
// loop, after the walk over the shared list has ended, because asking for one opens a dialog.
QList<TfrmMailReceiver::PopAccount> TfrmMailReceiver::readPopAccounts()
{
    QList<PopAccount> result;
    if (!dmEmail)
        return result;
    TdmEmail& m = *dmEmail;
    forEachAccount(m.cdAccount, [&result](const AccountRowReader& r) {
        PopAccount account;
        account.id = r.id();
        account.address = r.text("address");
        account.senderName = r.text("sendername");
        account.deleteFromServer = r.number("pop3deleteflag") == 1;
        Pop3Settings& s = account.settings;
        s.server = r.text("pop3server");
        // A missing or zero port falls back to 110, the standard POP3 port.
        s.port = r.number("pop3port") > 0 ? r.number("pop3port") : 110;
        s.user = r.text("pop3username");
        s.security.transport = MailTransportOf(r.number("pop3security"));
        if (const QString fingerprint = r.text("pop3fingerprint"); !fingerprint.isEmpty()) {
            s.security.acceptSelfSigned = true;
            s.security.trustedFingerprint = fingerprint;
        }
        result.append(account);
    });
    for (PopAccount& account : result) {
        // Unlike sending, receiving looks for the password of each account, because only after a
        // login can the server say whether mail is waiting.
        std::optional<QString> password = m.AccountPassword(account.id, MailPasswordKind::Pop3);
        if (!password) {
            bool ok = false;
            const QString typed =
                QInputDialog::getText(this, windowTitle(), tt("Password for %1 (receiving):").arg(account.address),
                                      QLineEdit::Password, QString(), &ok);
            if (ok) {
                m.RememberSessionPassword(account.id, MailPasswordKind::Pop3, typed);
                password = typed;
            }
        }
        if (password)
            account.settings.password = *password;
        else
            account.failure = tt("No password was given");
    }
    return result;
}

// Lets the worker get a yes or no from the main thread, such as a user's answer or a database
// result. Not for the main thread itself: the closure is queued behind its caller, which would be
// waiting for it.
bool TfrmMailReceiver::askMain(std::function<bool()> fn)
{
    // a window going away never answers: what it did not store stays on the server
    return OneAheadHandOver::ask(mainQueue(), [this] { return m_closing.load(); }, std::move(fn));
}

OneAheadHandOver::Queue TfrmMailReceiver::mainQueue()
{
    return [this](std::function<void()> fn) { post(std::move(fn)); };
}

// Reports count the bytes of the current message, while the bar covers the account. After a first
// message of 4000 bytes the base is 4000, and a report of 500 for the second makes 4500.
void TfrmMailReceiver::receiveProgress(qint64 bytes)
{
    // every report counts, drawn or not (the next message starts from what
    // this one reached); redrawn at most every 300 ms
    m_receivedBytes = m_progressBase + bytes;
    // The timer is invalid before the first report, so that one is drawn at once.
    if (m_lastProgress.isValid() && m_lastProgress.elapsed() < 300)
        return;
    m_lastProgress.start();
    showReceivedBytes();
}

void TfrmMailReceiver::showReceivedBytes()
{
    // Capped at the maximum, since the sizes a server lists can be smaller than what arrives.
    Progress->setValue(int(qMin<qint64>(m_receivedBytes, Progress->maximum())));
    lblStatus->setText(tt("Receiving messages") + QStringLiteral(" (%1 ").arg(FormatByteCount(Progress->value()))
                       + tt("of") + QStringLiteral(" %1 ").arg(FormatByteCount(Progress->maximum())) + tt("bytes")
                       + u')');
    if (!isVisible())
        statusBarProgress(Progress->maximum(), Progress->value(), tt("Receiving messages"));
}

// Converted and matched against the rules on the worker thread, so that the
// main thread only stores it: the conversion writes the parts into a folder
// of their own and reads no widget, setting or database; the rules are those
// read before the run, which nothing changes while it lasts.
struct TfrmMailReceiver::PreparedMail
{
    // Without a mail, failure holds the reason; storeReceived turns it into an error on the main
    // thread.
    std::optional<ReceivedMail> mail;
    QList<bool> matching;
    QString failure; // why it could not be converted
};

// Stores one prepared message on the main thread and answers through reply. True means the message
// is safely in the database and may leave the server; each failure path answers false, which keeps
// it there for another run.
void TfrmMailReceiver::storeReceived(const PopAccount& account, PreparedMail& prepared,
                                     const std::function<void(bool)>& reply)
{
    try {
        if (!prepared.mail)
            throw Error(prepared.failure);
        if (!m_rules)
            throw Error(QStringLiteral("The mail rules have not been read"));
        // told as soon as the commit's outcome is known, which on a server
        // may be inside the next message's first statement: nothing here
        // runs a statement (the section's refresh is queued); the message's
        // deletion on the server waits for the reply
        m_rules->ApplyThen({account.id, account.address, account.senderName}, *prepared.mail, prepared.matching,
                           [self = QPointer<TfrmMailReceiver>(this), reply](std::exception_ptr failure) {
                               // The outcome may arrive after the window has been destroyed. The
                               // answer still has to be given, because the deletion on the server
                               // depends on it, but nothing of the window may be touched.
                               if (!self) {
                                   reply(!failure); // the window went first: nothing to show
                                   return;
                               }
                               if (!failure) {
                                   Q_EMIT self->mailChanged();
                                   MailRefresh::instance().Post(MailRefresh::FromRun);
                                   reply(true);
                                   return;
                               }
                               self->showSavingError(exceptionMessage(failure));
                               reply(false);
                           },
                           // a cancel while it was stored (the one before was
                           // learned committed meanwhile) leaves it on the server
                           [this] { return !m_cancelled; });
    } catch (const Abort&) {
        // An abort is answered without an error line.
        reply(false);
    } catch (const MessageAlreadyReceived&) {
        // another run on the same mailbox stored it first: nothing of it is
        // stored here, it is no new message of this run, and it leaves the
        // server as a message stored before does
        --m_newMessages;
        reply(true);
    } catch (const Error& e) {
        showSavingError(e.message());
        reply(false);
    }
}

// Marks the account's row and logs the reason. m_hadErrors keeps the window open at the end of the
// run.
void TfrmMailReceiver::showSavingError(const QString& text)
{
    m_hadErrors = true;
    setRow(m_rowBase, tt("Message saving error"), IconError);
    Progress->setValue(0);
    AddLogLine(tt("Error"), tt("Message saving error") + QStringLiteral(": ") + text);
}

// Runs on the worker thread. For each account it connects, asks which messages are new, and
// downloads them while the main thread stores the ones before.
void TfrmMailReceiver::receiveMessages(QList<PopAccount> accounts, const QString& partsBase)
{
    // set before the thread started, as the rules were
    const qint64 inboxId = m_inboxId;
    const MailRulesPass* rules = m_rules.get();
    Pop3Client pop3;
    // Of the client's reports only the byte counts of a message are passed on; the steps in
    // between are announced by this method itself.
    pop3.setProgressCallback([this](const QString&, qint64 value1, qint64, int kind) {
        if (kind == Pop3Client::ProgressMessageBytes)
            post([this, value1] { receiveProgress(value1); });
    });
    {
        std::lock_guard lock(m_clientMutex);
        m_pop3 = &pop3;
    }
    for (const PopAccount& account : accounts) {
        if (m_cancelled)
            break;
        const QString address = account.address;
        post([this, address] {
            auto* item = new QTreeWidgetItem(Log);
            item->setText(1, address + QStringLiteral(" (") + tt("receiving") + u')');
            m_rowBase = Log->indexOfTopLevelItem(item);
            setRow(m_rowBase, tt("Connecting to server..."), IconBusy);
            lblSubStatus->setText(tt("Connecting to server..."));
        });
        const auto failed = [this](const QString& text) {
            post([this, text] { rowError(m_rowBase, tt("Mail receiving error"), text); });
        };
        // the closing steps of the account's row, whatever became of it
        const auto closeRow = [this] {
            post([this] {
                endRow(m_rowBase);
                lblSubStatus->clear();
                Progress->setValue(0);
            });
        };
        if (!account.failure.isEmpty()) {
            failed(account.failure);
            // The account's usual ending is skipped by the continue, so its row is closed here.
            closeRow();
            continue;
        }
        pop3.settings() = account.settings;
        int result = pop3.connect();
        // As in sending, approval is asked for only when no fingerprint is stored, and the
        // approved one must be set on the client for the second attempt.
        if (result == Pop3Result::CertificateRejected && account.settings.security.trustedFingerprint.isEmpty()) {
            const QString fingerprint = pop3.peerFingerprint();
            const QString server = account.settings.server;
            if (!fingerprint.isEmpty()
                && askMain([&] { return ApproveCertificate(account.id, false, server, fingerprint); })) {
                pop3.settings().security.acceptSelfSigned = true;
                pop3.settings().security.trustedFingerprint = fingerprint;
                result = pop3.connect();
            }
        }
        if (result == Pop3Result::Cancelled) {
            // No error is shown; the code after the branches still disconnects and closes the row,
            // which then reads as cancelled.
            m_cancelled = true;
        } else if (result != Pop3Result::Ok) {
            if (result == Pop3Result::LoginRefused)
                forgetRefusedPassword(account.id, MailPasswordKind::Pop3);
            const QString detail = pop3.lastErrorText();
            post([this, result, detail] {
                rowError(m_rowBase, tt("Mail receiving error"), Pop3ConnectErrorText(result, detail), detail);
            });
        } else {
            post([this] {
                setRow(m_rowBase, tt("Searching of new messages..."), IconBusy);
                lblSubStatus->setText(tt("Searching of new messages..."));
            });
            // the messages not received before, by the register of this address
            QList<int> numbers;
            QStringList ids;
            qint64 total = 0;
            const int count = pop3.messageCount();
            QStringList uidls;
            // POP3 numbers messages from 1, so the id of message i stands at position i - 1.
            for (int i = 1; i <= count; ++i)
                uidls.append(pop3.uidl(i));
            // Two lists, because skipping and deleting differ. A registered message is in both:
            // not fetched, and deletable. One whose id came back as "-ERR" is only in known: it
            // cannot be checked against the register, so it is neither fetched nor deleted.
            QList<bool> known, stored;
            // All ids are checked in one visit to the main thread, which costs a single wait
            // however full the mailbox is.
            askMain([&] {
                for (const QString& uidl : std::as_const(uidls)) {
                    const bool registered = uidl != QLatin1String("-ERR") && dmEmail
                                            && dmEmail->IsMessageRegistered(account.address + uidl);
                    stored.append(registered);
                    known.append(registered || uidl == QLatin1String("-ERR") || !dmEmail);
                }
                return true;
            });
            // If the window is closing, the question may go unanswered and known stays empty; the
            // second limit then ends the loop before it reads past the list.
            for (int i = 1; i <= count && i <= known.size(); ++i) {
                if (known[i - 1]) {
                    // stored by an earlier run that ended before deleting it
                    // (cancelled, or the program stopped): it goes now
                    if (stored[i - 1] && account.deleteFromServer && !m_cancelled)
                        pop3.deleteMessage(i);
                    continue;
                }
                numbers.append(i);
                // The register key is the address followed by the server's id, the same form as in
                // the lookup above, so the next run recognises the message.
                ids.append(account.address + uidls[i - 1]);
                // A negative size means the server gave none, and it is left out of the total.
                if (const qint64 size = pop3.size(i); size >= 0)
                    total += size;
            }
            post([this, total, found = int(numbers.size())] {
                // Messages are counted when found, and the count runs on over all accounts.
                // storeReceived takes one off when another run turns out to have stored it.
                m_newMessages += found;
                if (total >= 1)
                    Progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
                Progress->setValue(0);
                m_progressBase = m_receivedBytes = 0;
            });
            // message k+1 downloads while the main thread stores message k
            OneAheadHandOver storing(mainQueue(), [this] { return m_closing.load(); });
            const int n = int(numbers.size());
            for (int k = 0; k < n && !m_cancelled; ++k) {
                post([this, k, n] {
                    const QString status = tt("Receiving message") + QStringLiteral(" %1 ").arg(k + 1) + tt("of")
                                           + QStringLiteral(" %1").arg(n);
                    setRow(m_rowBase, status, IconBusy);
                    lblSubStatus->setText(status);
                    // The new message counts on from what the previous one reached.
                    m_progressBase = m_receivedBytes;
                    showReceivedBytes();
                });
                // A result of 1 or more is the place of the downloaded message; anything lower is
                // an error code.
                const int index = pop3.download(numbers[k]);
                if (index < 1) {
                    if (index == Pop3Result::DownloadCancelled)
                        m_cancelled = true;
                    else
                        post([this, index, detail = pop3.lastErrorText()] {
                            rowError(m_rowBase, tt("Mail receiving error"), Pop3ReceiveErrorText(index, detail), detail);
                        });
                    // The failed message was not registered, so a later run finds it as new. The
                    // others are still tried, unless the cancel flag ends the loop.
                    continue;
                }
                // made ready here while the main thread stores the one before
                PreparedMail prepared;
                // The error is kept instead of reported here, so that it reaches the row through
                // storeReceived in the message's own turn.
                try {
                    prepared.mail = ReceivedMail::From(pop3.downloaded(index), account.id, inboxId, ids[k], partsBase);
                    if (rules)
                        prepared.matching = rules->Matching(account.id, *prepared.mail);
                } catch (const Error& e) {
                    prepared.failure = e.message();
                }
                // every fetched message is registered, with the delete flag too:
                // a drop before QUIT must not fetch it twice. A store the
                // cancel came before is not made: the message stays on the
                // server, unregistered
                storing.handOverThen(
                    [this, account, prepared = std::move(prepared)](const OneAheadHandOver::Reply& reply) mutable {
                        // Tested when the turn to store has come, which can be well after the
                        // download.
                        if (m_cancelled)
                            reply(false);
                        else
                            storeReceived(account, prepared, reply);
                    },
                    // deleted on the server only once it and its register entry are committed
                    [&pop3, number = numbers[k], remove = account.deleteFromServer](bool stored) {
                        // The number and the flag are copied, because the loop may already be at a
                        // later message when the answer arrives.
                        if (stored && remove)
                            pop3.deleteMessage(number);
                    });
            }
            // The last message may still be in storage. Its answer has to be in before the
            // disconnect below, or its deletion could no longer be sent to the server.
            storing.finish();
        }
        pop3.disconnect();
        closeRow();
    }
    // Locals are destroyed in reverse order, so the lock is released before the client goes, and
    // the pointer is already cleared by then.
    std::lock_guard lock(m_clientMutex);
    m_pop3 = nullptr;
}

// --- new mail: the sound and the notice

namespace {

// The player outlives the run's window, which closes as soon as a run ends
// without errors: the sound plays to its end.
QMediaPlayer& newMailPlayer()
{
    // Created at the first sound and owned by the application. Playback errors arrive later, after
    // play() has returned, so they are reported from the signal.
    static QMediaPlayer* player = [] {
        auto* p = new QMediaPlayer(QCoreApplication::instance());
        p->setAudioOutput(new QAudioOutput(p));
        QObject::connect(p, &QMediaPlayer::errorOccurred, p, [](QMediaPlayer::Error, const QString& text) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantPlayNewMessage"), QString(), text), mtWarning,
                           MsgButtons::OK, 0);
        });
        return p;
    }();
    return *player;
}

TCoolTrayIcon& newMailTray()
{
    static TCoolTrayIcon* tray = [] {
        auto* t = new TCoolTrayIcon(QCoreApplication::instance());
        // A tray icon needs a picture to appear, so a standard one serves when the program has no
        // window icon.
        t->setIcon(QApplication::windowIcon().isNull()
                       ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation)
                       : QApplication::windowIcon());
        return t;
    }();
    return *tray;
}

} // namespace

// Plays only if the alarm is switched on and a file is named.
void TfrmMailReceiver::PlayNewMailSound()
{
    if (!dmEmail || !dmEmail->UseNewMailAlarmFile || dmEmail->NewMailAlarmFileName.trimmed().isEmpty())
        return;
    const QString file = dmEmail->NewMailAlarmFileName.trimmed();
    // Checked beforehand, so that a missing file is named in the message with a clear reason.
    if (!QFileInfo(file).isReadable()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantPlayNewMessage"),
                                     file, TranslateText(QStringLiteral("msgMailSoundFileMissing"))),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }
    QMediaPlayer& player = newMailPlayer();
    // The player is shared by all runs, so a sound still playing from an earlier one is ended
    // first.
    player.stop();
    player.setSource(QUrl::fromLocalFile(file));
    player.play();
}

void TfrmMailReceiver::ShowNewMailNotice(int Count)
{
    if (!dmEmail || !dmEmail->UseNewMailTrayToolTip || !QSystemTrayIcon::isSystemTrayAvailable())
        return; // no notification area: the notice has nowhere to go
    TCoolTrayIcon& tray = newMailTray();
    // The icon must be visible before the balloon is asked for, as the balloon is attached to it.
    tray.setIconVisible(true);
    tray.ShowBalloonHint(tt("Mail receiving"),
                         tt("Received") + QStringLiteral(" %1 ").arg(Count) + tt("new message(s)"),
                         TCoolTrayIcon::bitInfo, 10);
    // the icon came for the notice only
    QTimer::singleShot(10000, &tray, [&tray] { tray.setIconVisible(false); });
}

// Runs on the main thread, which the worker reaches through askMain. True means both that the user
// agreed and that the fingerprint is stored, so a certificate that could not be saved is not
// accepted for this connection either.
bool TfrmMailReceiver::ApproveCertificate(qint64 AccountId, bool Smtp, const QString& Server,
                                          const QString& Fingerprint)
{
    if (!dmEmail)
        return false;
    const QString text = TranslateText(QStringLiteral("msgMailApproveCertificate"), Server, Fingerprint);
    // No is the preselected button, so a careless Enter refuses the certificate.
    if (ShowMessageDlg(text, mtConfirmation, MsgButtons::YesNo, 0, mbNo) != msgDlgModalResult(mbYes))
        return false;
    // stored through the account list, so that its rows and the next run see it
    DataSet& accounts = dmEmail->cdAccount;
    if (!accounts.isActive())
        accounts.open();
    try {
        // The account may have been removed since the run read it; there is then nothing to attach
        // the approval to.
        if (!accounts.locate(QStringLiteral("id"), AccountId))
            return false;
        accounts.edit();
        accounts.fieldByName(Smtp ? QStringLiteral("smtpfingerprint") : QStringLiteral("pop3fingerprint"))
            .setAsString(Fingerprint);
        accounts.post();
    } catch (const Error& e) {
        // After a failed post the shared list would remain in edit, so the change is taken back
        // before the refusal is returned.
        if (accounts.isEditing())
            accounts.cancel();
        AddLogLine(tt("Error"), e.message());
        return false;
    }
    return true;
}

// --- the SMTP log: Logs/SMTP.log beside the program, the user's only

void TfrmMailReceiver::openSmtpLog()
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Logs"));
    QDir().mkpath(folder);
    m_smtpLog = std::make_unique<QFile>(QDir(folder).filePath(QStringLiteral("SMTP.log")));
    // New runs add to the end of the log. If it cannot be opened, the pointer is dropped and
    // writeSmtpLog does nothing: mail goes out without a log.
    if (!m_smtpLog->open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_smtpLog.reset();
        return;
    }
    // Set after opening, because a new file exists only from then on.
    m_smtpLog->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void TfrmMailReceiver::writeSmtpLog(const QString& line)
{
    if (!m_smtpLog)
        return;
    // Line breaks become spaces, so that each entry stays on one line whatever a server or a
    // subject contains: "a\r\nb" is written as a and b with two spaces between.
    QString text = line;
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    m_smtpLog->write(text.toUtf8() + '\n');
    // Each line is handed to the system at once, so the log is complete up to the last step even
    // if the program ends abruptly.
    m_smtpLog->flush();
}

void TfrmMailReceiver::closeSmtpLog()
{
    // Destroying the file object closes the file.
    m_smtpLog.reset();
}

} // namespace vcrm

#include "moc_TfrmMailReceiver.cpp"
