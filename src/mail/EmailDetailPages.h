#pragma once

#include <QtGlobal>

namespace vcrm {


// The E-mail section's detail pages (its code is 9) by their order: the
// message, the linked companies, contacts and projects, and the message's
// access rights; the documents page comes from the documents subsystem. Each
// is made the first time it is shown and reads only while it is the active
// page, for the message the section's details panel tells it.
void RegisterEmailDetailPages();

// Whether the user may change the access rights of a message: an
// administrator, or a user with write right on it (its rights rows).
bool MayChangeMessageRights(qint64 MessageId);

} // namespace vcrm
