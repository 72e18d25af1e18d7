/*
 * Opens the message editor for a new message, a reply, a forward or a stored message.
 * OpenMessageEditor reads the stored row under the user's read rights, creates the editor, fills
 * the recipient boxes from the database and then, by mode, loads the content, adds the quote
 * header and adjusts recipients and subject. The content has to be loaded before the header goes
 * in, because the header is inserted into the frame's HTML. The editor is either left open on its
 * own or awaited in a nested event loop. InstallMessageEditor registers the opener as a hook.
 */
#include "mail/MessageEditorOpening.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLBoundText.h"
#include "core/sql/TSQLRightsCondition.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmailContent.h"
#include "mail/TfrmEmailMessageEdit.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FocusChain.h"
#include "platform/util/Error.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>

namespace vcrm {

namespace {

// What the opener reads of the stored message.
struct StoredMessage
{
    qint64 groupId = 0;
    int messageType = 0;
    int priority = 3;
    qint64 accountId = 0;
    QuotedMessage quoted;
};

// The stored message, when the user may read it.
std::optional<StoredMessage> readMessage(qint64 id)
{
    // An empty condition adds no restriction to the query; otherwise its parameters are bound next
    // to the id.
    const TSQLBoundText rights = CurrentUserReadRights(QStringLiteral("m.id"), QStringLiteral("cm_admMessageRight"));
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("select m.group_id, m.messagetype, m.priority, m.account_id, m.sendername, "
                            "m.senderaddress, m.messagedate, m.messagesubject from cm_MailMessage m where m.id = :id")
             + (rights.IsEmpty() ? QString() : QStringLiteral(" and ") + rights.Text));
    q.paramByName(QStringLiteral("id")).setAsInteger(id);
    BindSQLParams(q, rights.Params);
    q.open();
    // A missing message and one the user may not read give the same result, so the caller cannot
    // tell them apart.
    if (q.isEmpty())
        return std::nullopt;
    const auto integer = [&q](const char* name, qint64 fallback) {
        const Field& f = q.fieldByName(QString::fromLatin1(name));
        return f.isNull() ? fallback : f.asInteger();
    };
    StoredMessage m;
    m.groupId = integer("group_id", 0);
    m.messageType = int(integer("messagetype", 0));
    m.priority = int(integer("priority", 3));
    m.accountId = integer("account_id", 0);
    m.quoted.SenderName = q.fieldByName(QStringLiteral("sendername")).asString();
    m.quoted.SenderAddress = q.fieldByName(QStringLiteral("senderaddress")).asString();
    const Field& date = q.fieldByName(QStringLiteral("messagedate"));
    m.quoted.Date = date.isNull() ? QString() : QLocale().toString(date.asDateTime(), QLocale::ShortFormat);
    m.quoted.Subject = q.fieldByName(QStringLiteral("messagesubject")).asString();
    return m;
}

bool isPlainAddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)+$"));
    return plain.match(address).hasMatch();
}

QString joined(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() ? QString(a + u';' + b) : QString(a + b);
}

// The recipients of a reply to all: the sender and every original To and
// Copy recipient, once each, without the user's own addresses.
QString replyToAllRecipients(const QString& sender, const QString& to, const QString& copy)
{
    const QStringList own = OwnAddresses();
    QStringList list;
    const auto add = [&](const QString& raw) {
        const QString address = raw.trimmed();
        // Case is ignored and the first spelling stays. With own address me, sender A, To "me;B"
        // and Copy "b;", the result is "A;B": me is skipped, b repeats B, and the piece after the
        // last semicolon is empty.
        if (address.isEmpty() || own.contains(address, Qt::CaseInsensitive) || list.contains(address, Qt::CaseInsensitive))
            return;
        list << address;
    };
    add(sender);
    for (const QString& text : {to, copy})
        for (const QString& address : text.split(u';'))
            add(address);
    return list.join(u';');
}

} // namespace

QStringList OwnAddresses()
{
    QStringList own;
    if (!dmEmail)
        return own;
    SqlQuery q(&dmEmail->connection());
    // Union drops identical rows, but spellings that differ in case can both remain, so
    // comparisons with this list have to ignore case.
    q.setSql(QStringLiteral("select address as a from cm_MailAccount where Contact_id = :user "
                            "union select EMailAddress1 as a from cm_Contact where id = :user "
                            "union select EMailAddress2 as a from cm_Contact where id = :user"));
    q.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
    for (q.open(); !q.eof(); q.next()) {
        const QString address = q.fieldByName(QStringLiteral("a")).asString().trimmed();
        if (!address.isEmpty())
            own << address;
    }
    return own;
}

QString QuoteHeaderHtml(const QuotedMessage& m)
{
    const QString address = m.SenderAddress.trimmed();
    // Only a plain address becomes a link; others are shown as text, so characters such as a
    // question mark cannot add fields to the mailto link.
    const QString link = isPlainAddress(address)
                             ? QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address.toHtmlEscaped())
                             : address.toHtmlEscaped();
    // The names, the subject and the translated labels are escaped, since an angle bracket in them
    // would otherwise be read as markup.
    return QStringLiteral("<br><br>----- ") + TranslateText(QStringLiteral("Source message")).toHtmlEscaped()
           + QStringLiteral(" -----<br>") + TranslateText(QStringLiteral("From")).toHtmlEscaped() + QStringLiteral(": ")
           + m.SenderName.toHtmlEscaped() + QStringLiteral(" [") + link + QStringLiteral("]<br>")
           + TranslateText(QStringLiteral("Received")).toHtmlEscaped() + QStringLiteral(": ") + m.Date.toHtmlEscaped()
           + QStringLiteral("<br>") + TranslateText(QStringLiteral("To")).toHtmlEscaped() + QStringLiteral(": ")
           + m.To.toHtmlEscaped() + QStringLiteral("<br>") + TranslateText(QStringLiteral("Subject")).toHtmlEscaped()
           + QStringLiteral(": ") + m.Subject.toHtmlEscaped() + QStringLiteral("<br><br>");
}

void InsertQuoteHeader(TfrmEmailMessageEdit& Editor, const QuotedMessage& Message)
{
    // Without a frame nothing is inserted, so ShowMessageContent has to run first.
    TfmEmailContent* frame = Editor.ContentFrame();
    if (!frame)
        return;
    QString html = frame->DocumentHTML();
    const qsizetype open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    // With no body tag, or one that is never closed, the header goes to the very start, as -1 + 1
    // is 0. For a tag that begins at 6 and closes at 11, it goes in at 12.
    const qsizetype start = open >= 0 ? html.indexOf(u'>', open) + 1 : 0;
    html.insert(start, QuoteHeaderHtml(Message));
    frame->SetDocumentHTML(html);
}

void FillRecipientBoxes(TfrmEmailMessageEdit& Editor, qint64 MessageId)
{
    QString texts[3];
    SqlQuery q(&dmEmail->connection());
    q.setSql(QStringLiteral("select recipttype, emailaddress from cm_MailMessageRecipient "
                            "where mailmessage_id = :id order by id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(MessageId);
    for (q.open(); !q.eof(); q.next()) {
        const qint64 type = q.fieldByName(QStringLiteral("recipttype")).asInteger();
        // Types 1, 2 and 3 become the indexes 0, 1 and 2 for To, Copy and Blind copy, the order of
        // the boxes below; rows of another type are passed over.
        if (type >= 1 && type <= 3)
            texts[type - 1] += q.fieldByName(QStringLiteral("emailaddress")).asString() + u';';
    }
    QComboBox* boxes[] = {Editor.edRecipients(), Editor.edCopyRecipients(), Editor.edBlindCopyRecipients()};
    for (int i = 0; i < 3; ++i) {
        QString text = texts[i];
        // A loop, because an empty stored address leaves a second separator: "a;;" becomes "a".
        while (text.endsWith(u';'))
            text.chop(1);
        boxes[i]->setEditText(text);
    }
}

void ShowMessageContent(TfmEmailContent*& Frame, QWidget* Grid, QWidget* Panel, bool WriteFiles, bool BrowseOnly,
                        qint64 MessageId)
{
    // The frame is built on the first call and handed back through the reference, so a later call
    // with the same pointer only reloads it.
    if (!Frame) {
        Frame = new TfmEmailContent(BrowseOnly, Panel);
        Frame->setObjectName(QStringLiteral("fmEmailContent"));
        if (Panel->layout())
            Panel->layout()->addWidget(Frame);
        Frame->HTML()->setReadOnly(BrowseOnly);
        // The cast gives null when the panel stands in some other kind of window; the frame then
        // has no composer.
        auto* composer = qobject_cast<TfrmEmailMessageEdit*>(Panel->window());
        Frame->OwnerComposer = composer;
        if (composer)
            composer->setContentFrame(Frame);
    }
    Frame->ShowSource(false);
    Frame->LoadMessage(MessageId, Grid, WriteFiles);
}

void OpenMessageEditor(qint64 MessageId, qint64 TemplateId, bool BrowseOnly, bool Modal, int Mode)
{
    // Checked first, since readMessage and FillRecipientBoxes use dmEmail without testing it.
    if (!dmEmail)
        throw Error(QStringLiteral("The mail module has not been created"));
    std::optional<StoredMessage> stored;
    if (MessageId != 0) {
        stored = readMessage(MessageId);
        if (!stored) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgMailMessageNotFound"), MessageId), mtError,
                           MsgButtons::OK, 0, mbOK);
            return;
        }
    }
    auto* editor = new TfrmEmailMessageEdit(BrowseOnly);
    frmEmailMessageEdit = editor;
    editor->EditingStored = false;
    TfmEmailContent* frame = nullptr;
    try {
        if (!stored) {
            editor->EditedMessageId = 0;
            editor->NewMark = 0;
            ShowMessageContent(frame, nullptr, editor->pnlMessage(), false, BrowseOnly, 0);
            // TemplateId matters only in this branch; for a stored message it is ignored.
            if (TemplateId > 0)
                frame->LoadTemplate(TemplateId);
            editor->SourceGroupId = 0;
            editor->SourceMessageType = MessageComposed;
            QString subject;
            if (TemplateId > 0 && dmEmail->GetTemplateSubject(TemplateId, subject))
                editor->SetSubject(subject);
        } else {
            editor->SourceGroupId = stored->groupId;
            editor->SourceMessageType = stored->messageType;
            editor->SourceMessageId = MessageId;
            if (stored->priority == 1)
                editor->command(QStringLiteral("btnHighPriority"))->setChecked(true);
            else if (stored->priority == 5)
                editor->command(QStringLiteral("btnLowPriority"))->setChecked(true);
            editor->EditMode = Mode;
            // Filled in every mode, as the quote's To line and the reply to all are worked out
            // from these boxes before a reply or forward overwrites them.
            FillRecipientBoxes(*editor, MessageId);
            QuotedMessage quoted = stored->quoted;
            // Blind-copy recipients stay out of the quote, so its To line does not reveal them.
            quoted.To = joined(editor->ToText(), editor->CopyText());
            const QString to = editor->ToText();
            const QString copy = editor->CopyText();
            switch (Mode) {
            case TfrmEmailMessageEdit::Reply:
            case TfrmEmailMessageEdit::ReplyToAll:
                ShowMessageContent(frame, nullptr, editor->pnlMessage(), false, BrowseOnly, MessageId);
                InsertQuoteHeader(*editor, quoted);
                frame->ClearAttachments();
                editor->edRecipients()->setEditText(
                    Mode == TfrmEmailMessageEdit::Reply
                        ? quoted.SenderAddress
                        : replyToAllRecipients(quoted.SenderAddress, to, copy));
                editor->edCopyRecipients()->setEditText(QString());
                editor->edBlindCopyRecipients()->setEditText(QString());
                editor->SetSubject(QStringLiteral("RE: ") + quoted.Subject);
                editor->RequestedAccountId = stored->accountId;
                editor->NewMark = 3;
                // Zero, as for a new message; only the default case hands the stored id to the
                // editor.
                editor->EditedMessageId = 0;
                break;
            case TfrmEmailMessageEdit::Forward:
                // Unlike a reply, a forward does not clear the attachments: the content is loaded
                // with WriteFiles set, and MakeAttachmentsLocal then runs on the frame.
                ShowMessageContent(frame, nullptr, editor->pnlMessage(), true, BrowseOnly, MessageId);
                InsertQuoteHeader(*editor, quoted);
                frame->MakeAttachmentsLocal();
                editor->SetSubject(QStringLiteral("FW: ") + quoted.Subject);
                for (QComboBox* box :
                     {editor->edRecipients(), editor->edCopyRecipients(), editor->edBlindCopyRecipients()})
                    box->setEditText(QString());
                editor->NewMark = 5;
                editor->EditedMessageId = 0;
                break;
            default:
                // The stored message itself is opened: its recipients stay as filled and its id
                // becomes the edited one.
                editor->SetSubject(quoted.Subject);
                editor->EditingStored = true;
                ShowMessageContent(frame, nullptr, editor->pnlMessage(), false, BrowseOnly, MessageId);
                editor->EditedMessageId = MessageId;
                break;
            }
        }
    } catch (...) {
        // No parent was passed to the editor, so a failure while filling it has to delete it
        // before the error goes on.
        delete editor;
        throw;
    }
    frame->OwnerComposer = editor;
    if (!Modal) {
        showInFront(editor);
        return;
    }
    QPointer<TfrmEmailMessageEdit> guard(editor);
    editor->setWindowModality(Qt::ApplicationModal);
    editor->show();
    QEventLoop loop;
    // The loop waits for the editor's destruction, not its closing; an editor that is only hidden
    // keeps the caller here.
    QObject::connect(editor, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (guard)
        loop.exec();
}

void InstallMessageEditor()
{
    // The parameters of OpenMessageEditor have to keep matching what the hook takes.
    SetMessageEditorHook(&OpenMessageEditor);
}

} // namespace vcrm
