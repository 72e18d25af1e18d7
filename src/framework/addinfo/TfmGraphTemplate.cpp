/*
 * Shows one statistic at a time as a bar chart and lets the user switch, refresh, print and export
 * it. Choosing a caption or pressing Refresh calls the virtual RefreshChart, which a descendant
 * implements by building a statement and passing it to FillChart. FillChart runs the statement
 * with the filter values stored by SetWhere, turns the rows into bars and sets up the axes. A
 * second call without clearing lays another series over the first and shares its axes. Printing
 * and exporting work from the chart on screen and run no query.
 */
#include "framework/addinfo/TfmGraphTemplate.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/print/ReportLink.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLegendMarker>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedBarSeries>
#include <QBarSet>
#include <QToolButton>
#include <QUrl>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

// The platform's colour numbers, $00BBGGRR.
constexpr quint32 kStatisticColors[24] = {
    0xFE7B01, 0xFF0084, 0x000082, 0x008000, 0x8000FF, 0x00A5FF, 0x808040, 0x408080,
    0xC0C0C0, 0xFF0080, 0xF0C8B5, 0xC08080, 0xFFE6CE, 0xFFD9ED, 0xC6C6FF, 0xD2FFFF,
    0xE9D2FF, 0xB0E3FF, 0xEBEBD8, 0xCFE7E7, 0xE9E9E9, 0xFFD2E9, 0xFAEDE7, 0xF5EBEB};

QToolButton* pictureButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// Builds the page with an empty chart and runs no query; setItems fills the list later. The
// connections call RefreshChart from lambdas, so once construction is over they reach the
// descendant's version.
TfmGraphTemplate::TfmGraphTemplate(QWidget* parent)
    : QWidget(parent)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(33);
    m_top = new QHBoxLayout(panel);
    m_top->setContentsMargins(4, 4, 4, 4);
    m_graphName = new QComboBox(panel);
    m_graphName->setObjectName(QStringLiteral("dxGraphName"));
    m_top->addWidget(m_graphName, 1);
    QToolButton* print = pictureButton(TranslateText(QStringLiteral("Print")), panel);
    QToolButton* exportButton = pictureButton(TranslateText(QStringLiteral("Export")), panel);
    QToolButton* refresh = pictureButton(TranslateText(QStringLiteral("Refresh")), panel);
    print->setObjectName(QStringLiteral("Image2"));
    exportButton->setObjectName(QStringLiteral("Image1"));
    refresh->setObjectName(QStringLiteral("Image3"));
    m_top->addWidget(print);
    m_top->addWidget(exportButton);
    m_top->addWidget(refresh);

    m_chart = new QChart;
    // In object mode the coordinates are fractions of the painted area, so 0 to 1 runs from top to
    // bottom at any chart size.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor(0xF7, 0xF7, 0xEF)); // $EFF7F7 at the top
    gradient.setColorAt(1, QColor(0xE9, 0xE5, 0xD9)); // $D9E5E9 at the bottom
    m_chart->setBackgroundBrush(gradient);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("Chart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_chartView, 1);

    connect(m_graphName, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            runCommand(this, [&] { RefreshChart(); });
    });
    connect(refresh, &QToolButton::clicked, this, [this] { runCommand(this, [&] { RefreshChart(); }); });
    connect(print, &QToolButton::clicked, this, [this] { runCommand(this, [&] { this->print(); }); });
    connect(exportButton, &QToolButton::clicked, this, [this] { runCommand(this, [&] { exportClicked(); }); });
}

TfmGraphTemplate::~TfmGraphTemplate() = default;

void TfmGraphTemplate::setItems(const QStringList& items)
{
    // Qt selects the first item added to an empty list and signals the change, so the flag has to
    // be up before clear and down only after the last index change; otherwise filling the list
    // would start a query.
    m_loading = true;
    m_graphName->clear();
    for (const QString& item : items)
        m_graphName->addItem(TranslateText(item));
    m_graphName->setMaxVisibleItems(static_cast<int>(items.size()));
    m_graphName->setCurrentIndex(0);
    m_loading = false;
}

QString TfmGraphTemplate::chosenText() const
{
    return m_graphName->currentText();
}

// The index wraps round the 24 colours in both directions: 24 gives the first again, -1 the last.
// With two or more series each channel loses 20 per series and stops at 0. For i = 0 the entry
// 0xFE7B01 has red 1, green 123 and blue 254; with two series 40 is taken off, which gives 0, 83
// and 214.
QColor TfmGraphTemplate::StatisticColor(int i, int seriesCount)
{
    const quint32 bgr = kStatisticColors[((i % 24) + 24) % 24];
    const int darker = seriesCount < 2 ? 0 : 20 * seriesCount;
    return QColor(std::max(0, int(bgr & 0xFF) - darker), std::max(0, int((bgr >> 8) & 0xFF) - darker),
                  std::max(0, int((bgr >> 16) & 0xFF) - darker));
}

// Clause and values are replaced together, so no value of an earlier filter is left over. Nothing
// is redrawn here; the new filter shows at the next RefreshChart.
void TfmGraphTemplate::SetWhere(const TSQLBoundText& Condition)
{
    WhereClause = Condition.IsEmpty() ? QString() : QStringLiteral("WHERE ") + Condition.Text;
    WhereParams = Condition.IsEmpty() ? TSQLParamList() : Condition.Params;
}

// The query runs before the chart is touched, so if opening it throws, the old chart stays. An
// empty result still sets the title and, with ClearSeries, leaves a chart without series or axes.
void TfmGraphTemplate::FillChart(const QString& Sql, const QString& Title, bool ClearSeries,
                                 const TSQLParamList& Params)
{
    SqlQuery query(&dmConnection->ADOConnection());
    query.setSql(Sql);
    BindSQLParams(query, WhereParams);
    BindSQLParams(query, Params);
    query.open();
    m_chart->setTitle(Title);
    if (ClearSeries) {
        m_chart->removeAllSeries();
        for (QAbstractAxis* axis : m_chart->axes())
            m_chart->removeAxis(axis);
    }
    if (query.isEmpty())
        return;

    // One stacked series whose bar sets each hold one row's value at that
    // row's category: every bar its own colour and its own legend entry.
    auto* series = new QStackedBarSeries;
    series->setName(Title);
    m_chart->addSeries(series);
    const int seriesCount = static_cast<int>(m_chart->series().size());
    QStringList labels;
    std::vector<std::pair<QString, double>> rows;
    // The rows are collected first because every bar set needs the total number of rows as its
    // length. A null Name, as an outer join can yield, is labelled with a dash.
    for (query.first(); !query.eof(); query.next()) {
        const Field& name = query.fieldByName(QStringLiteral("Name"));
        rows.emplace_back(name.isNull() ? QStringLiteral("-") : name.asString(),
                          query.fieldByName(QStringLiteral("AValue")).asFloat());
    }
    QBarCategoryAxis* categories = nullptr;
    for (QAbstractAxis* axis : m_chart->axes(Qt::Horizontal))
        categories = qobject_cast<QBarCategoryAxis*>(axis);
    const int count = static_cast<int>(rows.size());
    // Three rows with 5, 3 and 2 become the sets (5, 0, 0), (0, 3, 0) and (0, 0, 2): each stack
    // has one bar that counts, so its height is the row's own value.
    for (int i = 0; i < count; ++i) {
        auto* set = new QBarSet(rows[size_t(i)].first);
        for (int c = 0; c < count; ++c)
            set->append(c == i ? rows[size_t(i)].second : 0.0);
        const QColor color = StatisticColor(i, seriesCount);
        set->setColor(color);
        set->setBorderColor(color); // no outline
        series->append(set);
        labels << rows[size_t(i)].first;
    }
    if (seriesCount > 1) {
        // a later series sits inside the first one's bars, narrower and darker
        series->setBarWidth(0.4);
        for (QLegendMarker* marker : m_chart->legend()->markers(series))
            marker->setVisible(false);
    }
    // A later series puts its bars on the existing labels by position, not by name. Its statement
    // therefore has to return the same names in the same order as the first one.
    if (!categories) {
        categories = new QBarCategoryAxis;
        categories->append(labels);
        categories->setLabelsAngle(-90);
        m_chart->addAxis(categories, Qt::AlignBottom);
        auto* values = new QValueAxis;
        m_chart->addAxis(values, Qt::AlignLeft);
    }
    series->attachAxis(categories);
    QValueAxis* values = nullptr;
    for (QAbstractAxis* axis : m_chart->axes(Qt::Vertical))
        values = qobject_cast<QValueAxis*>(axis);
    if (values) {
        series->attachAxis(values);
        // The scale covers all series, not just the new one, since they share the axis. A top of 0
        // gives the range 0 to 1, which keeps the axis from having no length.
        double top = 0;
        for (QAbstractSeries* s : m_chart->series())
            for (QBarSet* set : static_cast<QStackedBarSeries*>(s)->barSets())
                for (int c = 0; c < set->count(); ++c)
                    top = std::max(top, set->at(c));
        values->setRange(0, top > 0 ? top * 1.05 : 1);
        values->applyNiceNumbers();
        bool whole = true;
        for (QAbstractSeries* s : m_chart->series())
            for (QBarSet* set : static_cast<QStackedBarSeries*>(s)->barSets())
                for (int c = 0; c < set->count(); ++c)
                    whole = whole && set->at(c) == std::floor(set->at(c));
        values->setLabelFormat(whole ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
        // The tick count includes both ends: an axis that ends at 8 gets 9 ticks.
        if (whole && values->max() <= 10)
            values->setTickCount(int(values->max()) + 1); // counts: one line per unit
    }
}

// The picture shows the chart view at its present size on screen. It is encoded in memory first,
// so an unknown extension or a failed encoding throws before the chosen file is touched.
void TfmGraphTemplate::ExportChart(const QString& FileName) const
{
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    const char* format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPEG"
        : suffix == QLatin1String("png")                                                  ? "PNG"
        : suffix == QLatin1String("bmp")                                                  ? "BMP"
                                                                                          : nullptr;
    if (!format)
        throw Error(TranslateText(QStringLiteral("msgUnknownPictureType"), FileName));
    const QPixmap picture = m_chartView->grab();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!picture.save(&buffer, format, 100))
        throw Error(TranslateText(QStringLiteral("msgCantSaveFileToDisk"), FileName));
    writeChosenFile(FileName, encoded);
}

void TfmGraphTemplate::exportClicked()
{
    QString selected;
    const QString file = ChooseSaveFile(
        this, TranslateText(QStringLiteral("Export to file")), chosenText() + QStringLiteral(".jpg"),
        QStringLiteral("JPEG file (*.jpg);;PNG file (*.png);;BMP file (*.bmp)"), &selected);
    if (file.isEmpty())
        return;
    ExportChart(file); // replaces the file in one step
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgExportFinishedAndOpen")), mtConfirmation,
                       MsgButtons::YesNo, 0) == msgDlgModalResult(mbYes))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// The preview asks for its pages through paintRequested, possibly several times, as when the paper
// or orientation changes. The drawing therefore sits in the handler, which must be connected
// before exec.
void TfmGraphTemplate::print()
{
    m_chart->setTitle(chosenText());
    QPrinter printer;
    NamePrintedDocument(printer, chosenText());
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(chosenText());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        QPainter painter(p);
        const QRect page = painter.viewport();
        // Margins in thousandths of the page; multiplying before dividing keeps the integer
        // arithmetic from falling to 0. A page of 5000 by 7000 loses 70 on the left, 75 on the
        // right, 140 at the top and 182 at the bottom.
        const QRect margins = page.adjusted(page.width() * 14 / 1000, page.height() * 20 / 1000,
                                            -page.width() * 15 / 1000, -page.height() * 26 / 1000);
        m_chartView->render(&painter, margins);
    });
    preview.exec();
}

} // namespace vcrm
