#pragma once

#include "platform/grid/GridTypes.h"

#include <QIcon>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace vcrm {

// What a column shows its values as. Auto takes the kind from the field's type
// (numbers, check boxes for Booleans, dates, memos, blobs, text).
enum class ColumnKind { Auto, Text, Number, Currency, Date, Time, DateTime, Check, Memo, Blob, Image, ValueList };

// One entry of a value-list column: a stored value shown as a caption, an
// image or both.
struct ValueListItem
{
    QVariant value;
    QString caption;
    QIcon image;
};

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
    void* link = nullptr; // the object that made the column (a statement column of the SQL builder)

    ColumnKind kind = ColumnKind::Auto;
    // Check columns: the stored values of the two states (the schema keeps
    // flags as INTEGER 0/1); any other value shows unchecked, and so does Null
    // unless the flag's Null means on (as its edit box shows it).
    QVariant checkedValue = 1;
    QVariant uncheckedValue = 0;
    bool nullShowsChecked = false;
    bool checkShowsText = false; // "Yes"/"No" beside the box
    // Value-list columns: what each value shows; a value not in the list
    // shows its own text.
    std::vector<ValueListItem> valueList;
    bool valueListShowsCaption = true;
    bool valueListShowsImage = true;

    bool fixedWidth = false; // the user cannot resize it, best fit leaves it
    // A picture column too narrow for its caption shows this picture in its
    // header instead, with the caption as the header's tooltip.
    QIcon headerImage;
    bool groupable = true;
    bool filterable = true;  // offers a filter drop-down in its header
    int band = -1;           // the header band it sits under, -1: none

    GridSortOrder sortOrder = GridSortOrder::None;
    int sortIndex = -1;  // position among the sorted columns, -1 when not sorted
    int groupIndex = -1; // grouping level, -1 when not grouped
    SummaryKind footerSummary = SummaryKind::None;
    QString footerSummaryField; // empty: the column's own field

    QString summaryFieldName() const { return footerSummaryField.isEmpty() ? fieldName : footerSummaryField; }
};

// A band: a caption over a run of columns in a second header line above the
// column headers; columns name their band by index.
struct GridBand
{
    QString caption;
    bool visible = true;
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
