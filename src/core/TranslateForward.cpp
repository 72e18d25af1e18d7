/*
 * Hands every text back as it came, with no lookup.
 */
#include "core/TranslateForward.h"

namespace vcrm {

QString TranslateText(const QString& text)
{
    return text;
}

} // namespace vcrm
