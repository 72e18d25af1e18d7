#include "platform/i18n/TranslateText.h"

#include "platform/i18n/Dictionary.h"

namespace vcrm {

QString TranslateText(const QString& text)
{
    return Dictionary::instance().translate(text);
}

} // namespace vcrm
