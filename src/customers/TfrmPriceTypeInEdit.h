#pragma once

#include "framework/TfrmSectionEditItemTemplate.h"

class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;

namespace vcrm {

class TWebStyleButton;

// One price type of a company with the period it is valid in. A start
// after the end, or a start without an end, is refused with a message.
class TfrmPriceTypeInEdit : public TfrmSectionEditItemTemplate
{
    Q_OBJECT
public:
    explicit TfrmPriceTypeInEdit(QWidget* Parent = nullptr);

    void Open(int Mode) override;

    QComboBox* edtPriceType() const { return m_priceType; }
    QDateTimeEdit* edtDateBegin() const { return m_begin; }
    QDateTimeEdit* edtDateEnd() const { return m_end; }

protected:
    void btnOKClick() override;

private:
    QComboBox* m_priceType;
    TWebStyleButton* m_btnPriceType = nullptr;
    QDateTimeEdit* m_begin;
    QDateTimeEdit* m_end;
    QPlainTextEdit* m_description;
};

} // namespace vcrm
