#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;

namespace vcrm {

class TWebStyleButton;

// One plan of a company or contact: its period, the supplier (a company),
// what is planned and why. A start after the end is refused.
class TfrmPlanEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmPlanEdit(QWidget* Parent = nullptr);

    QDateTimeEdit* edtStartDate() const { return m_start; }
    QDateTimeEdit* edtCloseDate() const { return m_close; }
    QComboBox* edtSupplier() const { return m_supplier; }
    QPlainTextEdit* edtDescription() const { return m_description; }

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_close;
    QComboBox* m_supplier;
    TWebStyleButton* m_btnSupplier = nullptr;
    QPlainTextEdit* m_description;
    QPlainTextEdit* m_reason;
};

// The date check of the plan and interest dialogs on OK: the focused
// editor hands over its value; an accepted range closes the dialog with
// OK, a start after the end is refused with a warning. True when accepted.
bool ConfirmLinkDates(TfrmEditTemplate& Form);

} // namespace vcrm
