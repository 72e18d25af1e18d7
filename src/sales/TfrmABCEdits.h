#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;

class QChartView;
class QPieSeries;

namespace vcrm {

// The edit dialog of an ABC calculation: the period, the measure (of the
// calculation's data type only), the class percentages with a pie chart of
// them, and a name made from those until the user types one.
class TfrmCalculationEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCalculationEdit(QWidget* parent = nullptr);

    QLineEdit* edCalculatedAt;
    QComboBox* edResponsible;
    TWebStyleButton* btnResponsible;
    QComboBox* edMeasure;
    TWebStyleButton* WebStyleButton1;
    QLineEdit* edName;
    QSpinBox* edtA;
    QSpinBox* edtB;
    QSpinBox* edtC;
    QComboBox* edDataType;
    QChartView* Chart;
    bool NameTyped = false;

    // The percentages after Changed was set: Other gives way when the two
    // exceed 100, Rest takes what is left.
    static void BalancePercents(int Changed, int& Other, int& Rest);
    void FilterMeasures();
    void UpdateAutoName();
    void UpdateChart();
    QPieSeries* PieSeries() const { return m_series; }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void balance(QSpinBox* changed, QSpinBox* other, QSpinBox* rest);
    void pick(int dictionary, const char* idField, const char* nameField);

    QPieSeries* m_series; // owned by the chart
};

// The edit dialog of an ABC measure: its SQL text with the date macros.
class TfrmABCMeasureEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmABCMeasureEdit(QWidget* parent = nullptr);

    QLineEdit* edName;
    QPlainTextEdit* edSQLText;
    QMenu* pmMacros;

    void StartDate1Click();
    void DueDate1Click();
};

} // namespace vcrm
