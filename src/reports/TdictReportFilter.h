#pragma once

#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vcrm {

// "Report filters": the rows of one report's filter set (TdmReport.mdFilters),
// one row per page of its filter dialog. Refresh does nothing: the rows live
// in memory until the Reports section stores them.
class TdictReportFilter : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictReportFilter(QWidget* parent = nullptr);

    void FormCreate() override;
    void btnRefreshClick() override;
};

// The editor of one filter row. Choosing a kind fills the caption and the
// condition template with the kind's own; both stay editable.
class TfrmReportFilterEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmReportFilterEdit(QWidget* parent = nullptr);

    QComboBox* peFilterType() const { return m_type; }
    QLineEdit* edtCaption() const { return m_caption; }
    QLineEdit* edtFieldName() const { return m_fieldName; }
    QSpinBox* edtOrder() const { return m_order; }
    QSpinBox* edtGroup() const { return m_group; }

    // Fills the kind list from the filter kind table.
    void FormCreate();
    void peFilterTypeChange();

protected:
    bool FormCloseQuery(int Result) override;

private:
    QComboBox* m_type;
    QLineEdit* m_caption;
    QLineEdit* m_fieldName;
    QSpinBox* m_order;
    QSpinBox* m_group;
};

// Lets an administrator edit the filter set of report `reportId` in the
// report filters dictionary (after the designer warning); OK stores it in
// cm_Report.FilterSet, Cancel leaves the stored set as it was. False when
// nothing was stored.
bool CustomizeReportFilters(QWidget* parent, int reportId);

// The dictionary number of the report filters.
inline constexpr int kReportFilterDictionary = 17;
void RegisterReportFilterDictionary();

} // namespace vcrm
