#pragma once

#include "forms/IAddInfoFrame.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace vcrm {

// The values of the task a registered call becomes. Ids of 0 or below are
// not given.
struct TCallTaskValues
{
    QString Name;
    QString Description;
    int TypeID = 0;
    int PriorityID = 0;
    int ManagerID = 0;
    QDateTime StartDateTime;
    QDateTime EndDateTime;
    QDateTime CompletedDateTime;
    int RealWork = 0; // minutes
    int CompanyID = 0;
    int ResultID = 0;
    int TaskStateID = 0;
    int DonePercent = 100;
    int ContactID = 0; // the participant
    int ContactRoleID = 0;
    TAddInfoValues AddInfo;
};

// How writing a call into an existing task ended.
enum class TCallTaskUpdate {
    Updated,    // the editor closed with OK and the task was written
    Cancelled,  // the operator cancelled the editor: nothing written
    Refused,    // the operator would not open the Tasks section
    Unavailable // the task is gone or the user may not write it: nothing written
};

// What call registration needs of the sections above the call centre: they
// install their part at start-up (Companies and Contacts the first two, Tasks
// the rest). A member left empty makes its step do nothing.
struct TCallRegistrationServices
{
    // Creates a company named Name through the Companies section's Add and
    // its card; the new id, or 0 when the section or the card was refused.
    std::function<int(const QString& Name)> CreateCompany;
    // The same for a contact, of that company when CompanyID is above 0.
    std::function<int(const QString& Name, int CompanyID)> CreateContact;
    // Creates the task in the task editor; its id, -1 when none was saved,
    // 0 when the Tasks section was refused.
    std::function<int(const TCallTaskValues& Values)> CreateTask;
    // Writes the call's subject, notes and additional fields into task TaskID
    // through the task editor: a text not given and a field not in AddInfo
    // keep what the task holds. The notes go over ContentOver, the task's
    // notes as the operator last saw them, where given: notes changed since
    // are asked about as the editor asks about its own row.
    std::function<TCallTaskUpdate(int TaskID, const std::optional<QString>& Subject,
                                  const std::optional<QString>& Content, const std::optional<QString>& ContentOver,
                                  const TAddInfoValues& AddInfo)>
        UpdateTask;
    // The current task of the Tasks section, -1 without one.
    std::function<int()> CurrentTaskID;
};
TCallRegistrationServices& CallRegistrationServices();

} // namespace vcrm
