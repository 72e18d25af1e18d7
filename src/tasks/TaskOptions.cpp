#include "tasks/TaskOptions.h"

#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"

namespace vcrm {

TTaskOptions ReadTaskOptions()
{
    TTaskOptions o;
    o.PlayAlarmFile = applicationFilePath(QStringLiteral("Reminder.wav"));
    Registry& r = SharedRegistry();
    const QString root = TStorage::defaultRoot() + QStringLiteral("\\Options\\");
    if (r.openKey(root + QStringLiteral("Task"), false)) {
        if (r.valueExists(QStringLiteral("AlarmCheckInterval")))
            o.AlarmCheckInterval = r.readInteger(QStringLiteral("AlarmCheckInterval"));
        if (r.valueExists(QStringLiteral("PlayAlarmFile")))
            o.PlayAlarmFile = r.readString(QStringLiteral("PlayAlarmFile"));
        r.closeKey();
    }
    if (r.openKey(root + QStringLiteral("Global"), false)) {
        if (r.valueExists(QStringLiteral("cbStartTaskTimer")))
            o.ShowTimerIconInTray = r.readBool(QStringLiteral("cbStartTaskTimer"));
        r.closeKey();
    }
    return o;
}

} // namespace vcrm
