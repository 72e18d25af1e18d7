/*
 * Maps command names to handlers and holds one connection test and one listener. Each change is
 * stored first and announced through changed() afterwards, so a listener that looks again sees the
 * new state.
 */
#include "core/registry/MainCommandRegistry.h"

#include <QHash>

namespace vcrm {

namespace {

QHash<QString, std::function<void()>>& mainCommandHandlers()
{
    static QHash<QString, std::function<void()>> all;
    return all;
}

std::function<bool()>& connectionTest()
{
    static std::function<bool()> test;
    return test;
}

std::function<void()>& changedListener()
{
    static std::function<void()> listener;
    return listener;
}

void changed()
{
    // A copy is called, so the listener may replace or remove itself while it runs.
    if (const auto listener = changedListener())
        listener();
}

} // namespace

void RegisterMainCommand(const QString& name, std::function<void()> handler)
{
    // An empty handler removes the command instead of storing an entry that cannot be called.
    if (handler)
        mainCommandHandlers().insert(name, std::move(handler));
    else
        mainCommandHandlers().remove(name);
    changed();
}

std::function<void()> FindMainCommand(const QString& name)
{
    // An unknown name yields a default-built, empty function, which callers must test before
    // calling.
    return mainCommandHandlers().value(name);
}

void UnregisterMainCommand(const QString& name)
{
    mainCommandHandlers().remove(name);
    changed();
}

void SetCallCentreConnectionTest(std::function<bool()> test)
{
    connectionTest() = std::move(test);
    changed();
}

bool CallCentreConnected()
{
    const auto test = connectionTest();
    return test && test();
}

void CallCentreConnectionChanged()
{
    changed();
}

void SetMainCommandsChangedListener(std::function<void()> listener)
{
    changedListener() = std::move(listener);
}

} // namespace vcrm
