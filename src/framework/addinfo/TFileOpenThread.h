#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

namespace vcrm {

// Watches the temporary copy of an opened file until it is first written,
// then hands it to the main thread (fileChanged, delivered there) and ends.
// The file and its folder are watched: editors that save by writing a new
// file and renaming it over the old one replace the watched file. A change
// of attributes only (the same last-write time) reports nothing.
class TFileOpenThread : public QThread
{
    Q_OBJECT

public:
    struct Target
    {
        QString tempFileName;
        QString fileName; // the stored file's Name
        QString linkTable;
        qint64 subjId = 0;
        qint64 fileId = 0;
    };

    // Reads the copy's last-write time and starts watching at once.
    explicit TFileOpenThread(Target target, QObject* parent = nullptr);
    // Stops watching and waits for the thread.
    ~TFileOpenThread() override;

    const Target& target() const { return m_target; }
    void stop();

Q_SIGNALS:
    // On the thread the watcher was created on; emitted once.
    void fileChanged(const vcrm::TFileOpenThread::Target& target);

protected:
    void run() override;

private:
    Target m_target;
    QDateTime m_lastWrite;
};

} // namespace vcrm
