// libFuzzer entry: any bytes as a downloaded message must parse without a
// crash, a leak or undefined behaviour.
#include "platform/mail/ReceivedMessage.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vcrm::ReceivedMessage m =
        vcrm::ReceivedMessage::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // touch what the receiving run reads
    volatile qsizetype sink = m.body().size() + m.subject().size() + m.recipients().size() + m.attachmentCount();
    for (const vcrm::ReceivedPart& p : m.parts())
        sink = sink + p.name.size() + p.data.size();
    (void)sink;
    return 0;
}
