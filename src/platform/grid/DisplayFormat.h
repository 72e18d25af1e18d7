#pragma once

#include "platform/data/FieldType.h"

#include <QString>
#include <QVariant>

namespace vcrm {

// The text of a stored value under a column's display format. Numbers take
// "0", "0.00", "#,##0.00", "0%" patterns (literal text around the pattern is
// kept); dates and times take the platform's tokens: d, dd, ddd, dddd,
// ddddd (short date), dddddd (long date), m, mm, mmm, mmmm (minutes after an
// hour token), yy, yyyy, h, hh, n, nn, s, ss, t (short time), tt (long time),
// and quoted literals. An empty format gives the field's usual display text.
class DisplayFormat
{
public:
    static QString format(FieldType type, const QVariant& stored, const QString& format);
    // The platform's date-time tokens as a Qt date-time format.
    static QString toQtDateTimeFormat(const QString& format);
    static QString formatNumber(double value, const QString& pattern);
};

} // namespace vcrm
