#pragma once

#include <QString>

namespace vcrm {

// The general settings the reminders and the work timer follow, as the
// settings dialog stores them for the user.
struct TTaskOptions
{
    int AlarmCheckInterval = 1; // minutes between two looks for due reminders
    QString PlayAlarmFile;      // the reminder sound, a WAV file; empty: silent
    bool ShowTimerIconInTray = true;
};

// Read from the user's settings (defaults where nothing is stored).
TTaskOptions ReadTaskOptions();

} // namespace vcrm
