#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QPlainTextEdit;

namespace vcrm {

class TWebStyleButton;

// One activity of a company: its industry, the kind of activity and a
// description, on the company's activity list.
class TfrmCompanyActivityEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmCompanyActivityEdit(QWidget* Parent = nullptr);

    QComboBox* edtIndustry() const { return m_industry; }
    QComboBox* edtActivityType() const { return m_type; }

protected:
    void FormShow() override;

private:
    void copyName(QComboBox* Box, const char* NameField);
    void pick(int Code, const char* IdField, const char* NameField);

    QComboBox* m_industry;
    TWebStyleButton* m_btnIndustry = nullptr;
    QComboBox* m_type;
    TWebStyleButton* m_btnType = nullptr;
    QPlainTextEdit* m_description;
};

} // namespace vcrm
