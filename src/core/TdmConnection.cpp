#include "core/TdmConnection.h"

#include "core/MessageDlg.h"
#include "core/SecuredConnection.h"
#include "core/ServiceRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionDefaults.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/ServerSilentError.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/util/MathUtil.h"
#include "platform/util/Version.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QStringList>

#include <limits>

namespace vcrm {

TdmConnection* dmConnection = nullptr;

namespace {

// Statements may wait this long for a database another user is writing
// ([Connection] CommandTimeout; the server's statement time-out).
constexpr int kCommandTimeoutSeconds = 1200;
// A server gets this long to take the connection and the login
// ([Connection] ConnectTimeout) ...
constexpr int kConnectTimeoutSeconds = 5;
// ... and a network that goes silent this long counts as gone
// ([Connection] NetworkTimeout).
constexpr int kNetworkTimeoutSeconds = 30;

const QString kSettingsFile = QStringLiteral("Settings.ini");

// The server keeps its statement and network time-outs in milliseconds in a
// 32-bit number: a longer one would refuse every connection.
constexpr int kLongestTimeoutSeconds = std::numeric_limits<int>::max() / 1000;

// The time-outs of [Connection]; a value that is no number of seconds the
// connection can take is reported (one box for all) and its default used. A
// missing or empty value is the default without a word.
ConnectionTimeouts readTimeouts(const IniFile& settings)
{
    const QString section = QStringLiteral("Connection");
    QStringList refused;
    const auto seconds = [&](const char* key, int defaultValue) {
        const QString name = QLatin1String(key);
        const QString text = settings.readString(section, name, QString()).trimmed();
        if (text.isEmpty())
            return defaultValue;
        const int value = settings.readInteger(section, name, 0);
        if (value >= 1 && value <= kLongestTimeoutSeconds)
            return value;
        refused << TranslateText(QStringLiteral("msgConnectionTimeoutRefused"),
                                 name, text, QString::number(kLongestTimeoutSeconds), QString::number(defaultValue));
        return defaultValue;
    };
    const ConnectionTimeouts timeouts{seconds("CommandTimeout", kCommandTimeoutSeconds),
                                      seconds("ConnectTimeout", kConnectTimeoutSeconds),
                                      seconds("NetworkTimeout", kNetworkTimeoutSeconds)};
    if (!refused.isEmpty())
        ShowMessageDlg(settings.fileName() + QStringLiteral(":\n") + refused.join(u'\n'), mtWarning, MsgButtons::OK, 0,
                       mbOK);
    return timeouts;
}

QString databaseTypeName(int type)
{
    if (type >= 0 && type < int(std::size(DatabaseTypeNames)))
        return QString::fromLatin1(DatabaseTypeNames[type]);
    return QStringLiteral("unknown (%1)").arg(type);
}

} // namespace

TdmConnection::TdmConnection(QObject* parent)
    : QObject(parent)
    , m_connection(std::make_unique<Connection>())
    , m_qrVersion(new SqlQuery(m_connection.get(), this))
{
    setObjectName(QStringLiteral("dmConnection"));
    // a server that does not answer never freezes the windows
    ServerWaitWindow::installForProgram();
    m_connection->setCommandTimeout(kCommandTimeoutSeconds);
    m_qrVersion->setObjectName(QStringLiteral("qrVersion"));
    m_qrVersion->setSql(QStringLiteral("SELECT version, type FROM cm_Version ")
                        + m_connection->dialect().limitClause(1));
}

TdmConnection::~TdmConnection()
{
    m_qrVersion->close();
}

TdmConnection::ConnectResult TdmConnection::Connect()
{
    if (m_connection->isOpen()) {
        // a plain platform message, deliberately untranslated
        ShowMessageDlg(QStringLiteral("Перекомпилируйте проект! dmConnection.ADOConnection.Connected = true"),
                       mtCustom, MsgButtons::OK, 0, mbOK);
        return ConnectResult::AlreadyConnected;
    }
    m_connection->close();
    QString failure;
    try {
        const IniFile settings(applicationFilePath(kSettingsFile));
        settings.checkReadable();
        QString connectionString =
            settings.readString(QStringLiteral("Connection"), QStringLiteral("ConnectionString"), QStringLiteral("ERROR"));
        if (connectionString.toUpper() == QLatin1String("SECURED"))
            connectionString = ReadSecuredConnectionString();
        if (connectionString == QLatin1String("ERROR"))
            throw Error(TranslateText(QStringLiteral("msgfrmMainCantreadConnectionstring"), settings.fileName()));
        const ConnectionTimeouts timeouts = readTimeouts(settings);
        // the connections background work opens keep them too
        setDefaultConnectionTimeouts(timeouts);
        m_connection->setCommandTimeout(timeouts.command);
        m_connection->setConnectTimeout(timeouts.connect);
        m_connection->setNetworkTimeout(timeouts.network);
        m_connection->open(connectionString);
        ADOConnectionAfterConnect();
        return ConnectResult::Connected;
    } catch (const Abort& abort) {
        failure = QString::fromLatin1(abort.what());
    } catch (const Error& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    m_qrVersion->close();
    m_connection->close(); // the connection opened for the check is not used further
    ShowMessageDlg(TranslateText(QStringLiteral("msgfrmMainCantConnectToDB"), failure), mtWarning, MsgButtons::OK,
                   0, mbOK);
    return ConnectResult::Failed;
}

void TdmConnection::ADOConnectionAfterConnect()
{
    try {
        m_qrVersion->close();
        m_qrVersion->open();
    } catch (const ServerSilentError&) {
        throw; // the server did not answer, or the user stopped waiting for it: nothing to go on with
    } catch (const DatabaseError& failure) {
        if (failure.kind() == DatabaseError::Kind::ConnectionLost || failure.kind() == DatabaseError::Kind::Unreachable)
            throw;
        // no version table: a database this check cannot judge is accepted
        return;
    } catch (const Error&) {
        return; // as above
    }
    if (m_qrVersion->isEmpty())
        return;
    const Field& typeField = m_qrVersion->fieldByName(QStringLiteral("type"));
    const Field& versionField = m_qrVersion->fieldByName(QStringLiteral("version"));
    bool failed = false;
    // a server database states type 0, a file type 1: each is accepted
    // through its own provider only
    const int expectedType = m_connection->dialect().databaseType();
    const int type = int(typeField.asInteger());
    if (type != expectedType) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgErrorDBType"),
                                     databaseTypeName(expectedType), databaseTypeName(type)),
                       mtError, MsgButtons::OK, 0, mbOK);
        failed = true;
    }
    // kProgramVersion is the value ProgramVersion holds once the version
    // caption is built; the check must not depend on that having run first
    if (bankersRound(versionField.asFloat() * 100) != bankersRound(kProgramVersion * 100)) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgErrorDBVersion"),
                                     QString::number(kProgramVersion), versionField.asString()),
                       mtError, MsgButtons::OK, 0, mbOK);
        failed = true;
    }
    if (failed)
        abortOperation();
}

qint64 TdmConnection::GetIdentity() const
{
    return m_connection->lastInsertId();
}

} // namespace vcrm

#include "moc_TdmConnection.cpp"
