#pragma once

#include "platform/util/DateTimeUtil.h"

#include <QDateTime>
#include <QLocale>

namespace vcrm::test {

// Midnight of a calendar day as a day count.
inline double day(int year, int month, int dayOfMonth)
{
    return dateTimeToDays(QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0)));
}

// Month names in the scale come from the default locale; tests read English.
class EnglishLocale
{
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(m_saved); }
    EnglishLocale(const EnglishLocale&) = delete;
    EnglishLocale& operator=(const EnglishLocale&) = delete;

private:
    QLocale m_saved;
};

} // namespace vcrm::test
