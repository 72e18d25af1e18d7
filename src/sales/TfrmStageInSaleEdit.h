#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QDateTimeEdit;

namespace vcrm {

class DataSet;

// A stage of a project: the stage from the stage dictionary with its planned
// and actual dates. OK is refused while a planned or an actual range is
// reversed.
class TfrmStageInSaleEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmStageInSaleEdit(QWidget* parent = nullptr);

    // The warning key for the row's dates ("msgNeedValidDateRange",
    // "msgNeedValidActualDateRange"), empty when they are acceptable.
    static QString DateRangeRefusal(const DataSet& Stage);

    QComboBox* edtSaleStage;
    QDateTimeEdit* edtBeginDate;
    QDateTimeEdit* edtCloseDate;
    QDateTimeEdit* edtActDateBegin;
    QDateTimeEdit* edtActDateClose;

protected:
    void btnOKClick() override;
};

} // namespace vcrm
