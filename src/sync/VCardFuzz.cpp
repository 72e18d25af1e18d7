// libFuzzer entry: any bytes through the reader, and every card read written
// and read again, which must give the same cards.
#include "sync/VCard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const vcrm::VCardReadResult first = vcrm::ReadVCards(input);
    for (const vcrm::VCard& card : first.cards) {
        const vcrm::VCardReadResult again = vcrm::ReadVCards(vcrm::WriteVCard(card));
        if (!again.error.isEmpty() || again.cards.size() != 1)
            std::abort();
        const vcrm::VCard& back = again.cards.first();
        if (back.properties.size() != card.properties.size())
            std::abort();
        for (qsizetype i = 0; i < card.properties.size(); ++i)
            if (back.properties[i].name != card.properties[i].name
                || back.properties[i].text() != card.properties[i].text())
                std::abort();
    }
    return 0;
}
