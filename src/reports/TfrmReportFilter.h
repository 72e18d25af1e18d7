#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>

class QLabel;

namespace vcrm {

class MemTable;
class TCustomFilterPage;
class TWebPageControl;
class TWebStyleButton;

// The report filter dialog: one page per row of a report's filter set; OK
// turns the ticked pages into the report variables Filter, FilterText and
// Filter2 .. Filter10, FilterText2 .. FilterText10, one pair per group.
class TfrmReportFilter : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmReportFilter(QWidget* parent = nullptr);

    TWebPageControl* pcFilters() const { return m_pages; }
    TWebStyleButton* btnClearFilter() const { return m_btnClear; }
    int PageCount() const;
    TCustomFilterPage* Page(int index) const;

    // Frees the pages and builds one per row of `filters` (in its order):
    // kinds the program does not know are reported once each
    // ("msgThereIsNoSuchFilterInThisVersion") and get no page, the empty
    // kinds 18 to 20 get none either.
    void BuildPages(MemTable& filters);
    // Notes the filter variables the caller set before the dialog shows (a
    // section's selection in Filter): ApplyFilters narrows them, so a second
    // OK (the first one refused) does not narrow twice.
    void KeepCallerFilters();
    // Sets the twenty filter variables: per group, the caller's condition
    // kept by KeepCallerFilters (in parentheses) joined by " and " with the
    // conditions of the group's ticked pages, and the texts likewise; a
    // group with neither is empty.
    void ApplyFilters();
    void btnClearFilterClick();

protected:
    void btnOKClick() override;

private:
    TWebPageControl* m_pages;
    TWebStyleButton* m_btnClear;
    QLabel* m_header;
    QHash<int, std::pair<QString, QString>> m_callerFilters; // group: Filter, FilterText
};

// The runner's filter step for a report's stored filter set: builds the
// pages and shows the dialog. True when the run goes on (OK, or a set
// without rows: no dialog), false when cancelled. Throws Error for a damaged
// filter set.
bool ShowReportFilterDialog(const QByteArray& filterSet);
// The kept dialog (nullptr before the first run with filters), and freeing it.
TfrmReportFilter* ReportFilterDialog();
void ReleaseReportFilterDialog();

} // namespace vcrm
