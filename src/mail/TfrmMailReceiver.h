#pragma once

#include "platform/mail/OutgoingMessage.h"
#include "platform/mail/Pop3Client.h"
#include "platform/mail/SmtpClient.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QFile;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class QTemporaryDir;

namespace vcrm {

class MailRulesPass;
class SmtpClient;
enum class MailPasswordKind;

// The "Sending / receiving messages" window: one send and receive run. The
// transfers run on a worker thread; everything they report (log rows,
// progress, a message sent) is queued back to this window on the main thread,
// which alone touches the database and the widgets. A run without errors
// closes the window; one with errors leaves it open, expanded, with "Close".
class TfrmMailReceiver : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool Finished READ finished)

public:
    TfrmMailReceiver(QWidget* parent, bool Receive, bool Send);
    ~TfrmMailReceiver() override;

    bool finished() const { return m_finished; }
    bool cancelled() const { return m_cancelled.load(); }
    bool hadErrors() const { return m_hadErrors; }
    // The run is under way (a transfer thread exists).
    bool running() const;

    // Another start was asked for during this run: the Outbox is read again
    // before the run ends.
    void RequestAnotherSend() { m_sendAgain = true; }

    void CancelTransfer();
    void ShowDetails(bool Expand);
    void AddLogLine(const QString& Title, const QString& Text);
    // Once per run that found new mail, as the mail options say.
    void PlayNewMailSound();
    void ShowNewMailNotice(int Count);
    // A certificate no trusted root vouches for, met on an account that has
    // approved none: the user sees its fingerprint and may approve it; the
    // approval is stored on the account ("pop3fingerprint"/"smtpfingerprint").
    bool ApproveCertificate(qint64 AccountId, bool Smtp, const QString& Server, const QString& Fingerprint);

    // Row icons of the log list.
    enum RowIcon { IconError = 0, IconBusy = 2, IconDone = 3, IconCancelled = 4 };

    // A message went out: it moves to Sent with its sent mark.
    static int SentMark(int storedMark);
    // Before a message is sent: moves it, still unsent, from the Outbox to
    // SentGroupId where it still lies there unsent. Only one of several runs
    // sending the same Outbox wins it; false when another did (or the user
    // moved it). A run that ends before the message went leaves it in Sent
    // shown as not sent, to be sent again from there.
    static bool ClaimMessage(qint64 MessageId, qint64 SentGroupId);
    // The send of a claimed message failed: back into the Outbox for the
    // next run, unless it was moved meanwhile.
    static void ReleaseMessage(qint64 MessageId, qint64 SentGroupId);
    // A claimed message went out: its type becomes sent and its mark the
    // sent form of ReadMark, the mark the run read; see the .cpp for what it
    // compares.
    static void MarkMessageSent(int ReadMark, qint64 MessageId, qint64 SentGroupId);
    // The header date as local time; now when there is none or it cannot be read.
    static QDateTime ParseMailDate(const QString& Text);
    static int PriorityFromHeader(const QString& Text);

    QLabel* lblStatus = nullptr;
    QLabel* lblSubStatus = nullptr;
    QProgressBar* Progress = nullptr;
    QTreeWidget* Log = nullptr;
    QPushButton* btnHide = nullptr;
    QPushButton* btnDetails = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer Loader;

Q_SIGNALS:
    // A message was sent or stored: the E-mail section refreshes its lists.
    // For a received message it comes once its commit is known, on a server
    // maybe inside the next message's first statement: a slot queues any
    // statement of its own rather than run it there.
    void mailChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct OutboxMessage
    {
        qint64 id = 0;
        int mark = 0;
        OutgoingMessage message;
        std::shared_ptr<QTemporaryDir> folder; // its parts, removed after the run
    };
    struct OutboxAccount
    {
        qint64 id = 0;
        QString address;
        SmtpSettings settings;
        QList<OutboxMessage> messages;
        QString failure; // why it cannot be sent (no password given)
    };

    struct PopAccount
    {
        qint64 id = 0;
        QString address;
        QString senderName;
        Pop3Settings settings;
        bool deleteFromServer = false;
        QString failure;
    };

    void LoaderTimer();
    void btnCancelClick();
    void btnHideClick();
    void btnDetailsClick();
    // One step of the run after the other: sending (again while asked), then
    // receiving, then the end.
    void nextStep();
    qint64 beginStep(int Kind, const QString& Status, int SystemFolder);
    void finishRun();
    void startThread(std::function<void()> work);

    QList<OutboxAccount> readOutbox();
    OutboxMessage readOutboxMessage(const QString& folderBase, qint64 id, int mark, const QString& subject,
                                    int priority, const QVariant& content);
    QList<PopAccount> readPopAccounts();
    // Runs on the worker thread.
    void sendMessages(QList<OutboxAccount> accounts);
    // `partsBase`: where received parts go (TdmEmail::PrivateMailFolder(),
    // read on the main thread before the run).
    void receiveMessages(QList<PopAccount> accounts, const QString& partsBase);
    // Runs `fn` on the main thread and waits for its answer; false when the
    // window goes away meanwhile.
    bool askMain(std::function<bool()> fn);
    // Queues functions to this window on the main thread (see post()).
    std::function<void(std::function<void()>)> mainQueue();
    // A downloaded message as the worker thread made it ready for storing.
    struct PreparedMail;
    // Main thread: stores one downloaded message with its register entry;
    // `reply` is told whether it is committed, at once or once its commit's
    // outcome is known (while the next message is stored).
    void storeReceived(const PopAccount& account, PreparedMail& prepared, const std::function<void(bool)>& reply);
    void showSavingError(const QString& text);
    void receiveProgress(qint64 bytes);
    void showReceivedBytes();

    // Queues `fn` to this window on the main thread; dropped when the window is gone.
    void post(std::function<void()> fn);
    // From the transfer thread: the server refused the account's password,
    // which a password kept for this run then was; it is asked for again.
    void forgetRefusedPassword(qint64 accountId, MailPasswordKind kind);
    QTreeWidgetItem* row(int index) const;
    void setRow(int index, const QString& status, int icon);
    // The closing step of an account's row: "Complete", or "Cancelled" when
    // the run was cancelled; a row with an error keeps it.
    void endRow(int index);
    // Marks the row failed with `text` and logs the failure under `title`,
    // with the client's own account of it (`detail`) when there is one.
    void rowError(int index, const QString& title, const QString& text, const QString& detail = QString());
    void sendProgress(qint64 position, qint64 total);
    void statusBarProgress(int max, int position, const QString& text);
    void clearStatusBar();

    void openSmtpLog();
    void writeSmtpLog(const QString& line);
    void closeSmtpLog();

    bool m_doReceive = false;
    bool m_doSend = false;
    bool m_sent = false;
    bool m_sendAgain = false;
    bool m_hadErrors = false;
    bool m_finished = false;
    std::atomic<bool> m_cancelled{false};
    int m_runKind = 0; // 0 receiving, 1 sending
    qint64 m_sentGroupId = -1;
    int m_rowBase = 0;

    QThread* m_thread = nullptr;
    std::mutex m_clientMutex; // guards the client pointers the cancel reaches
    SmtpClient* m_smtp = nullptr;
    Pop3Client* m_pop3 = nullptr;
    std::atomic<bool> m_closing{false};
    bool m_received = false;
    qint64 m_inboxId = -1;
    qint64 m_progressBase = 0;  // the bytes of the account's messages before this one
    qint64 m_receivedBytes = 0; // and with what came of this one
    QElapsedTimer m_lastProgress;

    std::unique_ptr<QFile> m_smtpLog; // written on the worker thread only
    std::unique_ptr<MailRulesPass> m_rules; // read when receiving begins
    int m_newMessages = 0;
};

// The window of the current run, or nullptr.
TfrmMailReceiver* MailReceiverWindow();
// Lets StartSendReceive create and reach the window.
void InstallMailReceiverWindow();

} // namespace vcrm
