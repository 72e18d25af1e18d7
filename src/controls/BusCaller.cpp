#include "controls/BusCaller.h"

#include "platform/i18n/TranslateText.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <unistd.h>

namespace vcrm {

namespace {

// How long the bus has to say who called before the call is refused.
constexpr int kAskTimeoutMs = 25000;

} // namespace

bool BusCallerIsThisUser(const QDBusContext& Context, const QString& Refusal)
{
    const QDBusConnection connection = Context.connection();
    // a bus that hung after it handed the call on must not hold the windows:
    // its answer is awaited with them answering, and after a while the wait
    // window's Cancel refuses the call
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask.setArguments({Context.message().service()});
    // the watcher's signal wakes the wait when the answer comes
    const QDBusPendingCallWatcher answer(connection.asyncCall(ask, kAskTimeoutMs));
    if (!ServerWaitWindow::awaitAnswer([&] { return answer.isFinished(); },
                                       TranslateText(QStringLiteral("msgSessionBusNotAnsweredYet")))) {
        Context.sendErrorReply(QDBusError::NoReply, QStringLiteral("The program stopped waiting for the bus to say who called."));
        return false;
    }
    const QDBusMessage reply = answer.reply();
    const bool known = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    if (known && reply.arguments().constFirst().toUInt() == uint(::getuid()))
        return true;
    Context.sendErrorReply(QDBusError::AccessDenied, Refusal);
    return false;
}

} // namespace vcrm
