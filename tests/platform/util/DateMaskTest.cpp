#include "platform/util/DateMask.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

struct MaskCase
{
    const char* name;
    const char* mask;
    const char* expected;
};

const MaskCase kMaskCases[] = {
    {"day month year", "dd.mm.yyyy", "05.03.2003"},
    {"short parts", "d.m.yy", "5.3.03"},
    {"long month", "mmmm yyyy", "March 2003"},
    {"short month and day name", "ddd mmm", "Wed Mar"},
    {"minutes after hours", "hh:mm", "07:09"},
    {"minutes with n", "h:nn:ss", "7:09:04"},
    {"upper case letters", "DD.MM.YYYY", "05.03.2003"},
    {"quoted literal", "dd 'mm' \"yyyy\"", "05 mm yyyy"},
    {"two-digit day only", "dd", "05"},
};

class DateMaskTest : public ::testing::TestWithParam<MaskCase>
{
protected:
    void SetUp() override
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_P(DateMaskTest, Formats)
{
    const MaskCase& c = GetParam();
    const QDateTime value(QDate(2003, 3, 5), QTime(7, 9, 4));
    EXPECT_EQ(formatDateMask(QString::fromUtf8(c.mask), value).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, DateMaskTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// z is the milliseconds without leading zeros; zz and zzz are three digits,
// written once.
TEST(DateMask, TwoZsPrintTheMillisecondsTwice)
{
    struct Case { const char* mask; int msec; const char* expected; };
    const Case cases[] = {
        {"z", 45, "45"}, {"zz", 45, "045"}, {"zzz", 45, "045"}, {"ss.zz", 7, "04.007"}, {"zzz", 999, "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const QDateTime value(QDate(2003, 3, 5), QTime(7, 9, 4, c.msec));
        EXPECT_EQ(formatDateMask(QString::fromUtf8(c.mask), value).toStdString(), c.expected);
    }
}

// am/pm, a/p and ampm put the hours before them on the 12-hour clock; an
// hour with no such form after it (or another hour first) stays 24-hour.
TEST(DateMask, AmPmFormsUseTheTwelveHourClock)
{
    struct Case { const char* mask; int hour; const char* expected; };
    const Case cases[] = {
        {"h:nn am/pm", 7, "7:09 am"},   {"h:nn am/pm", 19, "7:09 pm"}, {"hh:nn AM/PM", 0, "12:09 AM"},
        {"h:nn Am/Pm", 12, "12:09 Pm"}, {"h a/p", 13, "1 p"},          {"h A/P", 1, "1 A"},
        {"h ampm", 15, "3 PM"},         {"hh:nn", 19, "19:09"},        {"h 'am/pm' h", 19, "19 am/pm 19"},
        {"h h am/pm", 19, "19 7 pm"},   {"h a.", 19, "19 a."},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const QDateTime value(QDate(2003, 3, 5), QTime(c.hour, 9, 4));
        EXPECT_EQ(formatDateMask(QString::fromUtf8(c.mask), value).toStdString(), c.expected);
    }
    QLocale::setDefault(saved);
}

// ddddd/dddddd and t/tt are whole dates and times in the locale's forms, not
// a day name followed by stray letters.
TEST(DateMask, LocaleDateAndTimeTokensAreOneSection)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const QDateTime value(QDate(2003, 3, 5), QTime(7, 9, 4));
    const QString longDate = QLocale::c().toString(value.date(), QLocale::c().dateFormat(QLocale::LongFormat));
    const QString longTime = QLocale::c().toString(value.time(), QLocale::c().timeFormat(QLocale::LongFormat));
    EXPECT_EQ(formatDateMask(QStringLiteral("dddddd"), value), longDate);
    EXPECT_EQ(formatDateMask(QStringLiteral("dddddd tt"), value), longDate + QLatin1Char(' ') + longTime);
    EXPECT_FALSE(formatDateMask(QStringLiteral("ddddd"), value).contains(QLatin1String("Wednesday")));
    EXPECT_FALSE(formatDateMask(QStringLiteral("t"), value).contains(QLatin1Char('t')));
    QLocale::setDefault(saved);
}

// A Russian month's name stands on its own, and after a day number in the
// form it takes there.
TEST(DateMask, RussianMonthNamesTakeTheirFormFromTheDay)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QDateTime value(QDate(2026, 12, 15), QTime(0, 0));
    const struct { const char* mask; const char* expected; } cases[] = {
        {"mmmm", "декабрь"},
        {"mmmm yyyy", "декабрь 2026"},
        {"dddd d mmmm yyyy", "вторник 15 декабря 2026"},
        {"dd mmmm", "15 декабря"},
        {"dddd, mmmm", "вторник, декабрь"},
        {"'d' mmmm", "d декабрь"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateMask(QString::fromUtf8(c.mask), value), QString::fromUtf8(c.expected)) << c.mask;
    QLocale::setDefault(saved);
}

} // namespace
} // namespace vcrm
