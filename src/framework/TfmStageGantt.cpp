/*
 * Draws the stages of the selected owners as bars on a day-scaled Gantt chart, with a colour
 * legend below it. What differs between sections comes in through m_setup: the SQL, the legend,
 * the stage dataset and the callbacks that open and edit stages. A new record, a changed fact
 * switch or a saved edit leads to FillGantt, which reads every selected owner again and hands the
 * rows to FillStageGantt. A click on a bar goes to EditStageOf, which points the shared stage
 * dataset at the bar's owner for the edit and then back at the current one.
 */
#include "framework/TfmStageGantt.h"

#include "controls/TCSetka.h"
#include "controls/TGanttChartReportLink.h"
#include "controls/TGanttTdxFcObject.h"
#include "controls/TGanttTdxFlowChart.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// A WinColor has red in its lowest byte, the reverse of the usual RGB notation: 0xE6BFB3 gives red
// B3, green BF and blue E6.
QColor fromWin(WinColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A null field becomes an invalid date, which ReadStages can test with isValid.
QDate dateOf(const Field& f)
{
    return f.isNull() ? QDate() : f.asDateTime().date();
}

} // namespace

TfmStageGantt::TfmStageGantt(TStageGanttSetup Setup, OwnersSource SelectedOwners, QWidget* parent)
    : QWidget(parent)
    , m_setup(std::move(Setup))
    , m_selectedOwners(std::move(SelectedOwners))
{
    // Setup has been moved from by now, so the body reads m_setup and not the argument.
    setObjectName(m_setup.ObjectName);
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
    m_chart->setSecondaryLinesColor(m_setup.SecondaryLinesColor);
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
    // The swatches follow the order given in the setup. Two of the colours are read back from the
    // chart, so its default colours must be set before this loop.
    for (TStageLegendItem item : m_setup.Legend) {
        QString key;
        WinColor color = 0;
        switch (item) {
        case TStageLegendItem::NotStarted:
            key = QStringLiteral("ganttNot started:");
            color = m_chart->defaultWorkColor();
            break;
        case TStageLegendItem::InProgress:
            key = QStringLiteral("ganttIn progress:");
            color = kStageInProgressColor;
            break;
        case TStageLegendItem::Complete:
            key = QStringLiteral("ganttComplete:");
            color = kStageCompleteColor;
            break;
        case TStageLegendItem::ActualWork:
            key = QStringLiteral("ganttActual work:");
            color = m_chart->defaultFactColor();
            break;
        }
        auto* caption = new QLabel(TranslateText(key), legend);
        auto* swatch = new QLabel(legend);
        swatch->setObjectName(QStringLiteral("swatch"));
        swatch->setFixedSize(24, 12);
        // Without this the label would not paint the palette's Window colour set below.
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, fromWin(color));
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
    if (m_setup.StageList)
        m_stageGrid->setDataSet(m_setup.StageList);
    // The grid is never shown here; it exists to be handed to the EditStage callback, with the
    // stage list as its dataset.
    m_stageGrid->hide();

    m_link = new TGanttChartReportLink(this);
    m_link->setObjectName(QStringLiteral("GanttReportLink"));
    m_link->setComponent(m_chart);

    connect(m_chart, &FlowChart::mouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& position) {
                // The cast gives null where the click hits no bar. A bar carries its stage's id in
                // tag and its owner's in parentTag, and the chart is filled again only if a change
                // was saved.
                auto* bar = dynamic_cast<TGanttTdxFcObject*>(m_chart->GetObjectAt(position.x(), position.y()));
                if (bar && bar->tag() != 0 && EditStageOf(bar->tag(), bar->parentTag()))
                    FillGantt();
            });
}

void TfmStageGantt::ShowRecord(bool, qint64 Id)
{
    // Not used for choosing what is drawn, which is up to m_selectedOwners; EditStageOf needs it
    // to put the stage list back.
    m_currentId = Id;
    FillGantt();
}

void TfmStageGantt::SetShowFact(bool On)
{
    if (m_showFact == On)
        return;
    m_showFact = On;
    FillGantt();
}

// StagesSql must take an Owner_id parameter and return id, name, planned begin and end, actual
// begin and end in this order, since the fields are read by position. With no connection or an id
// of 0 or less the owner comes back without rows.
TStageBarOwner TfmStageGantt::ReadStages(qint64 OwnerId, const QString& CaptionPrefix) const
{
    TStageBarOwner owner;
    owner.Id = OwnerId;
    owner.CaptionPrefix = CaptionPrefix;
    if (!dmConnection || OwnerId <= 0)
        return owner;
    SqlQuery q(&dmConnection->ADOConnection());
    q.setSql(m_setup.StagesSql);
    q.paramByName(QStringLiteral("Owner_id")).setAsInteger(OwnerId);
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

// Runs one query per selected owner, so three owners mean three reads. They are done before the
// chart is hidden, so a read that throws does not leave it invisible.
void TfmStageGantt::FillGantt()
{
    m_owners.clear();
    const QList<QPair<qint64, QString>> owners =
        m_selectedOwners ? m_selectedOwners() : QList<QPair<qint64, QString>>();
    for (const auto& o : owners)
        m_owners << ReadStages(o.first, o.second);
    m_chart->hide();
    m_chart->setLineHeight(16);
    m_chart->setScaleType(TcsScaleType::stDay);
    m_chart->setDateMask1(QStringLiteral("mmmm.yyyy"));
    m_chart->setDateMask2(QStringLiteral("dd"));
    FillStageGantt(*m_chart, m_owners, m_showFact);
    m_chart->show();
}

// True only if the edit was posted and the user may write, which is what makes the click handler
// fill the chart again. Without a stage list or either callback a click does nothing.
bool TfmStageGantt::EditStageOf(qint64 StageId, qint64 OwnerId)
{
    if (!m_setup.StageList || !m_setup.OpenStages || !m_setup.EditStage || StageId <= 0 || OwnerId <= 0)
        return false;
    // the bar may belong to another selected owner than the current one
    m_setup.OpenStages(OwnerId);
    ClientDataSet& stages = *m_setup.StageList;
    bool posted = false;
    bool writable = false;
    if (stages.isActive() && stages.locate(QStringLiteral("id"), StageId)) {
        // The right is checked for the bar's owner, not the current record: 2 or more allows
        // writing, and with less the editor is still opened, but read-only.
        writable = CurrentUserIsAdmin
                   || (dmAdmin && dmAdmin->GetRights(m_setup.RightsTable, OwnerId, CurrentUserID) > 1);
        posted = m_setup.EditStage(*this, *m_stageGrid, !writable);
    }
    // the stage list is back on the section's current owner
    m_setup.OpenStages(m_currentId);
    if (posted && writable)
        Q_EMIT stageEdited();
    return posted && writable;
}

void TfmStageGantt::Print()
{
    // Scrolls the chart back to its start before the preview, whatever part was on screen.
    m_chart->SetLeftEdge(0);
    m_link->preview(window());
}

} // namespace vcrm

#include "moc_TfmStageGantt.cpp"
