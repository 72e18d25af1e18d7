#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vcrm {

class Connection;
class MemTable;

// One row of a report's filter set: one page of the filter dialog.
struct TReportFilterRow
{
    QString Name;            // caption of the page
    QString FieldSQLName;    // the page's condition template or date column
    int Order = 0;
    int Group = 1;           // 1 to 10
    QString FilterTypeIndex; // the filter kind's code
};

// A stored filter set is the memory table's saved form (versioned, see
// MemTable) with the columns Name, FieldSQLName, Order, Group and
// FilterTypeIndex; cm_Report.FilterSet and report definition files hold it.
inline constexpr qsizetype kMaxFilterSetBytes = 1 << 20;
inline constexpr int kMaxFilterGroup = 10;

// Loads a stored filter set into `table` (its fields replaced, sorted by
// Order). Empty data gives an empty table. Throws Error, the table left
// empty, for data larger than kMaxFilterSetBytes, of another format or a
// newer version, truncated, or without one of the five columns.
void LoadFilterSet(const QByteArray& data, MemTable& table);
// The rows of a stored filter set in page order (the checks of LoadFilterSet).
std::vector<TReportFilterRow> ParseFilterSet(const QByteArray& data);
// What an imported filter set must pass before it is stored: the checks of
// LoadFilterSet, every kind code one of the kind table's, every group 1 to
// 10. Throws Error naming the first fault and its row.
void CheckFilterSet(const QByteArray& data);
// The saved form of a filter-set table (the five columns).
QByteArray SaveFilterSet(const MemTable& table);
// An empty filter-set table with the five columns.
void CreateFilterSetTable(MemTable& table);

} // namespace vcrm
