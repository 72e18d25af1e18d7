#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <atomic>

namespace vcrm::test {

// A service on the session bus that takes every call made to it and answers
// none (a program hung after it took its name): registered at a path of a
// connection of the test's own.
class SilentBusObject : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++calls;
        return true; // taken; no reply is ever sent
    }
    std::atomic<int> calls{0};
};

} // namespace vcrm::test
