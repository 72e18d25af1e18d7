#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vcrm {

// A report's name, description, code, chapter (the section whose reports
// panel offers it) and flags. The filter-form flag only means something for
// a report with a chapter; an internal report cannot be kept without one.
class TfrmReportEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmReportEdit(QWidget* parent = nullptr);

    QLineEdit* edtName;
    QPlainTextEdit* edtDescription;
    QLineEdit* edtCode;
    QLabel* lblCodeDescription;
    QComboBox* cbChapter;
    QCheckBox* chNeedFilterForm;
    QCheckBox* chIsInternal;

    // The chapter chosen in the editor, 0 for none.
    int ChapterValue() const;

protected:
    void FormShow() override;
    void btnOKClick() override;

private:
    void chapterChanged();
};

} // namespace vcrm
