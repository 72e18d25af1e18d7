#include "platform/data/DataText.h"

namespace vcrm {

QString dataText(const char* source)
{
    return QString::fromUtf8(source);
}

} // namespace vcrm
