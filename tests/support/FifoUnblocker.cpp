/*
 * A background thread checks a flag every 10 ms until finish() sets it or the patience runs out,
 * and only then touches the FIFO.
 */
#include "support/FifoUnblocker.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcrm::test {

// m_thread is declared after both flags, so they are initialised before the thread uses them.
FifoUnblocker::FifoUnblocker(const QString& fifo, int patienceMs)
    : m_thread([this, path = QFile::encodeName(fifo), patienceMs] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
        while (!m_done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_done)
            return;
        m_hadToUnblock = true;
        // succeeds only while a reader has it open, which is the case to end
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    })
{
}

FifoUnblocker::~FifoUnblocker()
{
    finish();
}

bool FifoUnblocker::finish()
{
    m_done = true;
    // Joining first makes the result final; a repeated call, such as the destructor's, skips the
    // join.
    if (m_thread.joinable())
        m_thread.join();
    return m_hadToUnblock;
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace vcrm::test
