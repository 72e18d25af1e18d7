#include "callcentre/simulator/SimJournal.h"

#include <algorithm>
#include <chrono>

namespace vcrm {

SimJournal::SimJournal(int capacity)
    : m_capacity(std::max(1, capacity))
{
}

void SimJournal::record(const QString& line)
{
    std::function<void(const QString&)> observer;
    {
        std::lock_guard lock(m_mutex);
        if (int(m_lines.size()) >= m_capacity)
            m_lines.pop_front();
        m_lines.push_back(line);
        observer = m_observer;
    }
    m_changed.notify_all();
    if (observer)
        observer(line);
}

QStringList SimJournal::lines() const
{
    std::lock_guard lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

bool SimJournal::contains(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

int SimJournal::count(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count(m_lines.begin(), m_lines.end(), line));
}

void SimJournal::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

bool SimJournal::waitFor(const QString& line, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    });
}

void SimJournal::setObserver(std::function<void(const QString&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

} // namespace vcrm
