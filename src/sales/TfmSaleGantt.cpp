#include "sales/TfmSaleGantt.h"

#include "controls/TGanttChartReportLink.h"
#include "controls/TGanttTdxFcObject.h"
#include "controls/TGanttTdxFlowChart.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"
#include "sales/TfmSaleStages.h"
#include "sales/TfrmStageInSaleEdit.h"
#include "controls/TCSetka.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vcrm {

namespace {

QColor fromWin(WinColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QDate dateOf(const Field& f)
{
    return f.isNull() ? QDate() : f.asDateTime().date();
}

} // namespace

TfmSaleGantt::TfmSaleGantt(ProjectsSource SelectedProjects, QWidget* parent)
    : QWidget(parent)
    , m_projects(std::move(SelectedProjects))
{
    setObjectName(QStringLiteral("fmSaleGantt"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chart = new TGanttTdxFlowChart(this);
    m_chart->setObjectName(QStringLiteral("GanttChart"));
    m_chart->setShowHorLines(true);
    m_chart->setShowVertLines(true);
    m_chart->setDefaultWorkColor(0x808080);  // grey
    m_chart->setDefaultFactColor(0x008000);  // green
    m_chart->setDefaultProgressColor(0x00FF00);
    m_chart->setLeftBorderSize(200);
    m_chart->setScaleHeight(40);
    m_chart->setScale1Color(0xE6BFB3);
    m_chart->setScale2Color(0xFFFFFF);
    m_chart->setWeekEndColor(0xE8E8E8);
    m_chart->setPrimaryLinesColor(0xC0C0C0);
    m_chart->setSecondaryLinesColor(0xC0C0C0);
    QFont scale(QStringLiteral("Tahoma"), 8);
    m_chart->setScale2Font(scale);
    scale.setBold(true);
    m_chart->setScale1Font(scale);
    m_chart->setOnGetWeekEndEvent([](int day, bool& result) { result = !IsWorkDay(day); });
    // the chart scrolls: in a low details panel it gives up height, never
    // the legend below it
    m_chart->setMinimumHeight(0);
    m_chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    layout->addWidget(m_chart, 1);

    // the legend: a swatch and a caption for each bar colour
    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("pnlLegend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(4, 2, 4, 2);
    const struct
    {
        const char* caption;
        WinColor color;
    } swatches[] = {{" ganttNot started:", m_chart->defaultWorkColor()},
                    {" ganttIn progress:", kStageInProgressColor},
                    {" ganttComplete:", kStageCompleteColor},
                    {" ganttActual work: ", m_chart->defaultFactColor()}};
    for (const auto& s : swatches) {
        auto* caption = new QLabel(TranslateText(QString::fromLatin1(s.caption).trimmed()), legend);
        auto* swatch = new QLabel(legend);
        swatch->setObjectName(QStringLiteral("swatch"));
        swatch->setFixedSize(24, 12);
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, fromWin(s.color));
        swatch->setPalette(palette);
        row->addWidget(caption);
        row->addWidget(swatch);
        row->addSpacing(12);
    }
    row->addStretch();
    legend->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(legend);

    m_stageGrid = new DataGrid(this);
    m_stageGrid->setObjectName(QStringLiteral("grdGanttStage"));
    m_stageGrid->setKeyField(QStringLiteral("id"));
    if (dmSales)
        m_stageGrid->setDataSet(&dmSales->cdSaleStageInSale());
    m_stageGrid->hide();

    m_link = new TGanttChartReportLink(this);
    m_link->setObjectName(QStringLiteral("GanttReportLink"));
    m_link->setComponent(m_chart);

    connect(m_chart, &FlowChart::mouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& position) {
                auto* bar = dynamic_cast<TGanttTdxFcObject*>(m_chart->GetObjectAt(position.x(), position.y()));
                if (bar && bar->tag() != 0 && EditStageOf(bar->tag(), bar->parentTag()))
                    FillGantt();
            });
}

void TfmSaleGantt::ShowRecord(bool, qint64 Id)
{
    m_currentId = Id;
    FillGantt();
}

void TfmSaleGantt::SetShowFact(bool On)
{
    if (m_showFact == On)
        return;
    m_showFact = On;
    FillGantt();
}

TStageBarOwner TfmSaleGantt::ReadStages(qint64 SaleId, const QString& CaptionPrefix)
{
    TStageBarOwner owner;
    owner.Id = SaleId;
    owner.CaptionPrefix = CaptionPrefix;
    if (!dmConnection || SaleId <= 0)
        return owner;
    SqlQuery q(&dmConnection->ADOConnection());
    q.setSql(QStringLiteral("SELECT s.id, st.Name, s.DateBegin, s.DateEnd, s.ActualDateBegin, s.ActualDateEnd "
                            "FROM cm_SaleStageInSale s LEFT OUTER JOIN cm_SaleStage st ON st.id = s.SaleStage_id "
                            "WHERE s.Sale_id = :Sale_id ORDER BY st.OrderNumber, s.id"));
    q.paramByName(QStringLiteral("Sale_id")).setAsInteger(SaleId);
    q.open();
    for (; !q.eof(); q.next()) {
        TStageBarRow row;
        row.Id = q.field(0).asInteger();
        row.Name = q.field(1).asString();
        row.Begin = dateOf(q.field(2));
        row.End = dateOf(q.field(3));
        row.ActualBegin = dateOf(q.field(4));
        row.ActualEnd = dateOf(q.field(5));
        // a stage without planned dates has no bar to draw
        if (row.Begin.isValid() && row.End.isValid())
            owner.Rows << row;
    }
    return owner;
}

void TfmSaleGantt::FillGantt()
{
    m_owners.clear();
    const QList<QPair<qint64, QString>> projects = m_projects ? m_projects() : QList<QPair<qint64, QString>>();
    for (const auto& p : projects)
        m_owners << ReadStages(p.first, p.second);
    m_chart->hide();
    m_chart->setLineHeight(16);
    m_chart->setScaleType(TcsScaleType::stDay);
    m_chart->setDateMask1(QStringLiteral("mmmm.yyyy"));
    m_chart->setDateMask2(QStringLiteral("dd"));
    FillStageGantt(*m_chart, m_owners, m_showFact);
    m_chart->show();
}

bool TfmSaleGantt::EditStageOf(qint64 StageId, qint64 SaleId)
{
    if (!dmSales || StageId <= 0 || SaleId <= 0)
        return false;
    // the bar may belong to another selected project than the current one
    dmSales->OpenStagesOfSale(SaleId);
    ClientDataSet& stages = dmSales->cdSaleStageInSale();
    if (!stages.isActive() || !stages.locate(QStringLiteral("id"), StageId))
        return false;
    const bool writable = CurrentUserIsAdmin || (dmAdmin && dmAdmin->GetRights(QStringLiteral("cm_admSaleRight"),
                                                                               SaleId, CurrentUserID) > 1);
    const bool posted =
        EditWithEditForm(TfmSaleStages::StageDialog(this), TranslateText(QStringLiteral("msgChangeStageInProject")),
                         m_stageGrid, {}, !writable);
    // the stage list is back on the section's current project
    dmSales->OpenStagesOfSale(m_currentId);
    if (posted)
        Q_EMIT stageEdited();
    return posted && writable;
}

void TfmSaleGantt::Print()
{
    m_chart->SetLeftEdge(0);
    m_link->preview(window());
}

} // namespace vcrm

#include "moc_TfmSaleGantt.cpp"
