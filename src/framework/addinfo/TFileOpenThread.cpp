#include "framework/addinfo/TFileOpenThread.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace vcrm {

namespace {

QDateTime lastWriteOf(const QString& path)
{
    QFileInfo info(path);
    info.setCaching(false);
    return info.exists() ? info.fileTime(QFileDevice::FileModificationTime) : QDateTime();
}

} // namespace

TFileOpenThread::TFileOpenThread(Target target, QObject* parent)
    : QThread(parent)
    , m_target(std::move(target))
    , m_lastWrite(lastWriteOf(m_target.tempFileName))
{
    qRegisterMetaType<vcrm::TFileOpenThread::Target>();
    start();
}

TFileOpenThread::~TFileOpenThread()
{
    stop();
    wait();
}

void TFileOpenThread::stop()
{
    requestInterruption();
    quit();
}

void TFileOpenThread::run()
{
    QFileSystemWatcher watcher;
    watcher.addPath(m_target.tempFileName);
    watcher.addPath(QFileInfo(m_target.tempFileName).absolutePath());
    QEventLoop loop;
    bool reported = false;
    const auto check = [&] {
        if (reported || isInterruptionRequested())
            return;
        const QDateTime now = lastWriteOf(m_target.tempFileName);
        // a replaced file is a new one to watch
        if (now.isValid() && !watcher.files().contains(m_target.tempFileName))
            watcher.addPath(m_target.tempFileName);
        if (!now.isValid() || now == m_lastWrite)
            return;
        m_lastWrite = now;
        reported = true;
        Q_EMIT fileChanged(m_target); // queued to the owner's thread
        loop.quit();
    };
    connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, check);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, check);
    // a write that came between reading the last-write time and the watch
    // taking hold raises no signal: it is seen here, or it comes as one
    check();
    if (reported)
        return;
    // the thread's quit() (stop) ends every event loop of the thread, this one
    // too, also when it comes before the loop runs
    loop.exec();
}

} // namespace vcrm
