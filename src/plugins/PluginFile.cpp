#include "plugins/PluginFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrm {

namespace {

QString ownerProblem(const struct stat& st)
{
    if (st.st_uid != 0 && st.st_uid != ::getuid())
        return QStringLiteral("owned by another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by group or others");
    return QString();
}

} // namespace

QString PluginFolderProblem(const QString& Folder)
{
    struct stat st {};
    QString path = Folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("the folder cannot be read");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder (or a link)");
    const QString owner = ownerProblem(st);
    return owner.isEmpty() ? QString() : QStringLiteral("the folder is ") + owner;
}

PluginFile::PluginFile(const QString& Path)
{
    m_problem = PluginFolderProblem(QFileInfo(Path).absolutePath());
    if (!m_problem.isEmpty())
        return;
    m_fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_problem = errno == ELOOP ? QStringLiteral("a symbolic link") : QStringLiteral("the file cannot be opened");
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_problem = QStringLiteral("not a regular file");
        return;
    }
    m_problem = ownerProblem(st);
    if (!m_problem.isEmpty())
        return;
    QFile file;
    if (!file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        m_problem = QStringLiteral("the file cannot be read");
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        m_problem = QStringLiteral("the file cannot be read");
        return;
    }
    m_sha256 = QString::fromLatin1(hash.result().toHex());
}

PluginFile::~PluginFile()
{
    // A library loaded through the descriptor is known to the loader by the
    // name /proc/self/fd/N, also after dlclose when it stays mapped: the
    // descriptor stays open for the run, so that no later library gets the
    // same name and the loader never takes one for the other.
    if (m_fd >= 0 && !m_loaded)
        ::close(m_fd);
}

void* PluginFile::Load()
{
    if (!Accepted()) {
        m_error = m_problem;
        return nullptr;
    }
    // the descriptor's file, whatever the name points at by now
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(m_fd);
    void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        m_error = QString::fromLocal8Bit(::dlerror());
    m_loaded = m_loaded || handle;
    return handle;
}

} // namespace vcrm
