#include "core/ExceptionReporter.h"

#include "core/TStorage.h"
#include "core/TfrmBugReport.h"
#include "core/TfrmProgress.h"
#include "core/MessageDlg.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/ServerSilentError.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VCRM_HAS_BACKTRACE 1
#endif

namespace vcrm {

namespace {

QPointer<QWidget>& reportOwner()
{
    static QPointer<QWidget> owner;
    return owner;
}

QPointer<TfrmBugReport>& reportWindow()
{
    static QPointer<TfrmBugReport> window;
    return window;
}

constexpr const char* kCrashReportName = "CrashReport.txt";

// Prepared before any signal arrives: a handler may only use what is ready.
char g_crashReportPath[4096] = {};

void writeAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "fatal signal";
    }
}

void onFatalSignal(int signal)
{
    const int fd = ::open(g_crashReportPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        writeAll(fd, "Vantorell CRM stopped on a fatal signal: ");
        writeAll(fd, signalName(signal));
        writeAll(fd, "\n");
#ifdef VCRM_HAS_BACKTRACE
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
#endif
        ::close(fd);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    const QString text = error ? describeException(error) : QStringLiteral("The program was terminated.");
    // The report file is the one the fatal-signal handler would write; the
    // abort below must not overwrite it.
    std::signal(SIGABRT, SIG_DFL);
    writeCrashReport(text);
    if (qApp && QThread::currentThread() == qApp->thread() && !(reportWindow() && reportWindow()->isVisible()))
        ShowException(text);
    std::abort();
}

} // namespace

QString describeException(std::exception_ptr error)
{
    const QString message = exceptionMessage(error);
    return message.isEmpty() ? TranslateText(QStringLiteral("msgUnknownError")) : message;
}

void setExceptionReportOwner(QWidget* owner)
{
    reportOwner() = owner;
}

TfrmBugReport* exceptionReportWindow()
{
    return reportWindow();
}

void ShowException(const QString& message)
{
    if (!reportWindow())
        reportWindow() = new TfrmBugReport(reportOwner());
    TfrmBugReport* window = reportWindow();
    window->setErrorText(message);
    // An error raised while the window is up only replaces its text.
    if (window->isVisible())
        return;
    // the start-up's progress window stays on top of every other window: the
    // report shown while it is up comes above it
    window->setWindowFlag(Qt::WindowStaysOnTopHint, frmProgress && frmProgress->isVisible());
    window->exec();
}

// A database condition met at work (a lost or silent server, a refused
// value, a full disk, a locked file: a DatabaseError of a known kind,
// ServerSilentError) is said in a plain error box, as a Refusal is.
void ShowUncaughtError(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Refusal& refusal) {
        ShowMessageDlg(refusal.message(), mtWarning, MsgButtons::OK, 0);
        return;
    } catch (const DatabaseError& failure) {
        // a server gone or silent, a value the database refused, a full disk,
        // a file locked by another program: what the user meets at work and
        // acts on, not a fault of the program to report; the engine's own
        // text for anything else is
        if (failure.kind() != DatabaseError::Kind::Other) {
            ShowMessageDlg(failure.message(), mtError, MsgButtons::OK, 0);
            return;
        }
    } catch (const ServerSilentError& silent) {
        ShowMessageDlg(silent.message(), mtError, MsgButtons::OK, 0);
        return;
    } catch (const PeerWaitCancelled& cancelled) {
        // the user stopped waiting for a network peer: what he asked for
        // ended there, nothing of the program failed
        ShowMessageDlg(cancelled.message(), mtError, MsgButtons::OK, 0);
        return;
    } catch (...) {
    }
    ShowException(describeException(error));
}

void writeCrashReport(const QString& text)
{
    QFile file(logsDir() + QLatin1String(kCrashReportName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    file.write(QStringLiteral("Vantorell CRM stopped on an error it could not handle (%1):\n%2\n")
                   .arg(QDateTime::currentDateTime().toString(Qt::ISODate), text)
                   .toUtf8());
}

void installCrashHandlers()
{
    const QByteArray path = QFile::encodeName(logsDir() + QLatin1String(kCrashReportName));
    std::strncpy(g_crashReportPath, path.constData(), sizeof g_crashReportPath - 1);
    std::set_terminate(onTerminate);
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}

CrmApplication::CrmApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    installExceptionReportSink();
    TStorage::installWebPanelStateStore();
}

bool CrmApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

void installExceptionReportSink()
{
    setCallbackErrorSink([](std::exception_ptr error) { ShowUncaughtError(error); });
}

} // namespace vcrm

#include "moc_ExceptionReporter.cpp"
