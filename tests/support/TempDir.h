#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vcrm::test {

// A temporary folder that also stands in for the folder beside the executable
// while it lives, so Settings.ini, Logs/ and the dictionary go there.
class TempAppDir
{
public:
    TempAppDir();
    ~TempAppDir();
    TempAppDir(const TempAppDir&) = delete;
    TempAppDir& operator=(const TempAppDir&) = delete;

    QString path() const; // with a trailing '/'
    QString filePath(const QString& name) const;
    // Writes a file (UTF-8) below the folder and returns its path.
    QString writeFile(const QString& name, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
};

} // namespace vcrm::test
