#pragma once

#include "platform/data/FieldType.h"

#include <QString>
#include <QVariant>

namespace vcrm {

// The text of a stored value under a column's display format. Numbers take
// "0", "0.00", "#,##0.00", "0%" patterns (literal text around the pattern is
// kept); dates and times take the platform's date masks (formatDateMask).
// An empty format gives the field's usual display text.
class DisplayFormat
{
public:
    static QString format(FieldType type, const QVariant& stored, const QString& format);
    static QString formatNumber(double value, const QString& pattern);
    // The format as a spreadsheet's (xlsx) number format, so that a cell
    // holding the value shows as the format does ("#,##0.00"; a date mask
    // through dateMaskAsSheetFormat); empty where the cell keeps the sheet's
    // own (no format, no digit pattern, a mask the sheet cannot show alike).
    static QString sheetFormat(FieldType type, const QString& format);
};

} // namespace vcrm
