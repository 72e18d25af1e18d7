#pragma once

#include "forms/TfrmEditTemplate.h"

class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

// A report group's name and description.
class TfrmReportGroupEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmReportGroupEdit(QWidget* parent = nullptr);

    QLineEdit* edtName;
    QPlainTextEdit* edtDescription;
};

} // namespace vcrm
