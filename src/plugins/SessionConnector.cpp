/*
 * Answers what plugins and other programs ask about the session and passes their Show requests to
 * the main window. Reading calls return at once from the session's globals and dmConnection, while
 * Show calls are queued through whenFree until no dialog is open. In the other direction it is
 * registered as the connector event sink and hands record changes on to signal listeners and to
 * one IEvents object. The destructor takes back both the sink and the global pointer, so neither
 * is left pointing at a dead object.
 */
#include "plugins/SessionConnector.h"

#include "core/CommandGuard.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/services/IMainWindow.h"
#include "forms/GridRoutines.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/DialogInProgress.h"
#include "plugins/PluginHosting.h"
#include "plugins/TdmPlugin.h"

#include <QStringList>

namespace vcrm {

SessionConnector* sessionConnector = nullptr;

namespace {

// Showing a section waits while the user is in a dialog: the record the
// dialog holds would move under it, and what he cancelled would be saved.
void whenFree(QObject* context, std::function<void()> show)
{
    RunWhenWindowFree(context, [show = std::move(show)] {
        // The main window is looked up when the wait is over, not when the request comes in, as it
        // may have gone in between.
        IMainWindow* main = MainWindow();
        runCommand(main ? main->Window() : nullptr, show);
    });
}

// The button name is kept as a bare pointer until the wait ends, so callers must pass a string
// literal. An id of 0 or less is dropped before anything is queued.
void openSection(QObject* context, const char* button, int id)
{
    if (id <= 0)
        return;
    whenFree(context, [button, id] {
        if (IMainWindow* main = MainWindow()) {
            TSectionRequest request;
            request.id = id;
            main->OpenSection(QString::fromLatin1(button), request);
        }
    });
}

} // namespace

SessionConnector::SessionConnector(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("SessionConnector"));
    SetConnectorEventSink(this);
}

SessionConnector::~SessionConnector()
{
    // Another connector may have become the sink since; only its own registration is taken back.
    if (ConnectorEventSink() == this)
        SetConnectorEventSink(nullptr);
    if (sessionConnector == this)
        sessionConnector = nullptr;
}

// Returns the picked ids joined by commas: rows 4 and 7 give "4,7", a single pick gives "4". The
// result is empty for an unknown dictionary or when nothing was picked.
QString SessionConnector::ExecDictionary(int Dictionary, bool MultiSelect)
{
    if (Dictionary <= 0 || !FindDictionary(Dictionary))
        return QString();
    const int picked = ShowDictionary(Dictionary, nullptr, QString(), QString(), true, MultiSelect, false, 0);
    if (picked < 1)
        return QString();
    QStringList ids;
    if (LastDictionaryGrid && MultiSelect)
        for (const QVariant& id : GetSelectedValues(*LastDictionaryGrid, QStringLiteral("id"), false))
            ids << QString::number(id.toLongLong());
    // Without a multiple selection in the grid the one id returned by the dictionary counts.
    if (ids.isEmpty())
        ids << QString::number(picked);
    return ids.join(u',');
}

QSqlDatabase SessionConnector::ConnectionObject()
{
    // Without a data module the caller gets a default QSqlDatabase, for which isValid() is false.
    return dmConnection ? dmConnection->ADOConnection().lentDatabase() : QSqlDatabase();
}

QString SessionConnector::ConnectionString()
{
    return dmConnection ? ConnectionStringWithoutPassword(dmConnection->ADOConnection().connectionString()) : QString();
}

int SessionConnector::UserCompanyID()
{
    // a user without a company has none: 0
    return CurrentUserCompanyID.isValid() && !CurrentUserCompanyID.isNull() ? CurrentUserCompanyID.toInt() : 0;
}

int SessionConnector::UserID() { return CurrentUserID; }
bool SessionConnector::UserIsAdmin() { return CurrentUserIsAdmin; }
QString SessionConnector::UserName() { return CurrentUserName; }
void SessionConnector::ShowCampaign(int Id) { openSection(this, "bMarketing", Id); }
void SessionConnector::ShowCompany(int Id) { openSection(this, "bCompany", Id); }
void SessionConnector::ShowOpportunity(int Id) { openSection(this, "bSales", Id); }
void SessionConnector::ShowOrder(int, const QDateTime&, const QDateTime&) {}

void SessionConnector::ShowPlugin(qint64 PluginHandle)
{
    whenFree(this, [PluginHandle] { ShowPluginSection(PluginHandle); });
}

void SessionConnector::ShowTask(int Id, const QDateTime& DateBegin, const QDateTime& DateEnd, int ContactId)
{
    if (Id <= 0)
        return;
    // The request is filled now and copied into the lambda, because the caller's dates are
    // references that may be gone when the wait ends.
    TSectionRequest request;
    request.id = Id;
    request.contactId = ContactId;
    request.periodStart = DateBegin;
    request.periodEnd = DateEnd;
    whenFree(this, [request] {
        if (IMainWindow* main = MainWindow())
            main->OpenSection(QStringLiteral("bTask"), request);
    });
}

void SessionConnector::ShowContact(int Id)
{
    if (Id <= 0)
        return;
    whenFree(this, [Id] {
        if (IMainWindow* main = MainWindow())
            main->OpenContacts(Id, -1);
    });
}

// The handle is the plugin id, the same number LoadPlugin stores as LibraryHandle, so a plugin can
// pass it straight to ShowPlugin. It is 0 for a plugin that is not loaded.
qint64 SessionConnector::PluginHandle(const plugin::IPlugin* Plugin)
{
    return dmPlugin ? dmPlugin->PluginIdOf(Plugin) : 0;
}

void SessionConnector::OnUpdateRecord(const QString& TableName, int Action, qint64 RecordId)
{
    // Signal listeners hear of the change before the IEvents object. That object is not owned, so
    // whoever set it must call SetEvents(nullptr) before deleting it.
    Q_EMIT recordUpdated(TableName, Action, RecordId);
    if (m_events)
        m_events->OnUpdateRecord(TableName, Action, RecordId);
}

// For example Server=db;Pwd='a;b';User=x becomes Server=db;User=x: the quoted value is skipped as
// a whole, so its semicolon does not end the pair.
QString ConnectionStringWithoutPassword(const QString& ConnectionString)
{
    // the same reading as Connection::connectionValue: name=value pairs
    // separated by ';', a value may be quoted (and hold ';' then)
    QStringList kept;
    const QString& s = ConnectionString;
    const qsizetype size = s.size();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype start = pos;
        const qsizetype eq = s.indexOf(u'=', pos);
        if (eq < 0) {
            // A rest without an equals sign is no pair; it is kept as written unless blank.
            if (!s.mid(start).trimmed().isEmpty())
                kept << s.mid(start);
            break;
        }
        const QString name = s.mid(start, eq - start).trimmed();
        pos = eq + 1;
        // Blanks before the opening quote are skipped, or a value such as Pwd= "a;b" would be read
        // as unquoted and cut at its semicolon.
        while (pos < size && s.at(pos).isSpace())
            ++pos;
        if (pos < size && (s.at(pos) == u'"' || s.at(pos) == u'\'')) {
            const QChar quote = s.at(pos);
            ++pos;
            // Stops behind the closing quote. A quote that is not closed takes the rest of the
            // string into this pair.
            while (pos < size) {
                if (s.at(pos) == quote) {
                    if (pos + 1 < size && s.at(pos + 1) == quote) {
                        pos += 2; // a doubled quote stands for one
                        continue;
                    }
                    ++pos;
                    break;
                }
                ++pos;
            }
        }
        const qsizetype semicolon = s.indexOf(u';', pos);
        const qsizetype end = semicolon < 0 ? size : semicolon;
        // The pair is cut from the original text, name and quotes included, so what is kept needs
        // no quoting again.
        const QString pair = s.mid(start, end - start);
        // For the last pair this goes past size and ends the loop.
        pos = end + 1;
        if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("Pwd"), Qt::CaseInsensitive) != 0 && !pair.trimmed().isEmpty())
            kept << pair;
    }
    return kept.join(u';');
}

} // namespace vcrm

#include "moc_SessionConnector.cpp"
