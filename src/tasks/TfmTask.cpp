/*
 * Shows tasks as a grid and as a schedule over one shared dataset, dmTask's cdTask, with a left
 * panel of filters and state labels and a row of detail pages. Filter changes, page changes and
 * writes reported by dmModify end in RefreshTaskList, which opens the list for the current filter,
 * finds the former row again and redraws the schedule. While a row is being edited the reading is
 * put off through m_refreshPending. The constructor builds the controls and loads the stored
 * options; Start must follow, because readings are ignored until it clears Initializing. Adding,
 * editing and copying go through the task editor in EditForm, while a drag in the schedule writes
 * the dates itself through MoveTask.
 */
#include "tasks/TfmTask.h"

#include "core/CommandGuard.h"

#include "controls/DrawnIcons.h"
#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/StoredChoice.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TimeViewRoutines.h"
#include "core/services/IMainWindow.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "platform/util/ColorContrast.h"
#include "forms/TfmSubjectRights.h"
#include "forms/menus/dxGridMenus.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/templates/IDetailPage.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TFramePage.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/widgets/RefillingComboBox.h"
#include "tasks/TScheduleReportLink.h"
#include "tasks/TaskCreation.h"
#include "tasks/TaskScheduleRules.h"
#include "tasks/TdmTask.h"
#include "tasks/TfrmContactInTaskEdit.h"
#include "tasks/TfrmTaskEdit.h"

#include <QScopeGuard>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QLocale>
#include <QRegularExpression>

#include <cstdlib>

namespace vcrm {

namespace {

// The same number selects the section's reports, its detail pages and the extra-information page,
// so these must stay in step.
constexpr int kTasksSection = 4;
const QString kOptionsKey = QStringLiteral("Options\\Task");
// Names the rights table for the template, for the access page and for the GetRights calls that
// decide whether a task may be edited or dragged.
const QString kTaskRights = QStringLiteral("cm_admTaskRight");

// Holds the pointer in a function-local static. The constructor fills it, and the destructor or
// the constructor's guard empties it, so a null means that no section exists.
TfmTask*& liveSection()
{
    static TfmTask* section = nullptr;
    return section;
}

QString tr_(const char* key)
{
    return TranslateText(QString::fromLatin1(key));
}

// Gives 0 both for a null value and for a column the dataset lacks, which is why callers test for
// "> 0" before they use an id. It reads the current row only.
qint64 idOf(const DataSet& d, const char* field)
{
    const Field* f = d.findField(QString::fromLatin1(field));
    return !f || f->isNull() ? 0 : f->asInteger();
}

// The order matters: emptiness is asked only of an open dataset. Callers rely on this to treat a
// closed list and an empty one alike.
bool hasRows(const DataSet& d)
{
    return d.isActive() && !d.isEmpty();
}

// Does nothing without a main window. The id is narrowed to int, because that is what the request
// carries.
void openInSection(const char* Button, qint64 Id)
{
    TSectionRequest request;
    request.id = int(Id);
    if (IMainWindow* window = MainWindow())
        window->OpenSection(QString::fromLatin1(Button), request);
}

void openContact(qint64 Id)
{
    if (IMainWindow* window = MainWindow())
        window->OpenContacts(int(Id), 0);
}

// The hourglass while the list is read.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each set needs its own restore. Leaving that to the
    // destructor keeps the pair complete when the reading throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The participants of the current task with their commands and go-to menu.
class TTaskParticipantsPage : public TFramePage
{
public:
    // Builds the buttons, the grid and its menu, then wires them to dmTask's participant list. The
    // list is not opened here: the SetShow callback does that each time the page is given a task,
    // and update() then sets the buttons to match.
    explicit TTaskParticipantsPage(TWebTabSheet& Sheet)
        : TFramePage(Sheet)
    {
        auto* buttons = new QHBoxLayout;
        const auto make = [this, buttons](const char* name, const char* caption) {
            auto* b = new TWebStyleButton(this);
            b->setObjectName(QString::fromLatin1(name));
            b->setCaption(tr_(caption));
            buttons->addWidget(b);
            return b;
        };
        m_new = make("btnNewContactInTask", "Add...");
        m_delete = make("btnDeleteContactInTask", "Delete...");
        m_copy = make("btnCopyContactInTask", "Copy...");
        m_edit = make("btnChangeContactInTask", "Edit...");
        buttons->addStretch();
        static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("grdContactInTask"));
        m_grid->setKeyField(QStringLiteral("ID"));
        m_grid->setMultiSelect(true);
        const struct
        {
            const char* field;
            const char* caption;
            bool visible;
        } columns[] = {{"ContactName", "Contact", true},  {"RoleName", "Role", true},
                       {"Description", "Description", true}, {"CompanyName", "Company", true},
                       {"IsWorker", "Worker", false},     {"Phone1", "Phone 1", true},
                       {"EmailAddress1", "E-mail", true}};
        for (const auto& c : columns) {
            GridColumn column;
            column.fieldName = QString::fromLatin1(c.field);
            column.caption = tr_(c.caption);
            column.visible = c.visible;
            column.width = 150;
            // The column starts hidden, yet its value matters to the row: the style hook below
            // asks the grid for IsWorker by name to colour employees.
            if (column.fieldName == QLatin1String("IsWorker")) {
                column.kind = ColumnKind::Check;
                column.checkShowsText = true;
            }
            m_grid->addColumn(column);
        }
        m_grid->setDataSet(&dmTask->cdContactInTask());
        // employees in navy, odd rows shaded
        m_grid->setCellStyleHook([this](GridCellStyle& cell) {
            // The shading is applied first, for every cell; the navy text follows only on
            // unselected data rows, so a selected row keeps its own text colour.
            GetGridRowColor(*m_grid, cell, cell.background);
            if (cell.rowKind == GridRowKind::Data && !cell.selected
                && m_grid->valueAt(cell.sourceRow, QStringLiteral("IsWorker")).toInt() == 1)
                cell.textColor = QColor(0, 0, 128);
        });
        Host(m_grid);

        m_menu = new QMenu(this);
        m_goContact = m_menu->addAction(tr_("Go to contact..."));
        m_goContact->setObjectName(QStringLiteral("pmiGoToContact"));
        m_goCompany = m_menu->addAction(tr_("Go to company..."));
        m_goCompany->setObjectName(QStringLiteral("pmiGoToContactCompany"));
        m_menu->setDefaultAction(m_goContact);
        AttachGridPopupMenu(m_grid, m_menu, [this] { update(); });
        connect(m_goContact, &QAction::triggered, this, [this] {
            runCommand(this, [this] {
                const DataSet& list = dmTask->cdContactInTask();
                if (hasRows(list) && idOf(list, "Contact_id") > 0)
                    openContact(idOf(list, "Contact_id"));
            });
        });
        connect(m_goCompany, &QAction::triggered, this, [this] {
            runCommand(this, [this] {
                const DataSet& list = dmTask->cdContactInTask();
                if (hasRows(list) && idOf(list, "Company_id") > 0)
                    openInSection("bCompany", idOf(list, "Company_id"));
            });
        });

        // The list is closed before the id is looked at, so with id 0 it stays closed and the
        // former task's participants do not linger. Editing needs both the caller's permission and
        // a real task.
        SetShow([this](bool editable, qint64 id) {
            m_editable = editable && id > 0;
            m_id = id;
            dmTask->cdContactInTask().close();
            if (id > 0)
                dmTask->OpenParticipants(id);
            update();
        });
        connect(m_new, &QAbstractButton::clicked, this, [this] {
            if (!m_new->isEnabled())
                return;
            if (dmMain)
                dmMain->RefreshLookups();
            ClientDataSet& list = dmTask->cdContactInTask();
            if (!list.isActive())
                dmTask->OpenParticipants(m_id);
            // The new row gets its Task_id before the form opens, so the participant belongs to
            // the task shown. The list may still be closed at this point, hence the opening just
            // above.
            list.insert();
            list.fieldByName(QStringLiteral("Task_id")).setAsInteger(m_id);
            if (EditWithEditForm(dialog(), tr_("msgAddContactToTask"), m_grid, [this] { update(); }, false))
                RefreshGridKeepPosition(m_grid);
            update();
        });
        // Shared by the button and the double click. A double click does not pass through the
        // button's enabled state, so the row check is made here, and without the right to edit the
        // form opens read-only through its last argument.
        const auto edit = [this] {
            if (!hasRows(dmTask->cdContactInTask()))
                return;
            if (dmMain)
                dmMain->RefreshLookups();
            if (EditWithEditForm(dialog(), tr_("msgEditContactInTask"), m_grid, [this] { update(); }, !m_editable))
                RefreshGridKeepPosition(m_grid);
            update();
        };
        connect(m_edit, &QAbstractButton::clicked, this, edit);
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, edit);
        connect(m_copy, &QAbstractButton::clicked, this, [this] {
            if (!m_copy->isEnabled())
                return;
            if (dmMain)
                dmMain->RefreshLookups();
            // As with adding, the lookups are refreshed first so that the form offers current
            // values, and the grid is read again only when the form reports a saved row.
            if (CopyWithEditForm(dialog(), tr_("msgCopyContactInTask"), m_grid, [this] { update(); }, false, false))
                RefreshGridKeepPosition(m_grid);
            update();
        });
        connect(m_delete, &QAbstractButton::clicked, this, [this] {
            if (!m_delete->isEnabled())
                return;
            DeleteGridRecords(m_grid, tr_("msgDoYouWantDelContactFromTask"));
            update();
        });
    }

    DataGrid* grid() const { return m_grid; }
    // The section's rule: adding follows the section's delete button.
    void SetCanAdd(bool On)
    {
        m_canAdd = On;
        update();
    }

private:
    // Made at the first use and owned by the window. The QPointer turns null if the window has
    // destroyed the form, and the next call then makes a new one.
    TfrmEditTemplate* dialog()
    {
        if (!m_dialog)
            m_dialog = new TfrmContactInTaskEdit(window());
        return m_dialog;
    }
    // Hides QWidget::update(), so an unqualified call inside this class sets the buttons and does
    // not ask for a repaint. Row commands need the list in Browse state, which keeps them off
    // while the form inserts or edits; adding needs only m_canAdd and a task.
    void update()
    {
        const ClientDataSet& list = dmTask->cdContactInTask();
        const bool rows = list.isActive() && list.state() == DataSet::State::Browse && !list.isEmpty();
        m_new->setEnabled(m_canAdd && m_id > 0);
        m_delete->setEnabled(rows && m_editable);
        m_copy->setEnabled(rows && m_editable);
        m_edit->setEnabled(rows && m_editable);
        m_goContact->setEnabled(rows);
        m_goCompany->setEnabled(rows && idOf(list, "Company_id") > 0);
    }

    DataGrid* m_grid;
    TWebStyleButton* m_new;
    TWebStyleButton* m_delete;
    TWebStyleButton* m_copy;
    TWebStyleButton* m_edit;
    QMenu* m_menu;
    QAction* m_goContact;
    QAction* m_goCompany;
    QPointer<TfrmEditTemplate> m_dialog;
    bool m_editable = false;
    bool m_canAdd = false;
    // 0 while no task is shown; a new participant is attached to this id.
    qint64 m_id = 0;
};

} // namespace

// The order of the build steps counts. The filter controls come first, then the schedule, because
// the scale's handler needs m_timeView; the stored options follow, and only then the detail pages
// and the status labels, whose building ends in UpdateButtons.
TfmTask::TfmTask(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmTask"))
{
    liveSection() = this;
    // a constructor that throws (the section's data unreadable) leaves no
    // dangling live section behind
    auto taken = qScopeGuard([this] {
        if (liveSection() == this)
            liveSection() = nullptr;
    });
    SetCaption(tr_("fcTasks"));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Task).pixmap(32, 32));
    buildColumns();
    dsMain()->setDataSet(&dmTask->cdTask());
    RightsTable = kTaskRights;
    grdData()->setKeyField(QStringLiteral("ID"));
    grdData()->setMultiSelect(true);
    // DrawTaskGridCell styles the cell first, then the RealWork text is replaced. The stored value
    // stays in minutes: 125 is shown as "2:05", and a null shows an empty cell instead of "0:00".
    grdData()->setCellStyleHook([this](GridCellStyle& cell) {
        DrawTaskGridCell(*grdData(), cell);
        // the minutes worked read as hours and minutes
        if (cell.rowKind == GridRowKind::Data && cell.column >= 0 && cell.column < grdData()->columnCount()
            && grdData()->column(cell.column).fieldName == QLatin1String("RealWork")) {
            const QVariant minutes = grdData()->valueAt(cell.sourceRow, QStringLiteral("RealWork"));
            cell.text = minutes.isNull() ? QString() : WorkText(minutes.toInt());
        }
    });
    tsMain()->setCaption(tr_("Tasks list"));

    buildDataPanel();
    buildTopBar();
    buildSchedule();
    buildGoToItems();

    // the stored options; both boxes ticked and the hour scale by default
    m_showOverdue->setChecked(ReadRegistryInteger(kOptionsKey, QStringLiteral("ShowAllNonComplete"), 1) != 0);
    m_showFuture->setChecked(ReadRegistryInteger(kOptionsKey, QStringLiteral("ShowAllFutureTask"), 1) != 0);
    // The index is clamped to the six entries of the scale box, so a stored 9 gives 5 (one hour)
    // and a stored -3 gives 0 (five minutes).
    m_scale->setCurrentIndex(std::clamp(ReadRegistryInteger(kOptionsKey, QStringLiteral("Scale"), 5), 0, 5));
    // Called directly because the combo box emits no change when the stored index equals the one
    // it already has, as with a stored 0, and the view would then keep its own scale.
    SetTimeViewScale(*m_timeView, m_scale->currentIndex());
    // Until now saveTaskOption returned at once, so ticking the boxes from the stored options did
    // not write them back. From here on a change by the user is stored.
    m_optionsLoaded = true;
    buildDetailPages();
    BuildStatusPanel();

    // the page chosen reads what it shows: a failure is told in a box
    connect(pcMain(), &TWebPageControl::changed, this, [this] {
        // The two pages show different rows of the same dataset, tasks or appointments, so a
        // change of page needs a new filter and a new reading.
        runCommand(this, [this] { RefreshTaskList(); });
        UpdateButtons();
    });
    connect(dmTask, &TdmTask::taskStatesChanged, this, [this] { BuildStatusPanel(); });
    // tasks written elsewhere (a synchronisation, a reminder, the timer, a
    // script, another section): the list's copy is stale; a save of the
    // list's own row is the one being edited and is read after the editor
    if (dmModify) {
        connect(dmModify, &TdmModify::recordsChanged, this, [this](const QString& table) {
            if (table.compare(QLatin1String("cm_Task"), Qt::CaseInsensitive) != 0 || dmTask->cdTask().isEditing())
                return;
            // The mark is set before the visibility check, so a hidden section remembers that its
            // rows are stale and showEvent reads them later.
            m_refreshPending = true;
            if (!isVisible() || m_refreshQueued)
                return; // read when next shown, or already on its way
            // Several writes before the event loop runs again lead to one reading: the first
            // queues it and the rest find the flag set. The flag is cleared before the reading
            // starts, so a change that arrives during it can queue another.
            m_refreshQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_refreshQueued = false;
                // Both conditions are tested again because things may have changed since the call
                // was queued: another path may have read the list already, or the section may have
                // been hidden.
                if (m_refreshPending && isVisible())
                    RefreshIfNotEditing();
            });
        });
    }
    // The construction succeeded, so the guard must not clear the pointer; from here the
    // destructor does it.
    taken.dismiss();
}

// Catches up with changes that arrived while the section was hidden. If a row is being edited the
// mark stays set, and the reading happens after the editor closes.
void TfmTask::showEvent(QShowEvent* event)
{
    TfmInnerTemplate::showEvent(event);
    if (m_refreshPending && !dmTask->cdTask().isEditing())
        RefreshTaskList();
}

TfmTask::~TfmTask()
{
    // Cleared only when the pointer still names this object, so the end of an older section does
    // not erase a newer one.
    if (liveSection() == this)
        liveSection() = nullptr;
    // creation without the section makes its own editor again
    if (TaskCreationHost().Editor == EditForm)
        SetTaskCreationHost({});
}

TfmTask* TfmTask::Instance()
{
    return liveSection();
}

// Lends the section's editor, grid and callbacks to task creation. The callbacks capture this
// section, so the destructor has to withdraw the host before they could reach a destroyed object.
// It is called from Start, once EditForm has been set.
void TfmTask::installCreationHost()
{
    TTaskCreationHost host;
    host.Editor = qobject_cast<TfrmTaskEdit*>(EditForm);
    host.Grid = grdData();
    host.AddCaption = AddCaption;
    host.ShowListPage = [this] {
        // a task added from the schedule stays on it
        if (auto* editor = qobject_cast<TfrmTaskEdit*>(EditForm); editor && editor->NewTaskInSchedule)
            return;
        if (ScheduleShown())
            ShowSchedule(false);
    };
    // The row's dependants are brought up to date first; the schedule is redrawn only when it is
    // the page in view, since choosing that page later fills it anyway.
    host.RecordChanged = [this] {
        CurrentRowChanged(true);
        if (ScheduleShown())
            FillSchedule();
    };
    host.ProcessFileAttached = [this](qint64) {
        if (DetailsPanel())
            if (TWebTabSheet* files = DetailsPanel()->Page(QStringLiteral("tsFile")))
                pcDetail()->setActivePage(files);
    };
    SetTaskCreationHost(host);
}

// ID, isFinish, isStart and Color are both hidden and closed to customizing, so the user cannot
// bring them up as columns. The columns holding a date with a time carry tag 1, the others 0.
void TfmTask::buildColumns()
{
    const struct
    {
        const char* field;
        const char* caption;
        bool visible;
        bool customizable;
        int tag;
    } columns[] = {{"ID", "ID", false, false, 0},
                   {"PriorityName", "Priority", true, true, 0},
                   {"TypeName", "Type", false, true, 0},
                   {"Name", "TaskName", true, true, 0},
                   {"EndDateTime", "End", true, true, 1},
                   {"StartDateTime", "Start", false, true, 1},
                   {"CompletedDateTime", "Completed", false, true, 1},
                   {"DonePercent", "Done %", true, true, 0},
                   {"ResultName", "Result", false, true, 0},
                   {"SaleName", "Project", false, true, 0},
                   {"StateName", "State", false, true, 0},
                   {"isFinish", "isFinish", false, false, 0},
                   {"isStart", "isStart", false, false, 0},
                   {"Color", "Color", false, false, 0},
                   {"ResponsibleName", "Responsible", true, true, 0},
                   {"DepartmentName", "Department", false, true, 0},
                   {"ProcessName", "Process", false, true, 0},
                   {"ProcessItemName", "Process step", false, true, 0},
                   {"CreatorName", "Creator", true, true, 0},
                   {"RealWork", "Worked time", true, true, 0},
                   {"StartCounter", "Timer started", false, true, 1},
                   {"CompanyName", "Company", false, true, 0},
                   {"MarketingEventName", "Marketing event", false, true, 0},
                   {"CreateDate", "Created", false, true, 1},
                   {"ResultDetails", "Result details", false, true, 0}};
    for (const auto& c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c.field);
        column.caption = tr_(c.caption);
        column.visible = c.visible;
        column.customizable = c.customizable;
        column.tag = c.tag;
        if (column.fieldName == QLatin1String("Name"))
            column.width = 260;
        grdData()->addColumn(column);
    }
}

// The controls are filled before their signals are connected, so adding the first scale entry,
// which moves the combo box from no index to 0, does not run a handler while m_timeView does not
// exist yet.
void TfmTask::buildDataPanel()
{
    TWebPanel* data = AddLeftPanel(QStringLiteral("Data"), QStringLiteral("fmTask\\Date"));
    data->setObjectName(QStringLiteral("pnlActionsData"));
    auto* box = new QWidget(data);
    auto* form = new QFormLayout(box);
    m_from = new QDateEdit(QDate::currentDate(), box);
    m_from->setObjectName(QStringLiteral("edtFrom"));
    m_to = new QDateEdit(QDate::currentDate(), box);
    m_to->setObjectName(QStringLiteral("edtTo"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(shortDateFormat());
    }
    m_period = new QComboBox(box);
    m_period->setObjectName(QStringLiteral("edtPeriod"));
    // The blank entry takes index 0 and stands for "no known period". It also makes the index of
    // every other entry equal to its period number, from 1 for Today to 6 for Next week, which
    // ChoosePeriod and updatePeriodPicker depend on.
    m_period->addItem(QString());
    for (const char* item : {"Today", "Yesterday", "Tomorrow", "Last week", "Current week", "Next week"})
        m_period->addItem(tr_(item));
    m_showOverdue = new QCheckBox(tr_("All overdued"), box);
    m_showOverdue->setObjectName(QStringLiteral("dxShowAllNonComplete"));
    m_showFuture = new QCheckBox(tr_("All future"), box);
    m_showFuture->setObjectName(QStringLiteral("dxShowAllFuture"));
    m_scale = new QComboBox(box);
    m_scale->setObjectName(QStringLiteral("edtScale"));
    // The position in this list is what gets stored as the Scale option and passed to
    // SetTimeViewScale, so a changed order would give stored choices another meaning.
    for (const char* item : {"5 minutes", "6 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"})
        m_scale->addItem(tr_(item));
    form->addRow(tr_("Show data from:"), m_from);
    form->addRow(tr_("till:"), m_to);
    form->addRow(tr_("Period:"), m_period);
    form->addRow(tr_("Show:"), m_showOverdue);
    form->addRow(QString(), m_showFuture);
    form->addRow(tr_("Shedule scale:"), m_scale);
    data->contentLayout()->addWidget(box);

    m_statusPanel = AddLeftPanel(QStringLiteral("Change status to..."), QStringLiteral("TaskForm\\pnlStatus"));
    m_statusPanel->setObjectName(QStringLiteral("pnlStatus"));
    auto* scroll = new QScrollArea(m_statusPanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_statusBox = new QWidget;
    m_statusBox->setObjectName(QStringLiteral("sbStatus"));
    m_statusBox->setAutoFillBackground(true);
    QPalette palette = m_statusBox->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_statusBox->setPalette(palette);
    auto* labels = new QVBoxLayout(m_statusBox);
    labels->setContentsMargins(6, 4, 6, 4);
    labels->setSpacing(2);
    // The stretch stays last: BuildStatusPanel inserts its labels at positions counted from 0, in
    // front of it, which keeps them together at the top.
    labels->addStretch();
    scroll->setWidget(m_statusBox);
    m_statusPanel->contentLayout()->addWidget(scroll);

    TWebPanel* reports = AddLeftPanel(QStringLiteral("Reports"), QStringLiteral("TaskForm\\Reports"));
    reports->setObjectName(QStringLiteral("pnlReport"));
    m_reports = new TfmSectionReportsTemplate(reports, [] {});
    m_reports->SetChapter(kTasksSection);
    m_reports->Initialize();

    // The activated signal comes only from the user's choice. When updatePeriodPicker sets the
    // index to match the dates, it therefore does not come back as a chosen period.
    connect(m_period, &QComboBox::activated, this, [this](int index) { ChoosePeriod(index); });
    connect(m_from, &QDateEdit::dateChanged, this, [this] { datesChanged(m_from); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { datesChanged(m_to); });
    // each choice stores only itself: the others may have been changed by
    // another instance of the program meanwhile; a choice that could not be
    // stored is shown as stored again
    for (const auto& [box, name] : {std::pair{m_showOverdue, "ShowAllNonComplete"}, {m_showFuture, "ShowAllFutureTask"}})
        connect(box, &QCheckBox::toggled, this, [this, box, name = QString::fromLatin1(name)](bool on) {
            runCommand(this, [&] {
                StoreTick(box, on, [&] { saveTaskOption(name, on ? 1 : 0); });
                RefreshTaskList();
            });
        });
    // When the new scale cannot be stored, the second callback puts the combo box back to
    // m_shownScale, the scale in use before this change.
    connect(m_scale, &QComboBox::currentIndexChanged, this, [this](int index) {
        runCommand(this, [&] {
            StoreShownChoice(
                m_scale, [&] { saveTaskOption(QStringLiteral("Scale"), index); },
                [this] { m_scale->setCurrentIndex(m_shownScale); });
            m_shownScale = index;
            SetTimeViewScale(*m_timeView, index);
        });
    });
}

void TfmTask::buildTopBar()
{
    auto* bar = new QWidget(pnlMainArea());
    bar->setObjectName(QStringLiteral("pnlContact"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    m_contactLabel = new QLabel(tr_("Show tasks with participant:"), bar);
    // The list of workers is asked for again by the box itself through this callback, while Start
    // fills it once without forcing a new reading.
    auto* contact = new RefillingComboBox(bar);
    // workers other users added or deleted since are offered as stored now
    contact->setRefill([this] { fillUsers(true); });
    m_contact = contact;
    m_contact->setObjectName(QStringLiteral("edtContact"));
    m_contact->setMinimumWidth(220);
    m_allUsers = new QCheckBox(tr_("All users"), bar);
    m_allUsers->setObjectName(QStringLiteral("dxAllContact"));
    row->addWidget(m_contactLabel);
    row->addWidget(m_contact);
    row->addWidget(m_allUsers);
    row->addStretch();
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar goes above the pages at position 0. Only the page control gets a stretch factor, so
    // it takes the extra height and the bar keeps its own.
    auto* area = static_cast<QVBoxLayout*>(pnlMainArea()->layout());
    area->insertWidget(0, bar);
    area->setStretchFactor(pcMain(), 1);
    // the list read again: a server that fails it is told by the command,
    // and the tick goes on painting its state
    connect(m_contact, &QComboBox::activated, this, [this] {
        if (m_contact->currentData().isValid() && !m_contact->currentText().isEmpty())
            runCommand(this, [this] {
                RefreshTaskList();
                CurrentRowChanged(true);
            });
    });
    // The participant box is greyed but keeps its choice, so clearing the tick returns to the same
    // person. participantId gives 0 while the tick is set, whatever the box shows.
    connect(m_allUsers, &QCheckBox::toggled, this, [this](bool on) {
        m_contact->setEnabled(!on);
        m_contactLabel->setEnabled(!on);
        runCommand(this, [this] {
            RefreshTaskList();
            CurrentRowChanged(true);
        });
    });
}

// Refills the box and keeps the chosen person by id, not by position, since the rows may have
// moved. If that person is gone, findData gives -1, nothing is selected and participantId falls
// back to the user logged in. Without dmAdmin the box ends up empty.
void TfmTask::fillUsers(bool Reread)
{
    const QVariant current = m_contact->currentData();
    if (dmAdmin) {
        if (Reread)
            dmAdmin->RereadUserLists();
        else
            dmAdmin->RefreshUserLists();
    }
    // Clearing and refilling change the index several times; the blocker keeps those passing
    // states from being signalled as choices.
    const QSignalBlocker block(m_contact);
    m_contact->clear();
    if (!dmAdmin)
        return;
    SqlQuery& users = dmAdmin->qrAdmUser();
    if (!users.isActive())
        return;
    for (users.first(); !users.eof(); users.next())
        m_contact->addItem(users.fieldByName(QStringLiteral("Name")).asString(),
                           users.fieldByName(QStringLiteral("ID")).value());
    m_contact->setCurrentIndex(current.isValid() ? m_contact->findData(current) : -1);
}

// Builds the second page: a row of buttons, the time view in a scroll area, the view's event
// handlers and the print link. The view holds no tasks until FillSchedule copies them from the
// list, and its items carry the task id in data(), which the handlers use to find the row again.
void TfmTask::buildSchedule()
{
    m_tsSchedule = new TWebTabSheet(pcMain(), tr_("Shedule"));
    m_tsSchedule->setObjectName(QStringLiteral("tsAppointment"));
    auto* page = new QVBoxLayout(m_tsSchedule);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new QWidget(m_tsSchedule);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(4, 2, 4, 2);
    const auto make = [this, bar, buttons](const char* name, const char* caption) {
        auto* b = new TWebStyleButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(tr_(caption));
        buttons->addWidget(b);
        return b;
    };
    TWebStyleButton* refresh = make("btnRefreshShedule", "Refresh");
    TWebStyleButton* print = make("btnPrintShedule", "Print");
    TWebStyleButton* add = make("btnNew1", "Add...");
    TWebStyleButton* edit = make("btnEdit1", "Edit...");
    TWebStyleButton* remove = make("btnDelete1", "Delete...");
    TWebStyleButton* copy = make("btnCopy1", "Copy...");
    buttons->addStretch();
    // The order here is add, delete, copy, edit, unlike the order on the screen. UpdateButtons
    // pairs this list by index with the list page's buttons in that same order, so the two must be
    // changed together.
    m_scheduleButtons = {add, remove, copy, edit};
    page->addWidget(bar);

    m_scheduleBox = new QScrollArea(m_tsSchedule);
    m_scheduleBox->setObjectName(QStringLiteral("sbTask"));
    m_scheduleBox->setWidgetResizable(true);
    m_scheduleBox->setFrameShape(QFrame::NoFrame);
    m_scheduleBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_timeView = new TRBTimeView;
    m_timeView->setObjectName(QStringLiteral("twTask"));
    m_scheduleBox->setWidget(m_timeView);
    page->addWidget(m_scheduleBox, 1);

    TRBTimeView& v = *m_timeView;
    v.setOptions(TRBTVOptions(tvoTimeSelection) | tvoMutipleDaySelection | tvoItemsSelection | tvoShowDaysGapCover
                 | tvoItemsAboveMark | tvoItemsBelowMark);
    v.setDaysGapCoverColor(0xE6BFB3);
    v.setDaysGapWidth(5);
    v.setHintsOptions(TRBTVHintsOptions(hoItemStartDrag) | hoItemEndDrag | hoItemDrag);
    v.setCustomDrawOptions(cdoItems);
    v.setDragOptions(TRBTVDragOptions(doItemStart) | doItemStartToOtherDay | doItemEnd | doItemEndToOtherDay | doItem
                     | doItemToOtherDay);
    v.setRulerMarkMinutes(TRBTVRulerMarkMinutes::rmm15Minutes);
    v.setSelectResolution(15);
    v.setItemDragResolution(5);
    v.setItemSelectionColor(0xC05B3F);
    v.setTimeSelectionColor(0xE6BFB3);
    v.setWorkingHoursColor(0xF3F7F8);
    v.setColor(0xD9E5E9);
    v.setMinItemLength(15);
    // The view neither edits nor creates items by itself; a double click opens the task editor
    // instead, so the editor's rules apply to every text change.
    v.setClickToEdit(false);
    v.setCreateOnType(false);
    v.setLongCaptionFormat(QStringLiteral("dddd d mmmm yyyy"));
    v.setMediumCaptionFormat(QStringLiteral("ddd d mmm yy"));
    v.setShortCaptionFormat(QStringLiteral("dd/mm/yy"));

    TRBTimeViewEvents& e = v.events();
    e.OnDrawItem = [](TRBTimeView& view, QPainter& canvas, TRBTimeViewItem& item, const QRect& rect) {
        DrawTimeViewItem(view, canvas, item, rect);
    };
    // Makes the clicked task the current row of the list. The commands and the detail pages work
    // on that row, not on the item selected in the view.
    e.OnItemClick = [this](TRBTimeView&, TRBTimeViewItem& item) {
        LocateTask(item.data());
        UpdateButtons();
    };
    e.OnItemDblClick = [this](TRBTimeView&, TRBTimeViewItem& item) {
        const qint64 id = item.data();
        // the editor opens after the view has finished with the click; from
        // the task found on, nothing behind moves the editor off it
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                // Declared before the search so that it covers both finding the task and the whole
                // time the editor is open.
                const DialogInProgress pending;
                if (LocateTask(id))
                    EditRecord();
            },
            Qt::QueuedConnection);
    };
    const auto hint = [](TRBTimeView&, TRBTimeViewItem&, double start, double end, QString& text, int& width) {
        text = DragHint(daysToDateTime(start), daysToDateTime(end));
        width = 300;
    };
    e.OnItemStartDragHint = hint;
    e.OnItemEndDragHint = hint;
    e.OnItemDragHint = hint;
    // the task is written when the drag ends, after the view let go of the item
    const auto dragged = [this](TRBTimeView&, TRBTimeViewItem& item, TRBTVDragMode mode) {
        // The handler is also called during the drag; only its end leads to a save. The id and the
        // times are copied now because the item may have been replaced by a refill before the
        // queued call runs.
        if (mode != TRBTVDragMode::dmEnd)
            return;
        const qint64 id = item.data();
        const QDateTime start = daysToDateTime(item.startTime());
        const QDateTime end = daysToDateTime(item.endTime());
        // a user command: a refused or cancelled save ends it here, told in its box
        QMetaObject::invokeMethod(
            this, [this, id, start, end] { runCommand(this, [&] { MoveTask(id, start, end); }); },
            Qt::QueuedConnection);
    };
    // Moving the start, the end or the whole item all give a new pair of times, so one handler
    // serves the three events.
    e.OnDragItemStart = dragged;
    e.OnDragItemEnd = dragged;
    e.OnDragItem = dragged;
    // tasks have no all-day form
    e.OnDragItemToAllDay = [](TRBTimeView&, TRBTimeViewItem&, bool& allowed) { allowed = false; };

    m_printLink = new TScheduleReportLink(this);
    m_printLink->setObjectName(QStringLiteral("plTask"));
    m_printLink->setComponent(m_timeView);
    m_printLink->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter));

    // the schedule's buttons run as commands: a failure is told in a box
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        runCommand(this, [this] {
            // The id is taken before the reading, because RefreshTaskList refills the view and the
            // selected item may not survive that. The search is quiet, since the task may have
            // left the period.
            TRBTimeViewItem* selected = m_timeView->selectedItem();
            const qint64 id = selected ? selected->data() : 0;
            RefreshTaskList();
            if (id > 0)
                LocateTask(id, true);
        });
    });
    connect(print, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { PrintSchedule(); }); });
    // The schedule's buttons press those of the list page, so both pages run the same command.
    // QAbstractButton::click does nothing on a disabled button, so the list page's state holds
    // here too.
    connect(add, &QAbstractButton::clicked, this, [this] { btnNew()->click(); });
    connect(edit, &QAbstractButton::clicked, this, [this] { btnEdit()->click(); });
    connect(remove, &QAbstractButton::clicked, this, [this] { btnDelete()->click(); });
    connect(copy, &QAbstractButton::clicked, this, [this] { btnCopy()->click(); });
}

// Adds one menu entry for each record a task can refer to. The field name has two uses: the
// command reads the id from it, and it is the key in m_goTo by which UpdateButtons enables the
// entry only when the current task has such an id.
void TfmTask::buildGoToItems()
{
    const struct
    {
        const char* name;
        const char* caption;
        const char* field;
        std::function<void(qint64)> open;
    } items[] = {
        {"pmiGoToCreator", "Go to creator ...", "RecordCreator_id", [](qint64 id) { openContact(id); }},
        {"pmiGoToResponsible", "Go to responsible...", "Manager_ID", [](qint64 id) { openContact(id); }},
        {"pmiGoToCompany", "Go to company...", "Company_id", [](qint64 id) { openInSection("bCompany", id); }},
        {"pmiGoToProject", "Go to project...", "Sale_id", [](qint64 id) { openInSection("bSales", id); }},
        {"pmiGoToMarketingEvent", "Go to marketing event...", "MarketingEvent_id",
         [](qint64 id) { openInSection("bMarketing", id); }},
        {"pmiGoToProcess", "Go to process...", "Process_id", [](qint64 id) { openInSection("bProcess", id); }},
    };
    for (const auto& item : items) {
        QAction* action = pmGrid()->addAction(tr_(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setProperty("field", QString::fromLatin1(item.field));
        // The table is local to this function, so the opener is copied for the lambda. The field
        // name can stay a bare pointer because it points to a string literal, which lives as long
        // as the program.
        const auto open = item.open;
        const char* field = item.field;
        connect(action, &QAction::triggered, this, [this, open, field] {
            runCommand(this, [open, field] {
                const ClientDataSet& list = dmTask->cdTask();
                if (hasRows(list) && idOf(list, field) > 0)
                    open(idOf(list, field));
            });
        });
        m_goTo.insert(QString::fromLatin1(item.field), action);
    }
}

// Hands the panel a factory for each page. The keys are used again elsewhere: UpdateButtons looks
// up "tsContacts" and "tsDescription", and an attached process file brings "tsFile" to the front,
// so a key cannot be renamed here alone.
void TfmTask::buildDetailPages()
{
    const auto page = [](const char* key, const char* caption, int order, DetailPageMaker create) {
        return SectionDetailPage(kTasksSection, QString::fromLatin1(key), QString::fromLatin1(caption), order,
                                 std::move(create));
    };
    std::vector<TDetailPageFactory> pages;
    pages.push_back(page("tsContacts", "dContact", 10, [this](TWebTabSheet& sheet) {
        auto* p = new TTaskParticipantsPage(sheet);
        // The page takes the current state of the delete button when it is made; UpdateButtons can
        // only reach it once it exists.
        p->SetCanAdd(btnDelete()->isEnabled());
        return p;
    }));
    pages.push_back(page("tsAddInfo", "dProfile", 20, AddInfoPageMaker(QStringLiteral("cm_TaskInfo"), kTasksSection)));
    pages.push_back(page("tsFile", "dFile", 30, FilesPageMaker(QStringLiteral("cm_FileInTask"), [](TfmFile& files) {
                             files.setObjectName(QStringLiteral("fmTaskFile"));
                         })));
    pages.push_back(page("tsDescription", "dDescription", 40, DescriptionPageMaker(QStringLiteral("cm_task"))));
    pages.push_back(page("tsRights", "dAccess", 50, RightsPageMaker(kTaskRights, [this] { return grdData(); })));
    CreateDetailsPanel(kTasksSection, std::move(pages));
    connect(DetailsPanel(), &TDetailsPanel::ActivePageChanged, this, [this] { UpdateButtons(); });
}

// Runs once after construction. The user and the dates are set while Initializing still holds back
// every reading; then the flag is cleared and a single reading covers them all.
void TfmTask::Start()
{
    // the editor and the captions are set now: creation runs in the section
    installCreationHost();
    fillUsers(false);
    {
        // Without the blockers each date would run datesChanged, which could compare the new start
        // with the old end and warn about a range nobody chose.
        const QSignalBlocker a(m_from);
        const QSignalBlocker b(m_to);
        m_from->setDate(QDate::currentDate());
        m_to->setDate(QDate::currentDate());
    }
    updatePeriodPicker();
    // Looks for the user logged in with a 64-bit id first and, if that finds nothing, with an int.
    // If both fail nothing is selected, and participantId still answers with that user.
    m_contact->setCurrentIndex(m_contact->findData(QVariant(qint64(CurrentUserID))));
    if (m_contact->currentIndex() < 0)
        m_contact->setCurrentIndex(m_contact->findData(QVariant(int(CurrentUserID))));
    Initializing = false;
    RefreshTaskList();
    CurrentRowChanged(true);
}

// 0 is the filter's value for everybody's tasks, so it is given only for the "All users" tick and
// not for an empty participant box.
qint64 TfmTask::participantId() const
{
    if (m_allUsers->isChecked())
        return 0;
    const QVariant id = m_contact->currentData();
    // no user chosen: the user logged in
    return id.isValid() ? id.toLongLong() : qint64(CurrentUserID);
}

bool TfmTask::ScheduleShown() const
{
    return pcMain()->activePage() == m_tsSchedule;
}

// Setting the other page makes the page control signal a change, and the handler connected in the
// constructor then reads the list for that page.
void TfmTask::ShowSchedule(bool On)
{
    pcMain()->setActivePage(On ? m_tsSchedule : tsMain());
}

// The single place where the section reads its list. It does nothing before Start or while two
// dates are being set together, and during an edit it only notes that a reading is due, because
// reopening the dataset would take the row from under the editor.
void TfmTask::RefreshTaskList()
{
    if (Initializing || m_periodChanging)
        return;
    ClientDataSet& list = dmTask->cdTask();
    if (list.isEditing()) {
        // the edit finishes first; the list is read after it
        m_refreshPending = true;
        return;
    }
    WaitCursor wait;
    // The id is remembered before the dataset is reopened and searched for afterwards. If the task
    // no longer meets the filter the search fails, and the list stays on the row it has.
    const qint64 current = hasRows(list) ? idOf(list, "ID") : 0;
    TTaskListFilter filter;
    filter.From = m_from->date();
    filter.To = m_to->date();
    filter.ShowAllOverdue = m_showOverdue->isChecked();
    filter.ShowAllFuture = m_showFuture->isChecked();
    filter.ParticipantId = participantId();
    // Which page is shown decides the filter: the schedule holds rows with isAppointment = 1 and
    // the list those with isTask = 1. A task with both marks appears on both pages.
    list.setFilter(ScheduleShown() ? QStringLiteral("isAppointment = 1") : QStringLiteral("isTask = 1"));
    list.setFiltered(true);
    // a list too large to read whole opens in simple mode (each task listed
    // once: the list folds the rows its participants multiply)
    dmTask->OpenTaskList(filter, {}, [this](SqlQuery& Query) {
        OpenLargeListSimple(*grdData(), Query, QStringLiteral("cm_Task"));
    });
    // Reset only after the opening succeeded. When it throws, a reading that was pending stays
    // pending and is tried again later.
    m_refreshPending = false;
    if (current > 0 && list.isActive())
        list.locate(QStringLiteral("ID"), current);
    if (ScheduleShown())
        FillSchedule();
    CurrentRowChanged(true);
    UpdateButtons();
}

// Notes the change during an edit even when RefreshTaskList would have returned before its own
// check of the edit.
void TfmTask::RefreshIfNotEditing()
{
    if (dmTask->cdTask().isEditing())
        m_refreshPending = true;
    else
        RefreshTaskList();
}

void TfmTask::FillSchedule()
{
    SetTimeViewScale(*m_timeView, m_scale->currentIndex());
    ClientDataSet& list = dmTask->cdTask();
    if (!list.isActive()) {
        m_timeView->Items().Clear();
        return;
    }
    // The range runs from midnight of the first day to midnight after the last one. With both
    // dates on 5 March it is 5 March 0:00 to 6 March 0:00, a full day rather than an empty span.
    FillTimeView(*m_timeView, list, dateTimeToDays(QDateTime(m_from->date(), QTime(0, 0))),
                 dateTimeToDays(QDateTime(m_to->date().addDays(1), QTime(0, 0))));
}

// Throws away the old labels and makes one for each state in the dictionary's order. It runs from
// the constructor and again whenever dmTask reports that a state was written or deleted.
void TfmTask::BuildStatusPanel()
{
    auto* layout = static_cast<QVBoxLayout*>(m_statusBox->layout());
    for (TWebStyleLabel* label : m_statusBox->findChildren<TWebStyleLabel*>(Qt::FindDirectChildrenOnly))
        delete label;
    ClientDataSet& states = dmTask->cdTaskState();
    if (!states.isActive()) {
        try {
            states.open();
        } catch (const Error&) {
            return; // no connection yet: built again when the states change
        }
    }
    int position = 0;
    for (states.first(); !states.eof(); states.next()) {
        auto* label = new TWebStyleLabel(m_statusBox);
        label->setObjectName(QStringLiteral("lblState%1").arg(idOf(states, "ID")));
        label->setCaption(states.fieldByName(QStringLiteral("Name")).asString());
        label->setAutoSize(true);
        label->setColor(WinColors::White);
        // A null colour becomes black; any other is adjusted for reading on the label's white
        // background.
        const Field& color = states.fieldByName(QStringLiteral("Color"));
        // a state's white (a new database's "New") would vanish on the label
        const WinColor textColor =
            color.isNull() ? WinColors::Black
                           : colorToWin(ReadableTextColor(colorFromWin(WinColor(color.asInteger())),
                                                          colorFromWin(WinColors::White)));
        label->setFontColor(textColor);
        label->setActiveFont({label->font(), textColor});
        label->setCursor(Qt::PointingHandCursor);
        label->setProperty("StateId", idOf(states, "ID"));
        // Copied into a local for the click handler: the dataset's cursor has moved on by the time
        // a label is clicked, so the handler cannot read the id from it.
        const qint64 id = idOf(states, "ID");
        connect(label, &QAbstractButton::clicked, this, [this, id] { runCommand(this, [this, id] { statusLabelClick(id); }); });
        layout->insertWidget(position++, label, 0, Qt::AlignTop | Qt::AlignLeft);
        label->loaded();
    }
    states.first();
    // New labels start enabled; this call gives them the state that the current task's rights ask
    // for.
    UpdateButtons();
}

// Changes the state through the editor, not by a direct write, so the user can complete or cancel
// the change there. Clicking the state the task already has only shows a message.
void TfmTask::statusLabelClick(qint64 StateId)
{
    // the state is the clicked task's: nothing behind moves the editor off it
    const DialogInProgress pending;
    const ClientDataSet& list = dmTask->cdTask();
    if (!hasRows(list))
        return;
    if (idOf(list, "TaskState_ID") == StateId) {
        ShowMessageDlg(FormatPercentS(tr_("msgTaskAlreadyInState%s"),
                                      {list.fieldByName(QStringLiteral("StateName")).asString()}),
                       mtInformation, MsgButtons::OK, 0);
        return;
    }
    auto* editor = qobject_cast<TfrmTaskEdit*>(EditForm);
    if (!editor)
        return;
    // The wanted state is passed to the editor in these two fields before it opens. The pending
    // mark is taken back once EditRecord returns, even when no editor was opened, so the next
    // ordinary edit does not inherit the state.
    editor->PresetStateId = StateId;
    editor->PresetStatePending = true;
    EditRecord();
    editor->PresetStatePending = false;
}

// Searches only the list as it is opened now. Success makes the row current and updates what
// depends on it; failure leaves the row alone and is told to the user unless Quiet is set.
bool TfmTask::LocateTask(qint64 Id, bool Quiet)
{
    ClientDataSet& list = dmTask->cdTask();
    if (Id > 0 && list.isActive() && list.locate(QStringLiteral("ID"), Id)) {
        CurrentRowChanged();
        return true;
    }
    if (!Quiet)
        ShowMessageDlg(tr_("Task not localed"), mtInformation, MsgButtons::OK, 0);
    return false;
}

void TfmTask::SaveDescription()
{
    PostRichText();
}

// Both dates are set with the flag up, so they cause one reading and not two. Passing m_to makes
// the end date win in a reversed range: from 10 May to 5 May gives the warning, and the start
// becomes 5 May as well.
void TfmTask::SetDates(const QDate& From, const QDate& To)
{
    m_periodChanging = true;
    m_from->setDate(From);
    m_to->setDate(To);
    m_periodChanging = false;
    datesChanged(m_to);
}

void TfmTask::ChoosePeriod(int Item)
{
    if (Item < 1 || Item > 6)
        return;
    // the items are the first six periods of the program's period list
    QDateTime from(m_from->date(), QTime());
    QDateTime to(m_to->date(), QTime());
    GetPeriodDates(Item, from, to);
    m_periodChanging = true;
    m_from->setDate(from.date());
    m_to->setDate(to.date());
    m_periodChanging = false;
    // Null says that neither date was edited by hand, so the check for a reversed range is
    // skipped; the list is still read and the picker updated.
    datesChanged(nullptr);
}

// A person who is not in the box leaves the filter as it was. While "All users" is ticked the
// choice is made but has no effect on the rows, because participantId answers 0.
void TfmTask::SetParticipant(qint64 ContactId)
{
    int index = m_contact->findData(QVariant(ContactId));
    if (index < 0)
        index = m_contact->findData(QVariant(int(ContactId)));
    if (index < 0)
        return;
    m_contact->setCurrentIndex(index);
    RefreshTaskList();
    CurrentRowChanged(true);
}

// The reading comes from the box's toggled signal, so setting the state it already has reads
// nothing.
void TfmTask::SetAllUsers(bool On)
{
    m_allUsers->setChecked(On);
}

// The date just edited is kept and the other one follows it. With 3 to 7 May shown, a start of 9
// May makes the end 9 May too. The other field is set with its signals blocked, otherwise this
// method would be entered again for it.
void TfmTask::datesChanged(QDateEdit* Changed)
{
    if (m_periodChanging)
        return;
    if (Changed && m_to->date() < m_from->date()) {
        ShowMessageDlg(tr_("msgNeedValidDateRange"), mtWarning, MsgButtons::OK, 0);
        QDateEdit* other = Changed == m_from ? m_to : m_from;
        const QSignalBlocker block(other);
        other->setDate(Changed->date());
    }
    RefreshTaskList();
    updatePeriodPicker();
}

// The reverse of ChoosePeriod: if the two dates happen to form one of the six listed periods it is
// shown, otherwise the blank entry is, also when FindPeriod knows a period with a higher number.
void TfmTask::updatePeriodPicker()
{
    const int period = FindPeriod(QDateTime(m_from->date(), QTime()), QDateTime(m_to->date(), QTime()));
    m_period->setCurrentIndex(period >= 1 && period <= 6 ? period : 0);
}

void TfmTask::saveTaskOption(const QString& Name, int Value)
{
    if (!m_optionsLoaded)
        return;
    WriteRegistryInteger(kOptionsKey, Name, Value);
}

// Applies the period and the participant of the request first, then looks for the task in that
// list. Only if it is missing there is the view widened, so a task already listed does not disturb
// the user's filter. False means the task could not be shown.
bool TfmTask::OpenRequest(const TSectionRequest& Request)
{
    if (Request.periodStart.isValid() && Request.periodEnd.isValid())
        SetDates(Request.periodStart.date(), Request.periodEnd.date());
    if (Request.contactId > 0)
        SetParticipant(Request.contactId);
    if (!Request.hasRecord())
        return true;
    if (LocateTask(Request.id, true))
        return true;
    // not listed: everybody's tasks over a period that holds the task's days
    SqlQuery q(&dmConnection->ADOConnection());
    q.setSql(QStringLiteral("SELECT StartDateTime, EndDateTime, isTask, isAppointment FROM cm_Task WHERE ID = :ID"));
    q.paramByName(QStringLiteral("ID")).setAsInteger(Request.id);
    q.open();
    // No such row is stored, so there is nothing to widen the view for, and the filter is left
    // alone.
    if (q.eof())
        return false;
    const QDate start = q.field(0).isNull() ? m_from->date() : q.field(0).asDateTime().date();
    const QDate end = q.field(1).isNull() ? start : q.field(1).asDateTime().date();
    const bool onList = !q.field(2).isNull() && q.field(2).asInteger() == 1;
    q.close();
    // A task not marked isTask never passes the list page's filter and can only be found on the
    // schedule. If the schedule is already shown the page stays.
    if (!onList && !ScheduleShown())
        ShowSchedule(true);
    {
        // Blocking the signal avoids a reading that SetDates would repeat at once. The handler
        // does not run either, so the label and the box are disabled by hand here.
        const QSignalBlocker block(m_allUsers);
        m_allUsers->setChecked(true);
        m_contact->setEnabled(false);
        m_contactLabel->setEnabled(false);
    }
    // The period only grows. With 10 May shown as both dates and a task from 3 to 4 May, it
    // becomes 3 to 10 May. The search that follows can still fail, for instance when the user has
    // no right to read the task.
    SetDates(std::min(start, m_from->date()), std::max(end, m_to->date()));
    return LocateTask(Request.id, true);
}

// Administrators may edit always. For others the answer is no without a current row; otherwise the
// user's right, the finished mark, the responsible person, the end date and the setting for past
// tasks are gathered for TaskRecordEditable to judge.
void TfmTask::UpdateRecordEditable()
{
    const ClientDataSet& list = dmTask->cdTask();
    RecordEditable = CurrentUserIsAdmin;
    if (CurrentUserIsAdmin || !hasRows(list))
        return;
    TTaskEditRight right;
    right.Rights = dmAdmin ? dmAdmin->GetRights(kTaskRights, idOf(list, "ID"), CurrentUserID) : 0;
    right.PastTaskReadOnly = dmTask->Settings().PastTaskReadOnly;
    right.IsFinished = idOf(list, "isFinish") != 0;
    right.ManagerId = idOf(list, "Manager_ID");
    right.UserId = CurrentUserID;
    const Field& end = list.fieldByName(QStringLiteral("EndDateTime"));
    right.End = end.isNull() ? QDateTime() : end.asDateTime();
    right.Now = QDateTime::currentDateTime();
    RecordEditable = TaskRecordEditable(right);
}

// Puts the task's name into the caption of the detail panel. During an insert or edit it leaves
// the caption alone, so a half-typed name does not appear there.
void TfmTask::RecordChanged()
{
    const ClientDataSet& list = dmTask->cdTask();
    if (list.isActive() && list.state() != DataSet::State::Browse)
        return;
    if (DetailsPanel()) {
        QString caption = u' ' + tr_("History:") + u' ';
        if (hasRows(list)) {
            QString name = list.fieldByName(QStringLiteral("Name")).asString();
            // Tabs and line breaks in a name, codes 9, 10 and 13, become spaces, so the caption
            // stays on one line.
            for (QChar& c : name)
                if (c.unicode() <= 20)
                    c = u' ';
            caption += name;
        }
        SetDetailsCaption(caption);
    }
}

void TfmTask::UpdateButtons()
{
    TfmInnerTemplate::UpdateButtons();
    const ClientDataSet& list = dmTask->cdTask();
    const bool rows = hasRows(list) && list.state() == DataSet::State::Browse;
    // Taken after the base class has done its part. The delete button stands for the right to
    // change the task, and the state labels, the description page and the adding of participants
    // all follow it.
    const bool canChange = btnDelete()->isEnabled();
    for (TWebStyleLabel* label : m_statusBox->findChildren<TWebStyleLabel*>())
        label->setEnabled(canChange);
    if (DetailsPanel()) {
        if (TWebTabSheet* description = DetailsPanel()->Page(QStringLiteral("tsDescription")))
            description->setEnabled(canChange);
        if (auto* participants =
                dynamic_cast<TTaskParticipantsPage*>(DetailsPanel()->Content(QStringLiteral("tsContacts"))))
            participants->SetCanAdd(canChange);
    }
    if (m_reports) {
        m_reports->UpdateMenu();
        m_reports->SetReportsEnabled(rows);
    }
    for (auto it = m_goTo.cbegin(); it != m_goTo.cend(); ++it)
        it.value()->setEnabled(rows && idOf(list, it.key().toLatin1().constData()) > 0);
    // Must keep the order of m_scheduleButtons, since the loop below pairs the two lists by index.
    const QList<TWebStyleButton*> listButtons = {btnNew(), btnDelete(), btnCopy(), btnEdit()};
    for (int i = 0; i < m_scheduleButtons.size(); ++i)
        m_scheduleButtons.at(i)->setEnabled(listButtons.at(i)->isEnabled());
}

void TfmTask::AddRecord()
{
    auto* editor = qobject_cast<TfrmTaskEdit*>(EditForm);
    if (!editor)
        return;
    QVariant start;
    QVariant end;
    // Only a complete selection in the schedule gives the new task its times; a negative start or
    // end counts as none, and both values then stay empty.
    if (ScheduleShown() && m_timeView->selectionStart() >= 0 && m_timeView->selectionEnd() >= 0) {
        start = daysToDateTime(m_timeView->selectionStart());
        end = daysToDateTime(m_timeView->selectionEnd());
    }
    // Read by the ShowListPage callback during creation, which otherwise would switch to the list.
    // It is reset right after, so a task created from another place does not stay on the schedule.
    editor->NewTaskInSchedule = ScheduleShown();
    CreateTask(QVariant(), start, end, QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), true);
    editor->NewTaskInSchedule = false;
    // A pending reading refills the schedule by itself, so the direct refill is needed only when
    // none is waiting.
    if (m_refreshPending)
        RefreshTaskList();
    else if (ScheduleShown())
        FillSchedule();
    UpdateButtons();
}

// The common end of editing and copying. The script, the next process task and the row update
// follow only a saved record, while the pending reading and the buttons are dealt with after a
// cancel too.
void TfmTask::afterEditor(bool Posted, bool Copied)
{
    auto* editor = qobject_cast<TfrmTaskEdit*>(EditForm);
    if (Posted && editor) {
        editor->AddInfoFrame()->SetRecordId(GetCurrentId()); // its values were saved with the task
        // A copy is a new record with rights of its own, and CopyRecord had set RecordEditable to
        // true regardless, so the real answer is worked out now.
        if (Copied)
            UpdateRecordEditable();
        RunScriptMethod(Copied ? QStringLiteral("OnAfterCopy") : QStringLiteral("OnAfterUpdate"), {});
        // The next step of the process is created only when this save finished the task, and after
        // the script has run.
        if (editor->JustFinished)
            CreateNextProcessTask();
        CurrentRowChanged(true);
    }
    if (m_refreshPending)
        RefreshTaskList();
    else if (ScheduleShown())
        FillSchedule();
    UpdateButtons();
}

// Opens the editor on the current row after checking that the row is still stored. A user without
// the right to edit gets the same form read-only. Both local objects, stored and followed, live
// until the method ends and so span the whole time the editor is open.
void TfmTask::EditRecord()
{
    auto* editor = qobject_cast<TfrmTaskEdit*>(EditForm);
    if (!editor || !hasRows(dmTask->cdTask()) || !CurrentRecordStillStored())
        return;
    const RowFoundStored stored = CurrentRecordFoundStored();
    if (dmMain)
        dmMain->RefreshLookups();
    RunScriptMethod(QStringLiteral("OnBeforeUpdate"), {});
    // the editor's rights and values are those of the task it opens on: the
    // one current once the script has run
    editor->RecordEditable = RecordEditable;
    editor->AddInfoFrame()->SetRecordId(GetCurrentId());
    const FollowedWithRecord followed(dmTask->cdTask(), [editor](const Field& f) { return editor->FieldFollows(f); });
    const bool posted = EditWithEditForm(editor, EditCaption, grdData(), [this] { UpdateButtons(); }, !RecordEditable);
    afterEditor(posted, false);
}

void TfmTask::CopyRecord()
{
    auto* editor = qobject_cast<TfrmTaskEdit*>(EditForm);
    if (!editor || !hasRows(dmTask->cdTask()))
        return;
    if (dmMain)
        dmMain->RefreshLookups();
    // The right to change the source task does not matter for a copy, which will be a new record.
    // The extra information gets id 0 because nothing is stored yet; afterEditor gives it the new
    // id after the save.
    RecordEditable = true;
    editor->RecordEditable = true;
    editor->AddInfoFrame()->SetRecordId(0);
    RunScriptMethod(QStringLiteral("OnBeforeCopy"), {});
    const bool posted = CopyWithEditForm(editor, CopyCaption, grdData(), [this] { UpdateButtons(); }, false, false);
    afterEditor(posted, true);
}

void TfmTask::DeleteRecord()
{
    TfmInnerTemplate::DeleteRecord();
    // Deleting may have marked the list stale; otherwise only the schedule has to drop the item.
    if (m_refreshPending)
        RefreshTaskList();
    else if (ScheduleShown())
        FillSchedule();
    CurrentRowChanged(true);
}

QString TfmTask::DragHint(const QDateTime& Start, const QDateTime& End)
{
    // tasks move in minutes: a time format with seconds (the C locale's)
    // loses them, and the times are shown to the nearest minute
    QString time = shortTimeFormat();
    // Removes the seconds together with the separator in front of them: "hh:mm:ss" becomes
    // "hh:mm", and "h:mm:ss AP" becomes "h:mm AP".
    time.remove(QRegularExpression(QStringLiteral("[^hHmaAp]*s+")));
    const QString format = shortDateFormat() + u' ' + time;
    const auto shown = [&format](const QDateTime& value) {
        // Half a minute is added and the seconds are then cut off, which rounds: 10:14:40 becomes
        // 10:15:10 and shows 10:15, while 10:14:20 shows 10:14.
        const QDateTime minute = value.addSecs(30);
        return QLocale().toString(QDateTime(minute.date(), QTime(minute.time().hour(), minute.time().minute())),
                                  format);
    };
    return shown(Start) + QStringLiteral(" - ") + shown(End);
}

// The sign is written separately because the hours alone can lose it: -5 has 0 whole hours and
// still reads "-0:05". Minutes are padded to two digits, so 125 gives "2:05".
QString TfmTask::WorkText(int Minutes)
{
    const int total = std::abs(Minutes);
    return (Minutes < 0 ? QStringLiteral("-") : QString()) + QString::number(total / 60) + u':'
        + QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Writes the dates of a dragged item after checking that the task is listed, still stored and
// allowed to move. Each failure leads to a refill or a new reading, because the view already shows
// the item at its new place. A failed save is thrown on to the caller's runCommand.
bool TfmTask::MoveTask(qint64 Id, const QDateTime& Start, const QDateTime& End)
{
    ClientDataSet& list = dmTask->cdTask();
    if (!list.isActive() || !list.locate(QStringLiteral("ID"), Id)) {
        ShowMessageDlg(tr_("Can't locate dragged item"), mtInformation, MsgButtons::OK, 0);
        FillSchedule();
        return false;
    }
    // the schedule draws the tasks as read: one another user deleted since is
    // not written back (nor judged by the rights it no longer has)
    if (!RowsStillStored(dmConnection->ADOConnection(), QStringLiteral("cm_Task"), {Id},
                         TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")), [this] { RefreshTaskList(); }))
        return false;
    CurrentRowChanged(true);
    const TSystemSettings settings = dmTask->Settings();
    TScheduleDrag drag;
    drag.Right.IsAdmin = CurrentUserIsAdmin;
    drag.Right.Rights = CurrentUserIsAdmin || !dmAdmin ? 2 : dmAdmin->GetRights(kTaskRights, Id, CurrentUserID);
    drag.Right.PastTaskReadOnly = settings.PastTaskReadOnly;
    drag.Right.IsFinished = idOf(list, "isFinish") != 0;
    drag.Right.ManagerId = idOf(list, "Manager_ID");
    drag.Right.UserId = CurrentUserID;
    const Field& oldStart = list.fieldByName(QStringLiteral("StartDateTime"));
    const Field& oldEnd = list.fieldByName(QStringLiteral("EndDateTime"));
    drag.Right.End = oldEnd.isNull() ? QDateTime() : oldEnd.asDateTime();
    drag.Right.Now = QDateTime::currentDateTime();
    drag.CreatorId = idOf(list, "RecordCreator_id");
    drag.UserCanChangeTaskDate = settings.UserCanChangeTaskDate;
    drag.UserCanCreateTaskInPast = settings.UserCanCreateTaskInPast;
    drag.OldStart = oldStart.isNull() ? QDateTime() : oldStart.asDateTime();
    drag.OldEnd = drag.Right.End;
    // the view works in whole minutes
    drag.NewStart = QDateTime(Start.date(), QTime(Start.time().hour(), Start.time().minute()));
    drag.NewEnd = QDateTime(End.date(), QTime(End.time().hour(), End.time().minute()));
    // The rules answer with the key of a message, which is translated below, or with an empty
    // string when the move is allowed.
    const QString refused = CheckScheduleDrag(drag);
    if (!refused.isEmpty()) {
        ShowMessageDlg(tr_(refused.toLatin1().constData()), mtWarning, MsgButtons::OK, 0);
        FillSchedule(); // the item goes back to the stored dates
        return false;
    }
    bool written = false;
    try {
        // Both dates go into one post, so the rules of the task's write handler see the new pair
        // together and never a new start with an old end.
        list.edit();
        list.fieldByName(QStringLiteral("StartDateTime")).setAsDateTime(drag.NewStart);
        list.fieldByName(QStringLiteral("EndDateTime")).setAsDateTime(drag.NewEnd);
        list.post();
        written = true;
    } catch (...) {
        // Leaves the edit state before anything else; a row still being edited would make
        // RefreshTaskList put off its readings.
        if (list.isEditing())
            list.cancel();
        // the save was refused or its question cancelled: the item goes where
        // the stored task is, which another user may have moved meanwhile
        try {
            list.refresh();
            // The refresh may have changed the current row, so the task is searched for again to
            // keep the details on the one dragged.
            list.locate(QStringLiteral("ID"), Id);
        } catch (...) {
            // the failure of the save is the one to report
        }
        FillSchedule();
        throw;
    }
    FillSchedule();
    UpdateButtons();
    return written;
}

// Makes the view as tall as its whole time area, scrolled to the top, lets the print link draw it
// and then puts the screen back. Updates are off meanwhile, so the user does not see the view grow
// and jump.
void TfmTask::PrintSchedule()
{
    // the whole day, not only the part on the screen
    m_scheduleBox->setUpdatesEnabled(false);
    const int scroll = m_timeView->vScrollPosition();
    // While this is on, the scroll area sizes the view to its own frame and would undo the resize
    // below.
    m_scheduleBox->setWidgetResizable(false);
    const TRBTimeViewGeometry& geometry = m_timeView->viewGeometry();
    m_timeView->resize(m_timeView->width(), geometry.timeAreaTop() + geometry.timeAreaHeight() + 4);
    m_timeView->setVScrollPosition(0);
    m_printLink->setReportCaption(tr_("Shedule"));
    m_printLink->setPageFooterText(ReportFooterTitle);
    m_printLink->rebuildReport();
    try {
        m_printLink->preview(window());
    } catch (...) {
        m_scheduleBox->setWidgetResizable(true);
        m_scheduleBox->setUpdatesEnabled(true);
        throw;
    }
    // The area fits the view to the frame again first, and only then is the former scroll position
    // set, for the view at its normal height.
    m_scheduleBox->setWidgetResizable(true);
    m_timeView->setVScrollPosition(scroll);
    m_scheduleBox->setUpdatesEnabled(true);
}

} // namespace vcrm

#include "moc_TfmTask.cpp"
