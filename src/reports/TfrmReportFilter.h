#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QByteArray>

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
    // Sets the twenty filter variables from the ticked pages. A group that
    // has no page at all keeps the text its caller set (a section's
    // selection), or empty.
    void ApplyFilters();
    void btnClearFilterClick();

protected:
    void btnOKClick() override;

private:
    TWebPageControl* m_pages;
    TWebStyleButton* m_btnClear;
    QLabel* m_header;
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
