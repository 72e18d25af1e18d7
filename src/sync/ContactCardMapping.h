#pragma once

#include "sync/SyncItem.h"

namespace vcrm {

// Contacts between vCard text (3.0 or 4.0) and a SyncItem. The database id
// travels in X-VANTORELL-ID. Writing over item.source keeps what we don't map.
class ContactCardMapping
{
public:
    struct ReadResult
    {
        bool ok = false;
        QString error;
        SyncItem item;
    };
    static ReadResult read(const QByteArray& text);
    static QByteArray write(const SyncItem& item);
};

} // namespace vcrm
