/*
 * Builds paths from one base folder, the override if set and otherwise the executable's, chosen
 * anew at each call, so a new override affects later calls only.
 */
#include "platform/util/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace vcrm {

namespace {
QString& overrideDir()
{
    static QString dir;
    return dir;
}

QString withSlash(QString dir)
{
    // Callers append names directly: "/tmp/x" and "/tmp/x/" both become "/tmp/x/".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
} // namespace

QString applicationDir()
{
    if (!overrideDir().isEmpty())
        return withSlash(overrideDir());
    return withSlash(QCoreApplication::applicationDirPath());
}

QString applicationFilePath(const QString& fileName)
{
    return applicationDir() + fileName;
}

QString logsDir()
{
    const QString dir = applicationDir() + QStringLiteral("Logs/");
    QDir().mkpath(dir);
    return dir;
}

void setApplicationDirOverride(const QString& dir)
{
    overrideDir() = dir;
}

} // namespace vcrm
