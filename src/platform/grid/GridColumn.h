#pragma once

#include "platform/grid/GridTypes.h"

#include <QString>

#include <optional>

namespace vcrm {

// One column of a grid or tree list, bound to a dataset field by name. The
// grid owns its columns; change them through the grid's operations, which
// keep the view, the sort and the summaries in step.
struct GridColumn
{
    QString fieldName;
    QString caption;     // empty: the field's display label
    int width = 100;     // pixels
    bool visible = true;
    // Unset: right for numbers, centre for Booleans, left otherwise.
    std::optional<ColumnAlignment> alignment;
    // A display format: for numbers "0.00", "#,##0.00" or "0%"; for dates and
    // times the platform's tokens (dd, mm, yyyy, hh, nn, ss, ddddd, t ...).
    QString displayFormat;
    bool readOnly = false;
    // Shown in the column chooser and allowed to be grouped by the user.
    bool customizable = true;
    int tag = 0; // free for the caller's painter hook

    GridSortOrder sortOrder = GridSortOrder::None;
    int sortIndex = -1;  // position among the sorted columns, -1 when not sorted
    int groupIndex = -1; // grouping level, -1 when not grouped
    SummaryKind footerSummary = SummaryKind::None;
    QString footerSummaryField; // empty: the column's own field

    QString summaryFieldName() const { return footerSummaryField.isEmpty() ? fieldName : footerSummaryField; }
};

// A summary shown under a column in every group footer.
struct GroupSummaryItem
{
    QString columnField; // the column whose footer cell shows it
    QString fieldName;   // the field summed up; empty: the column's field
    SummaryKind kind = SummaryKind::Sum;

    QString summaryFieldName() const { return fieldName.isEmpty() ? columnField : fieldName; }
};

} // namespace vcrm
