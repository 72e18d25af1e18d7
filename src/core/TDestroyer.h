#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <type_traits>

namespace vcrm {

// Frees objects after the event handler that asked for it has returned: a
// frame that closes itself from its own button handler stays usable until the
// handler is done. One instance lives from its first use to the process end.
class TDestroyer : public QObject
{
    Q_OBJECT

public:
    // The message that carries an object to free (WM_USER + 1000).
    static constexpr QEvent::Type FreeMessage = QEvent::Type(2024);

    // Posts the message; `free` runs later on the main thread.
    void post(std::function<void()> free);

protected:
    bool event(QEvent* event) override; // answers FreeMessage, ignores the rest

private:
    static void FreeObject(const std::function<void()>& free);
};

TDestroyer* DestroyerInstance();

// QObjects go through deleteLater, which also waits while a nested event loop
// (a modal dialog opened by the same handler) is still running.
void PostFree(QObject* object);

// Anything else is deleted by the destroyer; an error while freeing is
// swallowed (only a destructor declared noexcept(false) can raise one).
template <class T>
    requires(!std::is_base_of_v<QObject, T>)
void PostFree(T* object)
{
    if (object)
        DestroyerInstance()->post([object] { delete object; });
}

} // namespace vcrm
