#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include "shell/navigation/MainWindowBusHandlers.h"

namespace vcrm {

// The main window's requests from other processes (the desktop notes program,
// automation scripts) on the user's session bus: service "org.vantorell.crm",
// object "/MainWindow", interface "org.vantorell.crm.MainWindow". Each call is
// checked before it acts: the caller must run as the same user, the main
// window must have finished its start-up, and the ids must be record ids; a
// refused call gets an error reply and changes nothing. A call that shows a
// record is refused as well while the user is in a dialog (WindowIsBusy). An
// accepted call is queued to the main window, as the window messages of the
// program's own windows are.
class MainWindowBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantorell.crm.MainWindow")

public:
    static constexpr const char* ServiceName = "org.vantorell.crm";
    static constexpr const char* ObjectPath = "/MainWindow";

    explicit MainWindowBus(MainWindowBusHandlers handlers, QObject* parent = nullptr);
    // Registers the object (and, when free, the service name) on a bus; false
    // when the bus is not there or the object could not be registered. The
    // bus's answer about the name is awaited with the windows answering (the
    // wait window's Cancel goes on without it).
    bool attach(const QDBusConnection& connection);

public Q_SLOTS:
    void NotesChanged();
    void OpenContact(int contactId, int detailPage);
    void OpenCompany(int companyId);

private:
    bool callerAccepted();
    bool windowFree();
    MainWindowBusHandlers m_handlers;
};

} // namespace vcrm
