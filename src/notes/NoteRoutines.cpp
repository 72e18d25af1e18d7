#include "notes/NoteRoutines.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "notes/NotesList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace vcrm {

namespace {

QString& programOverride()
{
    static QString path;
    return path;
}

void warn(const QString& text)
{
    ShowMessageDlg(text, mtWarning, MsgButtons::OK, 0);
}

QString serviceName()
{
    return QString::fromLatin1(NotesList::Service);
}

// Asks the bus whether the notes program holds its name; the answer comes
// as an event, so that the windows answer meanwhile.
QDBusPendingCall askNameOwned(const QDBusConnection& bus)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({serviceName()});
    return bus.asyncCall(ask, NoteRoutines::CallTimeoutMs);
}

bool nameOwned(const QDBusPendingCall& answer)
{
    const QDBusMessage reply = answer.reply();
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().toBool();
}

// One call to the notes program; the reply, or an invalid message after a
// warning that names what went wrong.
QDBusMessage call(const QString& Method, const QVariantList& Args)
{
    if (!NoteRoutines::EnsureNotesRunning())
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), QString::fromLatin1(NotesList::Path),
                                                          QString::fromLatin1(NotesList::Interface), Method);
    message.setArguments(Args);
    // meanwhile the windows answer, and after a while the wait window lets
    // the user stop waiting for a program that does not answer
    const QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(message, NoteRoutines::CallTimeoutMs));
    if (!ServerWaitWindow::awaitAnswer([&] { return answer.isFinished(); },
                                       TranslateText(QStringLiteral("msgNotesNotAnsweredYet")))) {
        warn(TranslateText(QStringLiteral("msgNotesWaitCancelled")));
        return {};
    }
    const QDBusMessage reply = answer.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        warn(FormatPercentS(TranslateText(QStringLiteral("msgNotesNoAnswer")), {reply.errorMessage()}));
        return {};
    }
    return reply;
}

} // namespace

QString NoteRoutines::ProgramPath()
{
    return programOverride().isEmpty() ? applicationFilePath(QString::fromLatin1(NotesList::Program))
                                       : programOverride();
}

void NoteRoutines::SetProgramPath(const QString& Path)
{
    programOverride() = Path;
}

bool NoteRoutines::EnsureNotesRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        warn(TranslateText(QStringLiteral("msgNotesNoSessionBus")));
        return false;
    }
    // Every wait here is the wait window's: the windows answer meanwhile, and
    // its Cancel stops waiting for a bus or a program that does not answer.
    const QString waitText = TranslateText(QStringLiteral("msgNotesNotAnsweredYet"));
    QDBusPendingCall asked = askNameOwned(bus);
    if (!ServerWaitWindow::awaitAnswer([&] { return asked.isFinished(); }, waitText)) {
        warn(TranslateText(QStringLiteral("msgNotesWaitCancelled")));
        return false;
    }
    if (nameOwned(asked))
        return true;
    const QString program = ProgramPath();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable() || !QProcess::startDetached(program, {QStringLiteral("--background")})) {
        warn(FormatPercentS(TranslateText(QStringLiteral("msgCantLaunchNotes")), {program}));
        return false;
    }
    // the program comes up meanwhile: the bus is asked again every 100 ms
    // until it holds its name, for up to StartTimeoutMs
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    asked = askNameOwned(bus);
    bool up = false;
    QTimer look; // wakes the wait between the questions
    look.start(20);
    const bool awaited = ServerWaitWindow::awaitAnswer(
        [&] {
            if (!asked.isFinished())
                return false;
            up = nameOwned(asked);
            if (up || waited.elapsed() >= StartTimeoutMs)
                return true;
            if (sinceAsked.elapsed() >= 100) {
                asked = askNameOwned(bus);
                sinceAsked.start();
            }
            return false;
        },
        waitText);
    if (!awaited) {
        warn(TranslateText(QStringLiteral("msgNotesWaitCancelled")));
        return false;
    }
    if (up)
        return true;
    warn(FormatPercentS(TranslateText(QStringLiteral("msgNotesDidNotStart")), {program}));
    return false;
}

TNotesChangedWatcher::TNotesChangedWatcher(std::function<void()> Changed, QObject* parent)
    : QObject(parent)
    , m_changed(std::move(Changed))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Listening for the service by its name would have the bus asked for its
    // owner and the answer waited for here; the owner is followed instead:
    // first its changes are watched, then the bus is asked. It answers in
    // order: a change told before its answer is in the answer, one after it
    // comes after, so that the last word is always the current owner.
    auto* owner = new QDBusServiceWatcher(serviceName(), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { m_owner = newOwner; });
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask.setArguments({serviceName()});
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        m_owner = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                      ? reply.arguments().constFirst().toString()
                      : QString();
    });
    m_listening = bus.connect(QString(), QString::fromLatin1(NotesList::Path), QString::fromLatin1(NotesList::Interface),
                              QStringLiteral("NotesChanged"), this, SLOT(notesChanged()));
}

void TNotesChangedWatcher::notesChanged()
{
    // another program's signal of the same name changes nothing
    if (m_owner.isEmpty() || message().service() != m_owner)
        return;
    if (m_changed)
        m_changed();
}

int NewNote(const QString& Text)
{
    // the text travels as the argument, on the user's own bus only
    const QDBusMessage reply = call(QStringLiteral("CreateNote"), {Text});
    return reply.arguments().isEmpty() ? 0 : reply.arguments().constFirst().toInt();
}

void ShowNote(int Id)
{
    call(QStringLiteral("ShowNote"), {Id});
}

void DeleteNote(int Id)
{
    call(QStringLiteral("DeleteNote"), {Id});
}

} // namespace vcrm

#include "moc_NoteRoutines.cpp"
