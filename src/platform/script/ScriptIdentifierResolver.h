#pragma once

#include <QString>
#include <QVariant>

namespace vcrm {

// The host's answer for names a script uses that neither the script nor the
// registries declare: an edit dialog resolves its field variables ("fName")
// and additional-information codes here. Asked when the script compiles
// (hasIdentifier) and on every read and write. Methods may throw vcrm::Error,
// which the script sees as an exception.
class ScriptIdentifierResolver
{
public:
    virtual ~ScriptIdentifierResolver() = default;

    virtual bool hasIdentifier(const QString& name) const = 0;
    virtual QVariant readIdentifier(const QString& name) = 0;
    virtual void writeIdentifier(const QString& name, const QVariant& value) = 0;
};

} // namespace vcrm
