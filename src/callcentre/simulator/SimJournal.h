#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vcrm {

// What the simulated server received, one line per request in arrival order:
// "Operator#1.SetID(42)", "Line#101.Dial(0, \"555\", -1)". Lines starting
// with '!' are callbacks of the server that failed. Safe on any thread; tests
// wait on it for one-way requests. It keeps the latest `capacity` lines (a
// ring), so a simulator that runs for weeks holds steady memory.
class SimJournal
{
public:
    static constexpr int kDefaultCapacity = 10000;

    explicit SimJournal(int capacity = kDefaultCapacity);
    int capacity() const { return m_capacity; }

    void record(const QString& line);
    QStringList lines() const;
    bool contains(const QString& line) const;
    int count(const QString& line) const;
    void clear();
    // Waits until a line equal to `line` has been recorded; false on time-out.
    bool waitFor(const QString& line, int timeoutMs) const;
    // Called with every new line, outside the journal's lock (the
    // executable echoes the journal this way).
    void setObserver(std::function<void(const QString&)> observer);

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    const int m_capacity;
    std::deque<QString> m_lines; // oldest first
    std::function<void(const QString&)> m_observer;
};

} // namespace vcrm
