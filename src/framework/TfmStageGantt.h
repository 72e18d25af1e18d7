#pragma once

#include "framework/StageGanttFiller.h"
#include "framework/templates/IDetailPage.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

namespace vcrm {

class ClientDataSet;
class DataGrid;
class TGanttChartReportLink;
class TGanttTdxFlowChart;

// The colour swatches of the stage Gantt page's legend.
enum class TStageLegendItem { NotStarted, InProgress, Complete, ActualWork };

// What a section tells the stage Gantt page about its stages and their owners
// (projects, campaigns).
struct TStageGanttSetup
{
    QString ObjectName;
    // Reads the stages of one owner, in their order, with the columns id,
    // stage name, DateBegin, DateEnd, ActualDateBegin, ActualDateEnd; the
    // owner's id is bound to :Owner_id.
    QString StagesSql;
    // The owners' rights table: the write right on its owner edits a stage.
    QString RightsTable;
    // The colour of the chart's lower-scale separators.
    WinColor SecondaryLinesColor = 0xC0C0C0;
    // The legend's swatches, left to right.
    QList<TStageLegendItem> Legend;
    // The stage list the stage dialog edits (null without the data module),
    // and how it is opened on the stages of one owner.
    ClientDataSet* StageList = nullptr;
    std::function<void(qint64 OwnerId)> OpenStages;
    // Runs the stage dialog on the current row of Stages (a grid over
    // StageList; only read when ReadOnly); true when it was confirmed.
    std::function<bool(QWidget& Page, DataGrid& Stages, bool ReadOnly)> EditStage;
};

// The Gantt page of a section with dated stages: the stages of the current
// owner, or of the owners selected in the list (each caption prefixed with
// its owner's name), above a legend of the bar colours. A click on a bar
// edits its stage (read-only without the write right on its owner) and draws
// the chart again when the stage was changed; the stage list is back on the
// section's current owner afterwards.
class TfmStageGantt : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    // Gives the owners to draw, in order, each with its name: the selected
    // rows of the list, or the current one alone (then without a name, so the
    // captions carry no prefix).
    using OwnersSource = std::function<QList<QPair<qint64, QString>>()>;
    TfmStageGantt(TStageGanttSetup Setup, OwnersSource SelectedOwners, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    // Draws the chart again from the stage rows in the database.
    void FillGantt();
    bool ShowFact() const { return m_showFact; }
    void SetShowFact(bool On);
    // Edits the stage of a bar (its row id and its owner); true when it was
    // changed.
    bool EditStageOf(qint64 StageId, qint64 OwnerId);
    // Scrolls to the left edge and shows the chart's print preview.
    void Print();

    TGanttTdxFlowChart* GanttChart() const { return m_chart; }
    // The stage owners the chart was last filled from.
    const QList<TStageBarOwner>& Owners() const { return m_owners; }
    // Reads the stages of one owner with the setup's statement.
    TStageBarOwner ReadStages(qint64 OwnerId, const QString& CaptionPrefix) const;

Q_SIGNALS:
    void stageEdited();

private:
    TStageGanttSetup m_setup;
    OwnersSource m_selectedOwners;
    TGanttTdxFlowChart* m_chart;
    DataGrid* m_stageGrid; // hidden: the stage list the dialog edits
    TGanttChartReportLink* m_link;
    QList<TStageBarOwner> m_owners;
    bool m_showFact = false;
    qint64 m_currentId = 0;
};

} // namespace vcrm
