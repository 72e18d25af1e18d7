/*
 * Builds the mail account dialog as two columns of controls and keeps them in step with the
 * current account row. The constructor creates and wires the controls; FormShow then points the
 * form at the account list, fills the defaults of a new row and empties the password boxes. OK
 * passes a port check before the base class goes on. Passwords travel apart from the row: their
 * boxes have no binding, so StorePasswords must be called with the id of an account that is
 * already stored. The row and the mail data module can both be absent, so the handlers test them
 * before use.
 */
#include "mail/TfrmMailAcountEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/TdmEmail.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/mail/MailSecurity.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>

namespace vcrm {

namespace {

// The port boxes accept numbers up to 99999, so the highest valid TCP port is enforced by
// btnOKClick against this constant.
constexpr int kMaxPort = 65535;

// The box belongs to the controls panel and its binding writes straight into the given column. The
// caller still has to put the box into a row.
QCheckBox* boundCheck(TfrmEditTemplate* dialog, const char* name, const char* caption, const QString& field)
{
    auto* box = new QCheckBox(TranslateText(QString::fromUtf8(caption)), dialog->pnlControls());
    box->setObjectName(QString::fromLatin1(name));
    new CheckBoxBinding(box, dialog->dsMainEdit(), field);
    return box;
}

// Makes a window tall enough for everything its layout shows at its width
// (wrapped texts included), but no taller than its screen leaves room for;
// it never shrinks what the user made larger.
void growToShowAll(QWidget* window)
{
    // Without a layout there is no wanted height to compare with, so the window keeps its size.
    QLayout* layout = window->layout();
    if (!layout)
        return;
    // The layout has to be brought up to date first, or a label shown a moment ago would be
    // missing from the height asked for below.
    layout->activate();
    // Wrapped labels need more lines in a narrow window, so the height is asked for at the present
    // width where the layout supports that.
    int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                             : layout->totalSizeHint().height();
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // resize() counts the inside of the window only, while the screen area must also hold title
    // bar and borders. With 800 pixels available, a frame of 30 and 900 needed, the height becomes
    // 770.
    const int frame = window->frameGeometry().height() - window->height();
    if (screen)
        needed = std::min(needed, area.height() - frame);
    if (needed <= window->height())
        return;
    // The move below needs the new height. With a screen area from 0 to 799, a height of 600 and a
    // frame of 30, a window reaching too low goes to y = 799 + 1 - 600 - 30 = 170; area.top()
    // keeps the title bar on the screen.
    window->resize(window->width(), needed);
    // a window that grew past the bottom of the screen moves up into it
    if (screen && window->isVisible() && window->frameGeometry().bottom() > area.bottom())
        window->move(window->x(), std::max(area.top(), area.bottom() + 1 - needed - frame));
}

// How the connection is secured (the values of MailSecurity::Transport);
// choosing none shows the warning beside it.
QComboBox* securityBox(TfrmEditTemplate* dialog, const char* name, const QString& field, QLabel** warning)
{
    // Each item carries its Transport value as data, and the warning test below compares that
    // value, so the labels can be translated or reworded freely. The warning label goes back
    // through the last argument because the caller places it in a row of its own.
    auto* box = new QComboBox(dialog->pnlControls());
    box->setObjectName(QString::fromLatin1(name));
    box->addItem(TranslateText(QStringLiteral("TLS (required)")), int(MailSecurity::Transport::Tls));
    box->addItem(TranslateText(QStringLiteral("STARTTLS (required)")), int(MailSecurity::Transport::StartTls));
    box->addItem(TranslateText(QStringLiteral("None (password in the clear)")), int(MailSecurity::Transport::None));
    new ComboBoxBinding(box, dialog->dsMainEdit(), field);
    *warning = new QLabel(TranslateText(QStringLiteral("msgMailNoSecurityWarning")), dialog->pnlControls());
    (*warning)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Warning"));
    (*warning)->setWordWrap(true);
    (*warning)->setStyleSheet(QStringLiteral("color: #b00000"));
    // Both pointers are copied into the closure, since it outlives this call. The growth waits for
    // the event loop, so that the label's new visibility has reached the layout; with the window
    // as context, a pending call is dropped if the window goes first.
    const auto follow = [box, label = *warning] {
        label->setVisible(box->currentData().toInt() == int(MailSecurity::Transport::None));
        // a warning that comes up makes the dialog grow until it is shown whole
        if (QWidget* window = label->window(); window->isVisible())
            QTimer::singleShot(0, window, [window] { growToShowAll(window); });
    };
    QObject::connect(box, &QComboBox::currentIndexChanged, box, follow);
    // The first call sets the warning before any change is signalled. The dialog is not visible
    // yet, so nothing grows here; FormShow schedules that itself.
    follow();
    return box;
}

// The box gets no binding on purpose: what is typed must not reach the account row. StorePasswords
// is the one that reads it.
QLineEdit* passwordBox(TfrmEditTemplate* dialog, const char* name)
{
    auto* box = new QLineEdit(dialog->pnlControls());
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

// The label's own font is taken and only made bold, so family and size stay those of the dialog.
QLabel* heading(QWidget* parent, const char* text)
{
    auto* label = new QLabel(TranslateText(QString::fromUtf8(text)), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TfrmMailAcountEdit::TfrmMailAcountEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmMailAcountEdit"));
    setWindowTitle(TranslateText(QStringLiteral("E-mail account")));
    // two columns, the sender and the incoming server on the left, the
    // outgoing server and the description on the right: in one column the
    // dialog, with both security warnings up, was taller than a laptop's screen
    auto* columns = new QHBoxLayout(pnlControls());
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(18);
    auto* leftForm = new QFormLayout;
    auto* rightForm = new QFormLayout;
    columns->addLayout(leftForm, 1);
    columns->addLayout(rightForm, 1);
    // Both builders serve the same dialog but fill different layouts, so the choice of left or
    // right decides a control's column.
    DialogRows left(this, leftForm);
    DialogRows right(this, rightForm);
    // Builds the row for a stored certificate fingerprint. The box is read-only because a
    // fingerprint gets in by approving a certificate during a run; here it can only be looked at
    // or cleared. The button comes back through the last argument and is connected at the end of
    // the constructor.
    const auto fingerprint = [this](DialogRows& rows, const char* name, const char* buttonName, const QString& field,
                                    TWebStyleButton** button) {
        auto* row = new QWidget(pnlControls());
        auto* edit = new QLineEdit(row);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setPlaceholderText(TranslateText(QStringLiteral("none")));
        new LineEditBinding(edit, dsMainEdit(), field);
        *button = CommandButton(row, buttonName, "Forget");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edit, 1);
        layout->addWidget(*button);
        rows.Row("Approved certificate (SHA-256):", row);
        return edit;
    };

    left.Row(nullptr, heading(pnlControls(), "Sender"));
    edtSenderName = left.Line("edtSenderName", "eSenderName:", QStringLiteral("sendername"), 255);
    edtSenderAddr = left.Line("edtSenderAddr", "ESenderAddr:", QStringLiteral("address"), 255);
    edtDomain = left.Line("edtDomain", "eDomain:", QStringLiteral("defaultdomain"), 255);
    cbDefault = boundCheck(this, "cbDefault", "eUseAccountByDefault", QStringLiteral("isdefault"));
    left.Row(nullptr, cbDefault);
    cbQuickSend = boundCheck(this, "cbQuickSend", "eQuickSend", QStringLiteral("issent"));
    left.Row(nullptr, cbQuickSend);
    // The list of signatures comes from the mail templates, which FormShow opens if they are not
    // open yet. Without the data module the lookup gets no list.
    edtSignatureName = left.Lookup("edtSignatureName", "eSignature:", QStringLiteral("Signature_id"),
                                   dmEmail ? &dmEmail->cdMailTemplate : nullptr, &btnSelectSignature,
                                   "btnSelectSignature");

    left.Row(nullptr, heading(pnlControls(), "Incoming server (POP3)"));
    edtPOP3Server = left.Line("edtPOP3Server", "ePOP3Server:", QStringLiteral("pop3server"), 255);
    // The range is wider than the valid ports, so 0 or 70000 can be typed here and is turned away
    // by btnOKClick.
    edtPOP3Port = left.Integer("edtPOP3Port", "ePOP3Port:", QStringLiteral("pop3port"), 0, 99999);
    edtPOP3User = left.Line("edtPOP3User", "ePOP3User:", QStringLiteral("pop3username"), 255);
    edtPOP3Password = passwordBox(this, "edtPOP3Password");
    left.Row("ePOP3Password:", edtPOP3Password);
    cbPOP3Security = securityBox(this, "cbPOP3Security", QStringLiteral("pop3security"), &lblPOP3SecurityWarning);
    left.Row("Connection security:", cbPOP3Security);
    left.Row(nullptr, lblPOP3SecurityWarning);
    edtPOP3Fingerprint = fingerprint(left, "edtPOP3Fingerprint", "btnForgetPOP3Fingerprint",
                                     QStringLiteral("pop3fingerprint"), &btnForgetPOP3Fingerprint);
    cbDeleteMessages = boundCheck(this, "cbDeleteMessages", "eDeleteMessagesAfterReceive", QStringLiteral("pop3deleteflag"));
    left.Row(nullptr, cbDeleteMessages);

    right.Row(nullptr, heading(pnlControls(), "Outgoing server (SMTP)"));
    edtSMTPServer = right.Line("edtSMTPServer", "eSMTPServer:", QStringLiteral("smtpserver"), 255);
    edtSMTPPort = right.Integer("edtSMTPPort", "eSMTPPort:", QStringLiteral("smtpport"), 0, 99999);
    cbSMTPSecurity = securityBox(this, "cbSMTPSecurity", QStringLiteral("smtpsecurity"), &lblSMTPSecurityWarning);
    right.Row("Connection security:", cbSMTPSecurity);
    right.Row(nullptr, lblSMTPSecurityWarning);
    edtSMTPFingerprint = fingerprint(right, "edtSMTPFingerprint", "btnForgetSMTPFingerprint",
                                     QStringLiteral("smtpfingerprint"), &btnForgetSMTPFingerprint);
    cbSMTPAuth = boundCheck(this, "cbSMTPAuth", "eUseSMTPAuth", QStringLiteral("smtpauth"));
    right.Row(nullptr, cbSMTPAuth);
    edtSMTPUser = right.Line("edtSMTPUser", "eSMTPUser:", QStringLiteral("smtpusername"), 255);
    edtSMTPPassword = passwordBox(this, "edtSMTPPassword");
    right.Row("eSMTPPassword:", edtSMTPPassword);
    cbMD5 = boundCheck(this, "cbMD5", "eMD5Auth", QStringLiteral("md5"));
    right.Row(nullptr, cbMD5);
    right.Memo("edtDescription", "Description:", QStringLiteral("Description"));
    lblPasswordNote = new QLabel(pnlControls());
    lblPasswordNote->setObjectName(QStringLiteral("lblPasswordNote"));
    lblPasswordNote->setWordWrap(true);
    right.Row(nullptr, lblPasswordNote);

    for (QCheckBox* box : {cbSMTPAuth, cbQuickSend, cbMD5})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateAuthControls(); });
    // The button pointers are filled in by the row builders above, so these connections have to
    // come after the rows.
    connect(btnSelectSignature, &QAbstractButton::clicked, this, [this] { btnSelectSignatureClick(); });
    // One handler serves both servers; the column name tells it which fingerprint to clear.
    connect(btnForgetPOP3Fingerprint, &QAbstractButton::clicked, this, [this] { forgetFingerprint("pop3fingerprint"); });
    connect(btnForgetSMTPFingerprint, &QAbstractButton::clicked, this, [this] { forgetFingerprint("smtpfingerprint"); });
    SetFocusControl(edtSenderName);
    resize(1000, 560);
}

void TfrmMailAcountEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // The data set is changed only when it is another one, which spares the bound controls a
    // needless rebinding.
    if (dmEmail && dsMainEdit()->dataSet() != &dmEmail->cdAccount)
        dsMainEdit()->setDataSet(&dmEmail->cdAccount);
    DataSet* row = MainDataSet();
    // Defaults are for new rows only. An account opened for editing keeps what is stored, gaps
    // included.
    if (row && row->state() == DataSet::State::Insert) {
        // Only a null field gets its default, so a copied account keeps its own settings: a copy
        // with POP3 port 110 stays at 110, while a fresh row gets 995.
        const auto defaultValue = [row](const char* name, const QVariant& value) {
            Field& f = row->fieldByName(QLatin1String(name));
            if (f.isNull())
                f.setValue(value);
        };
        // TLS from the first byte unless the user chooses otherwise
        defaultValue("pop3security", int(MailSecurity::Transport::Tls));
        defaultValue("smtpsecurity", int(MailSecurity::Transport::Tls));
        // 995 and 465 are the standard ports for POP3 and SMTP with TLS from the first byte, so
        // they belong to the transport chosen just above; change them together.
        defaultValue("pop3port", 995);
        defaultValue("smtpport", 465);
        defaultValue("pop3deleteflag", 1);
        // a copy neither takes over the default nor brings a saved password
        row->fieldByName(QStringLiteral("isdefault")).setValue(0);
        row->fieldByName(QStringLiteral("pop3passwordsaved")).setValue(0);
        row->fieldByName(QStringLiteral("smtppasswordsaved")).setValue(0);
    }
    // Text left from an earlier showing must go, or StorePasswords could hand it over for another
    // account.
    edtPOP3Password->clear();
    edtSMTPPassword->clear();
    showSavedPasswords();
    UpdateAuthControls();
    if (dmEmail && !dmEmail->cdMailTemplate.isActive())
        dmEmail->cdMailTemplate.open();
    if (edtSenderName->isEnabled())
        edtSenderName->setFocus(Qt::OtherFocusReason);
    // an account stored without security opens with its warnings whole
    QTimer::singleShot(0, this, [this] { growToShowAll(this); });
}

// Shows by a placeholder whether a password is saved. It never puts text into the box, so an
// untouched box still reads as empty and StorePasswords leaves the saved password alone.
void TfrmMailAcountEdit::showSavedPasswords()
{
    DataSet* row = MainDataSet();
    const auto saved = [row](const char* name) {
        // A row being inserted counts as having no saved password, whatever its columns hold.
        if (!row || !row->isActive() || row->state() == DataSet::State::Insert)
            return false;
        const Field* f = row->findField(QLatin1String(name));
        return f && !f->isNull() && f->asInteger() == 1;
    };
    const QString keep = TranslateText(QStringLiteral("(saved; leave empty to keep it)"));
    edtPOP3Password->setPlaceholderText(saved("pop3passwordsaved") ? keep : QString());
    edtSMTPPassword->setPlaceholderText(saved("smtppasswordsaved") ? keep : QString());
    lblPasswordNote->clear();
}

// Follows the authentication check. The boxes are only disabled, not emptied, so switching the
// check off and on again brings back what was typed.
void TfrmMailAcountEdit::UpdateAuthControls()
{
    const bool auth = cbSMTPAuth->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtSMTPUser, edtSMTPPassword, cbMD5})
        w->setEnabled(auth);
    // the dialogs draw every editor white: a switched-off box is greyed here
    for (QLineEdit* box : {edtSMTPUser, edtSMTPPassword})
        box->setStyleSheet(auth ? QString() : QStringLiteral("QLineEdit { background-color: #E4E4E4; }"));
}

void TfrmMailAcountEdit::btnOKClick()
{
    DataSet* row = MainDataSet();
    // Without a row in edit there is no typed port to check, and the base class decides alone.
    if (row && row->isEditing()) {
        // The check reads the row, not the boxes. A null port passes and is replaced by a standard
        // one when mail runs; 0 and 70000 are refused, 1 and 65535 are accepted.
        for (const char* name : {"pop3port", "smtpport"}) {
            const Field& port = row->fieldByName(QLatin1String(name));
            if (!port.isNull() && (port.asInteger() < 1 || port.asInteger() > kMaxPort)) {
                ShowMessageDlg(TranslateText(QStringLiteral("msgMailPortOutOfRange"), port.asInteger()), mtWarning,
                               MsgButtons::OK, 0, mbOK);
                // Leaving before the base handler is what keeps the row unposted and the dialog
                // up.
                return; // stays open
            }
        }
    }
    TfrmEditTemplate::btnOKClick();
}

// Needs the id of a stored account, so it can run only after the row was posted; an id of 0 or
// less does nothing.
void TfrmMailAcountEdit::StorePasswords(qint64 accountId)
{
    if (!dmEmail || accountId <= 0)
        return;
    bool kept = false;
    const std::pair<QLineEdit*, MailPasswordKind> boxes[] = {{edtPOP3Password, MailPasswordKind::Pop3},
                                                            {edtSMTPPassword, MailPasswordKind::Smtp}};
    for (const auto& [box, kind] : boxes) {
        if (box->text().isEmpty())
            continue; // the saved one stays
        // A false answer means the password is kept for this run only. The loop goes on, so a
        // failure of the first box does not hold back the second.
        if (!dmEmail->SetAccountPassword(accountId, kind, box->text()))
            kept = true;
        // Emptied after either outcome: the text has been handed over, and a second call would
        // skip the box.
        box->clear();
    }
    // The user is told once, even when both passwords were kept this way.
    if (kept) {
        const QString note = TranslateText(QStringLiteral("msgMailPasswordKeptForRun"));
        lblPasswordNote->setText(note);
        ShowMessageDlg(note, mtInformation, MsgButtons::OK, 0, mbOK);
    }
}

void TfrmMailAcountEdit::btnSelectSignatureClick()
{
    DataSet* row = MainDataSet();
    if (!row)
        return;
    if (!IsDictionaryRegistered(54)) {
        // until the template dictionary is there the lookup list serves
        edtSignatureName->showPopup();
        return;
    }
    // The row has to be in edit before the dictionary gets it, since the choice is written into
    // its signature columns.
    if (!row->isEditing())
        row->edit();
    // The current signature is passed along as the starting choice; a null one converts to 0.
    ShowDictionary(54, row, QStringLiteral("Signature_id"), QStringLiteral("Signature"), true, false, false,
                   row->fieldByName(QStringLiteral("Signature_id")).value().toLongLong());
}

// Clears the column in the edited row only; the stored account changes when the row is posted.
// With no fingerprint stored, the next run that meets a rejected certificate asks for approval
// again.
void TfrmMailAcountEdit::forgetFingerprint(const char* field)
{
    DataSet* row = MainDataSet();
    if (!row || !row->isActive())
        return;
    if (!row->isEditing())
        row->edit();
    row->fieldByName(QLatin1String(field)).setValue(QVariant());
}

} // namespace vcrm

#include "moc_TfrmMailAcountEdit.cpp"
