/*
 * Edits the worker and administrator flags and the login password of a contact's row. The flags
 * are bound to the row and change it while the dialog is open, whereas the password boxes are
 * unbound and reach Passwd only through btnOKClick. Execute therefore remembers all three values
 * beforehand and puts them back unless the dialog ends with mrOk. UpdateControls decides what may
 * be edited, and btnOKClick relies on that state to know whether a password is being entered at
 * all.
 */
#include "customers/TfrmUserProperty.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/LoginController.h"
#include "core/MessageDlg.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace vcrm {

namespace {

QString tx(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

bool isOne(const QVariant& value)
{
    // Null, 0 and values that are not numbers all count as "not set"; only 1 is a yes.
    return !value.isNull() && value.toLongLong() == 1;
}

} // namespace

TfrmUserProperty::TfrmUserProperty(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmUserProperty"));
    setWindowTitle(tx("User properties"));
    buildControls();
    btnScript()->hide();
    resize(330, 170);
}

void TfrmUserProperty::buildControls()
{
    auto* form = new QFormLayout(pnlControls());
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_chWorker = new QCheckBox(tx("eEmployee/user"), pnlControls());
    m_chWorker->setObjectName(QStringLiteral("chWorker"));
    new CheckBoxBinding(m_chWorker, dsMainEdit(), QStringLiteral("isWorker"));
    m_chAdmin = new QCheckBox(tx("eAdministrator"), pnlControls());
    m_chAdmin->setObjectName(QStringLiteral("chAdmin"));
    new CheckBoxBinding(m_chAdmin, dsMainEdit(), QStringLiteral("IsAdmin"));
    form->addRow(QString(), m_chWorker);
    form->addRow(QString(), m_chAdmin);

    // the same limit as the login's box: a longer password could never be typed there
    const auto passwordBox = [this](const char* name) {
        // These boxes get no binding, unlike the flags above, so a half-typed or unconfirmed
        // password does not get into the row.
        auto* edit = new QLineEdit(pnlControls());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        SetBoxMaxLength(edit, kMaxPasswordLength, BoxLength::Units);
        return edit;
    };
    m_edtPassword = passwordBox("edtPassword");
    m_edtPassword2 = passwordBox("edtPassword2");
    m_lblPassword = new QLabel(tx("ePassword:"), pnlControls());
    m_lblPassword->setObjectName(QStringLiteral("lblPassword"));
    m_lblPassword2 = new QLabel(tx("eConfirmPassword:"), pnlControls());
    m_lblPassword2->setObjectName(QStringLiteral("lblPassword2"));
    form->addRow(m_lblPassword, m_edtPassword);
    form->addRow(m_lblPassword2, m_edtPassword2);

    // Connected last because UpdateControls touches both flags, both labels and both password
    // boxes, which must all exist by then.
    connect(m_chWorker, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(m_chAdmin, &QCheckBox::toggled, this, [this] { UpdateControls(); });
}

int TfrmUserProperty::Execute(DataSet& Data, bool FlagsEditable)
{
    dsMainEdit()->setDataSet(&Data);
    m_flagsEditable = FlagsEditable;
    // Taken before ShowModal, since the bound boxes change the row at once. Passwd may already
    // hold a password typed in an earlier opening, and Cancel then brings back that one, not an
    // empty value.
    m_oldWorker = Data.fieldByName(QStringLiteral("isWorker")).value();
    m_oldAdmin = Data.fieldByName(QStringLiteral("IsAdmin")).value();
    m_oldPassword = Data.fieldByName(QStringLiteral("Passwd")).value();
    const int result = ShowModal();
    // Every result but mrOk counts as Cancel. The values are put back only while the row is still
    // being edited.
    if (result != ModalResult::mrOk && Data.isEditing()) {
        Data.fieldByName(QStringLiteral("isWorker")).setValue(m_oldWorker);
        Data.fieldByName(QStringLiteral("IsAdmin")).setValue(m_oldAdmin);
        Data.fieldByName(QStringLiteral("Passwd")).setValue(m_oldPassword);
    }
    return result;
}

void TfrmUserProperty::FormShow()
{
    TfrmEditTemplate::FormShow();
    // never the stored password: an empty box keeps it
    m_edtPassword->clear();
    m_edtPassword2->clear();
    // Called directly because toggled comes only when a tick changes: a box that already matches
    // the row sends nothing, and neither does a new m_flagsEditable.
    UpdateControls();
}

void TfrmUserProperty::FormClose()
{
    // The typed text is not left in the boxes after closing. btnOKClick works from its own copy,
    // so clearing them cannot empty the password it stores.
    m_edtPassword->clear();
    m_edtPassword2->clear();
    TfrmEditTemplate::FormClose();
}

void TfrmUserProperty::UpdateControls()
{
    // The administrator flag and the password make sense only for a worker: with editable flags
    // and Worker unticked, only the Worker box stays enabled. Without editable flags everything
    // here is disabled.
    const bool worker = m_chWorker->isChecked();
    m_chWorker->setEnabled(m_flagsEditable);
    m_chAdmin->setEnabled(m_flagsEditable && worker);
    for (QWidget* w : {static_cast<QWidget*>(m_lblPassword), static_cast<QWidget*>(m_edtPassword),
                       static_cast<QWidget*>(m_lblPassword2), static_cast<QWidget*>(m_edtPassword2)})
        w->setEnabled(m_flagsEditable && worker);
}

// True when OK would create a worker who has no password yet. Ticking Worker on a row whose old
// isWorker was 0 or Null gives true, on a row where it was 1 false, and on a row being inserted
// true, unless Passwd is already filled.
bool TfrmUserProperty::becomesWorker() const
{
    const DataSet* data = MainDataSet();
    if (!data || !m_chWorker->isChecked())
        return false;
    // a password typed in an earlier opening of this dialog is still pending
    if (!data->fieldByName(QStringLiteral("Passwd")).asString().isEmpty())
        return false;
    // The old value is asked because the current one already follows the bound check box.
    return data->state() == DataSet::State::Insert
           || !isOne(data->fieldByName(QStringLiteral("isWorker")).oldValue());
}

QString TfrmUserProperty::PasswordProblem(const QString& Password, const QString& Confirmation, bool NewWorker)
{
    // The order decides which message is shown: "abc" against an empty confirmation is a mismatch,
    // whatever its length. Two empty boxes pass for an existing worker and fail for a new one, and
    // a password of exactly kMaxPasswordLength is accepted.
    if (Password != Confirmation)
        return QStringLiteral("msgConfirmPasswordInvalid");
    if (Password.size() > kMaxPasswordLength)
        return QStringLiteral("msgPasswordTooLong");
    if (Password.isEmpty() && NewWorker)
        return QStringLiteral("msgWorkerNeedsPassword");
    return QString();
}

void TfrmUserProperty::btnOKClick()
{
    const QString password = m_edtPassword->text();
    // Disabled boxes mean that no password can be entered, so the check is skipped and nothing is
    // written to Passwd below.
    const bool typing = m_edtPassword->isEnabled();
    const QString problem =
        typing ? PasswordProblem(password, m_edtPassword2->text(), becomesWorker()) : QString();
    if (!problem.isEmpty()) {
        // The problem is a message key, translated here; only the length message has the limit
        // filled in.
        QString text = tx(problem.toLatin1().constData());
        if (problem == QLatin1String("msgPasswordTooLong"))
            text = text.arg(kMaxPasswordLength);
        ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0);
        m_edtPassword->setFocus(Qt::OtherFocusReason);
        return;
    }
    // the contact's own required fields are the card's to check, not this dialog's
    SetModalResult(ModalResult::mrOk);
    DataSet* data = MainDataSet();
    // An empty box leaves Passwd as it is, including a password still waiting there from an
    // earlier opening.
    if (typing && !password.isEmpty() && data && data->isEditing())
        data->fieldByName(QStringLiteral("Passwd")).setAsString(password);
}

} // namespace vcrm

#include "moc_TfrmUserProperty.cpp"
