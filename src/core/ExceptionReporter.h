#pragma once

#include "platform/util/CallbackErrors.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace vcrm {

class TfrmBugReport;

// The text an exception is shown with: an Error's message, a standard
// exception's what(), or a general text for anything else.
QString describeException(std::exception_ptr error);

// Shows an error that no handler caught in the error report window, modally.
// The window is created on first use (owned by the window given to
// setExceptionReportOwner, normally the main window) and reused afterwards.
void ShowException(const QString& message);
void setExceptionReportOwner(QWidget* owner);

// What a handler that catches everything shows: a Refusal (the user chose
// something that may not be used) as a plain warning, anything else in the
// error report window.
void ShowUncaughtError(std::exception_ptr error);
TfrmBugReport* exceptionReportWindow(); // nullptr until the first report

// Writes a report to Logs/CrashReport.txt beside the executable.
void writeCrashReport(const QString& text);

// The terminate handler (an exception nobody caught, outside any event) and
// the fatal-signal handler: both leave a report in Logs/ before the process
// ends; the terminate handler also shows the report window when it can.
void installCrashHandlers();

// Makes the platform's callback-error sink (deliverGuarded, used by the
// controls and the application object) show errors through ShowUncaughtError.
void installExceptionReportSink();

// The application object: an exception that escapes an event handler is
// shown in the error report window instead of ending the program; a silent
// abort is dropped. It installs the core services the controls use: the
// error report sink and the web panels' state store.
class CrmApplication : public QApplication
{
    Q_OBJECT

public:
    CrmApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vcrm
