#pragma once

#include "framework/StageGanttFiller.h"
#include "framework/templates/IDetailPage.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace vcrm {

class DataGrid;
class TGanttChartReportLink;
class TGanttTdxFlowChart;

// The Gantt page of the Projects section: the stages of the current project,
// or of the projects selected in the list (each caption prefixed with its
// project's name), above a legend of the bar colours. A click on a bar edits
// its stage (read-only without the write right on its project) and draws the
// chart again when the stage was changed.
class TfmSaleGantt : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    // SelectedProjects gives the projects to draw, in order, each with its
    // name: the selected rows of the list, or the current one alone (then
    // without a name, so the captions carry no prefix).
    using ProjectsSource = std::function<QList<QPair<qint64, QString>>()>;
    TfmSaleGantt(ProjectsSource SelectedProjects, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    // Draws the chart again from the stage rows in the database.
    void FillGantt();
    bool ShowFact() const { return m_showFact; }
    void SetShowFact(bool On);
    // Edits the stage of a bar (its row id and its project); true when it
    // was changed.
    bool EditStageOf(qint64 StageId, qint64 SaleId);
    // Scrolls to the left edge and shows the chart's print preview.
    void Print();

    TGanttTdxFlowChart* GanttChart() const { return m_chart; }
    // The stage owners the chart was last filled from.
    const QList<TStageBarOwner>& Owners() const { return m_owners; }
    // Reads the stages of one project, in the stage dictionary's order.
    static TStageBarOwner ReadStages(qint64 SaleId, const QString& CaptionPrefix);

Q_SIGNALS:
    void stageEdited();

private:
    ProjectsSource m_projects;
    TGanttTdxFlowChart* m_chart;
    DataGrid* m_stageGrid; // hidden: the stage list the dialog edits
    TGanttChartReportLink* m_link;
    QList<TStageBarOwner> m_owners;
    bool m_showFact = false;
    qint64 m_currentId = 0;
};

} // namespace vcrm
