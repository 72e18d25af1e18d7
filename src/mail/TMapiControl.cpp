#include "mail/TMapiControl.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QProcess>
#include <QRegularExpression>

namespace vcrm {

namespace {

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
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9._%+=!#$&'*/?^`{|}~][A-Za-z0-9._%+=!#$&'*/?^`{|}~-]*@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$)"));
    return plain.match(address).hasMatch() ? address : QString();
}

QStringList TMapiControl::arguments() const
{
    QStringList args;
    args << QStringLiteral("--utf8");
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        args << QStringLiteral("--body") << Body;
    for (const QString& recipient : Recipients)
        args << plainMailAddress(recipient);
    return args;
}

void TMapiControl::Send() const
{
    for (const QString& recipient : Recipients)
        if (plainMailAddress(recipient).isEmpty())
            throw Error(TranslateText(QStringLiteral("msgInvalidMailAddress")) + QLatin1Char(' ') + recipient);
    const QString program = QStringLiteral("xdg-email");
    const bool started = launcher() ? launcher()(program, arguments()) : QProcess::startDetached(program, arguments());
    if (!started)
        throw Error(TranslateText(QStringLiteral("msgCantStartMailProgram")));
}

void TMapiControl::setLauncher(Launcher value)
{
    launcher() = std::move(value);
}

std::unique_ptr<TMapiControl> CreateMapiControl()
{
    return std::make_unique<TMapiControl>();
}

} // namespace vcrm
