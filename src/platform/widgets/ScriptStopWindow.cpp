#include "platform/widgets/ScriptStopWindow.h"

#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vcrm {

namespace {
// How often a long run lets the program's events through.
constexpr qint64 kEventsEveryMs = 25;
// Space left between the window and a question it stands clear of.
constexpr int kClearance = 8;

// Where a window of frame `own` goes so that it leaves `question` uncovered:
// where it stands when that is clear, else just below, above, right or left
// of the question inside `area`; where none is clear (a question as large as
// the screen), the place that covers the least of it.
QPoint clearOfQuestion(const QRect& own, const QRect& question, const QRect& area)
{
    const QSize size = own.size();
    const int middleX = question.center().x() - size.width() / 2;
    const int middleY = question.center().y() - size.height() / 2;
    const QPoint candidates[] = {
        own.topLeft(),
        {middleX, question.bottom() + 1 + kClearance},
        {middleX, question.top() - kClearance - size.height()},
        {question.right() + 1 + kClearance, middleY},
        {question.left() - kClearance - size.width(), middleY},
    };
    QPoint best = own.topLeft();
    qint64 bestCovered = -1;
    for (QPoint p : candidates) {
        // inside the screen, as far as the window fits on it
        p.setX(std::max(area.left(), std::min(p.x(), area.right() + 1 - size.width())));
        p.setY(std::max(area.top(), std::min(p.y(), area.bottom() + 1 - size.height())));
        const QRect covered = QRect(p, size).intersected(question);
        const qint64 coveredArea = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (bestCovered < 0 || coveredArea < bestCovered) {
            best = p;
            bestCovered = coveredArea;
        }
        if (coveredArea == 0)
            break;
    }
    return best;
}
} // namespace

ScriptStopWindow::ScriptStopWindow(int delayMs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_delayMs(delayMs)
{
    setWindowModality(Qt::NonModal);
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    layout->addWidget(icon);
    m_text = new QLabel(this);
    layout->addWidget(m_text, 1);
    m_stop = new QPushButton(this);
    layout->addWidget(m_stop);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    applyTexts();
}

void ScriptStopWindow::applyTexts()
{
    setWindowTitle(TranslateText(QStringLiteral("Script")));
    m_text->setText(TranslateText(QStringLiteral("The script is still running")));
    m_stop->setText(TranslateText(QStringLiteral("Stop")));
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    setFixedSize(sizeHint());
}

void ScriptStopWindow::runStarted()
{
    // a script started from an event let through during another run shares
    // the window; only the outermost run resets it
    if (m_runs++ == 0) {
        m_stopRequested = false;
        m_sinceEvents.invalidate();
    }
}

bool ScriptStopWindow::poll(qint64 elapsedMs)
{
    if (elapsedMs < m_delayMs)
        return m_stopRequested;
    if (!isVisible()) {
        applyTexts();
        // over the window the user works in, else in the middle of the screen
        const QWidget* over = QApplication::activeWindow();
        const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
        move(area.center() - rect().center());
        standClearOf(QApplication::activeModalWidget());
        show();
        raise();
        // a dialog that was already open when the run began (an edit form's
        // OnDataChange) blocks the window as much as one the script opens
        keepAboveModal();
    }
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventsEveryMs) {
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    return m_stopRequested;
}

bool ScriptStopWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked && m_runs > 0 && isVisible())
        // after the modal window's own showing has ended
        QTimer::singleShot(0, this, [this] { keepAboveModal(); });
    return QWidget::event(event);
}

void ScriptStopWindow::keepAboveModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this || m_runs == 0 || !isVisible() || !windowHandle())
        return;
    QWindow* over = modal->window()->windowHandle();
    if (!over || windowHandle()->transientParent() == over)
        return;
    // a window's blocked state is taken when it is shown
    hide();
    QWindow* own = windowHandle();
    // A box shown while this window had the focus was made its transient:
    // it stands on its own instead, else each window would stand above the
    // other, and Qt's walk up a window's owners, when the next modal window
    // shows, would never end.
    own->setTransientParent(nullptr);
    for (QWindow* w = over; w; w = w->transientParent()) {
        if (w->transientParent() == own) {
            w->setTransientParent(nullptr);
            break;
        }
    }
    own->setTransientParent(over);
    standClearOf(modal);
    show();
    raise();
}

void ScriptStopWindow::standClearOf(const QWidget* question)
{
    if (!question || question == this)
        return;
    const QWidget* window = question->window();
    const QScreen* on = window->screen() ? window->screen() : screen();
    move(clearOfQuestion(frameGeometry(), window->frameGeometry(), on->availableGeometry()));
}

void ScriptStopWindow::runFinished()
{
    if (m_runs > 0 && --m_runs == 0) {
        hide();
        // the modal window it stood above is closed, and may be gone soon
        if (windowHandle())
            windowHandle()->setTransientParent(nullptr);
    }
}

} // namespace vcrm
