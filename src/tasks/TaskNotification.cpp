/*
 * Turns the current row of a task data set into a mail for the people of that task, or into a
 * desktop note. SendTaskNotification drives the mail path: it gathers the recipients from the
 * database, copies the row into a notice of display texts, renders that notice as a plain and an
 * HTML body and hands both to the mail service. Recipients are settled first, so a task with
 * nobody to write to ends in a message before the mail service is asked for. The note path shares
 * only the data set with this and runs no query of its own.
 */
#include "tasks/TaskNotification.h"

#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/services/IEmailService.h"
#include "core/services/INotesService.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QStringList>

namespace vcrm {

namespace {

const QString kNL = QStringLiteral("\r\n");

// A field the data set lacks gives an empty text instead of an error, so lists with different
// columns can feed the same notice.
QString text(const DataSet& d, const char* name)
{
    const Field* f = d.findField(QString::fromLatin1(name));
    return f ? f->displayText() : QString();
}

Connection& connection()
{
    // The check has to come before the pointer is followed; callers get a reference and need no
    // null test of their own.
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for the task notification"));
    return dmConnection->ADOConnection();
}

struct Line
{
    // A dictionary key, translated when the bodies are built.
    const char* label;
    QString value;
    bool blankAfter = false;
};

} // namespace

TTaskNotice TaskNoticeOf(const DataSet& Task)
{
    TTaskNotice n;
    n.Name = text(Task, "Name");
    n.PriorityName = text(Task, "PriorityName");
    n.StateName = text(Task, "StateName");
    n.StatusChangedName = text(Task, "StatusChangedName");
    n.StatusChangedAt = text(Task, "StatusChangedAt");
    const Field* finish = Task.findField(QStringLiteral("isFinish"));
    // Only a value of exactly 1 counts as finished; a missing or null field means the task is
    // still open.
    n.Finished = finish && !finish->isNull() && finish->asInteger() == 1;
    n.ResultName = text(Task, "ResultName");
    n.ResultDetails = text(Task, "ResultDetails");
    n.StartDateTime = text(Task, "StartDateTime");
    n.EndDateTime = text(Task, "EndDateTime");
    n.ResponsibleName = text(Task, "ResponsibleName");
    n.CreatorName = text(Task, "CreatorName");
    n.CreateDate = text(Task, "CreateDate");
    return n;
}

TNotificationBodies TaskNotificationBodies(const TTaskNotice& N)
{
    // The empty line that closes the status group moves with the state: an open task has it after
    // the status change, a finished one after ResultDetails. That makes 9 lines for an open task
    // and 11 for a finished one.
    QList<Line> lines = {
        {"Task:", N.Name, true},
        {"Priority:", N.PriorityName},
        {"Status:", N.StateName},
        {"eStatusChanged:", N.StatusChangedName + QStringLiteral("   ") + N.StatusChangedAt, !N.Finished},
    };
    if (N.Finished) {
        lines.append({"eResult:", N.ResultName});
        lines.append({"ResultDetails:", N.ResultDetails, true});
    }
    lines.append({"Start date:", N.StartDateTime});
    lines.append({"Finish date:", N.EndDateTime, true});
    lines.append({"Responsible:", N.ResponsibleName});
    lines.append({"CreatorName:", N.CreatorName});
    lines.append({"CreateDate:", N.CreateDate});

    TNotificationBodies b;
    b.Html = QStringLiteral("<HTML><BODY><FONT face=\"Tahoma\" size=\"1\">");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const QString label = TranslateText(QString::fromLatin1(l.label));
        b.Text += label + u' ' + l.value + kNL;
        if (l.blankAfter)
            b.Text += kNL;
        // values come from users: nothing in them may become markup
        b.Html += QStringLiteral("<b>") + label.toHtmlEscaped() + QStringLiteral("</b> &nbsp;&nbsp;&nbsp;")
            + l.value.toHtmlEscaped();
        // The last line gets no BR, since only the closing tags follow it.
        if (i + 1 == lines.size())
            b.Html += kNL;
        else
            b.Html += (l.blankAfter ? QStringLiteral("<BR><BR>") : QStringLiteral("<BR>")) + kNL;
    }
    b.Html += QStringLiteral(" </FONT></BODY></HTML>");
    return b;
}

QString GetWorkerEmails(qint64 ContactId)
{
    SqlQuery q(&connection());
    q.setSql(QStringLiteral("SELECT EmailAddress1, EmailAddress2 FROM cm_Contact WHERE id = :id AND isWorker = 1"));
    q.paramByName(QStringLiteral("id")).setAsInteger(ContactId);
    q.open();
    // The isWorker condition sits in the query, so a contact who is no employee and an unknown id
    // look alike here.
    if (q.isEmpty())
        return {};
    QString emails = q.fieldByName(QStringLiteral("EmailAddress1")).asString();
    const QString second = q.fieldByName(QStringLiteral("EmailAddress2")).asString();
    if (!second.trimmed().isEmpty())
        emails += u';' + second;
    return emails;
}

QString TaskNotificationRecipients(qint64 TaskId, qint64 ManagerId, qint64 CreatorId)
{
    // The order here is the order of the mail's recipients: responsible, author, then participants
    // by row id. Of an address that occurs twice the first spelling is kept.
    QList<qint64> people = {ManagerId, CreatorId};
    SqlQuery q(&connection());
    q.setSql(QStringLiteral("SELECT Contact_id FROM cm_ContactInTask WHERE Task_id = :id ORDER BY id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(TaskId);
    q.open();
    for (q.first(); !q.eof(); q.next())
        people << q.fieldByName(QStringLiteral("Contact_id")).asInteger();
    QStringList addresses;
    QStringList seen; // case-insensitive: one mail per mailbox
    for (qint64 person : people) {
        // SendTaskNotification passes 0 for a field that is missing or null, so such an entry
        // stands for nobody.
        if (person <= 0)
            continue;
        // One stored field may itself hold several addresses parted by ";", so the text is split
        // again; empty parts, such as those from an empty first address, fall away.
        for (const QString& part : GetWorkerEmails(person).split(u';', Qt::SkipEmptyParts)) {
            const QString address = part.trimmed();
            if (address.isEmpty() || seen.contains(address.toLower()))
                continue;
            seen << address.toLower();
            addresses << address;
        }
    }
    return addresses.join(u';');
}

void SendTaskNotification(const DataSet& Task)
{
    if (!Task.isActive() || Task.isEmpty())
        return;
    const auto id = [&Task](const char* name) {
        const Field* f = Task.findField(QString::fromLatin1(name));
        return f && !f->isNull() ? f->asInteger() : qint64(0);
    };
    const QString recipients = TaskNotificationRecipients(id("ID"), id("Manager_ID"), id("RecordCreator_id"));
    if (recipients.isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantSendMsgWithoutRecpt")), mtInformation, MsgButtons::OK, 0);
        return;
    }
    IEmailService* mail = EmailService();
    if (!mail)
        throw Error(TranslateText(QStringLiteral("msgNoMailModule")));
    const TNotificationBodies bodies = TaskNotificationBodies(TaskNoticeOf(Task));
    EmailSendOptions options;
    options.Recipients = recipients;
    options.Subject = Task.fieldByName(QStringLiteral("Name")).asString();
    options.TextBody = bodies.Text;
    options.HtmlBody = bodies.Html;
    options.MacroValues = TMacroValues();
    options.ShowEditor = false;
    options.Modal = false;
    if (mail->SendEmail(options) < 0)
        return; // the mail module told why
    ShowMessageDlg(TranslateText(QStringLiteral("msgMessageSent")), mtInformation, MsgButtons::OK, 0);
}

void CreateTaskNote(const DataSet& Task)
{
    // A missing notes service is passed over silently, while a missing mail service throws.
    INotesService* notes = NotesService();
    if (!notes)
        return;
    const bool hasTask = Task.isActive() && !Task.isEmpty();
    notes->NewNote(hasTask ? Task.fieldByName(QStringLiteral("Name")).asString() : QString());
}

} // namespace vcrm
