/*
 * Computes one summary over a set of dataset rows and turns the result into text. calculate()
 * checks the field and passes the work to sumOrAverage() or extreme(), which both visit the rows
 * through forRows(). text() chooses its formatting by the summary kind and by the type held in the
 * value, so a change to the result types made here also changes what is shown. Nothing is kept
 * between calls.
 */
#include "platform/grid/SummaryCalculator.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/grid/DisplayFormat.h"

#include <QLocale>

namespace vcrm {

namespace {

template <typename Visit>
void forRows(const int* rows, int count, Visit visit)
{
    if (rows) {
        for (int i = 0; i < count; ++i)
            visit(rows[i]);
    } else {
        for (int r = 0; r < count; ++r)
            visit(r);
    }
}

QVariant sumOrAverage(const DataSet& ds, int field, SummaryKind kind, const int* rows, int count)
{
    const FieldType type = ds.field(field).dataType();
    // Booleans are summed as integers as well. An average uses the double sum even for an integer
    // field, so 1 and 2 give 1.5.
    const bool integral = (type == FieldType::Integer || type == FieldType::Boolean) && kind == SummaryKind::Sum;
    qint64 isum = 0;
    double dsum = 0;
    // Counts only the values that were added, which makes it both the divisor and the test for an
    // empty result: 4, Null and 6 average to 5.
    int values = 0;
    forRows(rows, count, [&](int r) {
        const QVariant& v = ds.storedValue(r, field);
        if (!v.isValid())
            return;
        if (integral) {
            if (const auto i = fieldvalue::toInteger(v)) {
                isum += *i;
                ++values;
            }
        } else if (const auto d = fieldvalue::toFloat(v)) {
            dsum += *d;
            ++values;
        }
    });
    if (values == 0)
        return QVariant();
    if (integral)
        return QVariant(isum);
    return kind == SummaryKind::Average ? QVariant(dsum / values) : QVariant(dsum);
}

QVariant extreme(const DataSet& ds, int field, bool wantMax, const int* rows, int count)
{
    const FieldType type = ds.field(field).dataType();
    const bool numeric = isNumericType(type) || type == FieldType::Boolean;
    const QVariant* best = nullptr;
    double bestNumber = 0;
    forRows(rows, count, [&](int r) {
        const QVariant& v = ds.storedValue(r, field);
        if (!v.isValid())
            return;
        if (numeric) {
            const auto d = fieldvalue::toFloat(v);
            // A value without a number can never become the best, so a field with nothing but such
            // values gives Null.
            if (!d)
                return;
            // The comparison is strict, so among equal values the first one visited stays.
            if (!best || (wantMax ? *d > bestNumber : *d < bestNumber)) {
                best = &v;
                bestNumber = *d;
            }
            return;
        }
        if (!best) {
            best = &v;
            return;
        }
        // Texts that differ only in case tie here, and again the first one visited is kept.
        const int c = fieldvalue::compare(type, v, *best, Qt::CaseInsensitive);
        if (wantMax ? c > 0 : c < 0)
            best = &v;
    });
    // The result is made from the stored value; bestNumber serves only for comparing.
    return best ? fieldvalue::typed(type, *best) : QVariant();
}

} // namespace

QVariant SummaryCalculator::calculate(const DataSet& ds, int field, SummaryKind kind, const int* rows, int count)
{
    // A field outside the dataset gives Null for every kind, Count included.
    if (field < 0 || field >= ds.fieldCount())
        return QVariant();
    switch (kind) {
    case SummaryKind::None:
        return QVariant();
    case SummaryKind::Count:
        // The rows themselves are not looked at, so the caller's count is the answer even where
        // the field is Null.
        return QVariant(qint64(count));
    case SummaryKind::Sum:
    case SummaryKind::Average:
        return sumOrAverage(ds, field, kind, rows, count);
    case SummaryKind::Min:
    case SummaryKind::Max:
        return extreme(ds, field, kind == SummaryKind::Max, rows, count);
    }
    return QVariant();
}

bool SummaryCalculator::applies(FieldType type, SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::None:
    case SummaryKind::Count:
        return true;
    case SummaryKind::Sum:
    case SummaryKind::Average:
        return isNumericType(type);
    case SummaryKind::Min:
    case SummaryKind::Max:
        return isNumericType(type) || isDateTimeType(type);
    }
    return false;
}

QString SummaryCalculator::text(FieldType type, SummaryKind kind, const QVariant& value, const QString& displayFormat)
{
    // Comes first so that a summary of no values shows as blank and not as 0.
    if (!value.isValid() || kind == SummaryKind::None)
        return QString();
    if (kind == SummaryKind::Count)
        return QLocale().toString(value.toLongLong());
    if (kind == SummaryKind::Average && !displayFormat.isEmpty())
        return DisplayFormat::formatNumber(value.toDouble(), displayFormat);
    // Without a column format an average still gets two decimals, so 5 shows as 5.00 where the
    // locale uses a decimal point.
    if (kind == SummaryKind::Average)
        return QLocale().toString(value.toDouble(), 'f', 2);
    // Fifteen significant digits hide the rounding noise of a double sum: 0.1 + 0.2 shows as 0.3,
    // not 0.30000000000000004.
    if (value.typeId() == QMetaType::Double && displayFormat.isEmpty())
        return QLocale().toString(value.toDouble(), 'g', 15);
    // The sum of an integer field arrives here as a 64-bit integer and is shown without passing
    // through a double.
    if (value.typeId() == QMetaType::LongLong && displayFormat.isEmpty())
        return QLocale().toString(value.toLongLong());
    if (isDateTimeType(type) || value.typeId() == QMetaType::QString) {
        // back to the stored form so the column's format applies
        const QVariant stored = fieldvalue::toStorage(type, value).value_or(value);
        return DisplayFormat::format(type, stored, displayFormat);
    }
    return DisplayFormat::formatNumber(value.toDouble(), displayFormat);
}

} // namespace vcrm
