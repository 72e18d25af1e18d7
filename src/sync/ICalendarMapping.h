#pragma once

#include "sync/SyncItem.h"

#include <QByteArray>
#include <QString>

namespace vcrm {

// Tasks (VTODO) and appointments (VEVENT) between iCalendar text and a
// SyncItem. Read times honour their TZID (from the calendar's VTIMEZONE, else
// the system's zone database), floating times are local; a repeating item is
// read as one occurrence and marked recurring. The database id travels in
// X-VANTORELL-ID; the states iCalendar has no word for travel in
// X-VANTORELL-STATUS so a round trip keeps them.
class ICalendarMapping
{
public:
    struct ReadResult
    {
        bool ok = false;
        QString error;
        SyncItem item;
    };

    // The first VTODO or VEVENT of the text.
    static ReadResult read(const QByteArray& text);
    // The item as iCalendar text. A new item is written whole, its times in
    // UTC. With item.source set, only the fields whose value differs from
    // what that text says are written over it, each time in the form and zone
    // it had; every other line (time zones, rules, attendees, alarms,
    // unknown properties and components) keeps its bytes. A repeating item's
    // times are never written back. Unchanged item: the source itself.
    static QByteArray write(const SyncItem& item);
};

} // namespace vcrm
