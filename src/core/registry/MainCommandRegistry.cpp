#include "core/registry/MainCommandRegistry.h"

#include <QHash>

namespace vcrm {

namespace {

QHash<QString, std::function<void()>>& handlers()
{
    static QHash<QString, std::function<void()>> all;
    return all;
}

} // namespace

void RegisterMainCommand(const QString& name, std::function<void()> handler)
{
    if (handler)
        handlers().insert(name, std::move(handler));
    else
        handlers().remove(name);
}

std::function<void()> FindMainCommand(const QString& name)
{
    return handlers().value(name);
}

void UnregisterMainCommand(const QString& name)
{
    handlers().remove(name);
}

} // namespace vcrm
