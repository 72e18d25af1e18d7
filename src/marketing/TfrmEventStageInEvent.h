#pragma once

#include "forms/TfrmEditTemplate.h"

class QComboBox;
class QDateTimeEdit;

namespace vcrm {

class DataSet;

// A stage of a campaign: one of the stages of the campaign's type, with its
// planned and actual dates. OK is refused while a range is reversed.
class TfrmEventStageInEvent : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmEventStageInEvent(QWidget* parent = nullptr);

    // The warning key for the row's dates, empty when they are acceptable.
    static QString DateRangeRefusal(const DataSet& Stage);

    QComboBox* edtEventStage;
    QDateTimeEdit* edtStartDate;
    QDateTimeEdit* edtCloseDate;
    QDateTimeEdit* edtActStartDate;
    QDateTimeEdit* edtActCloseDate;

protected:
    void FormShow() override;
    void FormClose() override;
    void btnOKClick() override;
};

} // namespace vcrm
