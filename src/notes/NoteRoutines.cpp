#include "notes/NoteRoutines.h"

#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "notes/NotesList.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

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

bool serviceRunning(QDBusConnection& bus)
{
    QDBusConnectionInterface* names = bus.interface();
    return names && names->isServiceRegistered(serviceName()).value();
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
    if (serviceRunning(bus))
        return true;
    const QString program = ProgramPath();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable() || !QProcess::startDetached(program, {QStringLiteral("--background")})) {
        warn(FormatPercentS(TranslateText(QStringLiteral("msgCantLaunchNotes")), {program}));
        return false;
    }
    // the user's other commands go on while the program comes up
    for (int i = 0; i < 50; ++i) {
        if (serviceRunning(bus))
            return true;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 100) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    if (serviceRunning(bus))
        return true;
    warn(FormatPercentS(TranslateText(QStringLiteral("msgNotesDidNotStart")), {program}));
    return false;
}

TNotesChangedWatcher::TNotesChangedWatcher(std::function<void()> Changed, QObject* parent)
    : QObject(parent)
    , m_changed(std::move(Changed))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_listening = bus.isConnected()
        && bus.connect(serviceName(), QString::fromLatin1(NotesList::Path), QString::fromLatin1(NotesList::Interface),
                       QStringLiteral("NotesChanged"), this, SLOT(notesChanged()));
}

void TNotesChangedWatcher::notesChanged()
{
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
