/*
 * Joins relative names to two root folders, which the first call for a path looks up and later
 * calls reuse. The application object must exist by that first call.
 */
#include "support/BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vcrm::test {

namespace {

struct Folders
{
    QString build;
    QString source;
};

Folders findFolders()
{
    const QString start = QCoreApplication::applicationDirPath();
    if (start.isEmpty())
        qFatal("The build folder is looked for from the executable: make the application object first");
    // The loop has no condition: it ends by returning both folders or in qFatal. From /b/bin/tests
    // it tries /b/bin/tests, /b/bin, then /b.
    for (QDir dir(start);; ) {
        QFile cache(dir.filePath(QStringLiteral("CMakeCache.txt")));
        if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // the entry CMake writes for the source tree of every build folder
            static const QByteArray kHome = "CMAKE_HOME_DIRECTORY:INTERNAL=";
            while (!cache.atEnd()) {
                // trimmed() drops the line's newline, which would otherwise end up in the source
                // path.
                const QByteArray line = cache.readLine().trimmed();
                if (line.startsWith(kHome))
                    return {dir.absolutePath(), QString::fromUtf8(line.mid(kHome.size()))};
            }
            qFatal("%s names no source tree", qPrintable(cache.fileName()));
        }
        if (!dir.cdUp())
            qFatal("No build folder (CMakeCache.txt) above %s", qPrintable(start));
    }
}

const Folders& folders()
{
    // Initialised once, even if threads race to the first call, so the search is not repeated.
    static const Folders kFolders = findFolders();
    return kFolders;
}

} // namespace

QString ProgramFile(const QString& name)
{
    return BuildPath(QStringLiteral("bin/") + name);
}

QString BuiltDictionary()
{
    return ProgramFile(QStringLiteral("VantorellCRM.mld"));
}

QString BuildPath(const QString& relative)
{
    return folders().build + u'/' + relative;
}

QString SourcePath(const QString& relative)
{
    return folders().source + u'/' + relative;
}

} // namespace vcrm::test
