#include "core/TDestroyer.h"

#include <QCoreApplication>
#include <QThread>

namespace vcrm {

namespace {

class FreeEvent : public QEvent
{
public:
    explicit FreeEvent(std::function<void()> free)
        : QEvent(TDestroyer::FreeMessage)
        , m_free(std::move(free))
    {
    }
    const std::function<void()>& free() const { return m_free; }

private:
    std::function<void()> m_free;
};

} // namespace

void TDestroyer::post(std::function<void()> free)
{
    Q_ASSERT(QThread::currentThread() == thread());
    QCoreApplication::postEvent(this, new FreeEvent(std::move(free)));
}

bool TDestroyer::event(QEvent* event)
{
    if (event->type() == FreeMessage) {
        FreeObject(static_cast<FreeEvent*>(event)->free());
        return true;
    }
    return QObject::event(event);
}

void TDestroyer::FreeObject(const std::function<void()>& free)
{
    try {
        free();
    } catch (...) {
        // Freeing is best effort: the object is gone from the program's view
        // either way, and nothing is left to report it to.
    }
}

TDestroyer* DestroyerInstance()
{
    static TDestroyer instance;
    return &instance;
}

void PostFree(QObject* object)
{
    if (!object)
        return;
    Q_ASSERT(QThread::currentThread() == object->thread());
    DestroyerInstance(); // exists from the first use on, as callers expect
    object->deleteLater();
}

} // namespace vcrm

#include "moc_TDestroyer.cpp"
