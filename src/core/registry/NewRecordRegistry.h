#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace vcrm {

// Adding a record of another section for a record of this one (a task, a
// contact or a project for a company, ...), served by the subsystem that owns
// the record's editor: it opens its editor on a new row preset with Presets
// ("Company_id" ...) and returns true when the user confirmed it. The kinds
// are "Task", "Contact" and "Sale".
using TNewRecordHandler = std::function<bool(const QVariantMap& Presets)>;
// An empty handler removes the kind.
void RegisterNewRecordHandler(const QString& Kind, TNewRecordHandler Handler);
// Empty when no subsystem serves the kind.
TNewRecordHandler FindNewRecordHandler(const QString& Kind);

} // namespace vcrm
