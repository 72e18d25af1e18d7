#include "callcentre/simulator/SimJournal.h"

#include <chrono>

namespace vcrm {

void SimJournal::record(const QString& line)
{
    std::function<void(const QString&)> observer;
    {
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
        observer = m_observer;
    }
    m_changed.notify_all();
    if (observer)
        observer(line);
}

QStringList SimJournal::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool SimJournal::contains(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    return m_lines.contains(line);
}

int SimJournal::count(const QString& line) const
{
    std::lock_guard lock(m_mutex);
    return int(m_lines.count(line));
}

void SimJournal::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

bool SimJournal::waitFor(const QString& line, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_lines.contains(line); });
}

void SimJournal::setObserver(std::function<void(const QString&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

} // namespace vcrm
