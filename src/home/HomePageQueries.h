#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QDate>
#include <QDateTime>

namespace vcrm {

// The statements of the home page's panels, every value bound. User and
// IsAdmin name whose records are read: an administrator is not narrowed by
// the rights tables.
namespace HomePageQueries {

// Today's tasks (Appointments false) or appointments of User: those he takes
// part in or is responsible for whose planned or actual span meets Today;
// with Overdue also his unfinished tasks that ended by Now. Ordered by start.
TSQLBoundText Tasks(bool Appointments, bool Overdue, const QDate& Today, const QDateTime& Now, qint64 User,
                    bool IsAdmin);

// The first and the last day whose anniversaries the contact dates show
// for Days days from Today; the last is never before the first (0 days show
// nothing, and the title then names Today only).
QDate ContactDatesLastDay(int Days, const QDate& Today);

// Memorable dates of contacts whose next anniversary falls within Days days
// from Today (Today itself included), across the year end; a 29 February
// counts on 28 February of a common year.
TSQLBoundText ContactDates(int Days, const QDate& Today, qint64 User, bool IsAdmin);

// Projects whose span from StartDate to CloseByDate meets [From, To]; with
// Overdue also the unfinished ones whose close date lies before yesterday.
TSQLBoundText Sales(const QDate& From, const QDate& To, bool Overdue, const QDate& Today, qint64 User, bool IsAdmin);

} // namespace HomePageQueries

} // namespace vcrm
