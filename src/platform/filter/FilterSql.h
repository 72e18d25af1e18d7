#pragma once

#include "platform/filter/FilterModel.h"

#include <QDate>
#include <QList>
#include <QPair>

namespace vcrm {

class SqlDialect;

// A filter written as an SQL condition: the text, with every value a named
// parameter (":fv1" ...) whose value is in params, never spliced in.
struct FilterSql
{
    QString text;
    QList<QPair<QString, QVariant>> params;
};

// What relative dates ("today", "this week") are relative to.
struct FilterClock
{
    QDate today = QDate::currentDate();
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    // The user's locale's first day of the week, today's date.
    static FilterClock now();
};

// Writes a filter as an SQL condition. Every condition stands in its own
// parentheses; a group of indented lines in one more pair. Dates and
// date-times are bound as the stored text "YYYY-MM-DD HH:MM:SS" through the
// dialect; days are compared as half-open ranges [day, next day), so a
// stored value with a time of day still counts for its day. An empty model
// gives an empty text. Parameter names are `prefix` and a number.
FilterSql BuildFilterSql(const FilterModel& model, const SqlDialect& dialect, const FilterClock& clock = FilterClock::now(),
                         const QString& prefix = QStringLiteral("fv"));

} // namespace vcrm
