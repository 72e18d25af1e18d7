#include "shell/TfrmLogin.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/ExceptionReporter.h"
#include "core/MessageDlg.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/ServerSilentError.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace vcrm {

namespace {

// The text of a wait for the database that did not end in an answer: the
// server did not answer, its session was lost, or the user cancelled the wait
// (for the server, or for a file another program holds locked). Anything
// else: nothing.
std::optional<QString> unansweredWait(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerSilentError& silent) {
        return silent.message();
    } catch (const DatabaseError& failure) {
        switch (failure.kind()) {
        case DatabaseError::Kind::ConnectionLost:
        case DatabaseError::Kind::Unreachable:
        case DatabaseError::Kind::WaitCancelled:
            return failure.message();
        default:
            return std::nullopt;
        }
    } catch (...) {
        return std::nullopt;
    }
}

// Says it as the login says what keeps the user from logging in: a warning
// with its OK.
void showLoginWarning(const QString& text)
{
    ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0, mbOK);
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent, IPasswordKeyring* keyring)
    : TfrmEditTemplate(parent)
    , m_controller(keyring ? *keyring : LoginKeyring())
{
    // the key of the dialog's form script
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Vantorell CRM"));
    buildControls();
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::buildControls()
{
    auto* layout = new QVBoxLayout(pnlControls());
    auto* grid = new QGridLayout;
    m_user = new QComboBox(pnlControls());
    m_user->setObjectName(QStringLiteral("edtUser"));
    m_user->setMinimumWidth(220);
    m_password = new QLineEdit(pnlControls());
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    SetBoxMaxLength(m_password, kMaxPasswordLength, BoxLength::Units);
    auto* userLabel = new QLabel(TranslateText(QStringLiteral("User:")), pnlControls());
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(TranslateText(QStringLiteral("Password:")), pnlControls());
    passwordLabel->setBuddy(m_password);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_password, 1, 1);
    m_savePassword = new QCheckBox(TranslateText(QStringLiteral("Save password")), pnlControls());
    m_savePassword->setObjectName(QStringLiteral("chSavePassword"));
    grid->addWidget(m_savePassword, 2, 1);
    // a greyed box alone does not say why: the keyring's reason stands below it
    m_keyringNote = new QLabel(pnlControls());
    m_keyringNote->setObjectName(QStringLiteral("lblKeyring"));
    m_keyringNote->setWordWrap(true);
    m_keyringNote->setForegroundRole(QPalette::PlaceholderText);
    m_keyringNote->hide();
    grid->addWidget(m_keyringNote, 3, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    m_wait = new QLabel(pnlControls());
    m_wait->setObjectName(QStringLiteral("lblWait"));
    m_wait->setWordWrap(true);
    m_wait->hide();
    layout->addWidget(m_wait);
    layout->addStretch(1);
    SetFocusControl(m_password);

    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(250);
    connect(m_waitTimer, &QTimer::timeout, this, &TfrmLogin::updateWait);
    connect(m_user, &QComboBox::currentIndexChanged, this, &TfrmLogin::userChanged);
}

void TfrmLogin::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (m_prepared)
        return;
    m_prepared = true;
    // asking the keyring may wait for it: the dialog is drawn first
    QTimer::singleShot(0, this, &TfrmLogin::prepareLogin);
}

void TfrmLogin::prepareLogin()
{
    const QStringList args = QCoreApplication::arguments();
    PluginsEnabled = !(args.size() > 1 && args.at(1).toUpper().contains(QLatin1String("NOPLUGIN")));
    PluginFolder = applicationDir() + QStringLiteral("Plugins/");
    if (!PluginsEnabled)
        setWindowTitle(windowTitle() + QStringLiteral(" (Plugins OFF)"));

    try {
        m_controller.loadUsers();
    } catch (...) {
        // the workers cannot be listed (the server stopped answering, or the
        // user stopped waiting for it): there is no one to log in as
        if (const std::optional<QString> wait = unansweredWait(std::current_exception()))
            showLoginWarning(*wait);
        else
            ShowUncaughtError(std::current_exception());
        reject();
        return;
    }
    {
        const QSignalBlocker blocker(m_user);
        m_user->clear();
        for (const TLoginUser& user : m_controller.users())
            m_user->addItem(user.Name, user.Id);
        m_user->setCurrentIndex(m_controller.preselectedIndex());
    }

    const QString unavailable = m_controller.keyringUnavailableReason();
    m_savePassword->setEnabled(unavailable.isEmpty());
    m_savePassword->setToolTip(unavailable);
    m_keyringNote->setText(unavailable);
    m_keyringNote->setVisible(!unavailable.isEmpty());
    if (!unavailable.isEmpty()) {
        // the dialog grows for the wrapped reason, keeping its width
        const int width = this->width();
        adjustSize();
        if (this->width() < width)
            resize(width, height());
    }
    m_savePassword->setChecked(m_controller.savePasswordChecked());
    userChanged(m_user->currentIndex());
    m_password->setFocus();
}

void TfrmLogin::userChanged(int index)
{
    m_password->clear();
    if (index < 0 || !m_savePassword->isChecked())
        return;
    m_password->setText(m_controller.savedPassword(m_controller.users().at(index).Id));
    if (!m_controller.lastKeyringProblem().isEmpty())
        m_savePassword->setToolTip(m_controller.lastKeyringProblem());
}

void TfrmLogin::btnOKClick()
{
    // the form script's OnFormClose may keep the dialog open
    TfrmEditTemplate::btnOKClick();
    if (ModalResult() != ModalResult::mrOk)
        return;
    SetModalResult(ModalResult::mrNone);
    const int index = m_user->currentIndex();
    if (index < 0 && m_user->count() > 0)
        return; // no worker chosen: the dialog stays as it is
    TLoginController::Result result = TLoginController::Result::NoUser;
    std::optional<QString> unanswered;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore
        {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        try {
            result = m_controller.tryLogin(index, m_password->text(), m_savePassword->isChecked());
        } catch (...) {
            unanswered = unansweredWait(std::current_exception());
            if (!unanswered)
                throw;
        }
    }
    if (unanswered) {
        // the password could not be checked: nothing was refused, the dialog
        // stays for another try with the password as typed
        showLoginWarning(*unanswered);
        m_password->setFocus();
        return;
    }
    switch (result) {
    case TLoginController::Result::LoggedIn:
        if (!m_controller.lastKeyringProblem().isEmpty())
            ShowMessageDlg(m_controller.lastKeyringProblem(), mtWarning, MsgButtons::OK, 0, mbOK);
        SetModalResult(ModalResult::mrOk);
        return;
    case TLoginController::Result::MustWait:
        updateWait();
        return;
    case TLoginController::Result::WrongPassword:
    case TLoginController::Result::NoUser:
        showLoginWarning(TranslateText(QStringLiteral("msgfrmLoginPasswordIncorrect")));
        updateWait();
        // the next try replaces the refused password instead of adding to it
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
}

void TfrmLogin::updateWait()
{
    const qint64 remaining = m_controller.backOff().remainingWaitMs();
    if (remaining <= 0) {
        m_waitTimer->stop();
        m_wait->hide();
        btnOK()->setEnabled(true);
        return;
    }
    btnOK()->setEnabled(false);
    m_wait->setText(TranslateText(QStringLiteral("msgfrmLoginWait"), (remaining + 999) / 1000));
    m_wait->show();
    if (!m_waitTimer->isActive())
        m_waitTimer->start();
}

void TfrmLogin::btnCancelClick()
{
    reject();
}

} // namespace vcrm

#include "moc_TfrmLogin.cpp"
