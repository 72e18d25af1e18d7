#pragma once

#include "tasks/TaskRules.h"

#include <QDateTime>
#include <QString>

namespace vcrm {

// What decides whether a task dragged on the schedule may take its new dates.
struct TScheduleDrag
{
    TTaskEditRight Right;          // the user's right to change the task at all
    qint64 CreatorId = 0;          // the task's author (moves it without the setting)
    bool UserCanChangeTaskDate = false;
    bool UserCanCreateTaskInPast = true;
    QDateTime OldStart;            // the stored dates
    QDateTime OldEnd;
    QDateTime NewStart;            // where the drag left the item
    QDateTime NewEnd;
    QDate Today;                   // invalid: the current date
};

// The warning key of the first rule a drag breaks, or empty when the task may
// be written with the new dates: the task must be editable by the user; only
// an administrator, the task's author or a user allowed by the setting
// UserCanChangeTaskDate moves it; and the editor's date rules hold (the end
// not before the start, no changed date before today without
// UserCanCreateTaskInPast).
QString CheckScheduleDrag(const TScheduleDrag& Drag);

} // namespace vcrm
