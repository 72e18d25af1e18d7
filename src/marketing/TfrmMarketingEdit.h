#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace vcrm {

class DataSet;
class TWebStyleButton;
class TfmAddInfoInner;

// The campaign card: name, code, dates, responsible, state, type with its
// additional fields, budget, goal, coverage, expected and actual responses
// (a count or a percentage of the coverage, whichever was edited last drives
// the other), sales and return on investment. OK is refused while the end
// is before the begin (an empty end counts as before).
class TfrmMarketingEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmMarketingEdit(QWidget* parent = nullptr);

    TfmAddInfoInner* TypeFrame() const { return m_typeFrame; }

    // The response figures of the row: a driving count gives its percentage
    // of the coverage (four decimals; a coverage of 0 leaves it), a driving
    // percentage gives the whole count.
    static void RecalcResponseFigures(DataSet& Row, bool ExpCountDrives, bool RealCountDrives);
    // Whether the row's dates may be posted: the end not before the begin.
    static bool DatesAcceptable(const DataSet& Row);

    bool ExpCountDrives = true;
    bool RealCountDrives = true;

    QLineEdit* edtName;
    QLineEdit* edtCode;
    QDateTimeEdit* edtStartDate;
    QDateTimeEdit* edtCloseByDate;
    QDateTimeEdit* edtStartPrepare;
    QComboBox* edtResponsibility;
    QComboBox* edtEventState;
    QDoubleSpinBox* edtPlanningAmount;
    QDoubleSpinBox* edtRealAmount;
    QSpinBox* edtPlanningCoverage;
    QCheckBox* chCalcCoverage;
    QSpinBox* edtExpRespCount;
    QDoubleSpinBox* edtExpRespPercent;
    QSpinBox* edtRealRespCount;
    QDoubleSpinBox* edtRealRespPercent;
    QCheckBox* chCalcResp;
    QDoubleSpinBox* edtExpSaleAmount;
    QLineEdit* edtAmount;
    QLineEdit* edtExpROI;
    QLineEdit* edtRealROI;

    // The two calc boxes as the user's click runs them.
    void CalcCoverageClicked(bool On);
    void CalcRespClicked(bool On);
    void UpdateCalcControls();

protected:
    void FormShow() override;
    void FormClose() override;
    void btnOKClick() override;

private:
    DataSet* row() const;
    void figureEdited(bool Expected, bool CountEdited);
    void showComputed();

    TfmAddInfoInner* m_typeFrame;
    TWebStyleButton* m_btnResponsible = nullptr;
    TWebStyleButton* m_btnState = nullptr;
    bool m_recalculating = false;
};

} // namespace vcrm
