#include "core/registry/NewRecordRegistry.h"

#include <QHash>

namespace vcrm {

namespace {

QHash<QString, TNewRecordHandler>& handlers()
{
    static QHash<QString, TNewRecordHandler> all;
    return all;
}

} // namespace

void RegisterNewRecordHandler(const QString& Kind, TNewRecordHandler Handler)
{
    if (Handler)
        handlers().insert(Kind, std::move(Handler));
    else
        handlers().remove(Kind);
}

TNewRecordHandler FindNewRecordHandler(const QString& Kind)
{
    return handlers().value(Kind);
}

} // namespace vcrm
