/*
 * Shows the due task reminders in one window that stays on top, where the user can postpone them,
 * switch them off or open the task. ShowReminders creates or reuses the window and shows it once
 * no modal box is in the way. The button commands set alarm times through dmTask and end in
 * Requery, which reads the list again, closes the window when it is empty and refreshes a visible
 * Tasks section. Two flags, m_waitingForFree and m_comingBack, carry a showing across the wait for
 * a modal box; HideReminders and an empty list clear both. The buttons are off while a task editor
 * is visible.
 */
#include "tasks/TfrmReminder.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "forms/GridRoutines.h"
#include "forms/menus/dxGridMenus.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TaskRules.h"
#include "tasks/TdmTask.h"
#include "tasks/TfmTask.h"
#include "tasks/TfrmTaskEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace vcrm {

namespace {

// The QPointer turns null by itself when the window is destroyed, so ShowReminders then builds a
// new one instead of using a dead pointer.
QPointer<TfrmReminder>& instance()
{
    static QPointer<TfrmReminder> window;
    return window;
}

// The snooze list in the order of SnoozeUntil's items.
const char* const kSnoozeTexts[kSnoozeIntervals] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                                    "1 hour",     "2 hours",    "4 hours",    "8 hours",
                                                    "1 day",      "2 days",     "3 days",     "1 week",
                                                    "2 weeks"};

TWebStyleButton* addButton(QWidget* panel, const char* name, const char* caption)
{
    auto* button = new TWebStyleButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setCaption(TranslateText(QString::fromLatin1(caption)));
    button->setAlignment(ControlTypes::taCenter);
    button->setFixedSize(110, 21);
    return button;
}

// A column given no caption keeps the default caption of GridColumn; a given one is a text key and
// is translated here.
GridColumn column(const char* field, int width, bool visible = true, const char* caption = nullptr)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.width = width;
    c.visible = visible;
    if (caption)
        c.caption = TranslateText(QString::fromLatin1(caption));
    return c;
}

} // namespace

TfrmReminder::TfrmReminder(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmReminder"));
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    resize(560, 300);
    buildGrid();

    btnOK()->setCaption(TranslateText(QStringLiteral("eRemind")));
    btnOK()->setFixedSize(110, 21);
    btnCancel()->setCaption(TranslateText(QStringLiteral("eDontRemind")));
    btnCancel()->setFixedSize(110, 21);
    // the window stays open: Cancel switches the chosen reminders off
    btnCancel()->setModalResult(ModalResult::mrNone);
    // Cuts every connection from Cancel to this dialog, so that the click is answered only by the
    // Dismiss handler connected below.
    disconnect(btnCancel(), nullptr, this, nullptr);
    m_btnDismissAll = addButton(Panel1(), "btnDismissAll", "eDontRemindAll");
    m_btnShowTask = addButton(Panel1(), "btnShowTask", "eGotoTask...");
    if (auto* row = qobject_cast<QHBoxLayout*>(Panel1()->layout())) {
        row->addWidget(m_btnDismissAll);
        row->addWidget(m_btnShowTask);
    }
    connect(btnCancel(), &QPushButton::clicked, this, [this] { runCommand(this, [this] { Dismiss(); }); });
    connect(m_btnDismissAll, &QPushButton::clicked, this, [this] { runCommand(this, [this] { DismissAll(); }); });
    connect(m_btnShowTask, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            // GoToTask can return without opening anything, and the Tasks section may not exist,
            // so the instance is checked before it gets the focus.
            GoToTask();
            if (TfmTask* tasks = TfmTask::Instance())
                tasks->setFocus(Qt::OtherFocusReason);
        });
    });
    // the buttons follow every task editor that opens or closes
    qApp->installEventFilter(this);
    instance() = this;
}

TfrmReminder::~TfrmReminder()
{
    // Taken off first, so that application events no longer reach this object while its base
    // classes are torn down.
    qApp->removeEventFilter(this);
}

void TfrmReminder::buildGrid()
{
    auto* layout = new QVBoxLayout(pnlControls());
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(pnlControls());
    m_grid->setObjectName(QStringLiteral("grdData"));
    m_grid->setKeyField(QStringLiteral("ID"));
    m_grid->setMultiSelect(true);
    std::vector<GridColumn> columns = {
        column("ID", 40, false),
        column("PriorityName", 80, true, "Priority"),
        column("TypeName", 80, false, "Type"),
        column("Name", 220, true, "TaskName"),
        column("EndDateTime", 140, true, "End"),
        column("StartDateTime", 110, false, "Start"),
        column("CompletedDateTime", 110, false, "Completed"),
        column("DonePercent", 60, false, "Done %"),
        column("ResultName", 80, false, "Result"),
        column("SaleName", 100, false, "Project"),
        column("StateName", 80, false, "Status"),
        column("isFinish", 40, false),
        column("isStart", 40, false),
        column("Color", 40, false),
        column("ResponsibleName", 120, true, "Responsible"),
    };
    // Settings that follow from the field name: the three DateTime columns share one format, and
    // the three helper columns are marked as not customizable, unlike the other hidden ones. The
    // list is sorted by DonePercent although that column starts hidden, so a task at 10 comes
    // above one at 80.
    for (GridColumn& c : columns) {
        if (c.fieldName.endsWith(QLatin1String("DateTime"))) {
            c.kind = ColumnKind::DateTime;
            c.displayFormat = QStringLiteral("ddddd t");
        }
        if (c.fieldName == QLatin1String("isFinish") || c.fieldName == QLatin1String("isStart")
            || c.fieldName == QLatin1String("Color"))
            c.customizable = false;
        if (c.fieldName == QLatin1String("DonePercent"))
            c.sortOrder = GridSortOrder::Ascending;
    }
    m_grid->setColumns(std::move(columns));
    // FormShow sets the data set again, so a window built before dmTask exists still gets its rows
    // at the next showing.
    if (dmTask)
        m_grid->setDataSet(&dmTask->qrAlarm());
    // the task lists' look: stripes, the state's colour where it reads, overdue rows marked
    m_grid->setCellStyleHook([this](GridCellStyle& cell) { DrawTaskGridCell(*m_grid, cell); });
    m_grid->setGroupPanelVisible(false);
    connect(m_grid, &CustomGrid::rowDoubleClicked, this, [this] { runCommand(this, [this] { GoToTask(); }); });
    AttachGridPopupMenu(m_grid, nullptr);
    layout->addWidget(m_grid, 1);

    auto* snoozeRow = new QHBoxLayout;
    snoozeRow->setContentsMargins(0, 6, 0, 0);
    auto* label = new QLabel(TranslateText(QStringLiteral("eRemindAfter:")), pnlControls());
    m_snooze = new QComboBox(pnlControls());
    m_snooze->setObjectName(QStringLiteral("dxSnooze"));
    // Snooze hands on the index of the item and not its text, so the items may be translated but
    // not reordered: index 4 has to remain "1 hour".
    for (const char* text : kSnoozeTexts)
        m_snooze->addItem(TranslateText(QString::fromLatin1(text)));
    snoozeRow->addWidget(label);
    snoozeRow->addWidget(m_snooze);
    snoozeRow->addStretch();
    layout->addLayout(snoozeRow);
}

TfrmReminder* TfrmReminder::Instance()
{
    return instance();
}

// The number follows the translated text directly, so any gap between them has to be part of that
// text.
QString TfrmReminder::CaptionFor(int Count)
{
    return TranslateText(QStringLiteral("msgRemindsCount")) + QString::number(Count);
}

void TfrmReminder::ShowReminders(int Count)
{
    TfrmReminder* window = instance();
    if (!window) {
        window = new TfrmReminder(MainWindow() ? MainWindow()->Window() : nullptr);
        // Closing only hides the window. The next call reuses it together with what it remembers,
        // such as the sound file already reported.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Connected once, when the window is created, so reusing it adds no second handler. A
        // hidden window's title is left alone, because it is set below before each showing.
        if (dmTask)
            connect(dmTask, &TdmTask::alarmsRequeried, window, [window](int n) {
                if (window->isVisible())
                    window->setWindowTitle(CaptionFor(n));
            });
    }
    window->setWindowTitle(CaptionFor(Count));
    window->showWhenFree();
}

// Brings the window up now or later. A visible window is at most raised; a hidden one is shown
// through RunWhenWindowFree, and m_waitingForFree keeps further calls from queuing a second
// showing.
void TfrmReminder::showWhenFree()
{
    if (m_waitingForFree)
        return;
    if (isVisible()) {
        // one the user is in a dialog behind stays where it is
        if (!WindowIsBusy())
            raise();
        return;
    }
    m_waitingForFree = true;
    RunWhenWindowFree(this, [this] {
        // Takes the flag and clears it in one step. HideReminders or Requery may have cleared it
        // during the wait, and then the queued showing does nothing.
        if (!std::exchange(m_waitingForFree, false))
            return; // no reminder is due any more
        // The main window is the reminder's parent, and on Windows an owned window is out of sight
        // while its owner is minimized, so the owner is restored first.
        if (IMainWindow* main = MainWindow(); main && main->Window() && main->Window()->isMinimized())
            main->Window()->showNormal();
        if (!isVisible())
            show();
        raise();
    });
}

// Clearing m_waitingForFree cancels a showing that is still queued. Clearing m_comingBack makes
// the next showing count as a new one, with the sound and the first interval.
void TfrmReminder::HideReminders()
{
    TfrmReminder* window = instance();
    if (!window)
        return;
    window->m_waitingForFree = false;
    window->m_comingBack = false;
    if (window->isVisible())
        window->hide();
}

bool TfrmReminder::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked && isVisible()) {
        // a modal box came up: on top of every window, the reminder would
        // cover it and take no click; it comes back when the box is closed
        // (after the box's own showing has ended)
        QTimer::singleShot(0, this, [this] {
            // Checked again because the box may have closed, or the window been hidden, before the
            // timer ran.
            if (!isVisible() || !WindowIsBusy())
                return;
            // The order matters: the flag has to be set before FormShow reads it, and the window
            // hidden before showWhenFree, which queues nothing for a visible window.
            m_comingBack = true;
            hide();
            showWhenFree();
        });
    }
    return TfrmEditTemplate::event(event);
}

// Editors are searched for among the top-level widgets at each call, so there is no count to keep;
// one that exists but is hidden does not matter.
bool TfrmReminder::TaskEditorVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmTaskEdit*>(w) && w->isVisible())
            return true;
    return false;
}

void TfrmReminder::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (dmTask)
        m_grid->setDataSet(&dmTask->qrAlarm());
    // back after a box: the same reminders, the interval as the user left it
    if (!std::exchange(m_comingBack, false)) {
        // A new showing starts at the first item, "5 minutes", and sounds; one that returns after
        // a box does neither.
        m_snooze->setCurrentIndex(0);
        playSound();
    }
    SetButtonsEnabled(!TaskEditorVisible());
}

// Plays the configured file, or tells why it cannot. The checks run from the cheapest on: no file
// set (silent), file missing, no output device, and last a file the sound effect rejects.
void TfrmReminder::playSound()
{
    const QString file = dmTask ? dmTask->Options().PlayAlarmFile.trimmed() : QString();
    if (file.isEmpty())
        return;
    // Only the last reported file is remembered, so a different path in the settings is reported
    // anew.
    const auto warn = [this, file](const QString& text) {
        // told once per file: a reminder every few minutes must not bring a box each time
        if (m_soundReported == file)
            return;
        m_soundReported = file;
        // after the window is up: the reminders never wait for the sound
        QTimer::singleShot(0, this, [this, text] { ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0); });
    };
    // Fills the message's four places in this order: the file, the two captions that lead to the
    // setting, and the reason.
    const auto report = [&](const QString& reason) {
        warn(FormatPercentS(TranslateText(QStringLiteral("msgCantPlayReminder")),
                            {file, TranslateText(QStringLiteral("Tools")),
                             TranslateText(QStringLiteral("General settings")), reason}));
    };
    if (!QFileInfo(file).isFile()) {
        report(TranslateText(QStringLiteral("msgFileNotFound")));
        return;
    }
    // without an output device the sound effect plays nothing and says nothing
    if (QMediaDevices::audioOutputs().isEmpty()) {
        // not a fault of the settings but of the computer: said once in the
        // main window's status strip, not as a box at every start
        const QString text = FormatPercentS(TranslateText(QStringLiteral("msgReminderNoAudioDevice")), {file});
        if (IMainWindow* window = MainWindow()) {
            // exchange stores the file and returns the one reported before, so the strip gets the
            // text only the first time. Without a main window the warning falls back to a box.
            if (std::exchange(m_soundReported, file) != file)
                window->SetStatusText(text);
        } else {
            warn(text);
        }
        return;
    }
    // Created at the first need, then kept and owned by this window, so the status signal is
    // connected only once.
    if (!m_sound) {
        m_sound = new QSoundEffect(this);
        connect(m_sound, &QSoundEffect::statusChanged, this, &TfrmReminder::soundStatusChanged);
    }
    const QUrl source = QUrl::fromLocalFile(file);
    // An unchanged source is not set again, which spares loading the file at every reminder.
    if (m_sound->source() != source)
        m_sound->setSource(source);
    // This catches a failure already known here. Loading can also fail later, and then
    // soundStatusChanged reports it; both go by m_soundReported, so the user gets one box and not
    // two.
    if (m_sound->status() == QSoundEffect::Error) {
        report(TranslateText(QStringLiteral("msgNotAWaveFile")));
        return;
    }
    m_sound->play();
}

void TfrmReminder::soundStatusChanged()
{
    if (!m_sound || m_sound->status() != QSoundEffect::Error)
        return;
    // The path is taken from the effect and not from the options, which may have changed since
    // loading began.
    const QString file = m_sound->source().toLocalFile();
    if (m_soundReported == file)
        return;
    // Noted before the box opens, because events go on being handled while it is up and the same
    // file must not be reported twice.
    m_soundReported = file;
    ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgCantPlayReminder")),
                                  {file, TranslateText(QStringLiteral("Tools")),
                                   TranslateText(QStringLiteral("General settings")),
                                   TranslateText(QStringLiteral("msgNotAWaveFile"))}),
                   mtWarning, MsgButtons::OK, 0);
}

void TfrmReminder::btnOKClick()
{
    TfrmEditTemplate::btnOKClick();
    // the form script may refuse; otherwise the window stays and snoozes
    if (ModalResult() == ModalResult::mrNone && isVisible())
        return;
    // Put back to mrNone because the window goes on being used; a result left over from this click
    // could make a later refusal look like consent.
    SetModalResult(ModalResult::mrNone);
    Snooze();
}

// Gives each chosen id once: the selected rows first, then the focused row unless it is among
// them. With 4 and 9 selected, focus on 9 gives 4, 9 and focus on 12 gives 4, 9, 12. The list is
// empty when nothing is selected or focused.
QList<qint64> TfrmReminder::chosenIds() const
{
    // the focused reminder counts as chosen
    QList<qint64> ids;
    for (const QVariant& id : GetSelectedValues(*m_grid, QStringLiteral("ID"), false))
        if (!ids.contains(id.toLongLong()))
            ids << id.toLongLong();
    const QVariant focused = m_grid->focusedKeyValue();
    if (focused.isValid() && !focused.isNull() && !ids.contains(focused.toLongLong()))
        ids << focused.toLongLong();
    return ids;
}

void TfrmReminder::Snooze()
{
    if (!dmTask)
        return;
    // The time is worked out once, so all chosen reminders get the same moment. A box without a
    // current item has index -1, which qMax turns into the first interval.
    const QDateTime until = SnoozeUntil(qMax(0, m_snooze->currentIndex()), QDateTime::currentDateTime());
    for (qint64 id : chosenIds())
        dmTask->SetTaskAlarm(id, until);
    Requery();
}

// An invalid QDateTime in place of a time is what switches a reminder off; Snooze makes the same
// call with a real one.
void TfrmReminder::Dismiss()
{
    if (!dmTask)
        return;
    for (qint64 id : chosenIds())
        dmTask->SetTaskAlarm(id, QDateTime());
    Requery();
}

void TfrmReminder::DismissAll()
{
    if (!dmTask)
        return;
    // The ids are gathered before any alarm is changed, so the walk through the query does not
    // depend on what SetTaskAlarm does to it. Controls are disabled meanwhile to keep the grid
    // from following the cursor row by row.
    SqlQuery& alarms = dmTask->qrAlarm();
    QList<qint64> ids;
    alarms.disableControls();
    for (alarms.first(); !alarms.eof(); alarms.next())
        ids << alarms.fieldByName(QStringLiteral("ID")).asInteger();
    alarms.enableControls();
    for (qint64 id : ids)
        dmTask->SetTaskAlarm(id, QDateTime());
    Requery();
}

// Called after every change to the alarms. When the alarms cannot be read again, the window, the
// Tasks section and the buttons are left as they are.
void TfrmReminder::Requery()
{
    if (!dmTask || !dmTask->RequeryAlarms())
        return;
    if (dmTask->qrAlarm().isEmpty()) {
        // nothing left to remind of: a window hidden for a box that came up
        // meanwhile (the server wait during the dismissal) stays away too
        m_waitingForFree = false;
        m_comingBack = false;
        if (isVisible())
            close();
    }
    // A section in the middle of an edit puts its refresh off, so the user's input is not lost; a
    // hidden one is not refreshed from here.
    if (TfmTask* tasks = TfmTask::Instance(); tasks && tasks->isVisible())
        tasks->RefreshIfNotEditing();
    SetButtonsEnabled(!TaskEditorVisible());
}

void TfrmReminder::SetButtonsEnabled(bool Enabled)
{
    // The casts give the list one element type, since the buttons are not all declared with the
    // same class.
    for (QWidget* b : {static_cast<QWidget*>(btnOK()), static_cast<QWidget*>(btnCancel()),
                       static_cast<QWidget*>(m_btnDismissAll), static_cast<QWidget*>(m_btnShowTask)})
        b->setEnabled(Enabled);
}

// A double click on a row comes here too, and a disabled button does not stop that, so its state
// is checked to block both ways while a task editor is visible.
void TfrmReminder::GoToTask()
{
    if (!m_btnShowTask->isEnabled() || !dmTask)
        return;
    const int row = m_grid->focusedSourceRow();
    // A negative row means that no reminder has the focus.
    if (row < 0)
        return;
    // The task's dates go along with its id, so that the section can show a period in which the
    // task is listed.
    TSectionRequest request;
    request.id = int(m_grid->valueAt(row, QStringLiteral("ID")).toLongLong());
    request.contactId = int(m_grid->valueAt(row, QStringLiteral("Manager_ID")).toLongLong());
    request.periodStart = m_grid->valueAt(row, QStringLiteral("StartDateTime")).toDateTime();
    request.periodEnd = m_grid->valueAt(row, QStringLiteral("EndDateTime")).toDateTime();
    if (IMainWindow* main = MainWindow())
        main->OpenSection(QStringLiteral("bTask"), request);
}

// Installed on the application, this sees the events of every object, so the cheap test of the
// type comes before the cast. The event is then passed to the base class whether it matched or
// not.
bool TfrmReminder::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && qobject_cast<TfrmTaskEdit*>(watched))
        // the editor's own visibility is settled once its event is handled
        QTimer::singleShot(0, this, [this] { SetButtonsEnabled(!TaskEditorVisible()); });
    return TfrmEditTemplate::eventFilter(watched, event);
}

} // namespace vcrm

#include "moc_TfrmReminder.cpp"
