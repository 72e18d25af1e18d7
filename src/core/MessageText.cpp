#include "core/MessageText.h"

#include "core/TranslateForward.h"

namespace vcrm {

QString TranslateFormat(const QString& key, const QStringList& args)
{
    QString text = TranslateText(key);
    qsizetype from = 0;
    for (const QString& arg : args) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text.replace(at, 2, arg);
        from = at + arg.size(); // an argument holding "%s" is not filled again
    }
    return text;
}

} // namespace vcrm
