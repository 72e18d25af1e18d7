#pragma once

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/util/DateTimeUtil.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>

namespace vcrm::test {

// A day count at midnight of a calendar day.
inline double dayOf(int year, int month, int day)
{
    return dateTimeToDays(QDateTime(QDate(year, month, day), QTime(0, 0)));
}

// A time of day as a fraction of the day.
inline double hm(int hours, int minutes)
{
    return (hours * 60 + minutes) / 1440.0;
}

// Minutes of a day fraction, rounded (for readable comparisons).
inline int minutesOf(double dayFraction)
{
    return int(std::llround(dayFraction * 1440.0));
}

// A view shown offscreen with a known size, no frame, no top space and the
// scroll at 00:00, over one day: 30-minute marks of 20 pixels, so the time
// area is 960 pixels and 10:00 lies at 400 + the caption height.
inline void showPlainView(TRBTimeView& view, double date, int days = 1, QSize size = QSize(460, 600))
{
    view.setBorderStyle(TRBTVBorderStyle::bsNone);
    view.setShowTopSpace(false);
    view.SetPeriod(days, date);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    view.setVScrollPosition(0);
}

// The client y that reads back as `minutes` after midnight.
inline int yOf(const TRBTimeView& view, int minutes)
{
    return view.TimeToY(1, minutes / 1440.0) + 1;
}

// Sends a mouse event straight to the view's client area, with the left button.
inline void sendMouse(TRBTimeView& view, QEvent::Type type, const QPoint& pos,
                      Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* target = view.viewport();
    const QPointF global = target->mapToGlobal(QPointF(pos));
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(pos), global, type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void press(TRBTimeView& view, const QPoint& pos) { sendMouse(view, QEvent::MouseButtonPress, pos); }
inline void move(TRBTimeView& view, const QPoint& pos) { sendMouse(view, QEvent::MouseMove, pos); }
inline void release(TRBTimeView& view, const QPoint& pos) { sendMouse(view, QEvent::MouseButtonRelease, pos); }

} // namespace vcrm::test
