#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QHash>

#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace vcrm {

class Field;
class TfmAddInfoInner;

// The project card on dmSales' project list: name, responsible, company,
// state, dates and probability on the first page; the money on the second:
// amount in the project's currency, its rate, the discount by percent or by
// amount, the net amount, the tax and the amount with tax. Every money box
// holds a four-decimal Money; Recalculate derives the amounts whenever the
// inputs change and shows what is missing in the message bar.
class TfrmSaleEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmSaleEdit(QWidget* parent = nullptr);

    // True from the end of the show until the dialog closes; Recalculate
    // does nothing meanwhile.
    bool Ready = false;
    // True: the percent drives the discount amount; False: the other way.
    bool DiscountByPercent = false;

    // Derives Amount, TaxAmount, AmountWithTax and the other discount field
    // from the row being edited (nothing outside editing or before Ready).
    void Recalculate();
    // The rate of the row's currency today; without a rate a warning and 1.
    void UpdateCurrencyRate();
    // The chosen state's colour and, for a finishing state, today as the
    // actual close (cleared otherwise).
    void ApplyStateRules();
    // The company's projects counted by state, one "name \tcount" line each
    // after the heading; empty when it has none.
    static QString CompanySalesText(qint64 CompanyId);
    void ShowCompanySales();

    QTabWidget* Pages() const { return m_pages; }
    QLabel* MessageBar() const { return m_messageBar; }
    QLineEdit* edtName;
    QComboBox* edtResponsibility;
    QComboBox* edtCompany;
    QComboBox* edtSaleState;
    QDateTimeEdit* edtStartDate;
    QDateTimeEdit* edtCloseByDate;
    QSpinBox* edtProbability;
    QLineEdit* edtActualCloseDate;
    QLineEdit* edtAmountInCurrency;
    QComboBox* edtCurrency;
    QLineEdit* edtRate;
    QLineEdit* edtDiscountPercent;
    QLineEdit* edtDiscountAmount;
    QLineEdit* edtAmount;
    QComboBox* edtTax;
    QLineEdit* edtTaxAmount;
    QLineEdit* edtAmountWithTax;

protected:
    void FormShow() override;
    void FormClose() override;
    void btnOKClick() override;

private:
    QLineEdit* moneyBox(QWidget* page, const char* name, const char* label, const char* field, bool readOnly);
    void moneyEdited(QLineEdit* box, const QString& text);
    // The check of a calculator box on leaving it: a text that is not a
    // number is named in a warning and becomes 0.
    void validateNumber(QLineEdit* box);
    void showMoney();
    void showMessage(const QString& key);
    void pick(int code, const char* idField, const char* nameField, const std::function<void()>& after);
    bool rowEditing() const;

    QTabWidget* m_pages;
    TfmAddInfoInner* m_addInfo = nullptr; // the project type and its additional fields
    QLabel* m_messageBar;
    QHash<QLineEdit*, QString> m_moneyFields; // box -> field
};

// One contact of a project with his role and a note.
class TfrmContactInSaleEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmContactInSaleEdit(QWidget* parent = nullptr);

    QComboBox* edtPerson_id;
    QComboBox* edtRole_id;

protected:
    void FormShow() override;
};

} // namespace vcrm
