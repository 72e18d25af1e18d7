/*
 * Turns a UTF-8 source text into what the translation layer returns.
 */
#include "platform/data/DataText.h"

#include "platform/i18n/TranslateText.h"

namespace vcrm {

QString dataText(const char* source)
{
    return TranslateText(QString::fromUtf8(source));
}

} // namespace vcrm
