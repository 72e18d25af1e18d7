#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace vcrm {

class DataGrid;

// What a data grid shows, as rows of texts and values: the header, every
// group with all groups expanded, the data rows, the group footers and the
// summary footer when they are shown, only the visible columns in their
// visual order. The .xlsx and .html exports and the grid's print link are
// built from these rows.
class GridExporter
{
public:
    struct Row
    {
        enum class Kind { Header, Group, Data, GroupFooter, Footer };
        Kind kind = Kind::Data;
        int level = 0;         // grouping depth (group rows, their rows and footers)
        int sourceRow = -1;    // the dataset row of a data row
        QString text;          // a group row's text
        QStringList texts;     // one per exported column
        QVariantList values;   // typed values of data and footer cells (Null for none)
    };

    explicit GridExporter(const DataGrid& grid);

    const std::vector<int>& columns() const { return m_columns; }
    std::vector<Row> rows() const;

    // Both throw Error naming the file when it cannot be written; a failed
    // export leaves no file (an existing file stays as it was).
    void writeXlsx(const QString& fileName) const;
    void writeHtml(const QString& fileName) const;

private:
    void addRows(std::vector<Row>& rows, int node) const;
    Row dataRow(int sourceRow, int level) const;

    const DataGrid& m_grid;
    std::vector<int> m_columns; // visible columns in visual order
};

} // namespace vcrm
