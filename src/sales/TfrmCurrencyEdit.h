#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace vcrm {

// The edit dialog of a currency.
class TfrmCurrencyEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCurrencyEdit(QWidget* parent = nullptr);

    QLineEdit* edName;
    QLineEdit* edCode;
    QCheckBox* chIsDefault;
};

// The edit dialog of an exchange rate: OK is taken only for a positive
// CurCount and a period that does not end before it begins.
class TfrmCurrencyRateEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCurrencyRateEdit(QWidget* parent = nullptr);

    // Whether the current row of a rates dataset may be confirmed.
    static bool RateIsAcceptable(const DataSet& Rate);

    QDateTimeEdit* edDateBegin;
    QDateTimeEdit* edDateEnd;
    QSpinBox* edCurCount;
    QDoubleSpinBox* edRate;

protected:
    void btnOKClick() override;
};

} // namespace vcrm
