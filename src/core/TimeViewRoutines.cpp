#include "core/TimeViewRoutines.h"

#include "controls/PaintUtils.h"
#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "core/ServiceRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/util/ColorContrast.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/MathUtil.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

constexpr WinColor kOverdueColor = 0xDFDFFF;
constexpr WinColor kViewColor = 0xCDD9DD;
constexpr WinColor kWorkingHoursColor = 0xD9E5E9;
constexpr WinColor kPrivateItemColor = 0xF2F2F2;
constexpr WinColor kSelectedItemColor = 0xFFD7D7;

double fieldDays(const Field& field)
{
    return dateTimeToDays(field.asDateTime());
}

// A day's begin can only be set before its end and the other way round, so
// a work day that lies after the default one moves its end first.
void setWorkingHours(TRBTimeviewDay& day, double begin, double end)
{
    if (begin >= day.EndWork()) {
        day.SetEndWork(end);
        day.SetBeginWork(begin);
    } else {
        day.SetBeginWork(begin);
        day.SetEndWork(end);
    }
}

// The task columns the schedule reads, looked up once for all rows.
struct TaskFields
{
    explicit TaskFields(const DataSet& tasks)
        : id(tasks.fieldByName(QStringLiteral("id")))
        , name(tasks.fieldByName(QStringLiteral("Name")))
        , start(tasks.fieldByName(QStringLiteral("StartDateTime")))
        , end(tasks.fieldByName(QStringLiteral("EndDateTime")))
        , finished(tasks.fieldByName(QStringLiteral("isFinish")))
        , color(tasks.fieldByName(QStringLiteral("Color")))
        , counter(tasks.fieldByName(QStringLiteral("StartCounter")))
    {
    }

    const Field& id;
    const Field& name;
    const Field& start;
    const Field& end;
    const Field& finished;
    const Field& color;
    const Field& counter;
};

void addTaskItem(TRBTimeView& view, const TaskFields& task, double now, double& earliest)
{
    const double start = fieldDays(task.start);
    // A task without an end passes 0; the list gives it the minimum length.
    const double finish = task.end.isNull() ? 0.0 : fieldDays(task.end);
    TRBTimeViewItem* item = view.Items().Add(task.name.asString(), false, start, finish, int(task.id.asInteger()));
    earliest = std::min(earliest, dayCountTime(start));
    if (!task.end.isNull() && finish < now && (task.finished.isNull() || task.finished.asInteger() != 1))
        item->setColor(kOverdueColor);
    item->setTextColor(task.color.isNull() ? WinColors::Black : WinColor(task.color.asInteger()));
    item->setPrivate(true);
    item->SetReminder(!task.counter.isNull());
}

} // namespace

TimeViewWorkOptions TimeViewWorkOptions::current()
{
    TimeViewWorkOptions options;
    for (int day = 1; day <= 7; ++day)
        options.workDays[size_t(day - 1)] = vcrm::IsWorkDay(day);
    if (ServiceOptions) {
        constexpr double secondsPerDay = 24 * 60 * 60;
        options.startTime = ServiceOptions->WorkDayStart().msecsSinceStartOfDay() / 1000 / secondsPerDay;
        options.endTime = ServiceOptions->WorkDayEnd().msecsSinceStartOfDay() / 1000 / secondsPerDay;
    }
    return options;
}

bool TimeViewWorkOptions::IsWorkDay(int dayOfWeek) const
{
    return workDays[size_t(dayOfWeek >= 1 && dayOfWeek <= 7 ? dayOfWeek - 1 : 0)];
}

void FillTimeView(TRBTimeView& View, DataSet& DataSet, double FromDate, double ToDate,
                  const TimeViewWorkOptions& options)
{
    double earliest = (23 * 60 + 59) / 1440.0;
    const QVariant currentId = DataSet.isEmpty() ? QVariant() : DataSet.fieldByName(QStringLiteral("id")).value();
    DataSet.disableControls();
    View.Items().BeginUpdate();
    // Scrolling, returning to the row and selecting its item also happen
    // when the filling fails half-way.
    auto finish = [&] {
        View.Items().EndUpdate();
        View.ScrollToTime(std::min(options.startTime, earliest));
        if (currentId.isValid())
            DataSet.locate(QStringLiteral("id"), currentId);
        DataSet.enableControls();
        TRBTimeViewItem* selected = nullptr;
        if (!DataSet.isEmpty()) {
            const qint64 id = DataSet.fieldByName(QStringLiteral("id")).asInteger();
            for (int i = 0; i < View.Items().GetCount() && !selected; ++i)
                if (View.Items().GetItem(i)->data() == id)
                    selected = View.Items().GetItem(i);
        }
        View.SetSelectedItem(selected);
    };
    try {
        DataSet.first();
        View.Items().Clear();
        View.SetPeriod(int(bankersRound(ToDate - FromDate)), FromDate);
        const double now = dateTimeToDays(QDateTime::currentDateTime());
        if (!DataSet.eof()) {
            const TaskFields task(DataSet);
            for (; !DataSet.eof(); DataSet.next())
                addTaskItem(View, task, now, earliest);
        }
        View.setColor(kViewColor);
        View.setWorkingHoursColor(kWorkingHoursColor);
        for (int i = 0; i < View.daysCount(); ++i) {
            TRBTimeviewDay& day = View.GetDay(i);
            day.SetWorkDay(options.IsWorkDay(daysToDateTime(day.Date()).date().dayOfWeek()));
            setWorkingHours(day, options.startTime, options.endTime);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void DrawTimeViewItem(TRBTimeView& View, QPainter& Canvas, TRBTimeViewItem& Item, const QRect& Rect)
{
    WinColor fill = Item.isPrivate() ? kPrivateItemColor : Item.color();
    if (Item.Selected())
        fill = kSelectedItemColor;
    const QColor background = colorFromWin(fill);
    drawRectangle(Canvas, Rect, Qt::black, background);
    const QRect text = Rect.adjusted(4, 4, -2, -2);
    // A box with no room inside (a crowded day shares its width among many
    // columns) shows no text; laying its caption out would only cost time.
    if (text.width() <= 0 || text.height() <= 0)
        return;
    QFont font = View.font();
    font.setBold(Item.reminder());
    Canvas.setFont(font);
    // The task's state colour, unless it cannot be read on the box (a new
    // database's white "New"): then the normal black.
    const QColor textColor = colorFromWin(Item.textColor());
    Canvas.setPen(textReadableOn(textColor, background) ? textColor : QColor(Qt::black));
    drawText(Canvas, text, Item.caption(), TextFormat::WordBreak | TextFormat::EndEllipsis | TextFormat::NoPrefix);
}

void SetTimeViewScale(TRBTimeView& View, int Index)
{
    if (Index < 0 || Index > 5)
        return;
    View.setRulerMarkMinutes(TRBTVRulerMarkMinutes(Index));
}

} // namespace vcrm
