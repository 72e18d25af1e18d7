/*
 * Puts a connector's methods on the session bus. A call passes its checks in turn, and the first
 * one to fail has already sent the error reply, so the slot just returns. Work that may open
 * windows is mostly queued with a zero timer and runs from the event loop after the slot has
 * returned. Record changes travel the other way: the connector's signal goes to sendUpdate, which
 * addresses it to the one sink that Advise stored. The sink's name, connection and watch are set
 * together in Advise and undone together in dropSink. The same slots can be called in-process,
 * where the bus checks let the call pass.
 */
#include "plugins/ConnectorBus.h"

#include "core/services/IMainWindow.h"
#include "controls/BusCaller.h"
#include "platform/widgets/DialogInProgress.h"
#include "plugins/SessionConnector.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QTimer>

#include <limits>

namespace vcrm {

ConnectorBus::ConnectorBus(SessionConnector& Connector, QObject* parent)
    : QObject(parent)
    , m_connector(Connector)
{
    setObjectName(QStringLiteral("ConnectorBus"));
    m_sinkWatcher = new QDBusServiceWatcher(this);
    m_sinkWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // The name is compared because a notice about an earlier client may arrive once another holds
    // the sink; that one must keep it.
    connect(m_sinkWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        if (name == m_sink)
            dropSink();
    });
    connect(&m_connector, &SessionConnector::recordUpdated, this,
            [this](const QString& table, int action, qint64 id) { sendUpdate(table, action, id); });
}

void ConnectorBus::sendUpdate(const QString& table, int action, qint64 id)
{
    // Without a sink the change is dropped, not kept: a client that advises later hears only of
    // what follows.
    if (m_sink.isEmpty() || !m_sinkBus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createTargetedSignal(m_sink, QString::fromLatin1(ObjectPath),
                                                             QStringLiteral("org.vantorell.crm.Connector"),
                                                             QStringLiteral("OnUpdateRecord"));
    // The arguments follow the order and types of OnUpdateRecord (string, int, 64-bit integer),
    // which is the signature the interface's description announces.
    signal << table << action << qlonglong(id);
    m_sinkBus.send(signal);
}

// The watch is removed while m_sink still holds the name. Assigning a connection with an empty
// name lets go of the client's one, and sendUpdate then stops at its first test. Calling this
// without a sink does no harm.
void ConnectorBus::dropSink()
{
    if (!m_sink.isEmpty())
        m_sinkWatcher->removeWatchedService(m_sink);
    m_sink.clear();
    m_sinkBus = QDBusConnection(QString());
}

void ConnectorBus::Advise()
{
    if (!calledFromDBus() || !callerAccepted())
        return;
    const QString caller = message().service();
    if (caller.isEmpty()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("The caller has no name on the bus."));
        return;
    }
    // The same client may advise again: its name equals m_sink, so it passes and the steps below
    // set the same sink once more.
    if (!m_sink.isEmpty() && m_sink != caller) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Another client receives the record changes."));
        return;
    }
    m_sink = caller;
    m_sinkBus = connection();
    // The connection is set before the name is added, so that the watch is placed on the bus the
    // client called on.
    m_sinkWatcher->setConnection(m_sinkBus);
    m_sinkWatcher->addWatchedService(caller);
    // it may have left between its call and the watch: the bus answers in
    // the order it was asked, so its answer sees the watch in place. The
    // answer comes as an event; a bus that does not give it holds nothing.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({caller});
    auto* answer = new QDBusPendingCallWatcher(m_sinkBus.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, caller](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // Only a clear "no" counts: an error reply or one without arguments leaves the sink as it
        // is.
        const bool gone = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                          && !reply.arguments().constFirst().toBool();
        // By the time the answer comes, this client may have called Unadvise and another taken its
        // place; that one's sink is not touched.
        if (gone && m_sink == caller)
            dropSink();
    });
}

void ConnectorBus::Unadvise()
{
    if (!calledFromDBus() || !callerAccepted())
        return;
    if (message().service() != m_sink) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the connected client may disconnect."));
        return;
    }
    dropSink();
}

bool ConnectorBus::attach(const QDBusConnection& connection)
{
    if (!connection.isConnected())
        return false;
    QDBusConnection bus(connection);
    // Fails when the path is already taken on this connection. Every public slot added to the
    // class becomes callable on the bus through these flags.
    return bus.registerObject(QString::fromLatin1(ObjectPath), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

bool ConnectorBus::callerAccepted()
{
    if (!calledFromDBus())
        return true; // called in-process
    if (!BusCallerIsThisUser(*this, QStringLiteral("Only the user running the program may call it.")))
        return false;
    // the object is offered once start-up has finished; without the main
    // window the program is ending
    if (!MainWindow()) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("The program has not finished starting."));
        return false;
    }
    return true;
}

bool ConnectorBus::windowFree()
{
    // a request that shows a section is refused while the user is in a
    // dialog: the record the dialog holds would move under it
    if (!calledFromDBus() || !WindowIsBusy())
        return true;
    sendErrorReply(QDBusError::Failed, WindowBusyText());
    return false;
}

bool ConnectorBus::idAccepted(qint64 id)
{
    // The upper bound guards the slots whose ids are wider than int: 2147483647 passes, 2147483648
    // is refused, as are 0 and -1.
    if (id > 0 && id <= std::numeric_limits<int>::max())
        return true;
    // An in-process caller has no message to answer, so a refused id merely makes the call do
    // nothing.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such record."));
    return false;
}

bool ConnectorBus::dateAccepted(const QString& text, QDateTime& date)
{
    // Blank text is accepted and gives a null QDateTime, which stands for "no date"; text that
    // cannot be parsed is refused instead of being taken as none.
    if (text.trimmed().isEmpty()) {
        date = QDateTime();
        return true;
    }
    date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (date.isValid())
        return true;
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not a date: %1").arg(text));
    return false;
}

QString ConnectorBus::ExecDictionary(int Dictionary, bool MultiSelect)
{
    if (!callerAccepted())
        return QString();
    if (!calledFromDBus())
        return m_connector.ExecDictionary(Dictionary, MultiSelect);
    // the dictionary is a modal window: it runs from the message loop and
    // the answer follows when it closes
    setDelayedReply(true);
    // message() and connection() are valid only during the call, so the lambda carries copies to
    // answer with later.
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    QTimer::singleShot(0, this, [this, request, bus, Dictionary, MultiSelect]() mutable {
        QString ids;
        try {
            ids = m_connector.ExecDictionary(Dictionary, MultiSelect);
        } catch (const std::exception& error) {
            // The exception must not leave the timer's lambda for the event loop, and the caller
            // still waits for some reply.
            bus.send(request.createErrorReply(QDBusError::Failed, QString::fromLocal8Bit(error.what())));
            return;
        }
        bus.send(request.createReply(ids));
    });
    // Not sent to the caller, since the reply was marked as delayed.
    return QString();
}

QString ConnectorBus::ConnectionObject()
{
    return callerAccepted() ? m_connector.ConnectionString() : QString();
}

// When the caller is refused, sendErrorReply has already answered, so the 0, false or empty text
// returned here does not reach the bus.
int ConnectorBus::UserCompanyID() { return callerAccepted() ? m_connector.UserCompanyID() : 0; }
int ConnectorBus::UserID() { return callerAccepted() ? m_connector.UserID() : 0; }
bool ConnectorBus::UserIsAdmin() { return callerAccepted() && m_connector.UserIsAdmin(); }
QString ConnectorBus::UserName() { return callerAccepted() ? m_connector.UserName() : QString(); }

void ConnectorBus::ShowCampaign(int id)
{
    // The checks stop at the first refusal, so a call gets one error reply at most. With the
    // connector as the timer's context, the queued call is dropped if the connector is destroyed
    // first.
    if (callerAccepted() && idAccepted(id) && windowFree())
        QTimer::singleShot(0, &m_connector, [c = &m_connector, id] { c->ShowCampaign(id); });
}

void ConnectorBus::ShowCompany(int id)
{
    if (callerAccepted() && idAccepted(id) && windowFree())
        QTimer::singleShot(0, &m_connector, [c = &m_connector, id] { c->ShowCompany(id); });
}

void ConnectorBus::ShowOpportunity(int id)
{
    if (callerAccepted() && idAccepted(id) && windowFree())
        QTimer::singleShot(0, &m_connector, [c = &m_connector, id] { c->ShowOpportunity(id); });
}

void ConnectorBus::ShowOrder(int id, const QString& DateBegin, const QString& DateEnd)
{
    QDateTime begin, end;
    if (callerAccepted() && idAccepted(id) && dateAccepted(DateBegin, begin) && dateAccepted(DateEnd, end))
        m_connector.ShowOrder(id, begin, end);
}

void ConnectorBus::ShowPlugin(qlonglong LibraryHandle)
{
    if (callerAccepted() && idAccepted(LibraryHandle) && windowFree())
        QTimer::singleShot(0, &m_connector, [c = &m_connector, LibraryHandle] { c->ShowPlugin(LibraryHandle); });
}

void ConnectorBus::ShowTask(int id, const QString& DateBegin, const QString& DateEnd, int Contact_id)
{
    QDateTime begin, end;
    if (!callerAccepted() || !idAccepted(id) || !dateAccepted(DateBegin, begin) || !dateAccepted(DateEnd, end))
        return;
    // 0 is let through, unlike for the task's own id; only negative values are refused.
    if (Contact_id < 0) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such contact."));
        return;
    }
    if (!windowFree())
        return;
    QTimer::singleShot(0, &m_connector,
                       [c = &m_connector, id, begin, end, Contact_id] { c->ShowTask(id, begin, end, Contact_id); });
}

void ConnectorBus::ShowContact(int id)
{
    if (callerAccepted() && idAccepted(id) && windowFree())
        QTimer::singleShot(0, &m_connector, [c = &m_connector, id] { c->ShowContact(id); });
}

} // namespace vcrm

#include "moc_ConnectorBus.cpp"
