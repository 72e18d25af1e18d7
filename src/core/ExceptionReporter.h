#pragma once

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
TfrmBugReport* exceptionReportWindow(); // nullptr until the first report

// Writes a report to Logs/CrashReport.txt beside the executable.
void writeCrashReport(const QString& text);

// The terminate handler (an exception nobody caught, outside any event) and
// the fatal-signal handler: both leave a report in Logs/ before the process
// ends; the terminate handler also shows the report window when it can.
void installCrashHandlers();

// Delivers an event the way the application object does: an exception that
// escapes is shown in the error report window (a silent abort is dropped) and
// the event counts as not handled.
bool deliverGuarded(const std::function<bool()>& deliver);

// The application object: an exception that escapes an event handler is
// shown in the error report window instead of ending the program; a silent
// abort is dropped.
class CrmApplication : public QApplication
{
    Q_OBJECT

public:
    CrmApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vcrm
