#pragma once

#include "sync/SyncItem.h"

#include <QByteArray>
#include <QString>

namespace vcrm {

// Tasks (VTODO) and appointments (VEVENT) between iCalendar text and a
// SyncItem. Times are written in UTC; read times honour their TZID (from the
// calendar's VTIMEZONE, else the system's zone database), floating times are
// local. The database id travels in X-VANTORELL-ID; the states iCalendar has
// no word for travel in X-VANTORELL-STATUS so a round trip keeps them.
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
    // The item as iCalendar text; with item.source set, that calendar is
    // updated in place so unmapped properties and components survive.
    static QByteArray write(const SyncItem& item);
};

} // namespace vcrm
