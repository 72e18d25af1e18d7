/*
 * Runs a plain callback repeatedly from a QTimer. Start records the requested interval and arms
 * the timer, each timeout reaches tick, and tick calls the callback inside deliverGuarded. Stop
 * and the destructor disarm it.
 */
#include "controls/TSimpleTimer.h"

#include "platform/util/CallbackErrors.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace vcrm {

namespace {
// Window timers never tick faster than this; a zero interval must not turn
// into a busy loop.
constexpr unsigned kMinimumInterval = 10;
} // namespace

TSimpleTimer::TSimpleTimer(QObject* owner, Callback callback)
    : m_owner(owner)
    , m_callback(std::move(callback))
    , m_timer(std::make_unique<QTimer>())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { tick(); });
}

TSimpleTimer::~TSimpleTimer()
{
    if (m_active)
        Stop();
}

bool TSimpleTimer::Start(unsigned interval)
{
    if (m_active)
        Stop();
    m_interval = interval;
    // Start(0) therefore runs at 10 ms and Start(250) at 250 ms. The upper bound keeps the int
    // cast below from overflowing, and interval() still reports the unclamped request.
    const unsigned effective = std::clamp<unsigned>(interval, kMinimumInterval, std::numeric_limits<int>::max());
    m_timer->start(int(effective));
    m_active = m_timer->isActive();
    return m_active;
}

bool TSimpleTimer::Stop()
{
    m_active = false;
    m_timer->stop();
    return !m_timer->isActive();
}

void TSimpleTimer::tick()
{
    if (!m_callback)
        return;
    deliverGuarded([this] {
        m_callback(m_owner);
        return true;
    });
}

} // namespace vcrm
