/*
 * Turns recorded line events into their IDL names through the enum's type code, dropping the call
 * ids.
 */
#include "SimulatorTestSupport.h"

namespace vcrm::test {

QStringList eventTexts(const std::vector<RecordingLineEvents::Event>& events)
{
    QStringList texts;
    for (const auto& [event, callId] : events)
        texts.append(QString::fromLatin1(CallCenter::_tc_CallEventType->member_name(CORBA::ULong(event))));
    return texts;
}

} // namespace vcrm::test
