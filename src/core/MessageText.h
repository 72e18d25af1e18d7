#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

// The translated message of a key with its "%s" markers filled in order (the
// dictionary's texts use the platform's format markers).
QString TranslateFormat(const QString& key, const QStringList& args);

} // namespace vcrm
