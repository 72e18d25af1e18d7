/*
 * Formats a number at its kept precision and then strips surplus trailing zeros from the text,
 * leaving the value itself alone.
 */
#include "framework/addinfo/AddInfoNumberBox.h"

#include <QLocale>

namespace vcrm {

namespace {

constexpr int kKeptDecimals = 4;
constexpr int kShownDecimals = 2;

} // namespace

AddInfoNumberBox::AddInfoNumberBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setRange(-1e15, 1e15);
    setDecimals(kKeptDecimals);
}

QString AddInfoNumberBox::textFromValue(double value) const
{
    QString text = QDoubleSpinBox::textFromValue(value);
    const QChar point = locale().decimalPoint().at(0);
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return text;
    qsizetype end = text.size();
    // With two shown decimals "12,5000" ends as "12,50", and "1,2340" as "1,234".
    while (end > at + 1 + kShownDecimals && text.at(end - 1) == u'0')
        --end;
    return text.left(end);
}

} // namespace vcrm
