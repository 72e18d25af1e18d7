/*
 * Keeps the tray icon for the work timers and the menu behind it. A mouse press reads the user's
 * tasks of today afresh, builds one menu item per unfinished task and pops the menu up. Clicking
 * an item leads to miTaskPopupClick, which finds the task in the list of dmTask, opening the task
 * section if needed, and lets ToggleTaskTimer do the change. The tray query and the task list both
 * belong to dmTask, so without it the menu and its items do nothing.
 */
#include "tasks/TaskTray.h"

#include "controls/TCoolTrayIcon.h"
#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TaskWorkTimer.h"
#include "tasks/TdmTask.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace vcrm {

namespace {

// A QPointer turns null by itself when the tray is destroyed, so Instance() gives null afterwards
// and not a dangling pointer.
QPointer<TTaskTray>& instance()
{
    static QPointer<TTaskTray> tray;
    return tray;
}

// A clock face: grey while no timer runs, green with a running hand otherwise.
QIcon clockIcon(bool running)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(running ? QColor(80, 190, 90) : QColor(200, 200, 200));
    p.drawEllipse(3, 3, 26, 26);
    p.drawLine(16, 16, 16, 7);
    p.drawLine(16, 16, running ? 24 : 22, running ? 12 : 20);
    return QIcon(pixmap);
}

QDateTime nowToTheSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    // Cuts the milliseconds off, so 10:15:30.742 becomes 10:15:30.000.
    return t.addMSecs(-t.time().msec());
}

// the tray's own texts are written in Russian; the dictionary gives them in the interface's language
QString notPossible()
{
    return TranslateText(QStringLiteral("Операция невозможна"));
}

} // namespace

TTaskTray::TTaskTray(QWidget* MainWindow)
    : QObject(MainWindow)
{
    setObjectName(QStringLiteral("TaskTrayHost"));
    m_tray = new TCoolTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("TaskTray"));
    m_tray->setHint(QStringLiteral("VL CRM Task timer"));
    // image 0 marks a running task in the menu; 1 and 2 are the icon's pictures
    m_tray->setIconList({clockIcon(true), clockIcon(false), clockIcon(true)});
    m_tray->setIconIndex(1);
    m_menu = new QMenu(MainWindow);
    m_menu->setObjectName(QStringLiteral("pmTask"));
    m_tray->setOnMouseDown([this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ShowTrayTaskMenu(); });
    instance() = this;
    // dmTask changes the picture through this pointer, so it gets the icon once hint and images
    // are set.
    if (dmTask)
        dmTask->TaskTray = m_tray;
}

TTaskTray::~TTaskTray()
{
    // The menu is a child of the main window and not of this object, so it would outlive the tray
    // without this.
    delete m_menu;
}

TTaskTray* TTaskTray::Instance()
{
    return instance();
}

void TTaskTray::ApplyOption(bool Show)
{
    if (Show)
        m_tray->ShowIcon(); // without a system tray the icon logs why and stays away
    else
        m_tray->HideIcon();
    if (Show && dmTask)
        dmTask->RefreshTrayIcon();
}

void TTaskTray::ShowTrayTaskMenu(bool Popup)
{
    if (!dmTask)
        return;
    m_menu->clear();
    // read at each opening: tasks are added, changed and finished in the
    // section and by other users, and the day moves on
    SqlQuery& tasks = dmTask->qrTrayTask();
    // The query is read below only after one of these two calls; a visible icon has its picture
    // brought up to date at the same time.
    if (dmTask->TaskTray && dmTask->TaskTray->iconVisible())
        dmTask->RefreshTrayIcon();
    else
        dmTask->QueryTrayTasks(QDate::currentDate(), nowToTheSecond());
    // No task at all today; the case where tasks exist but are all finished is caught after the
    // loop by the empty menu.
    if (tasks.isEmpty()) {
        m_tray->ShowBalloonHint(notPossible(), TranslateText(QStringLiteral("Нет ни одной задачи")), TCoolTrayIcon::bitWarning,
                                10);
        return;
    }
    for (tasks.first(); !tasks.eof(); tasks.next()) {
        if (tasks.fieldByName(QStringLiteral("isFinish")).asInteger() == 1)
            continue;
        QString caption = tasks.fieldByName(QStringLiteral("Name")).asString();
        const QString sale = tasks.fieldByName(QStringLiteral("SaleName")).asString();
        if (!sale.isEmpty())
            caption += QStringLiteral(" - ") + sale;
        // StartCounter holds the moment the timer was started, so null means that it stands still.
        const bool running = !tasks.fieldByName(QStringLiteral("StartCounter")).isNull();
        QAction* item = m_menu->addAction(caption);
        if (running)
            item->setIcon(m_tray->iconList().value(0));
        const qint64 id = tasks.fieldByName(QStringLiteral("ID")).asInteger();
        item->setData(QVariant(id));
        // Id and state are captured by value, because the query has moved on by the time the item
        // is clicked. If the timer changed in between, ToggleTaskTimer finds it already in the
        // wanted state and answers Skipped.
        connect(item, &QAction::triggered, this, [this, id, running] {
            runCommand(nullptr, [&] { miTaskPopupClick(id, running); });
        });
    }
    if (m_menu->isEmpty()) {
        m_tray->ShowBalloonHint(notPossible(),
                                TranslateText(QStringLiteral("Нет ни одной задачи, которую можно было бы запустить или остановить")),
                                TCoolTrayIcon::bitWarning, 10);
        return;
    }
    if (!Popup)
        return;
    QCoreApplication::processEvents();
    m_tray->setPopupMenu(m_menu);
    m_tray->PopupAtCursor();
    // The menu is attached to the icon only for the time of the popup.
    m_tray->setPopupMenu(nullptr);
}

void TTaskTray::miTaskPopupClick(qint64 Id, bool Running)
{
    if (!dmTask)
        return;
    ClientDataSet& list = dmTask->cdTask();
    const auto openTasksAt = [](qint64 id, const QDateTime& from, const QDateTime& to) {
        TSectionRequest request;
        request.id = int(id);
        request.contactId = CurrentUserID;
        request.periodStart = from;
        request.periodEnd = to;
        if (IMainWindow* main = MainWindow())
            main->OpenSection(QStringLiteral("bTask"), request);
    };
    // With the list closed the section is opened first, for a period that is just this moment, so
    // that there is a list to search.
    if (!list.isActive())
        openTasksAt(Id, nowToTheSecond(), nowToTheSecond());
    // Searching moves the list's current row, so its ID is kept to return to it at the end.
    const QVariant current = list.isActive() && !list.isEmpty() ? list.fieldByName(QStringLiteral("ID")).value()
                                                                 : QVariant();
    const bool filtered = list.isFiltered();
    // A task hidden by the user's filter could not be located otherwise; the old filter state is
    // put back on both ways out.
    list.setFiltered(false);
    list.disableControls();
    TTimerToggle outcome = TTimerToggle::NotFound;
    try {
        if (!list.isActive() || !list.locate(QStringLiteral("ID"), QVariant(Id))) {
            SqlQuery& tray = dmTask->qrTrayTask();
            // The task may lie outside the period the list shows, so the section is opened again
            // with the task's own start and end, taken from the tray query.
            if (tray.isActive() && tray.locate(QStringLiteral("ID"), QVariant(Id)))
                openTasksAt(Id, tray.fieldByName(QStringLiteral("StartDateTime")).asDateTime(),
                            tray.fieldByName(QStringLiteral("EndDateTime")).asDateTime());
        }
        outcome = ToggleTaskTimer(list, Id, !Running, nowToTheSecond());
    } catch (...) {
        // The same restoring as on the normal path: without it an error would leave the list
        // unfiltered and its controls disabled.
        list.setFiltered(filtered);
        if (current.isValid() && list.isActive())
            list.locate(QStringLiteral("ID"), current);
        list.enableControls();
        throw;
    }
    // The filter comes back before the search, so the row is looked for in the list as the user
    // sees it.
    list.setFiltered(filtered);
    if (current.isValid() && list.isActive())
        list.locate(QStringLiteral("ID"), current);
    list.enableControls();
    if (outcome == TTimerToggle::NotFound)
        m_tray->ShowBalloonHint(TranslateText(QStringLiteral("Task not found")),
                                TranslateText(QStringLiteral("msgTaskNotfound")), TCoolTrayIcon::bitWarning, 10);
    else if (outcome == TTimerToggle::Skipped)
        m_tray->ShowBalloonHint(TimerBalloon(!Running, 0, 1).Title, TimerBalloon(!Running, 0, 1).Text,
                                TCoolTrayIcon::bitWarning, 10);
}

} // namespace vcrm

#include "moc_TaskTray.cpp"
