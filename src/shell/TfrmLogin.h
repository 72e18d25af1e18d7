#pragma once

#include "core/LoginController.h"
#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace vcrm {

class IPasswordKeyring;

// The login dialog of start-up: pick a worker, type the password, confirm.
// Its result is OK when logged in (the login globals are set); anything else
// means the program closes. The checking lives in TLoginController.
class TfrmLogin : public TfrmEditTemplate
{
    Q_OBJECT

public:
    // The keyring is the login's own unless a test hands in another.
    explicit TfrmLogin(QWidget* parent = nullptr, IPasswordKeyring* keyring = nullptr);
    ~TfrmLogin() override;

    QComboBox* edtUser() const { return m_user; }
    QLineEdit* edtPassword() const { return m_password; }
    QCheckBox* chSavePassword() const { return m_savePassword; }
    QLabel* lblWait() const { return m_wait; }
    // Why "Save password" cannot be used; hidden while it can.
    QLabel* lblKeyring() const { return m_keyringNote; }
    const TLoginController& controller() const { return m_controller; }

    void btnCancelClick();

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void buildControls();
    // The login's own show step: user list, remembered choice, keyring.
    void prepareLogin();
    void userChanged(int index);
    void updateWait();

    TLoginController m_controller;
    QComboBox* m_user = nullptr;         // child
    QLineEdit* m_password = nullptr;     // child
    QCheckBox* m_savePassword = nullptr; // child
    QLabel* m_wait = nullptr;            // child
    QLabel* m_keyringNote = nullptr;     // child
    QTimer* m_waitTimer = nullptr;       // child
    bool m_prepared = false;
};

} // namespace vcrm
