/*
 * Points the application directory at a temporary folder from construction to destruction, and
 * resolves and writes test files below that folder.
 */
#include "support/TempDir.h"

#include "platform/util/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vcrm::test {

TempAppDir::TempAppDir()
{
    setApplicationDirOverride(m_dir.path());
}

TempAppDir::~TempAppDir()
{
    // Runs before m_dir is destroyed, so the override is gone by the time the folder is removed.
    setApplicationDirOverride(QString());
}

QString TempAppDir::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempAppDir::filePath(const QString& name) const
{
    return path() + name;
}

QString TempAppDir::writeFile(const QString& name, const QByteArray& content) const
{
    const QString file = filePath(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(content);
    return file;
}

} // namespace vcrm::test
