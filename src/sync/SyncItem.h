#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vcrm {

// The kinds of item a synchronisation folder holds; the numbers are the item
// kinds the synchronisation settings have always used (1 appointments,
// 2 contacts, 3 tasks).
enum class SyncItemKind { Mail = 0, Appointment = 1, Contact = 2, Task = 3 };

// Task states an account item can have, in the order of the task-state
// settings (not started, in progress, complete, waiting, deferred).
enum class SyncTaskStatus { Unknown = -1, NotStarted = 0, InProgress = 1, Complete = 2, Waiting = 3, Deferred = 4 };

// One item of an account folder, in the terms the synchronisation works in.
// A task or appointment fills the first block, a contact the second. The
// source text is kept so that writing the item back keeps what we don't map.
struct SyncItem
{
    SyncItemKind kind = SyncItemKind::Task;
    QString href; // where the item lives on the server
    QString etag;
    QString uid;
    QDateTime lastModificationTime;
    QString billingInformation; // the database id of the linked record, as text

    QString subject;
    QString body;
    QString companies;
    QDateTime start; // task: start date; appointment: start
    QDateTime end;   // task: due date; appointment: end
    bool complete = false;
    QDateTime dateCompleted;
    int percentComplete = 0;
    SyncTaskStatus status = SyncTaskStatus::Unknown;
    bool reminderSet = false;
    QDateTime reminderTime;             // tasks
    int reminderMinutesBeforeStart = 0; // appointments
    int actualWork = 0;                 // minutes
    // Whether the item carried its done share and its work: a client that
    // leaves them out says nothing about them.
    bool hasPercentComplete = false;
    bool hasActualWork = false;
    QStringList recipients;             // attendee names
    QString contactNames;               // "; "-joined participants of a task
    // A repeating task or appointment: start and end are one occurrence of
    // the series (the next one, else the first), which the server keeps.
    bool recurring = false;

    QString fileAs;
    QString fullName;
    QString companyName;
    QString department;
    QString jobTitle;
    QString businessAddress; // the label of the work address
    QString businessAddressStreet;
    QString businessAddressCity;
    QString businessAddressState;
    QString businessAddressPostalCode;
    QString businessAddressCountry;
    QString businessTelephoneNumber;
    QString businessFaxNumber;
    QString mobileTelephoneNumber;
    QString homeTelephoneNumber;
    QString email1Address;
    QString email2Address;
    QString webPage;
    int gender = 0; // 0 unspecified, 1 female, 2 male

    QByteArray source;
};

} // namespace vcrm
