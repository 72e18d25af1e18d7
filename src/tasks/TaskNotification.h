#pragma once

#include <QString>

namespace vcrm {

class DataSet;

// What a task notification tells: the display texts of the task's fields.
struct TTaskNotice
{
    QString Name;
    QString PriorityName;
    QString StateName;
    QString StatusChangedName;
    QString StatusChangedAt;
    bool Finished = false; // the result lines are told only for a finished task
    QString ResultName;
    QString ResultDetails;
    QString StartDateTime;
    QString EndDateTime;
    QString ResponsibleName;
    QString CreatorName;
    QString CreateDate;
};

// The current row of a task list as a notice.
TTaskNotice TaskNoticeOf(const DataSet& Task);

// The plain-text and HTML bodies of a task notification: one labelled line
// per field, lines ending in CRLF; every value HTML-escaped in the HTML body.
struct TNotificationBodies
{
    QString Text;
    QString Html;
};
TNotificationBodies TaskNotificationBodies(const TTaskNotice& Notice);

// The addresses of an employee: EmailAddress1, and ";" EmailAddress2 when he
// has one; empty for a contact who is no employee.
QString GetWorkerEmails(qint64 ContactId);

// The recipients of a task's notification: its responsible, its author and
// its participants, each address once, joined with ";".
QString TaskNotificationRecipients(qint64 TaskId, qint64 ManagerId, qint64 CreatorId);

// Mails the current task of a task list to its people through the mail
// module (no editor), then says so; says so instead when nobody has an
// address. Nothing without a current task.
void SendTaskNotification(const DataSet& Task);

// A desktop note with the current task's name (empty without a task).
void CreateTaskNote(const DataSet& Task);

} // namespace vcrm
