#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vcrm {

// The editor of one of the user's mail accounts. The server passwords are
// typed into boxes bound to no column: after the row is stored the
// dictionary hands them to the keyring (StorePasswords); an empty box keeps
// the saved one.
class TfrmMailAcountEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmMailAcountEdit(QWidget* parent = nullptr);

    QLineEdit* edtPOP3Server;
    QSpinBox* edtPOP3Port;
    QLineEdit* edtPOP3User;
    QLineEdit* edtPOP3Password;
    QComboBox* cbPOP3Security;
    QLabel* lblPOP3SecurityWarning;
    QLineEdit* edtPOP3Fingerprint;
    TWebStyleButton* btnForgetPOP3Fingerprint;
    QCheckBox* cbDeleteMessages;
    QLineEdit* edtSMTPServer;
    QSpinBox* edtSMTPPort;
    QCheckBox* cbSMTPAuth;
    QLineEdit* edtSMTPUser;
    QLineEdit* edtSMTPPassword;
    QCheckBox* cbMD5;
    QComboBox* cbSMTPSecurity;
    QLabel* lblSMTPSecurityWarning;
    QLineEdit* edtSMTPFingerprint;
    TWebStyleButton* btnForgetSMTPFingerprint;
    QLineEdit* edtSenderName;
    QLineEdit* edtSenderAddr;
    QLineEdit* edtDomain;
    QCheckBox* cbDefault;
    QCheckBox* cbQuickSend;
    QComboBox* edtSignatureName;
    TWebStyleButton* btnSelectSignature;
    QLabel* lblPasswordNote;

    // The SMTP user, password and MD5 controls follow the authentication check.
    void UpdateAuthControls();
    // Hands the typed passwords of the stored account to the keyring and
    // empties the boxes; says so when they are kept for this run only.
    void StorePasswords(qint64 accountId);
    void btnSelectSignatureClick();

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void forgetFingerprint(const char* field);
    void showSavedPasswords();
};

} // namespace vcrm
