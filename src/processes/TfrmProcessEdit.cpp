/*
 * Edits one process as a flow chart in which boxes stand for step rows and connections for link
 * rows, matched by the row id kept in each tag. FormShow opens the rows of the current process and
 * LoadChart draws them; from then on drags, dialogs and deletions reach the tables as they happen,
 * not at OK. Steps added meanwhile carry isNew = 1 until FormClose clears the mark on OK or
 * removes them. Two flags steer the chart's callbacks: m_tracking lets changes be written,
 * m_suppressQuestions lets deletions pass unasked.
 */
#include "processes/TfrmProcessEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "forms/EditFormRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/flowchart/FlowChartReportLink.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "processes/TfrmProcessItemEdit.h"
#include "sales/TdmSales.h"
#include "tasks/TdmTask.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScopeGuard>

namespace vcrm {

namespace {

// The high byte is blue and the low byte red: full blue over slightly less green and red gives the
// pale blue. Read as red, green, blue the same number would be pink.
constexpr WinColor kStepColour = 0xFFF0F0; // pale blue
constexpr WinColor kLinkColour = 0x808080; // grey
constexpr int kZoomStep = 10;
// A click zooms in only below this value and out only above the smallest, so with steps of 10 from
// 100 the last click in goes from 480 to 490 and the last click out from 30 to 20.
constexpr int kZoomLargest = 490;
constexpr int kZoomSmallest = 20;

// A null id reads as 0, which stands for no row: FormClose, for one, removes steps or a copy only
// for an id above 0.
qint64 idOf(const Field& f)
{
    return f.isNull() ? 0 : f.asInteger();
}

// Throws rather than going through a null dmConnection, so the methods that run SQL need no check
// of their own.
Connection& connection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for the processes"));
    return dmConnection->ADOConnection();
}

// Runs one statement with integer parameters bound by name. It opens no transaction: a caller
// whose statements belong together wraps them in one and commits after the last.
void runSql(Connection& db, const QString& sql, std::initializer_list<std::pair<const char*, qint64>> values)
{
    SqlQuery q(&db);
    q.setSql(sql);
    for (const auto& [name, value] : values)
        q.paramByName(QString::fromLatin1(name)).setAsInteger(value);
    q.execSql();
}

QToolButton* toggle(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TfrmProcessEdit::TfrmProcessEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmProcessEdit"));
    dsMainEdit()->setDataSet(dmTask ? &dmTask->cdProcess() : nullptr);
    DialogRows rows(this);
    QLineEdit* name = rows.Line("dxDBEdit1", "eProcessName:", QStringLiteral("Name"), 50);
    rows.Memo("dxDBMemo1", "eDescription:", QStringLiteral("Description"))->setMaximumHeight(60);
    SetFocusControl(name);
    buildChartArea();
    m_printLink = new FlowChartReportLink(this);
    m_printLink->setObjectName(QStringLiteral("dxComponentPrinterLink"));
    m_printLink->setComponent(m_chart);
    resize(760, 620);
}

// The chart is a child widget and is destroyed after this body, so the flags are set first: a
// deletion or change it might still report must neither ask nor write.
TfrmProcessEdit::~TfrmProcessEdit()
{
    m_suppressQuestions = true;
    m_tracking = false;
}

// Builds the tool row and the chart and connects them to the handlers below. There is no separate
// field for the current tool: the mouse handlers ask the three toggle buttons which one is down.
void TfrmProcessEdit::buildChartArea()
{
    auto* form = qobject_cast<QFormLayout*>(pnlControls()->layout());
    auto* caption = new QLabel(TranslateText(QStringLiteral("eProcess:")), pnlControls());
    form->addRow(caption);

    auto* tools = new QWidget(pnlControls());
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    m_btnCreateObject = toggle(tools, "btnCreateObject", TranslateText(QStringLiteral("eTask")));
    m_btnCreateConnect = toggle(tools, "btnCreateConnect", TranslateText(QStringLiteral("eLink")));
    m_sbZoom = toggle(tools, "sbZoom", TranslateText(QStringLiteral("Zoom")));
    m_sbFit = toggle(tools, "sbFit", TranslateText(QStringLiteral("Fit")));
    // the three of one group exclude each other, and may all be up
    for (QToolButton* b : {m_btnCreateObject, m_btnCreateConnect, m_sbZoom})
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            // Only a button going down lifts the others. The toggled(false) this raises in them
            // returns here, so the handlers do not chase each other.
            if (!down)
                return;
            for (QToolButton* other : {m_btnCreateObject, m_btnCreateConnect, m_sbZoom})
                if (other != b)
                    other->setChecked(false);
        });
    m_btnPrint = CommandButton(tools, "btnPrint", "Print");
    m_btnEdit = CommandButton(tools, "btnEdit", "Edit...");
    m_btnDelete = CommandButton(tools, "btnDelete", "Delete...");
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnCreateObject, m_btnCreateConnect, m_sbZoom, m_sbFit})
        toolRow->addWidget(w);
    toolRow->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnPrint, m_btnEdit, m_btnDelete})
        toolRow->addWidget(w);
    form->addRow(tools);

    auto* pnlChart = new QWidget(pnlControls());
    pnlChart->setObjectName(QStringLiteral("pnlChart"));
    auto* chartLayout = new QVBoxLayout(pnlChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    m_chart = new FlowChart(pnlChart);
    m_chart->setObjectName(QStringLiteral("Chart"));
    m_chart->setColor(WinColors::White);
    m_chart->setExtentMargin(20);
    m_chart->setMinimumHeight(300);
    chartLayout->addWidget(m_chart);
    form->addRow(pnlChart);

    // These handlers must be connected after the exclusion handlers above, since Qt calls slots in
    // the order of connection. When the task button goes down while zoom is on, zoom is lifted
    // first and switches creation mode off, then this handler switches it on. The other way round
    // the mode would end up off with the button down.
    connect(m_btnCreateObject, &QToolButton::toggled, this, [this](bool down) {
        m_chart->setCreationMode(down || m_btnCreateConnect->isChecked());
        if (down)
            m_chart->clearSelection();
    });
    connect(m_btnCreateConnect, &QToolButton::toggled, this,
            [this](bool down) { m_chart->setCreationMode(down || m_btnCreateObject->isChecked()); });
    connect(m_sbZoom, &QToolButton::toggled, this, [this](bool down) {
        if (down) {
            m_chart->clearSelection();
            setZoomCursor(false);
        } else {
            m_chart->viewport()->unsetCursor();
        }
        m_chart->setCreationMode(down);
    });
    // Fit and manual zoom exclude each other: while fit is down, zoom is lifted and disabled.
    // Letting fit go sets the zoom to 100, not to the value it had before.
    connect(m_sbFit, &QToolButton::toggled, this, [this](bool down) {
        if (down) {
            m_chart->zoomToFit();
            m_sbZoom->setChecked(false);
            m_sbZoom->setEnabled(false);
        } else {
            m_chart->setZoom(100);
            m_sbZoom->setEnabled(true);
        }
    });
    connect(m_btnPrint, &QAbstractButton::clicked, this, [this] { btnPrintClick(); });
    connect(m_btnEdit, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { btnEditClick(); }); });
    connect(m_btnDelete, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { btnDeleteClick(); }); });

    connect(m_chart, &FlowChart::mouseDown, this, &TfrmProcessEdit::chartMouseDown);
    connect(m_chart, &FlowChart::mouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers, const QPoint& at) { chartMouseMove(b, at); });
    connect(m_chart, &FlowChart::mouseUp, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& at) { chartMouseUp(b, at); });
    connect(m_chart, &FlowChart::doubleClicked, this, [this] { chartDoubleClick(); });
    connect(m_chart, &FlowChart::exited, this, [this] { updateEditDelete(); });
    connect(m_chart, &FlowChart::keyDown, this, [this](int key, Qt::KeyboardModifiers) {
        // The cursor is only a hint for zooming out; chartMouseDown reads the Alt key from the
        // press itself.
        if (key == Qt::Key_Alt && m_sbZoom->isChecked())
            setZoomCursor(true);
    });
    connect(m_chart, &FlowChart::keyUp, this, [this](int key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Alt)
            return;
        if (m_sbZoom->isChecked())
            setZoomCursor(false);
        else
            m_chart->viewport()->unsetCursor();
    });
    // m_tracking is down while the code itself draws or moves boxes, so what is written back here
    // is what the user did to the drawing.
    connect(m_chart, &FlowChart::objectChanged, this, [this](FlowChartObject* box) {
        if (m_tracking)
            runCommand(this, [this, box] { storeItemBounds(box); });
    });
    connect(m_chart, &FlowChart::connectionChanged, this, [this](FlowChartConnection* link) {
        if (m_tracking)
            runCommand(this, [this, link] { storeLinkEnds(link); });
    });
    connect(m_chart, &FlowChart::selectionChanged, this, [this] { updateEditDelete(); });
    m_chart->setDeletionHandler(
        [this](FlowChartObject* box, FlowChartConnection* link) { return chartDeletion(box, link); });
    // only administrators change the drawing, whatever the options say
    m_chart->setResizeHandler([this](FlowChartObject*, const QRect&) { return editable(); });
}

// The writing methods ask this themselves, since a drag or a double click on the chart does not
// pass through the disabled buttons.
bool TfrmProcessEdit::editable() const
{
    return CurrentUserIsAdmin;
}

void TfrmProcessEdit::setZoomCursor(bool Out)
{
    m_chart->viewport()->setCursor(Out ? Qt::SizeBDiagCursor : Qt::CrossCursor);
}

// Created on first use and kept as a child of this dialog, so later calls reuse the same object
// with whatever title and settings the last caller gave it; callers set both before showing it.
TfrmProcessItemEdit* TfrmProcessEdit::ItemDialog()
{
    if (!m_itemDialog)
        m_itemDialog = new TfrmProcessItemEdit(this);
    return m_itemDialog;
}

TfrmProcessItemLinkEdit* TfrmProcessEdit::LinkDialog()
{
    if (!m_linkDialog)
        m_linkDialog = new TfrmProcessItemLinkEdit(this);
    return m_linkDialog;
}

// This is the id of the process list's current row, not a stored copy. Moving that list while the
// dialog is open would make steps, links and the clean-up go to another process.
qint64 TfrmProcessEdit::processId() const
{
    return dmTask ? idOf(dmTask->cdProcess().fieldByName(QStringLiteral("id"))) : 0;
}

// Builds the box text from the current row of Item. A step of type Call named Offer starts with
// "Call: Offer", followed by the responsible person and the duration in parentheses. A delay other
// than 0 goes inside the same parentheses, which is why each branch below closes them.
QString TfrmProcessEdit::BuildItemText(const DataSet& Item)
{
    const auto text = [&Item](const char* name) { return Item.fieldByName(QString::fromLatin1(name)).asString(); };
    const auto minutes = [&Item](const char* name) {
        return int(Item.fieldByName(QString::fromLatin1(name)).asInteger());
    };
    QString s = text("TaskTypeName") + QStringLiteral(": ") + text("Name") + QStringLiteral("\r\n")
                + TranslateText(QStringLiteral("Resp.")) + QStringLiteral(": ") + text("ResponsibleName")
                + QStringLiteral("\n\r") + u'(' + IntervalToText(minutes("duration"));
    if (minutes("TaskDelay") != 0)
        s += u' ' + TranslateText(QStringLiteral("msgin(hour)")) + u' ' + IntervalToText(minutes("TaskDelay")) + u')';
    else
        s += u')';
    const QString state = text("SaleStateName");
    const QString start = text("SaleStageName");
    const QString stop = text("StopStageName");
    // The sales part is left out when the state and both stages are empty. With only a start stage
    // set, one labelled line with that stage in quotes is added.
    if (!state.isEmpty() || !start.isEmpty() || !stop.isEmpty()) {
        s += QStringLiteral("\n\r");
        const std::pair<const char*, QString> parts[] = {
            {"Change opportuity state to", state}, {"Start stage", start}, {"End stage", stop}};
        for (const auto& [label, value] : parts)
            if (!value.isEmpty())
                s += TranslateText(QString::fromLatin1(label)) + u' ' + u'"' + value + u'"' + QStringLiteral("\n\r");
    }
    return s;
}

void TfrmProcessEdit::colourBox(FlowChartObject* Box) const
{
    Box->SetBkColor(kStepColour);
}

// Returns nullptr when no box carries the id; LoadChart relies on this to leave out a link whose
// step is not drawn.
FlowChartObject* TfrmProcessEdit::FindBox(qint64 StepId) const
{
    for (FlowChartObject* box : m_chart->objects())
        if (box->tag() == StepId)
            return box;
    return nullptr;
}

FlowChartConnection* TfrmProcessEdit::FindLink(qint64 LinkId) const
{
    for (FlowChartConnection* link : m_chart->connections())
        if (link->tag() == LinkId)
            return link;
    return nullptr;
}

// Link must stand on the row to be drawn, because the points, the text and the tag are read from
// its current row.
FlowChartConnection* TfrmProcessEdit::drawLink(const DataSet& Link, FlowChartObject* Start, FlowChartObject* Finish)
{
    FlowChartConnection* c = m_chart->createConnection(Start, Finish);
    // a stored point outside the numbering attaches at point 0
    c->setSourcePoint(FlowChartObject::normalizedPoint(int(Link.fieldByName(QStringLiteral("StartPoint")).asInteger())));
    c->setDestinationPoint(FlowChartObject::normalizedPoint(int(Link.fieldByName(QStringLiteral("EndPoint")).asInteger())));
    c->setColor(kLinkColour);
    c->setSourceArrow({FlowChartArrow::Kind::Circle, 10, 10});
    c->setDestinationArrow({FlowChartArrow::Kind::Arrow, 10, 10});
    c->setText(Link.fieldByName(QStringLiteral("TaskResultName")).asString());
    c->setTag(int(idOf(Link.fieldByName(QStringLiteral("id")))));
    return c;
}

// Redraws the whole chart from the open step and link datasets. It does not fetch them again, so a
// caller that needs fresh rows opens them first. Box and connection pointers taken before the call
// must not be used after it.
void TfrmProcessEdit::LoadChart()
{
    if (!dmTask)
        return;
    // With both flags set this way, clearing the chart asks no questions and deletes no rows, and
    // placing the boxes writes nothing back. The old values return at the end, so the caller's
    // state holds.
    const bool suppressed = std::exchange(m_suppressQuestions, true);
    const bool tracking = std::exchange(m_tracking, false);
    m_chart->setUpdatesEnabled(false);
    m_chart->clearItems();
    ClientDataSet& items = dmTask->cdProcessItem();
    if (items.isActive()) {
        items.disableControls();
        for (items.first(); !items.eof(); items.next()) {
            const auto value = [&items](const char* name) {
                return int(items.fieldByName(QString::fromLatin1(name)).asInteger());
            };
            FlowChartObject* box = m_chart->createObject(QRect(value("X"), value("Y"), value("W"), value("H")),
                                                         FlowChartShape::Rectangle);
            colourBox(box);
            box->setText(BuildItemText(items));
            box->setTag(int(idOf(items.fieldByName(QStringLiteral("id")))));
        }
        items.enableControls();
    }
    // Links come after the boxes, because their ends are found by the tags set above.
    ClientDataSet& links = dmTask->cdProcessItemLink();
    if (links.isActive()) {
        links.disableControls();
        for (links.first(); !links.eof(); links.next()) {
            FlowChartObject* start = FindBox(idOf(links.fieldByName(QStringLiteral("StartItem_id"))));
            FlowChartObject* finish = FindBox(idOf(links.fieldByName(QStringLiteral("FinishItem_id"))));
            if (start && finish)
                drawLink(links, start, finish);
        }
        links.enableControls();
    }
    m_chart->setUpdatesEnabled(true);
    m_tracking = tracking;
    m_suppressQuestions = suppressed;
}

// Brings a box in line with the current step row, so the caller must have that step located.
// Tracking is off meanwhile: the new bounds would otherwise be reported as a change and sent to
// storeItemBounds, which calls this method again.
void TfrmProcessEdit::showItem(FlowChartObject* Box)
{
    const DataSet& item = dmTask->cdProcessItem();
    const auto value = [&item](const char* name) { return int(item.fieldByName(QString::fromLatin1(name)).asInteger()); };
    const bool tracking = std::exchange(m_tracking, false);
    Box->setBounds(QRect(value("X"), value("Y"), value("W"), value("H")));
    Box->setText(BuildItemText(item));
    m_tracking = tracking;
}

// Prepares the dialog for the current process at each showing. A copy is stored and filled first,
// then the lists are opened and the chart drawn, and tracking starts only when the drawing is
// complete.
void TfrmProcessEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (!dmTask)
        return;
    ClientDataSet& process = dmTask->cdProcess();
    dsMainEdit()->setDataSet(&process);
    // Clears the result of the previous showing; an old mrOk could otherwise make FormClose keep
    // new steps.
    m_closingResult = 0;
    if (CopyMode && process.isEditing()) {
        // the copy becomes a stored process with its own id, then gets the
        // source's steps and links
        process.post();
        const qint64 copyId = processId();
        // Back to edit state after the post, so that the name and description of the copy can
        // still be changed in the dialog.
        process.edit();
        copyProcessContent(CopySourceId, copyId);
    }
    if (dmSales) {
        for (ClientDataSet* list : {&dmSales->cdSaleState(), &dmSales->cdSaleStage()})
            if (!list->isActive())
                list->open();
    }
    // The result list must be open for the link methods, which look up a result's task type in it
    // and filter it for the link dialog.
    for (ClientDataSet* list : {&dmTask->cdTaskType(), &dmTask->cdTaskResult()})
        if (!list->isActive())
            list->open();
    m_btnPrint->setEnabled(true);
    // Opened after the copying, so that the steps and links just copied are read as well.
    dmTask->OpenProcessItems(processId());
    dmTask->OpenProcessLinks(processId());
    LoadChart();
    m_tracking = true;
    m_deleteNewOnClose = true;
    m_suppressQuestions = false;
    m_sbZoom->setEnabled(true);
    m_sbFit->setEnabled(true);
    m_chart->setEnabled(true);
    // Users who are not administrators can select but not move, delete or pick several items. The
    // missing MultiSelect also tells chartMouseMove to draw no selection frame for them.
    m_chart->setOptions(editable() ? FlowChart::Options(FlowChart::CanDelete | FlowChart::CanDrag | FlowChart::CanSelect
                                                        | FlowChart::MultiSelect | FlowChart::HideSelection)
                                   : FlowChart::Options(FlowChart::CanSelect | FlowChart::HideSelection));
    for (QToolButton* b : {m_btnCreateObject, m_btnCreateConnect})
        b->setEnabled(editable());
    updateEditDelete();
}

// Copies the steps, then the links, then clears the marks, and commits only after the last
// statement. Say steps 7 and 9 of the source become 21 and 22, with 7 and 9 in isNew: a link from
// 7 to 9 is then matched through isNew and written as 21 to 22.
void TfrmProcessEdit::copyProcessContent(qint64 SourceId, qint64 CopyId)
{
    TdmTask::RequireProcessWriter();
    Connection& db = connection();
    Transaction transaction(db);
    // each copied step keeps its source step's id in isNew until the links
    // are copied between the new steps; the attached file is not copied
    runSql(db,
         QStringLiteral("insert into cm_ProcessItem (Name, TaskType_id, duration, responsible_id, Process_id, X, Y, W, "
                        "H, isNew, TaskDelay, SaleState_id, SaleStage_id, StopStage_id) select Name, TaskType_id, "
                        "duration, responsible_id, :CopyId, X, Y, W, H, id, TaskDelay, SaleState_id, SaleStage_id, "
                        "StopStage_id from cm_ProcessItem where Process_id = :SourceId"),
         {{"CopyId", CopyId}, {"SourceId", SourceId}});
    // Both ends are limited to the copy's process because isNew = 1 also marks freshly added
    // steps. Without the limit, a link of step 1 could be matched to such a step in another
    // process.
    runSql(db,
         QStringLiteral("insert into cm_ProcessItemLink (StartItem_id, FinishItem_id, TaskResult_id, StartPoint, "
                        "EndPoint) select cm_ProcessItem1.id, cm_ProcessItem2.id, cm_ProcessItemLink.TaskResult_id, "
                        "cm_ProcessItemLink.StartPoint, cm_ProcessItemLink.EndPoint from ((cm_ProcessItemLink inner "
                        "join cm_ProcessItem cm_ProcessItem1 on cm_ProcessItemLink.StartItem_id = "
                        "cm_ProcessItem1.isNew) inner join cm_ProcessItem cm_ProcessItem2 on "
                        "cm_ProcessItemLink.FinishItem_id = cm_ProcessItem2.isNew) where cm_ProcessItem1.Process_id = "
                        ":CopyId and cm_ProcessItem2.Process_id = :CopyId"),
         {{"CopyId", CopyId}});
    // From here on isNew has its usual meaning again. A step copied from id 1 would otherwise
    // count as newly added, and removeNewSteps would delete it.
    runSql(db, QStringLiteral("update cm_ProcessItem set isNew = 0 where Process_id = :CopyId"), {{"CopyId", CopyId}});
    transaction.commit();
}

void TfrmProcessEdit::removeNewSteps(qint64 ProcessId)
{
    // the links of the removed steps go with them: a link to a missing step
    // would lead the task follow-up nowhere
    TdmTask::RequireProcessWriter();
    Connection& db = connection();
    Transaction transaction(db);
    // The subquery finds the steps in their own table, so the links have to be deleted while the
    // steps are still there. Either end counts: a link between an older step and a new one goes
    // too.
    const QString steps =
        QStringLiteral("(select id from cm_ProcessItem where isNew = 1 and Process_id = :ProcessId)");
    runSql(db,
         QStringLiteral("delete from cm_ProcessItemLink where StartItem_id in ") + steps
             + QStringLiteral(" or FinishItem_id in ") + steps,
         {{"ProcessId", ProcessId}});
    runSql(db, QStringLiteral("delete from cm_ProcessItem where isNew = 1 and Process_id = :ProcessId"),
         {{"ProcessId", ProcessId}});
    transaction.commit();
}

// Deletes links, steps and the process row in that order, because the links are found through the
// steps. FormClose uses it for a cancelled copy; a cancelled new process loses its row in
// AddRecord of the list instead.
void TfrmProcessEdit::removeProcess(qint64 ProcessId)
{
    TdmTask::RequireProcessWriter();
    Connection& db = connection();
    Transaction transaction(db);
    const QString steps = QStringLiteral("(select id from cm_ProcessItem where Process_id = :ProcessId)");
    runSql(db,
         QStringLiteral("delete from cm_ProcessItemLink where StartItem_id in ") + steps
             + QStringLiteral(" or FinishItem_id in ") + steps,
         {{"ProcessId", ProcessId}});
    runSql(db, QStringLiteral("delete from cm_ProcessItem where Process_id = :ProcessId"), {{"ProcessId", ProcessId}});
    runSql(db, QStringLiteral("delete from cm_Process where id = :ProcessId"), {{"ProcessId", ProcessId}});
    transaction.commit();
}

void TfrmProcessEdit::btnOKClick()
{
    TfrmEditTemplate::btnOKClick();
}

// FormClose gets no result of its own, so it is kept here for it. If the close is refused, the
// next attempt overwrites the value.
bool TfrmProcessEdit::FormCloseQuery(int Result)
{
    m_closingResult = Result;
    return TfrmEditTemplate::FormCloseQuery(Result);
}

// Empties the chart and settles what was written during the showing. OK clears the isNew marks, a
// cancelled copy is removed whole, and otherwise the new steps are removed. Moves of older steps
// were posted when they were made and are not undone here.
void TfrmProcessEdit::FormClose()
{
    TfrmEditTemplate::FormClose();
    // Both flags must be set before the chart is emptied, or each vanishing box could ask for
    // confirmation and take its row along.
    m_tracking = false;
    m_suppressQuestions = true;
    m_chart->clearItems();
    m_btnCreateObject->setChecked(false);
    m_btnCreateConnect->setChecked(false);
    m_sbZoom->setChecked(false);
    if (!dmTask)
        return;
    ClientDataSet& process = dmTask->cdProcess();
    // Read before the cancel and refresh below, which may change the list's current row.
    const qint64 id = processId();
    if (!CurrentUserIsAdmin)
        return; // nothing was written
    // Once the marks are cleared, these steps count as ordinary ones, and a later cancelled edit
    // no longer removes them.
    if (m_closingResult == ModalResult::mrOk) {
        runSql(connection(), QStringLiteral("update cm_ProcessItem set isNew = 0 where Process_id = :ProcessId"),
             {{"ProcessId", id}});
        m_deleteNewOnClose = false;
        return;
    }
    if (CopyMode && id > 0) {
        // a cancelled copy goes whole: the process, its steps and its links
        if (process.isEditing())
            process.cancel();
        // The rows go by SQL, past the list's dataset, so the refresh after it is what makes the
        // copy vanish from the list.
        removeProcess(id);
        process.refresh();
        return;
    }
    if (m_deleteNewOnClose && id > 0)
        removeNewSteps(id);
}

// Answers the chart whether a box or a link may go, and deletes its row after a yes. Box is set
// for a step; otherwise Link is meant. While questions are suppressed the answer is yes and no row
// is touched, which is how LoadChart and FormClose empty the chart.
bool TfrmProcessEdit::chartDeletion(FlowChartObject* Box, FlowChartConnection* Link)
{
    if (m_suppressQuestions)
        return true;
    if (!editable())
        return false;
    if (Box) {
        if (ShowMessageDlg(TranslateText(QStringLiteral("msgDoYouWantToDeleteTask")), mtConfirmation,
                           MsgButtons::YesNo, 0)
            != ModalResult::mrYes)
            return false;
        // The question for the step covers its links as well: a deletion the chart reports for
        // them afterwards passes without asking again.
        m_suppressQuestions = true;
        ClientDataSet& items = dmTask->cdProcessItem();
        // A step that is no longer in the dataset needs no delete. In either case the queued
        // reload redraws the chart from the tables.
        if (items.locate(QStringLiteral("id"), Box->tag()))
            runCommand(this, [&items] { items.deleteRecord(); });
        reloadLater(); // the step's links went with it
        return true;
    }
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgDoYouWantToDelLink")), mtConfirmation, MsgButtons::YesNo, 0)
        != ModalResult::mrYes)
        return false;
    // Set after the yes, as for a step; the next mouse press in the chart turns the questions on
    // again.
    m_suppressQuestions = true;
    ClientDataSet& links = dmTask->cdProcessItemLink();
    if (links.locate(QStringLiteral("id"), Link->tag()))
        runCommand(this, [&links] { links.deleteRecord(); });
    reloadLater();
    return true;
}

void TfrmProcessEdit::reloadLater()
{
    // after the chart has finished the deletion it is in
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The dialog may have been closed before the queued call runs; processId() could then
            // belong to another row of the list.
            if (!isVisible() || !dmTask)
                return;
            dmTask->OpenProcessItems(processId());
            dmTask->OpenProcessLinks(processId());
            LoadChart();
            updateEditDelete();
        },
        Qt::QueuedConnection);
}

// Queued because storeLinkEnds calls it from within the chart's own change signal, where neither a
// modal message nor a redraw that destroys the link is fit to run.
void TfrmProcessEdit::badLinkLater()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantCreateLinkForTask")), mtWarning, MsgButtons::OK, 0);
            // Checked after the message, since the dialog may have been closed by then. The reload
            // puts the link back on its stored ends.
            if (!isVisible() || !dmTask)
                return;
            dmTask->OpenProcessLinks(processId());
            LoadChart();
        },
        Qt::QueuedConnection);
}

// Writes a box the user moved or resized to its step row. Values are snapped before they are
// stored, and showItem then sets the box to the stored values, so drawing and row agree.
void TfrmProcessEdit::storeItemBounds(FlowChartObject* Box)
{
    if (!editable())
        return;
    ClientDataSet& items = dmTask->cdProcessItem();
    if (!items.locate(QStringLiteral("id"), Box->tag()))
        return;
    items.edit();
    items.fieldByName(QStringLiteral("W")).setAsInteger(SnapSize(Box->width()));
    items.fieldByName(QStringLiteral("H")).setAsInteger(SnapSize(Box->height()));
    items.fieldByName(QStringLiteral("X")).setAsInteger(Snap(Box->left()));
    items.fieldByName(QStringLiteral("Y")).setAsInteger(Snap(Box->top()));
    try {
        items.post();
    } catch (...) {
        // A refused post must not leave the step in edit state, as the next locate or edit works
        // on the same dataset.
        if (items.isEditing())
            items.cancel();
        throw;
    }
    showItem(Box); // boxes always sit on the grid
}

// Writes the new ends of a dragged link. A link from 5 to 8 folded onto 5 is not stored, while one
// that already ran from 5 to 5 at the press may be, for instance to move to other points of its
// box. With no link pressed both tags are 0, and a folded link is refused.
void TfrmProcessEdit::storeLinkEnds(FlowChartConnection* Link)
{
    FlowChartObject* start = Link->source();
    FlowChartObject* finish = Link->destination();
    // a free end, or a link folded onto one box it did not join before, springs back on release
    if (!editable() || !start || !finish || (start == finish && !(m_pressStart == m_pressFinish && m_pressStart != 0)))
        return;
    ClientDataSet& links = dmTask->cdProcessItemLink();
    ClientDataSet& items = dmTask->cdProcessItem();
    if (!links.locate(QStringLiteral("id"), Link->tag()) || !items.locate(QStringLiteral("id"), start->tag()))
        return;
    // the result must be one of the new start step's task type
    const QVariant resultType = dmTask->cdTaskResult().lookup(
        QStringLiteral("ID"), links.fieldByName(QStringLiteral("TaskResult_id")).value(), QStringLiteral("TaskType_id"));
    // With a result of task type 4, a start step of type 4 is accepted and one of type 5 refused.
    // A result the list does not know is refused too.
    if (!resultType.isValid() || resultType.toLongLong() != idOf(items.fieldByName(QStringLiteral("TaskType_id")))) {
        badLinkLater();
        return;
    }
    links.edit();
    links.fieldByName(QStringLiteral("StartItem_id")).setAsInteger(start->tag());
    links.fieldByName(QStringLiteral("FinishItem_id")).setAsInteger(finish->tag());
    // A negative point number is stored as 0.
    links.fieldByName(QStringLiteral("StartPoint")).setAsInteger(qMax(0, Link->sourcePoint()));
    links.fieldByName(QStringLiteral("EndPoint")).setAsInteger(qMax(0, Link->destinationPoint()));
    try {
        links.post();
    } catch (...) {
        if (links.isEditing())
            links.cancel();
        // a result the new start step has already: back to the stored ends
        dmTask->OpenProcessLinks(processId());
        // The redraw waits until the chart has finished this change, because it destroys the
        // connection being handled. The rows were reopened just before, so it shows the stored
        // ends.
        QMetaObject::invokeMethod(this, [this] { LoadChart(); }, Qt::QueuedConnection);
        throw;
    }
    // The stored ends become the ones chartMouseUp compares with; the old tags would make it treat
    // them as changed or put the link back there.
    m_pressStart = start->tag();
    m_pressFinish = finish->tag();
}

// Adds a step at a chart position, with the row first and the box after it. Nothing is drawn until
// the row is posted, so cancelling in the dialog leaves no box behind.
void TfrmProcessEdit::AddProcessItem(const QPoint& At, int Width, int Height)
{
    if (!editable())
        return;
    m_tracking = false;
    m_deleteNewOnClose = true;
    TfrmProcessItemEdit* dialog = ItemDialog();
    dialog->setWindowTitle(TranslateText(QStringLiteral("Add process item")));
    dialog->SetTaskTypeEditable(true);
    ClientDataSet& items = dmTask->cdProcessItem();
    // Covers each exit: a row the dialog did not post is cancelled before tracking is turned on
    // again.
    const auto restore = qScopeGuard([this, &items] {
        if (items.isEditing())
            items.cancel();
        m_tracking = true;
    });
    items.append();
    items.fieldByName(QStringLiteral("Process_id")).setAsInteger(processId());
    items.fieldByName(QStringLiteral("W")).setAsInteger(SnapSize(Width));
    items.fieldByName(QStringLiteral("H")).setAsInteger(SnapSize(Height));
    items.fieldByName(QStringLiteral("X")).setAsInteger(Snap(At.x()));
    items.fieldByName(QStringLiteral("Y")).setAsInteger(Snap(At.y()));
    // Marks the step as added in this showing: FormClose removes it on cancel and sets the mark to
    // 0 on OK.
    items.fieldByName(QStringLiteral("isNew")).setAsInteger(1);
    // written while the dialog is open: a refused step (its process another
    // user deleted meanwhile) is said there, with what the user typed
    if (!ShowModalPosting(*dialog, items))
        return;
    FlowChartObject* box = m_chart->createObject(QRect(At, QSize(SnapSize(Width), SnapSize(Height))),
                                                 FlowChartShape::Rectangle);
    colourBox(box);
    // The id is read after the post, from the row just stored. showItem then moves the box from
    // the raw position to the snapped one in the row.
    box->setTag(int(idOf(items.fieldByName(QStringLiteral("id")))));
    showItem(box);
}

// Opens the step dialog for a box and redraws it from the posted row. The lookups are refreshed
// before the step is located and put into edit state.
void TfrmProcessEdit::EditProcessItem(FlowChartObject* Box)
{
    if (!editable() || !Box)
        return;
    if (dmMain)
        dmMain->RefreshLookups();
    ClientDataSet& items = dmTask->cdProcessItem();
    if (!items.locate(QStringLiteral("id"), Box->tag()))
        return;
    TfrmProcessItemEdit* dialog = ItemDialog();
    dialog->setWindowTitle(TranslateText(QStringLiteral("Edit process item")));
    // A link's result must belong to the task type of its start step. As soon as one link leaves
    // this box, the type is therefore locked; links that only arrive do not matter.
    bool outgoing = false;
    for (FlowChartConnection* link : Box->connections())
        outgoing = outgoing || link->source() == Box;
    dialog->SetTaskTypeEditable(!outgoing);
    const bool tracking = std::exchange(m_tracking, false);
    const auto restore = qScopeGuard([this, &items, tracking] {
        if (items.isEditing())
            items.cancel();
        m_tracking = tracking;
    });
    items.edit();
    // written while the dialog is open: a change another user made meanwhile
    // is asked about there, and a step he deleted closes it
    if (!ShowModalPosting(*dialog, items)) {
        // Cancelled here and not left to the guard, so that the locate below does not start from a
        // row still being edited.
        if (items.isEditing())
            items.cancel();
        if (!items.locate(QStringLiteral("id"), Box->tag()))
            reloadLater(); // the step is gone, and its links with it
        return;
    }
    showItem(Box);
}

// Adds a link between two boxes; the connection is drawn only after its row is posted. Both boxes
// may be the same one, which gives a link from a step to itself.
void TfrmProcessEdit::AddProcessLink(FlowChartObject* Start, FlowChartObject* Finish, int StartPoint, int EndPoint)
{
    if (!editable() || !Start || !Finish)
        return;
    m_tracking = false;
    TfrmProcessItemLinkEdit* dialog = LinkDialog();
    dialog->setWindowTitle(TranslateText(QStringLiteral("Add process link")));
    ClientDataSet& items = dmTask->cdProcessItem();
    ClientDataSet& links = dmTask->cdProcessItemLink();
    ClientDataSet& results = dmTask->cdTaskResult();
    // Declared before the first early return, so tracking comes back on every exit. The filter has
    // to go as well: storeLinkEnds looks up results in the same dataset and might miss those of
    // other task types.
    const auto restore = qScopeGuard([this, &links, &results] {
        if (links.state() == DataSet::State::Insert)
            links.cancel();
        results.setFiltered(false);
        results.setFilter(QString());
        m_tracking = true;
    });
    if (!items.locate(QStringLiteral("id"), Start->tag()))
        return;
    // only the results of the start step's task type are offered
    results.setFilter(QStringLiteral("TaskType_id=%1").arg(idOf(items.fieldByName(QStringLiteral("TaskType_id")))));
    // For a start step of task type 4 the filter is "TaskType_id=4".
    results.setFiltered(true);
    links.append();
    links.fieldByName(QStringLiteral("StartItem_id")).setAsInteger(Start->tag());
    links.fieldByName(QStringLiteral("FinishItem_id")).setAsInteger(Finish->tag());
    links.fieldByName(QStringLiteral("Process_id")).setAsInteger(processId());
    links.fieldByName(QStringLiteral("StartPoint")).setAsInteger(FlowChartObject::normalizedPoint(StartPoint));
    links.fieldByName(QStringLiteral("EndPoint")).setAsInteger(FlowChartObject::normalizedPoint(EndPoint));
    // written while the dialog is open: a result the step has a link for
    // already (also one another user added meanwhile) is refused there, and
    // the user chooses another one or cancels
    if (!ShowModalPosting(*dialog, links))
        return;
    // The dataset still stands on the row just posted, from which drawLink takes the id, the
    // points and the result name.
    drawLink(links, Start, Finish);
}

// Lets the user change a link's row, chiefly its result. The start step is located through the
// link row, because its task type limits the results offered. The ends are not touched here;
// dragging them is handled by storeLinkEnds.
void TfrmProcessEdit::EditProcessLink(FlowChartConnection* Link)
{
    if (!editable() || !Link)
        return;
    ClientDataSet& items = dmTask->cdProcessItem();
    ClientDataSet& links = dmTask->cdProcessItemLink();
    ClientDataSet& results = dmTask->cdTaskResult();
    if (!links.locate(QStringLiteral("id"), Link->tag())
        || !items.locate(QStringLiteral("id"), links.fieldByName(QStringLiteral("StartItem_id")).value()))
        return;
    TfrmProcessItemLinkEdit* dialog = LinkDialog();
    dialog->setWindowTitle(TranslateText(QStringLiteral("Edit process link")));
    const bool tracking = std::exchange(m_tracking, false);
    // The row, the tracking flag and the filter are restored on every exit. The filter is removed
    // after a successful post too, as the result list is shared with the other methods.
    const auto restore = qScopeGuard([this, &links, &results, tracking] {
        if (links.isEditing())
            links.cancel();
        m_tracking = tracking;
        results.setFiltered(false);
        results.setFilter(QString());
    });
    results.setFilter(QStringLiteral("TaskType_id=%1").arg(idOf(items.fieldByName(QStringLiteral("TaskType_id")))));
    results.setFiltered(true);
    links.edit();
    // written while the dialog is open: a change another user made meanwhile
    // is asked about there, a link he deleted closes it, and a result the
    // step has a link for already is refused with the dialog still open
    if (!ShowModalPosting(*dialog, links)) {
        if (links.isEditing())
            links.cancel();
        if (!links.locate(QStringLiteral("id"), Link->tag()))
            reloadLater(); // the link is gone
        return;
    }
    Link->setText(links.fieldByName(QStringLiteral("TaskResultName")).asString());
}

// A selected box is tried first, and a connection only when no box is selected. With nothing
// selected it does nothing, so a double click on empty chart is harmless.
void TfrmProcessEdit::btnEditClick()
{
    if (!editable())
        return;
    if (FlowChartObject* box = m_chart->selectedObject())
        EditProcessItem(box);
    else if (FlowChartConnection* link = m_chart->selectedConnection())
        EditProcessLink(link);
}

// Touches no table itself: the chart is asked to delete, and the confirmation and the row's
// removal are in chartDeletion.
void TfrmProcessEdit::btnDeleteClick()
{
    if (!editable())
        return;
    if (FlowChartObject* box = m_chart->selectedObject())
        m_chart->deleteObject(box);
    else if (FlowChartConnection* link = m_chart->selectedConnection())
        m_chart->deleteConnection(link);
    updateEditDelete();
}

// Caption and header take the name from the current process row, including a change not yet
// posted. Both must be set before the report is rebuilt.
void TfrmProcessEdit::PreparePrint()
{
    const QString name = dmTask ? dmTask->cdProcess().fieldByName(QStringLiteral("Name")).asString() : QString();
    m_printLink->setReportCaption(name);
    m_printLink->setPageHeaderText(name);
    m_printLink->rebuildReport();
}

void TfrmProcessEdit::btnPrintClick()
{
    PreparePrint();
    m_printLink->preview(this);
}

// FormShow enables the task button only for administrators, so its state stands for the right to
// edit. It is combined with a selection here.
void TfrmProcessEdit::updateEditDelete()
{
    const bool one = m_chart->selectedObject() || m_chart->selectedConnection();
    const bool enabled = m_btnCreateObject->isEnabled() && one;
    m_btnEdit->setEnabled(enabled);
    m_btnDelete->setEnabled(enabled);
}

// Starts what chartMouseMove and chartMouseUp finish: it records the selected link's ends, the
// start point and the kind of drag. In zoom mode the click only changes the zoom, and no drag
// begins.
void TfrmProcessEdit::chartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, const QPoint& At)
{
    // The ends are remembered as tags and not as pointers, so they can be looked up again with
    // FindBox. 0 means no link or a free end.
    m_pressStart = m_pressFinish = m_pressLink = 0;
    if (FlowChartConnection* link = m_chart->selectedConnection()) {
        m_pressLink = link->tag();
        m_pressStart = link->source() ? link->source()->tag() : 0;
        m_pressFinish = link->destination() ? link->destination()->tag() : 0;
    }
    // Ends the silence left by a confirmed deletion, so the next one asks again.
    m_suppressQuestions = false;
    if (m_sbZoom->isChecked()) {
        if (Button == Qt::LeftButton) {
            if (Modifiers & Qt::AltModifier) {
                if (m_chart->zoom() > kZoomSmallest)
                    m_chart->setZoom(m_chart->zoom() - kZoomStep);
            } else if (m_chart->zoom() < kZoomLargest) {
                m_chart->setZoom(m_chart->zoom() + kZoomStep);
            }
        }
        return;
    }
    const bool task = m_btnCreateObject->isChecked();
    const bool link = m_btnCreateConnect->isChecked();
    if (Button == Qt::LeftButton && (task || link))
        m_chart->clearSelection();
    // A press on an item leaves the drag to the chart, without a rubber band. The link tool is the
    // exception: its line has to start on a box, so a hit does not count there.
    m_hitItem = !link && (m_chart->GetObjectAt(At.x(), At.y()) || m_chart->connectionAt(At.x(), At.y()));
    if (Button == Qt::LeftButton) {
        // 1 draws a new step, 2 a new link and 3 a selection frame; 0 means that no drag is under
        // way.
        m_dragKind = task ? 1 : link ? 2 : 3;
        m_dragStart = m_dragCurrent = At;
    }
    updateEditDelete();
}

// Draws the rubber band of the drag begun in chartMouseDown. It only shows the shape; rows and
// boxes are made on release.
void TfrmProcessEdit::chartMouseMove(Qt::MouseButtons Buttons, const QPoint& At)
{
    if (m_sbZoom->isChecked() || !(Buttons & Qt::LeftButton) || m_hitItem || m_dragKind == 0)
        return;
    if (m_dragKind == 3 && !m_chart->options().testFlag(FlowChart::MultiSelect))
        return;
    m_dragCurrent = At;
    // The band jumps between snapped points, while the unsnapped start is kept for chartMouseUp,
    // which converts it to chart coordinates first.
    const QPoint from(Snap(m_dragStart.x()), Snap(m_dragStart.y()));
    const QPoint to(Snap(At.x()), Snap(At.y()));
    const FlowChart::RubberBand kind = m_dragKind == 1   ? FlowChart::RubberBand::Shape
                                       : m_dragKind == 2 ? FlowChart::RubberBand::Line
                                                         : FlowChart::RubberBand::Rectangle;
    m_chart->setRubberBand(kind, from, to, FlowChartShape::Rectangle);
    m_bandDrawn = true;
}

// Finishes the drag: it removes the band, then selects, adds a step or adds a link, and last puts
// back a pressed link that was left without two proper ends.
void TfrmProcessEdit::chartMouseUp(Qt::MouseButton Button, const QPoint& At)
{
    if (m_sbZoom->isChecked())
        return;
    // Kind and band flag are reset as they are read, so a dialog opened below does not leave a
    // drag half active.
    const int kind = std::exchange(m_dragKind, 0);
    if (std::exchange(m_bandDrawn, false)) {
        m_chart->setRubberBand(FlowChart::RubberBand::None);
        if (kind == 3 && Button == Qt::LeftButton)
            m_chart->selectInRect(QRect(m_dragStart, At));
    }
    if (Button == Qt::LeftButton && m_btnCreateObject->isChecked()) {
        // The tool is lifted before the dialog opens and so serves for one step; its toggled
        // handler ends creation mode as well.
        m_btnCreateObject->setChecked(false);
        // The points are converted to chart coordinates, so the zoom does not distort the size. A
        // drag from (100, 60) to (220, 140) in the chart asks for a box of 120 by 80 before
        // snapping.
        const QPoint start = m_chart->toChart(m_dragStart);
        const QPoint end = m_chart->toChart(At);
        runCommand(this, [&] { AddProcessItem(start, qAbs(end.x() - start.x()), qAbs(end.y() - start.y())); });
    } else if (Button == Qt::LeftButton && m_btnCreateConnect->isChecked()) {
        m_btnCreateConnect->setChecked(false);
        // The boxes are searched with the mouse coordinates as they came, while the nearest
        // connection point needs chart coordinates. A drag that does not start and end on a box
        // adds nothing.
        FlowChartObject* start = m_chart->GetObjectAt(m_dragStart.x(), m_dragStart.y());
        FlowChartObject* finish = m_chart->GetObjectAt(At.x(), At.y());
        if (start && finish) {
            const int startPoint = start->nearestConnectionPoint(m_chart->toChart(m_dragStart));
            const int endPoint = finish->nearestConnectionPoint(m_chart->toChart(At));
            runCommand(this, [&] { AddProcessLink(start, finish, startPoint, endPoint); });
        }
    }
    // a link left with a free end, or folded onto one box, goes back to its boxes
    FlowChartConnection* link = m_chart->selectedConnection();
    // Considers only the link that was selected at the press and had both ends then, since its old
    // boxes are known only in that case.
    if (link && link->tag() == m_pressLink && m_pressStart && m_pressFinish) {
        const bool twoBoxes = link->source() && link->destination() && link->source() != link->destination();
        const bool unchanged = link->source() && link->destination() && link->source()->tag() == m_pressStart
                               && link->destination()->tag() == m_pressFinish;
        // A link from 5 to 8 dropped on empty chart or folded onto 5 goes back to 5 and 8. One
        // that ran from 5 to 5 and still does is unchanged and stays. Tracking is off, so putting
        // the ends back writes nothing.
        if (!twoBoxes && !unchanged) {
            const bool tracking = std::exchange(m_tracking, false);
            link->setSource(FindBox(m_pressStart));
            link->setDestination(FindBox(m_pressFinish));
            link->setSourcePoint(0);
            link->setDestinationPoint(0);
            m_tracking = tracking;
        }
    }
    updateEditDelete();
}

// Takes the same way as the edit button. In zoom mode it is ignored, because two quick clicks
// there mean two zoom steps.
void TfrmProcessEdit::chartDoubleClick()
{
    if (!editable() || m_sbZoom->isChecked())
        return;
    runCommand(this, [this] { btnEditClick(); });
}

} // namespace vcrm

#include "moc_TfrmProcessEdit.cpp"
