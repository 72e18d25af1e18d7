#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QLineEdit;

namespace vcrm {

class TWebStyleButton;

// One phone of a company or contact: the number in the system's phone mask
// and its type. OK is refused while the number has no digit.
class TfrmPhonesEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmPhonesEdit(QWidget* Parent = nullptr);

    QLineEdit* edtPhone() const { return m_edtPhone; }
    QComboBox* edtPhoneType() const { return m_edtPhoneType; }

protected:
    void FormShow() override;
    bool FormCloseQuery(int Result) override;

private:
    void edtPhoneTypeChange();

    QLineEdit* m_edtPhone;     // child
    QComboBox* m_edtPhoneType; // child
    TWebStyleButton* m_btnPhoneType = nullptr; // child
};

} // namespace vcrm
