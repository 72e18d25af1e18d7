/*
 * Reads the task settings from two registry keys under the options root, starting from defaults
 * and replacing them value by value.
 */
#include "tasks/TaskOptions.h"

#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"

namespace vcrm {

TTaskOptions ReadTaskOptions()
{
    TTaskOptions o;
    // A stored value replaces this default even when it is empty, because the code below tests
    // existence and not content.
    o.PlayAlarmFile = applicationFilePath(QStringLiteral("Reminder.wav"));
    Registry& r = SharedRegistry();
    const QString root = TStorage::defaultRoot() + QStringLiteral("\\Options\\");
    // a value of another type fails the read with the shared registry's key closed
    if (RegistryKeyScope key(r, root + QStringLiteral("Task"), false); key.open()) {
        // Testing first keeps the default for a value that was never stored, even if the key
        // itself exists.
        if (r.valueExists(QStringLiteral("AlarmCheckInterval")))
            o.AlarmCheckInterval = r.readInteger(QStringLiteral("AlarmCheckInterval"));
        if (r.valueExists(QStringLiteral("PlayAlarmFile")))
            o.PlayAlarmFile = r.readString(QStringLiteral("PlayAlarmFile"));
        key.close();
    }
    if (RegistryKeyScope key(r, root + QStringLiteral("Global"), false); key.open()) {
        if (r.valueExists(QStringLiteral("cbStartTaskTimer")))
            o.ShowTimerIconInTray = r.readBool(QStringLiteral("cbStartTaskTimer"));
        key.close();
    }
    return o;
}

} // namespace vcrm
