/*
 * Writes a setting only when its value differs from the one last read or written here, or when the
 * store lacks its name. Registry and INI values share one hash, whose ids are built from file
 * name, key or section, and value name. remember fills the hash after a read, and write looks
 * there first, then updates it.
 */
#include "platform/store/StoredValues.h"

#include "platform/store/IniFile.h"
#include "platform/store/Registry.h"

#include <QDateTime>

namespace vcrm {
namespace {

// Names are case-insensitive in both stores.
QString registryId(const Registry& registry, const QString& name)
{
    // The line breaks keep the parts apart: key "ab" with name "c" and key "a" with name "bc"
    // would otherwise share an id. The open key is part of the id, so the same key must be open
    // for remember and for write.
    return QString(registry.fileName() + u'\n' + registry.currentPath() + u'\n' + name).toCaseFolded();
}

QString iniId(const IniFile& ini, const QString& section, const QString& name)
{
    return QString(ini.fileName() + u'\n' + section + u'\n' + name).toCaseFolded();
}

} // namespace

void StoredValues::remember(const Registry& registry, const QString& name, const QVariant& value)
{
    m_values.insert(registryId(registry, name), value);
}

void StoredValues::remember(const IniFile& ini, const QString& section, const QString& name, const QVariant& value)
{
    m_values.insert(iniId(ini, section, name), value);
}

bool StoredValues::changed(const QString& id, const QVariant& value) const
{
    // An id without an entry counts as changed, so holds gives false for it and write goes ahead.
    const auto found = m_values.constFind(id);
    return found == m_values.cend() || *found != value;
}

bool StoredValues::holds(const Registry& registry, const QString& name, const QVariant& value) const
{
    return !changed(registryId(registry, name), value);
}

bool StoredValues::write(Registry& registry, const QString& name, const QVariant& value)
{
    const QString id = registryId(registry, name);
    // With 5 remembered and 5 passed, nothing is written while the name exists, even if the store
    // now has 7 there.
    if (!changed(id, value) && registry.valueExists(name))
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool: registry.writeBool(name, value.toBool()); break;
    case QMetaType::Double: registry.writeFloat(name, value.toDouble()); break;
    case QMetaType::QDateTime: registry.writeDateTime(name, value.toDateTime()); break;
    case QMetaType::QString: registry.writeString(name, value.toString()); break;
    case QMetaType::QByteArray: registry.writeBinaryData(name, value.toByteArray()); break;
    // Integers have no case of their own and are written here.
    default: registry.writeInteger(name, value.toInt()); break;
    }
    // Reached only once the store call has returned: if it throws, the old entry stays and the
    // next write tries again.
    m_values.insert(id, value);
    return true;
}

bool StoredValues::write(IniFile& ini, const QString& section, const QString& name, const QVariant& value)
{
    const QString id = iniId(ini, section, name);
    if (!changed(id, value) && ini.valueExists(section, name))
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool: ini.writeBool(section, name, value.toBool()); break;
    case QMetaType::Double: ini.writeFloat(section, name, value.toDouble()); break;
    case QMetaType::QDateTime: ini.writeDateTime(section, name, value.toDateTime()); break;
    case QMetaType::QString: ini.writeString(section, name, value.toString()); break;
    default: ini.writeInteger(section, name, value.toInt()); break;
    }
    m_values.insert(id, value);
    return true;
}

} // namespace vcrm
