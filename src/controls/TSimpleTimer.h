#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace vcrm {

// A small repeating timer that hands its owner to a plain callback on every
// tick. An exception thrown by the callback is shown in the application's
// error report window (a silent abort is dropped) and the timer keeps running.
class TSimpleTimer
{
public:
    using Callback = std::function<void(QObject* owner)>;

    // `owner` is not owned; it is only handed to the callback.
    TSimpleTimer(QObject* owner, Callback callback);
    ~TSimpleTimer();
    TSimpleTimer(const TSimpleTimer&) = delete;
    TSimpleTimer& operator=(const TSimpleTimer&) = delete;

    // Stops a running timer, then starts it with `interval` milliseconds
    // (an interval below the platform's 10 ms minimum ticks every 10 ms).
    bool Start(unsigned interval);
    // Stops the timer; true when it could be stopped.
    bool Stop();

    bool active() const { return m_active; }
    unsigned interval() const { return m_interval; }
    QObject* owner() const { return m_owner; }

private:
    void tick();

    QObject* m_owner = nullptr; // not owned
    Callback m_callback;
    std::unique_ptr<QTimer> m_timer;
    bool m_active = false;
    unsigned m_interval = 0;
};

} // namespace vcrm
