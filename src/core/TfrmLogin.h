#pragma once

#include "core/LoginController.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace vcrm {

class IPasswordKeyring;
class TWebStyleButton;

// The login dialog of start-up: pick a worker, type the password, confirm.
// Accepted means logged in (the login globals are set); anything else means
// the program closes. The checking lives in TLoginController.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    // The keyring is the login's own unless a test hands in another.
    explicit TfrmLogin(QWidget* parent = nullptr, IPasswordKeyring* keyring = nullptr);
    ~TfrmLogin() override;

    QComboBox* edtUser() const { return m_user; }
    QLineEdit* edtPassword() const { return m_password; }
    QCheckBox* chSavePassword() const { return m_savePassword; }
    TWebStyleButton* btnOK() const { return m_ok; }
    TWebStyleButton* btnCancel() const { return m_cancel; }
    QLabel* lblWait() const { return m_wait; }
    const TLoginController& controller() const { return m_controller; }

    void FormShow();
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void userChanged(int index);
    void updateWait();

    TLoginController m_controller;
    QComboBox* m_user = nullptr;         // child
    QLineEdit* m_password = nullptr;     // child
    QCheckBox* m_savePassword = nullptr; // child
    QLabel* m_wait = nullptr;            // child
    TWebStyleButton* m_ok = nullptr;     // child
    TWebStyleButton* m_cancel = nullptr; // child
    QTimer* m_waitTimer = nullptr;       // child
    bool m_shown = false;
};

} // namespace vcrm
