#pragma once

#include "RecordingListeners.h"

#include <QStringList>

namespace vcrm::test {

// "IncomingCall", "CallerID" ...: the member names of recorded events.
QStringList eventTexts(const std::vector<RecordingLineEvents::Event>& events);

} // namespace vcrm::test
