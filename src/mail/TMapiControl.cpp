/*
 * Hands a message to the desktop's mail program by starting xdg-email with an argument list. Send
 * first checks the addresses and attachments, then has arguments() build the list and starts the
 * program through the launcher set by setLauncher, or through QProcess when there is none.
 * Failures take one path, the local fail, to OnMapiError or an Error.
 */
#include "mail/TMapiControl.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace vcrm {

namespace {

// A function-local static, made on first use; an empty function means the real start.
TMapiControl::Launcher& launcher()
{
    static TMapiControl::Launcher current;
    return current;
}

} // namespace

QString plainMailAddress(const QString& text)
{
    QString address = text.trimmed();
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        address = address.mid(7);
    // The first character may not be a hyphen, so an accepted address cannot be read as an option:
    // "-name@host" gives an empty text, "mailto:name@host" gives "name@host".
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9._%+=!#$&'*/?^`{|}~][A-Za-z0-9._%+=!#$&'*/?^`{|}~-]*@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$)"));
    return plain.match(address).hasMatch() ? address : QString();
}

// Relies on Send having checked the recipients: an address that is refused would go in here as an
// empty argument.
QStringList TMapiControl::arguments() const
{
    QStringList args;
    args << QStringLiteral("--utf8");
    for (const QString& copy : CopyTo)
        args << QStringLiteral("--cc") << plainMailAddress(copy);
    for (const QString& blind : BlindCopyTo)
        args << QStringLiteral("--bcc") << plainMailAddress(blind);
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        args << QStringLiteral("--body") << Body;
    for (const QString& file : AttachedFiles)
        args << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    for (const QString& recipient : Recipients)
        args << plainMailAddress(recipient);
    return args;
}

void TMapiControl::Send()
{
    // Returns after calling the handler, so its callers must leave Send themselves, as `return
    // fail(...)` does; otherwise the program would still be started.
    const auto fail = [this](int code, const QString& reason) {
        if (!OnMapiError)
            throw Error(reason);
        OnMapiError(code, reason);
    };
    for (const QStringList* list : {&Recipients, &CopyTo, &BlindCopyTo})
        for (const QString& recipient : *list)
            if (plainMailAddress(recipient).isEmpty())
                return fail(MapiUnknownRecipient,
                            TranslateText(QStringLiteral("msgInvalidMailAddress")) + QLatin1Char(' ') + recipient);
    DisplayFileName.clear();
    for (const QString& file : AttachedFiles) {
        const QFileInfo info(file);
        if (file.isEmpty() || !info.exists() || !info.isFile())
            return fail(MapiAttachmentNotFound,
                        TranslateText(QStringLiteral("msgAttachmentNotFound")) + QLatin1Char(' ') + file);
        DisplayFileName << info.fileName();
    }
    const QString program = QStringLiteral("xdg-email");
    const bool started = launcher() ? launcher()(program, arguments()) : QProcess::startDetached(program, arguments());
    if (!started)
        return fail(MapiFailure, TranslateText(QStringLiteral("msgCantStartMailProgram")));
    if (OnSuccess)
        OnSuccess();
}

void TMapiControl::setLauncher(Launcher value)
{
    launcher() = std::move(value);
}

std::unique_ptr<TMapiControl> CreateMapiControl()
{
    auto control = std::make_unique<TMapiControl>();
    control->ShowDialog = true;
    return control;
}

} // namespace vcrm
