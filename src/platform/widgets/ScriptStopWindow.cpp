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

namespace vcrm {

namespace {
// How often a long run lets the program's events through.
constexpr qint64 kEventsEveryMs = 25;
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
        show();
        raise();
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
    windowHandle()->setTransientParent(over);
    show();
    raise();
}

void ScriptStopWindow::runFinished()
{
    if (m_runs > 0 && --m_runs == 0)
        hide();
}

} // namespace vcrm
