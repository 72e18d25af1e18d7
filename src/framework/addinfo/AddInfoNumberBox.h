#pragma once

#include <QDoubleSpinBox>

namespace vcrm {

// The box of a number kept in an additional field (a payment amount, a
// weight): it keeps four decimals, and shows only those the value has, at
// least two, so a sum of money reads "0,00" and "12,50", never "0,0000".
class AddInfoNumberBox : public QDoubleSpinBox
{
public:
    explicit AddInfoNumberBox(QWidget* parent = nullptr);
    QString textFromValue(double value) const override;
};

} // namespace vcrm
