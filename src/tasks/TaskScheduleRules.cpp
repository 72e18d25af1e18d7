/*
 * Decides whether a dragged task may take its new dates: first the right to edit, then the right
 * to move dates, then CheckTaskDates.
 */
#include "tasks/TaskScheduleRules.h"

namespace vcrm {

QString CheckScheduleDrag(const TScheduleDrag& Drag)
{
    if (!TaskRecordEditable(Drag.Right))
        return QStringLiteral("msgTaskCantBeMovedReadOnly");
    // The test for 0 keeps a task without an author from matching a user id of 0.
    const bool datesEditable = Drag.Right.IsAdmin || Drag.UserCanChangeTaskDate
        || (Drag.CreatorId != 0 && Drag.CreatorId == Drag.Right.UserId);
    if (!datesEditable)
        return QStringLiteral("msgTaskDatesCantBeChanged");
    TTaskDateCheck check;
    check.Start = Drag.NewStart;
    check.End = Drag.NewEnd;
    check.IsNew = false;
    check.OldStart = Drag.OldStart;
    check.OldEnd = Drag.OldEnd;
    check.IsAdmin = Drag.Right.IsAdmin;
    check.UserCanCreateTaskInPast = Drag.UserCanCreateTaskInPast;
    check.Today = Drag.Today;
    return CheckTaskDates(check);
}

} // namespace vcrm
