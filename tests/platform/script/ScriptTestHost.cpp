/*
 * Implements the scripts' host test double, whose parameters live in one map that the getter, the
 * setter and the Boolean reader share.
 */
#include "ScriptTestHost.h"

#include "platform/util/Error.h"

namespace vcrm::test {

ScriptTestHost::ScriptTestHost(QObject* parent) : QObject(parent) {}

QVariant ScriptTestHost::ParamValue(const QString& code, const QVariant& defaultValue) const
{
    return params.contains(code) ? params.value(code) : defaultValue;
}

void ScriptTestHost::setParamValue(const QString& code, const QVariant&, const QVariant& value)
{
    params.insert(code, value);
}

bool ScriptTestHost::ParamValueAsBoolean(const QString& code) const
{
    // A missing code counts as 0, and a stored 2 is also false, since only exactly 1 is true.
    return ParamValue(code, 0).toInt() == 1;
}

void ScriptTestHost::Fail() const
{
    throw Error(QStringLiteral("host failed"));
}

} // namespace vcrm::test

#include "moc_ScriptTestHost.cpp"
