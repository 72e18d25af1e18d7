/*
 * Shows a cancellable progress dialog for a job that calls Step() as it goes. Step() turns the
 * job's counts into a bar position and tells the caller whether to go on; without a dialog it
 * returns true.
 */
#include "reports/TReportProgressWindow.h"

#include "core/services/IMainWindow.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QProgressDialog>

namespace vcrm {

namespace {
constexpr int kStepMs = 100;
constexpr int kShowAfterMs = 500;
constexpr int kScale = 1000; // the bar counts per mille: totals may exceed int
} // namespace

TReportProgressWindow::TReportProgressWindow(const QString& text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* parent = MainWindow() ? MainWindow()->Window() : QApplication::activeWindow();
    m_dialog = std::make_unique<QProgressDialog>(text, TranslateText(QStringLiteral("Cancel")), 0, kScale, parent);
    m_dialog->setObjectName(QStringLiteral("frmReportProgress"));
    m_dialog->setWindowTitle(TranslateText(QStringLiteral("Reports")));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(kShowAfterMs);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
    m_lastStep.start();
}

TReportProgressWindow::~TReportProgressWindow() = default;

bool TReportProgressWindow::Step(qint64 done, qint64 total)
{
    if (!m_dialog)
        return true;
    // Between two updates only the Cancel flag is read, so a job may call Step() for each row at
    // little cost.
    if (m_lastStep.elapsed() < kStepMs)
        return !m_dialog->wasCanceled();
    m_lastStep.restart();
    // 250 of 2000 gives 250 * 1000 / 2000 = 125. A total of 0 or less shows 0, and a count beyond
    // the total is cut to kScale.
    const int value = total > 0 ? int(std::min<qint64>(kScale, done * kScale / total)) : 0;
    // setValue lets a modal progress window paint and take the Cancel click
    m_dialog->setValue(std::min(value, kScale - 1));
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace vcrm
