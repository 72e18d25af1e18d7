/*
 * Turns a filter model into one SQL condition text and the list of values bound to it.
 * BuildFilterSql gives JoinFilterLines a callback that finds a condition's field and passes both
 * to a ConditionWriter, which picks the comparison by operator and value type. The writer appends
 * values to the params of the FilterSql being built and puts only their placeholders into the
 * text, so the two belong together. Relative dates come from the caller's FilterClock, not from
 * the database's clock.
 */
#include "platform/filter/FilterSql.h"

#include "platform/db/SqlDialect.h"
#include "platform/filter/FilterLines.h"
#include "platform/filter/FilterOperators.h"
#include "platform/util/Error.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace vcrm {

// QLocale() is the application's default locale. Passing one clock to several filters keeps them
// on the same day even when midnight falls between the calls.
FilterClock FilterClock::now()
{
    FilterClock clock;
    clock.today = QDate::currentDate();
    clock.firstDayOfWeek = QLocale().firstDayOfWeek();
    return clock;
}

namespace {

using Op = FilterOperator;

// Writes one condition at a time into a shared FilterSql. It holds references to the dialect, the
// clock and the output, so all three must outlive it.
class ConditionWriter
{
public:
    ConditionWriter(const SqlDialect& dialect, const FilterClock& clock, const QString& prefix, FilterSql& out)
        : m_dialect(dialect)
        , m_clock(clock)
        , m_prefix(prefix)
        , m_out(out)
    {
    }

    QString write(const FilterField& field, const FilterCondition& c)
    {
        // cmp() and isDay() read these two, so they must be set before condition() runs. The type
        // is that of the value, not of the field: "on date" on a date-time field gives Date.
        m_field = &field;
        m_type = FilterValueType(c.op, field.type);
        return u'(' + condition(c) + u')';
    }

private:
    // one comparison of the field: the field's own SQL around the operator
    QString cmp(const QString& comparison) const
    {
        return m_field->comparisonSql ? m_field->comparisonSql(comparison) : m_field->name + comparison;
    }

    QString bind(const QVariant& value)
    {
        // The number follows from the values already bound: with the prefix "fv" the first is fv1,
        // the next fv2. The colon belongs to the text only, not to the name in params.
        const QString name = m_prefix + QString::number(m_out.params.size() + 1);
        m_out.params.append({name, sqlValue(value)});
        return u':' + name;
    }

    QString bindDay(const QDate& day) { return bind(QDateTime(day, QTime(0, 0))); }

    QVariant sqlValue(const QVariant& value) const
    {
        switch (value.metaType().id()) {
        case QMetaType::QDate:
            return m_dialect.dateValue(value.toDate());
        case QMetaType::QDateTime:
            return m_dialect.dateTimeValue(value.toDateTime());
        case QMetaType::QTime:
            return value.toTime().toString(QStringLiteral("HH:mm:ss"));
        case QMetaType::Bool:
            return qlonglong(value.toBool() ? 1 : 0);
        default:
            return value;
        }
    }

    // [from, to): the days from `from` up to, not including, `to`
    QString dayRange(const QDate& from, const QDate& to)
    {
        // Each bind() has its own statement because the operands of + may be evaluated in any
        // order, and the numbers should follow the order in the text.
        const QString a = bindDay(from);
        const QString b = bindDay(to);
        return u"((" + cmp(QStringLiteral(" >= ") + a) + u") and (" + cmp(QStringLiteral(" < ") + b) + u"))";
    }

    QString range(const QString& lowOp, const QVariant& low, const QString& highOp, const QVariant& high)
    {
        const QString a = bind(low);
        const QString b = bind(high);
        return u"((" + cmp(u' ' + lowOp + u' ' + a) + u") and (" + cmp(u' ' + highOp + u' ' + b) + u"))";
    }

    bool isDay() const { return m_type == FilterDataType::Date; }

    QString like(const QVariant& value, bool before, bool after, bool negate)
    {
        // The typed text is escaped before the wildcards are added, so the added ones stay
        // unescaped. For "ab", Contains binds "%ab%" and BeginsWith "ab%".
        const QString pattern = (before ? QStringLiteral("%") : QString())
                                + SqlDialect::escapeLikePattern(value.toString())
                                + (after ? QStringLiteral("%") : QString());
        return cmp(m_dialect.likeSuffix(bind(pattern), negate));
    }

    QString list(const QVariantList& values, bool negate)
    {
        if (isDay()) {
            // a day is a range of stored values, not one value
            QStringList days;
            for (const QVariant& v : values)
                days << dayRange(v.toDate(), v.toDate().addDays(1));
            // The outer parentheses make "not" cover all the days together. Two days bind four
            // parameters.
            const QString any = u'(' + days.join(QStringLiteral(" or ")) + u')';
            return negate ? u"not " + any : any;
        }
        QStringList names;
        for (const QVariant& v : values)
            names << bind(v);
        return cmp((negate ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + names.join(QStringLiteral(", "))
                   + u')');
    }

    QDate weekStart(const QDate& day) const
    {
        // Adding 7 keeps the remainder from going negative. On a Wednesday (3) with weeks from
        // Sunday (7) it is (3 - 7 + 7) % 7 = 3 days back; with weeks from Monday (1) it is 9 % 7 =
        // 2.
        const int back = (day.dayOfWeek() - int(m_clock.firstDayOfWeek) + 7) % 7;
        return day.addDays(-back);
    }

    QString condition(const FilterCondition& c)
    {
        const QVariantList& v = c.values;
        const QDate today = m_clock.today;
        // From the 1st, addMonths() lands on the 1st of another month, across year ends too: in
        // January, one month back is 1 December.
        const QDate month(today.year(), today.month(), 1);
        switch (c.op) {
        case Op::Contains: return like(v.value(0), true, true, false);
        case Op::BeginsWith: return like(v.value(0), false, true, false);
        case Op::EndsWith: return like(v.value(0), true, false, false);
        case Op::NotContain: return like(v.value(0), true, true, true);
        case Op::Equal:
            if (isDay())
                return dayRange(v.value(0).toDate(), v.value(0).toDate().addDays(1));
            return cmp(QStringLiteral(" = ") + bind(v.value(0)));
        case Op::NotEqual: return cmp(QStringLiteral(" <> ") + bind(v.value(0)));
        case Op::MoreThan: return cmp(QStringLiteral(" > ") + bind(v.value(0)));
        case Op::LessThan: return cmp(QStringLiteral(" < ") + bind(v.value(0)));
        case Op::MoreOrEqual:
        case Op::After:
        case Op::OnOrAfter: return cmp(QStringLiteral(" >= ") + bind(v.value(0)));
        case Op::LessOrEqual:
        case Op::Before: return cmp(QStringLiteral(" <= ") + bind(v.value(0)));
        case Op::OnOrBefore:
            if (isDay())
                return cmp(QStringLiteral(" < ") + bindDay(v.value(0).toDate().addDays(1)));
            return cmp(QStringLiteral(" <= ") + bind(v.value(0)));
        case Op::Between:
            // The last day counts in full, so the range ends at the next midnight: 1 to 3 March is
            // written as from 1 March to before 4 March.
            if (isDay())
                return dayRange(v.value(0).toDate(), v.value(1).toDate().addDays(1));
            return range(QStringLiteral(">="), v.value(0), QStringLiteral("<="), v.value(1));
        case Op::In: return list(v, false);
        case Op::NotIn: return list(v, true);
        case Op::Empty: return cmp(QStringLiteral(" IS NULL"));
        case Op::NotEmpty: return cmp(QStringLiteral(" IS NOT NULL"));
        case Op::OnDate: return dayRange(v.value(0).toDate(), v.value(0).toDate().addDays(1));
        case Op::Yesterday: return dayRange(today.addDays(-1), today);
        case Op::Today: return dayRange(today, today.addDays(1));
        case Op::Tomorrow: return dayRange(today.addDays(1), today.addDays(2));
        // Both seven-day spans include today: on 10 March this one covers 4 to 10 March, and the
        // next one 10 to 16 March.
        case Op::Last7Days: return dayRange(today.addDays(-6), today.addDays(1));
        case Op::Next7Days: return dayRange(today, today.addDays(7));
        case Op::LastWeek: return dayRange(weekStart(today).addDays(-7), weekStart(today));
        case Op::ThisWeek: return dayRange(weekStart(today), weekStart(today).addDays(7));
        case Op::NextWeek: return dayRange(weekStart(today).addDays(7), weekStart(today).addDays(14));
        case Op::LastMonth: return dayRange(month.addMonths(-1), month);
        case Op::ThisMonth: return dayRange(month, month.addMonths(1));
        case Op::NextMonth: return dayRange(month.addMonths(1), month.addMonths(2));
        }
        // Every enumerator returns above, so only a value outside the enum gets here.
        throw Error(QStringLiteral("Unknown filter operator"));
    }

    const SqlDialect& m_dialect;
    const FilterClock& m_clock;
    QString m_prefix;
    FilterSql& m_out;
    const FilterField* m_field = nullptr;
    FilterDataType m_type = FilterDataType::Text;
};

} // namespace

FilterSql BuildFilterSql(const FilterModel& model, const SqlDialect& dialect, const FilterClock& clock,
                         const QString& prefix)
{
    // Parameter numbers restart at 1 with each call, so two filters put into one statement need
    // different prefixes.
    FilterSql out;
    ConditionWriter writer(dialect, clock, prefix, out);
    const auto line = [&](int i) {
        const FilterCondition& c = model.at(i);
        const FilterField* field = model.findField(c.field);
        // the model only holds conditions on its fields; a field taken away
        // since must not widen the filter silently
        if (!field)
            throw Error(QStringLiteral("The filter has no field %1").arg(c.field));
        return writer.write(*field, c);
    };
    out.text = JoinFilterLines(model.items(), line, QStringLiteral(" and "), QStringLiteral(" or "));
    return out;
}

} // namespace vcrm
