#pragma once

#include <array>

class QPainter;
class QRect;

namespace vcrm {

class DataSet;
class TRBTimeView;
class TRBTimeViewItem;

// The work week and work day of the general settings (the Tasks options
// ch1..ch7, edtStartTime and edtEndTime), as the schedule filling reads them.
// The defaults are those of a first start.
struct TimeViewWorkOptions
{
    // The work week and work day of the general settings as they stand now
    // (the first-start ones while the settings dialog does not exist).
    static TimeViewWorkOptions current();

    std::array<bool, 7> workDays{true, true, true, true, true, false, false}; // Monday .. Sunday
    double startTime = 9.0 / 24.0; // time of day
    double endTime = 18.0 / 24.0;

    // 1 (Monday) .. 7 (Sunday); any other value reads Monday.
    bool IsWorkDay(int dayOfWeek) const;
};

// Fills a day schedule from a task dataset with the columns id, Name,
// StartDateTime, EndDateTime, isFinish, Color and StartCounter: one private
// item per row over FromDate .. ToDate (day counts), overdue unfinished
// tasks tinted, the work week and day from `options`, scrolled to the
// earliest start. The dataset's current row is kept, and its item selected.
void FillTimeView(TRBTimeView& View, DataSet& DataSet, double FromDate, double ToDate,
                  const TimeViewWorkOptions& options = TimeViewWorkOptions::current());

// The schedule's item painter (the view's OnDrawItem) of the Tasks section
// and the home page.
void DrawTimeViewItem(TRBTimeView& View, QPainter& Canvas, TRBTimeViewItem& Item, const QRect& Rect);

// The ruler step for Index 0..5: 5, 6, 10, 15, 30 or 60 minutes; any other
// index changes nothing.
void SetTimeViewScale(TRBTimeView& View, int Index);

} // namespace vcrm
