#pragma once

#include "framework/StageGanttFiller.h"
#include "framework/templates/IDetailPage.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vcrm {

class DataGrid;
class TGanttChartReportLink;
class TGanttTdxFlowChart;
class TfrmEditTemplate;

// The Gantt page of the Marketing section: the stages of the current
// campaign, or of the campaigns selected in the list (each caption prefixed
// with its campaign's name), above a legend of the bar colours. A click on a
// bar edits its stage (read-only without the write right on its campaign);
// the stage list is back on the current campaign afterwards.
class TfmMarketingGantt : public QWidget, public IDetailPage
{
    Q_OBJECT
public:
    using EventsSource = std::function<QList<QPair<qint64, QString>>()>;
    TfmMarketingGantt(EventsSource SelectedEvents, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

    void FillGantt();
    bool ShowFact() const { return m_showFact; }
    void SetShowFact(bool On);
    // Edits the stage of a bar; true when it was changed.
    bool EditStageOf(qint64 StageId, qint64 EventId);
    void Print();

    TGanttTdxFlowChart* GanttChart() const { return m_chart; }
    const QList<TStageBarOwner>& Owners() const { return m_owners; }
    // The stages of one campaign, in their order.
    static TStageBarOwner ReadStages(qint64 EventId, const QString& CaptionPrefix);

Q_SIGNALS:
    void stageEdited();

private:
    EventsSource m_events;
    TGanttTdxFlowChart* m_chart;
    DataGrid* m_stageGrid; // hidden: the stage list the dialog edits
    TGanttChartReportLink* m_link;
    QPointer<TfrmEditTemplate> m_dialog;
    QList<TStageBarOwner> m_owners;
    bool m_showFact = false;
    qint64 m_currentId = 0;
};

} // namespace vcrm
