#pragma once

#include "controls/TCSetka.h"
#include "controls/TGanttTdxFlowChart.h"
#include "platform/util/DateTimeUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace vcrm::test {

// Midnight of a calendar day as a day count.
inline double day(int year, int month, int dayOfMonth)
{
    return dateTimeToDays(QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0)));
}

// Shows the chart offscreen, frameless and white, with the Projects and
// Marketing sections' settings, over April 2003.
inline void showSectionChart(TGanttTdxFlowChart& chart, const QSize& size)
{
    chart.setBorderStyle(FlowChart::BorderStyle::None);
    chart.setColor(WinColors::White);
    chart.resize(size);
    chart.show();
    QCoreApplication::processEvents();
    chart.setLeftBorderSize(200);
    chart.setScaleHeight(40);
    chart.setLineHeight(16);
    chart.setScaleType(TcsScaleType::stDay);
    chart.setDateMask1(QStringLiteral("mmmm.yyyy"));
    chart.setDateMask2(QStringLiteral("dd"));
    chart.setDateFrom(day(2003, 4, 1));
    chart.setDateTo(day(2003, 5, 1));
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
