#include "shell/navigation/MainWindowBus.h"

#include "core/registry/BusObjectRegistry.h"
#include "controls/BusCaller.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace vcrm {

namespace {

// The detail pages of a section are few; anything else is no page index.
constexpr int kMaxDetailPage = 100;

// How long the bus has to answer whether the name is ours.
constexpr int kNameTimeoutMs = 25000;
// The bus's RequestName flag: fail at once rather than queue behind an owner.
constexpr uint kDoNotQueue = 4;

} // namespace

MainWindowBus::MainWindowBus(MainWindowBusHandlers handlers, QObject* parent)
    : QObject(parent)
    , m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("MainWindowBus"));
}

bool MainWindowBus::attach(const QDBusConnection& connection)
{
    if (!connection.isConnected())
        return false;
    QDBusConnection bus(connection);
    if (!bus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAllSlots))
        return false;
    // a second running program keeps its object reachable by its unique name.
    // A bus that hangs must not freeze the start with nothing painted: the
    // name is asked for without blocking and its answer awaited with the
    // windows answering, behind the wait window after a while; its Cancel
    // goes on without the name. When the wait ends, the name is the program's
    // (or another's) before anything relies on it.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    ask.setArguments({QString::fromLatin1(ServiceName), kDoNotQueue});
    // the watcher's signal wakes the wait when the answer comes
    const QDBusPendingCallWatcher answer(bus.asyncCall(ask, kNameTimeoutMs));
    ServerWaitWindow::awaitAnswer([&] { return answer.isFinished(); },
                                  TranslateText(QStringLiteral("msgSessionBusNameNotAnsweredYet")));
    return true;
}

bool MainWindowBus::callerAccepted()
{
    if (!calledFromDBus())
        return true; // called in-process
    if (!BusCallerIsThisUser(*this, QStringLiteral("Only the user running the program may call it.")))
        return false;
    if (!m_handlers.ready || !m_handlers.ready()) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("The program has not finished starting."));
        return false;
    }
    return true;
}

bool MainWindowBus::windowFree()
{
    // a request that moves a section waits for none of the user's dialogs:
    // it is refused while one is open (the dialog's record would move)
    if (!calledFromDBus() || !WindowIsBusy())
        return true;
    sendErrorReply(QDBusError::Failed, WindowBusyText());
    return false;
}

void MainWindowBus::NotesChanged()
{
    if (callerAccepted())
        m_handlers.notesChanged();
}

void MainWindowBus::OpenContact(int contactId, int detailPage)
{
    if (!callerAccepted() || !windowFree())
        return;
    if (contactId <= 0 || detailPage < -1 || detailPage > kMaxDetailPage) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such contact or detail page."));
        return;
    }
    m_handlers.openContact(contactId, detailPage);
}

void MainWindowBus::OpenCompany(int companyId)
{
    if (!callerAccepted() || !windowFree())
        return;
    if (companyId <= 0) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such company."));
        return;
    }
    m_handlers.openCompany(companyId);
}

QObject* AttachSessionBus(QObject* Parent, MainWindowBusHandlers Handlers)
{
    // without a session bus (no desktop) there is nobody to send requests
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    auto* bus = new MainWindowBus(std::move(Handlers), Parent);
    if (!bus->attach(QDBusConnection::sessionBus())) {
        delete bus;
        return nullptr;
    }
    return bus;
}

void AttachRegisteredBusObjects(QObject* Parent)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const TBusObjectEntry& entry : BusObjects()) {
        QObject* object = entry.create ? entry.create(Parent) : nullptr;
        if (object
            && !bus.registerObject(entry.path, object,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
            delete object;
    }
}

} // namespace vcrm
