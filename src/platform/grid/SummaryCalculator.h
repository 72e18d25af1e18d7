#pragma once

#include "platform/data/FieldType.h"
#include "platform/grid/GridTypes.h"

#include <QVariant>

namespace vcrm {

class DataSet;

// Footer and group summaries over dataset rows. Null values are skipped by
// Sum, Min, Max and Average and counted by Count (Count is the number of
// rows). A value that is not a number (text in a number column, or the text
// of a text column) is skipped by Sum and Average like Null. Sum of an
// integer field is an integer; Average is a double; Sum, Min, Max and
// Average of no values are Null.
class SummaryCalculator
{
public:
    // `rows` lists the dataset rows to sum up; nullptr means 0 .. count-1.
    static QVariant calculate(const DataSet& dataSet, int field, SummaryKind kind, const int* rows, int count);
    // Whether a kind makes sense for a field type (the summary menu's rule):
    // Sum and Average for numbers, Min and Max for numbers and dates, None
    // and Count for every type.
    static bool applies(FieldType type, SummaryKind kind);
    // The text shown for a summary value in a footer cell.
    static QString text(FieldType type, SummaryKind kind, const QVariant& value, const QString& displayFormat);
};

} // namespace vcrm
