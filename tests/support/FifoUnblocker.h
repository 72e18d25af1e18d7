#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace vcrm::test {

// Guards a test that hands a FIFO to code that must not wait on it: after a
// few seconds it opens the FIFO's write end and closes it again, so a reader
// blocked on its open gets an end of file instead of hanging the test.
class FifoUnblocker
{
public:
    explicit FifoUnblocker(const QString& fifo, int patienceMs = 3000);
    ~FifoUnblocker();
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    // Stops watching; true when the reader had to be freed, that is, when
    // it waited on the FIFO.
    bool finish();

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_hadToUnblock{false};
    std::thread m_thread;
};

// Makes a FIFO at the path; false when that fails.
bool makeFifo(const QString& path);

} // namespace vcrm::test
