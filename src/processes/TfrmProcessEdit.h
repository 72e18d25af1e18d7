#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QPoint>

class QLineEdit;
class QToolButton;

namespace vcrm {

class DataSet;
class FlowChart;
class FlowChartConnection;
class FlowChartObject;
class FlowChartReportLink;
class TfrmProcessItemEdit;
class TfrmProcessItemLinkEdit;
class TWebStyleButton;

// The business-process designer: the process's name and description, and
// its steps as boxes and its links as arrows on a flow chart, where an
// administrator adds (by drawing), moves, resizes, edits and deletes them.
// Works on dmTask's process, step and link lists; steps and links are
// written at once, steps added since the editor opened are removed again
// (with their links) unless it closes with OK. Everyone else may look and
// select only.
class TfrmProcessEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmProcessEdit(QWidget* parent = nullptr);
    ~TfrmProcessEdit() override;

    // Set by the section around a copy: the dialog's row is a new copy of
    // process CopySourceId, whose steps and links are copied when it shows.
    bool CopyMode = false;
    qint64 CopySourceId = 0;

    FlowChart* Chart() const { return m_chart; }
    QToolButton* btnCreateObject() const { return m_btnCreateObject; }
    QToolButton* btnCreateConnect() const { return m_btnCreateConnect; }
    QToolButton* sbZoom() const { return m_sbZoom; }
    QToolButton* sbFit() const { return m_sbFit; }
    TWebStyleButton* btnPrint() const { return m_btnPrint; }
    TWebStyleButton* btnEdit() const { return m_btnEdit; }
    TWebStyleButton* btnDelete() const { return m_btnDelete; }
    FlowChartReportLink* PrintLink() const { return m_printLink; }
    TfrmProcessItemEdit* ItemDialog();
    TfrmProcessItemLinkEdit* LinkDialog();

    // The caption of a step's box from the current row of a step list.
    static QString BuildItemText(const DataSet& Item);
    // A chart coordinate on the 10-pixel grid, and a size on it (20 when the
    // grid gives less than 10).
    static int Snap(int Value) { return Value / 10 * 10; }
    static int SnapSize(int Value) { return Value / 10 * 10 < 10 ? 20 : Value / 10 * 10; }

    void LoadChart();
    FlowChartObject* FindBox(qint64 StepId) const;
    FlowChartConnection* FindLink(qint64 LinkId) const;
    // Adds a step at the chart point with the size, through the step dialog.
    void AddProcessItem(const QPoint& At, int Width, int Height);
    void AddProcessLink(FlowChartObject* Start, FlowChartObject* Finish, int StartPoint, int EndPoint);
    void EditProcessItem(FlowChartObject* Box);
    void EditProcessLink(FlowChartConnection* Link);
    // The Edit and Delete buttons, on the selected box or link.
    void btnEditClick();
    void btnDeleteClick();
    // The title of the print is the process name.
    void PreparePrint();
    void btnPrintClick();

protected:
    void FormShow() override;
    void btnOKClick() override;
    bool FormCloseQuery(int Result) override;
    void FormClose() override;

private:
    void buildChartArea();
    void copyProcessContent(qint64 SourceId, qint64 CopyId);
    void removeProcess(qint64 ProcessId);
    void removeNewSteps(qint64 ProcessId);
    qint64 processId() const;
    void colourBox(FlowChartObject* Box) const;
    FlowChartConnection* drawLink(const DataSet& Link, FlowChartObject* Start, FlowChartObject* Finish);
    void showItem(FlowChartObject* Box);
    void storeItemBounds(FlowChartObject* Box);
    void storeLinkEnds(FlowChartConnection* Link);
    bool chartDeletion(FlowChartObject* Box, FlowChartConnection* Link);
    void reloadLater();
    void badLinkLater();
    void updateEditDelete();
    void setZoomCursor(bool Out);
    void chartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, const QPoint& At);
    void chartMouseMove(Qt::MouseButtons Buttons, const QPoint& At);
    void chartMouseUp(Qt::MouseButton Button, const QPoint& At);
    void chartDoubleClick();
    bool editable() const;

    FlowChart* m_chart;
    QToolButton* m_btnCreateObject;
    QToolButton* m_btnCreateConnect;
    QToolButton* m_sbZoom;
    QToolButton* m_sbFit;
    TWebStyleButton* m_btnPrint;
    TWebStyleButton* m_btnEdit;
    TWebStyleButton* m_btnDelete;
    FlowChartReportLink* m_printLink;
    TfrmProcessItemEdit* m_itemDialog = nullptr;     // child, on first use
    TfrmProcessItemLinkEdit* m_linkDialog = nullptr; // child, on first use

    bool m_tracking = false;          // chart changes are stored
    bool m_deleteNewOnClose = false;  // steps added in this editing go unless OK
    bool m_suppressQuestions = false; // deletions from the chart are not asked about
    int m_closingResult = 0; // the result the dialog is closing with
    int m_dragKind = 0; // 1 new box, 2 new link, 3 selection rectangle
    bool m_hitItem = false;
    bool m_bandDrawn = false;
    QPoint m_dragStart;
    QPoint m_dragCurrent;
    qint64 m_pressStart = 0;  // the selected link's boxes at the press (step ids)
    qint64 m_pressFinish = 0;
    qint64 m_pressLink = 0;
};

} // namespace vcrm
