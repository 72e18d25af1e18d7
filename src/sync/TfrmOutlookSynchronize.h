#pragma once

#include "sync/SyncRun.h"

#include <QDialog>

class QEventLoop;

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace vcrm {

// The synchronisation dialog: the moment after which changes count, the last
// run, a count of what changed, and OK for one run with its summary.
class TfrmOutlookSynchronize : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOutlookSynchronize(QWidget* parent = nullptr);

    // OutlookSyncSettings.ini beside the program.
    static QString settingsFile();
    // The options and account stored there; the password from the keyring.
    static SyncOptions readOptions();
    static DavAccountSettings readAccount();
    // The caption of the first setting a chosen direction needs that is not
    // set (a state, type or phone kind, or the account address), with the
    // switch that needs it; empty when all are set.
    static QString missingOption(const SyncOptions& options);
    // The account's password from the desktop keyring; asked for (naming the
    // account) and kept there when it holds none. Without a keyring the typed
    // password is kept in memory, so it is asked once per run of the program.
    // Cancel throws Abort (the operation stops). Without `ask` nothing is
    // asked: false when no password is known.
    static bool fillPassword(DavAccountSettings& account, QWidget* parent, bool ask = true);
    // After the server refused the password the client sent (HTTP 401): the
    // password is forgotten, in memory and in the keyring, so that the next
    // attempt asks for it again instead of sending it once more.
    static void forgetRefusedPassword(const DavClient& client);
    // A secure server whose certificate no trusted root vouches for, while
    // no certificate is approved yet: shows its SHA-256 fingerprint and asks
    // whether to trust it; the approved fingerprint is kept in the INI
    // (AccountFingerprint) and only that certificate is accepted from then
    // on. True when the account now trusts the server's certificate or
    // there was nothing to approve; a refused or unreachable server is left
    // to the run, which names the reason. Without `ask` a certificate that
    // needs the question gives false, asking nothing.
    static bool ApproveServerCertificate(DavAccountSettings& account, bool ask = true);

    QDateTime since() const;

    // Cancel, Escape and closing the window: during the closing wait for the
    // next minute they end that wait instead, and the window stays.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnStartClick();
    void btnOKClick();
    // Lets the minute of the run end; the window keeps painting meanwhile.
    // What changes during the wait is the next run's to bring across. False
    // when the user cancelled the wait.
    bool waitForNextMinute();

    QDateEdit* edtDate;
    QTimeEdit* edtTime;
    QLabel* edtLastSync;
    QLabel* lblItemCount;
    QLabel* lblStatus;
    QCheckBox* dxShowContactEdit;
    QPushButton* btnStart;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    // The closing wait while it runs: Cancel ends it.
    QEventLoop* m_finalWait = nullptr;
    bool m_finalWaitCancelled = false;
};

} // namespace vcrm
