#pragma once

#include "core/IVLCRMConnectorEvents.h"
#include "plugins/VantorellPlugin.h"

#include <QObject>

namespace vcrm {

// The session's automation object: what plugins (through the C++ interface)
// and other programs (through ConnectorBus) may read of the session and ask
// of the main window. It is the record writer's event sink while it lives,
// so OnUpdateRecord reaches its listeners after every committed insert (1),
// update (2) and delete (3), never for a change that was rolled back. The
// Show calls act once the user is in no dialog (WindowIsBusy): until then
// they wait, so that no dialog's record moves under it.
class SessionConnector : public QObject, public plugin::ISessionConnector, public IVLCRMConnectorEvents
{
    Q_OBJECT
public:
    explicit SessionConnector(QObject* parent = nullptr);
    ~SessionConnector() override;

    QString ExecDictionary(int Dictionary, bool MultiSelect) override;
    QSqlDatabase ConnectionObject() override;
    QString ConnectionString() override;
    int UserCompanyID() override;
    int UserID() override;
    bool UserIsAdmin() override;
    QString UserName() override;
    void ShowCampaign(int Id) override;
    void ShowCompany(int Id) override;
    void ShowOpportunity(int Id) override;
    void ShowOrder(int Id, const QDateTime& DateBegin, const QDateTime& DateEnd) override;
    void ShowPlugin(qint64 PluginHandle) override;
    void ShowTask(int Id, const QDateTime& DateBegin, const QDateTime& DateEnd, int ContactId) override;
    void ShowContact(int Id) override;
    qint64 PluginHandle(const plugin::IPlugin* Plugin) override;
    void SetEvents(IEvents* Events) override { m_events = Events; }

    // IVLCRMConnectorEvents: from the record writer, after the commit.
    void OnUpdateRecord(const QString& TableName, int Action, qint64 RecordId) override;

Q_SIGNALS:
    void recordUpdated(const QString& TableName, int Action, qint64 RecordId);

private:
    IEvents* m_events = nullptr; // not owned
};

// The session's one connector (nullptr before the plugin module made it).
extern SessionConnector* sessionConnector;

// A connection string with its password taken out ("Password" and "Pwd",
// any case); the other parts stay as they were written.
QString ConnectionStringWithoutPassword(const QString& ConnectionString);

} // namespace vcrm
