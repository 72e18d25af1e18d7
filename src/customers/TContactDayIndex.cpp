/*
 * Folds a contact's dates of all years onto the days of one year. Build groups the rows by DayKey
 * and joins each day's texts into one caption; IsMarked and Caption then only look up that hash,
 * so they answer for the rows of the last Build.
 */
#include "customers/TContactDayIndex.h"

#include "platform/util/DateTimeUtil.h"

#include <QMap>

namespace vcrm {

namespace {

constexpr int kLeapDay = 229;
constexpr int kLastOfFebruary = 228;

QString entry(const TContactDateRow& row)
{
    QString text = row.TypeName;
    if (!row.Description.isEmpty())
        text += QStringLiteral(" (") + row.Description + u')';
    return text;
}

} // namespace

void TContactDayIndex::Clear()
{
    m_captions.clear();
}

void TContactDayIndex::Build(const std::vector<TContactDateRow>& Rows)
{
    Clear();
    // the rows of a day together, each day's rows in the list's order
    QMap<int, std::vector<const TContactDateRow*>> days;
    // Rows without a valid date are left out. The pointers refer into Rows and are used only
    // within this call.
    for (const TContactDateRow& row : Rows)
        if (row.Date.isValid())
            days[DayKey(row.Date)].push_back(&row);
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        QStringList parts;
        int year = 0;
        for (const TContactDateRow* row : day.value()) {
            QString part = entry(*row);
            // The year is compared with the row just before, so 1970, 1999, 1970 writes the date
            // three times.
            if (parts.isEmpty() || row->Date.year() != year)
                part = formatShortDate(row->Date) + QStringLiteral(": ") + part;
            year = row->Date.year();
            parts.append(part);
        }
        m_captions.insert(day.key(), parts.join(QStringLiteral("; ")));
    }
}

bool TContactDayIndex::IsMarked(const QDate& Day) const
{
    if (!Day.isValid())
        return false;
    const int key = DayKey(Day);
    if (m_captions.contains(key))
        return true;
    // With only key 229 present, 28 February 2023 is marked but 28 February 2024 is not.
    return key == kLastOfFebruary && !QDate::isLeapYear(Day.year()) && m_captions.contains(kLeapDay);
}

QString TContactDayIndex::Caption(const QDate& Date) const
{
    return Date.isValid() ? m_captions.value(DayKey(Date)) : QString();
}

} // namespace vcrm
