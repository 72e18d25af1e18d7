#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace vcrm {

// One memorable date of a contact as the dates page lists it.
struct TContactDateRow
{
    QDate Date;
    QString TypeName;
    QString Description;
};

// The memorable dates of one contact by day of the year: which days of any
// year carry a date (the calendar marks them) and the text of each such day
// (the caption under the calendar), e.g. for three dates of 12 May:
//     "12.05.1970: Birthday; 12.05.1999: Wedding; Anniversary"
// A date repeats its full date only when its year differs from the one
// before it on that day. Rows are taken in the list's order (by date).
//
// A date of 29 February also marks 28 February of common years, which
// have no 29th.
class TContactDayIndex
{
public:
    // The key of a day of the year: month * 100 + day (512 for 12 May).
    static int DayKey(const QDate& Date) { return Date.month() * 100 + Date.day(); }

    void Build(const std::vector<TContactDateRow>& Rows);
    void Clear();

    bool IsEmpty() const { return m_captions.isEmpty(); }
    // Whether the calendar marks Day: a date falls on its month and day.
    bool IsMarked(const QDate& Day) const;
    // The text of the month and day of Date; empty when no date falls there.
    QString Caption(const QDate& Date) const;

private:
    QHash<int, QString> m_captions;
};

} // namespace vcrm
