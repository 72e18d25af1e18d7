#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>

namespace vcrm {

class SessionConnector;

// The session's connector offered to other programs on the user's session
// bus: object "/Connector", interface "org.vantorell.crm.Connector", beside
// the main window's "/MainWindow". Calls are taken only from a process of
// the same user, once start-up has finished, with record ids above 0; a
// refused call gets an error reply and changes nothing; so does a call that
// shows a section while the user is in a dialog (WindowIsBusy). Dates are
// ISO 8601 texts (empty: none).
//
// Record changes go to one client at a time, as to a single event sink: the
// client that called Advise gets OnUpdateRecord as a signal addressed to its
// own connection (no other client of the bus sees it) until it calls
// Unadvise or leaves the bus; another client's Advise meanwhile is refused.
class ConnectorBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantorell.crm.Connector")

public:
    static constexpr const char* ObjectPath = "/Connector";

    ConnectorBus(SessionConnector& Connector, QObject* parent = nullptr);
    bool attach(const QDBusConnection& connection);
    // The connection name of the advised client (empty: none). Not a slot:
    // every slot answers on the bus, and this one names another client.
    QString sink() const { return m_sink; }

public Q_SLOTS:
    QString ExecDictionary(int Dictionary, bool MultiSelect);
    QString ConnectionObject();
    int UserCompanyID();
    int UserID();
    bool UserIsAdmin();
    QString UserName();
    void ShowCampaign(int id);
    void ShowCompany(int id);
    void ShowOpportunity(int id);
    void ShowOrder(int id, const QString& DateBegin, const QString& DateEnd);
    void ShowPlugin(qlonglong LibraryHandle);
    void ShowTask(int id, const QString& DateBegin, const QString& DateEnd, int Contact_id);
    void ShowContact(int id);
    void Advise();
    void Unadvise();

Q_SIGNALS:
    // Declared for the interface's description only: it is sent to the
    // advised client alone (sendUpdate), never broadcast.
    void OnUpdateRecord(const QString& TableName, int Action, qlonglong id);

private:
    bool callerAccepted();
    bool idAccepted(qint64 id);
    bool windowFree();
    bool dateAccepted(const QString& text, QDateTime& date);
    void sendUpdate(const QString& table, int action, qint64 id);
    void dropSink();

    SessionConnector& m_connector;
    QString m_sink;                       // the advised client's unique name
    QDBusConnection m_sinkBus{QString()}; // the connection it called on
    QDBusServiceWatcher* m_sinkWatcher;   // child: the client leaving the bus
};

} // namespace vcrm
