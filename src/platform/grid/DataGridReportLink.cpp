#include "platform/grid/DataGridReportLink.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridExporter.h"
#include "platform/print/ReportCell.h"
#include "platform/print/ReportLinkRegistry.h"

#include <QPainter>

namespace vcrm {

namespace {

constexpr int kRowHeight = 20;
constexpr int kIndent = 16;

const ReportLinkRegistration kRegistration(DataGrid::staticMetaObject,
                                           [] { return std::make_unique<DataGridReportLink>(); });

QFont reportFont(bool bold)
{
    QFont font;
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

Qt::Alignment alignmentOf(ColumnAlignment a)
{
    switch (a) {
    case ColumnAlignment::Right:
        return Qt::AlignRight;
    case ColumnAlignment::Center:
        return Qt::AlignHCenter;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

DataGridReportLink::DataGridReportLink(QObject* parent)
    : ReportLink(parent)
{
}

void DataGridReportLink::setReportTitle(const QString& title)
{
    m_reportTitle = title;
    requestRebuild();
}

void DataGridReportLink::assign(const ReportLink& source)
{
    ReportLink::assign(source);
    if (const auto* link = qobject_cast<const DataGridReportLink*>(&source))
        setReportTitle(link->m_reportTitle);
}

void DataGridReportLink::constructReport(ReportCell& root)
{
    const auto* grid = qobject_cast<const DataGrid*>(component());
    if (!grid)
        return;
    const GridExporter exporter(*grid);
    const std::vector<int>& columns = exporter.columns();
    std::vector<int> widths;
    int tableWidth = 0;
    for (int c : columns) {
        widths.push_back(grid->columnWidth(c));
        tableWidth += widths.back();
    }
    const std::vector<GridExporter::Row> rows = exporter.rows();
    root.color = color();
    root.transparent = transparent();
    QList<int> breaks;
    int y = 0;
    if (!m_reportTitle.isEmpty()) {
        ReportCell* title = root.addChild();
        title->bounds = QRect(0, 0, qMax(tableWidth, 200), 32);
        title->picture = ReportPicture::record(ReportPicture::Kind::Metafile, title->bounds.size(), [&](QPainter& p) {
            QFont font = reportFont(true);
            font.setPixelSize(18);
            p.setFont(font);
            p.drawText(QRect(QPoint(0, 0), title->bounds.size()), Qt::AlignLeft | Qt::AlignVCenter, m_reportTitle);
        });
        y = 40;
        breaks << y;
    }
    int done = 0;
    for (const GridExporter::Row& row : rows) {
        ReportCell* cell = root.addChild();
        cell->bounds = QRect(0, y, tableWidth, kRowHeight);
        const bool shaded = row.kind != GridExporter::Row::Kind::Data;
        cell->picture = ReportPicture::record(ReportPicture::Kind::Metafile, cell->bounds.size(), [&](QPainter& p) {
            p.setFont(reportFont(shaded));
            if (shaded)
                p.fillRect(QRect(0, 0, tableWidth, kRowHeight), QColor(0xE0, 0xE0, 0xE0));
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawLine(0, kRowHeight - 1, tableWidth - 1, kRowHeight - 1);
            p.setPen(Qt::black);
            if (row.kind == GridExporter::Row::Kind::Group) {
                p.drawText(QRect(4 + row.level * kIndent, 0, tableWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           row.text);
                return;
            }
            int x = 0;
            for (size_t i = 0; i < columns.size(); ++i) {
                const QRect box(x, 0, widths[i], kRowHeight);
                p.setPen(QColor(0xA0, 0xA0, 0xA0));
                p.drawLine(box.right(), 0, box.right(), kRowHeight - 1);
                p.setPen(Qt::black);
                const QRect text = box.adjusted(3 + (i == 0 ? row.level * kIndent : 0), 0, -3, 0);
                p.drawText(text, int(alignmentOf(grid->columnAlignment(columns[i])) | Qt::AlignVCenter),
                           p.fontMetrics().elidedText(row.texts.value(qsizetype(i)), Qt::ElideRight, text.width()));
                x += widths[i];
            }
        });
        y += kRowHeight;
        breaks << y;
        if (++done % 1000 == 0)
            Q_EMIT buildProgress(int(qint64(done) * 100 / qint64(rows.size())));
    }
    root.bounds = QRect(0, 0, qMax(tableWidth, 200), y);
    setPageBreaks(breaks);
    Q_EMIT buildProgress(100);
}

} // namespace vcrm

#include "moc_DataGridReportLink.cpp"
