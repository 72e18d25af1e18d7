#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

// A campaign group: name, goal, target segment, private and dynamic. Only an
// administrator changes the private flag; a public group's texts are the
// administrators' too. A group holding campaigns cannot become dynamic.
class TfrmMarketingGroupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmMarketingGroupEdit(QWidget* parent = nullptr);

    QLineEdit* edtName;
    QPlainTextEdit* edtDescription;
    QPlainTextEdit* edtTargetAuditory;
    QCheckBox* chPrivate;
    QCheckBox* chDynamic;

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void privateChanged();
};

} // namespace vcrm
