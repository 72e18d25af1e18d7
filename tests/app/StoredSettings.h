#pragma once

// The user's stored settings read as another process of the program reads
// them: every value below a registry key, kept by key and name, and written
// back the way the program's own instance writes them.
#include "platform/store/Registry.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <exception>

namespace vcrm::test {

// A stored setting: its kind as the store keeps it, and its value as text
// (binary data as hex).
struct StoredSetting
{
    enum Kind { Text, Number, Moment, Other } kind = Other;
    QString value;
    bool operator==(const StoredSetting&) const = default;
};

// Settings by "file|key or section|name".
using SettingsSnapshot = QMap<QString, StoredSetting>;

inline void readRegistryKey(Registry& r, const QString& key, SettingsSnapshot& all)
{
    if (!r.openKey(key, false))
        return;
    const QStringList subKeys = r.getKeyNames();
    for (const QString& name : r.getValueNames()) {
        StoredSetting s;
        const auto as = [&](StoredSetting::Kind kind, auto read) {
            try {
                s = {kind, read()};
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        as(StoredSetting::Text, [&] { return r.readString(name); })
            || as(StoredSetting::Number, [&] { return QString::number(r.readInteger(name)); })
            || as(StoredSetting::Moment, [&] { return r.readDateTime(name).toString(Qt::ISODate); })
            || as(StoredSetting::Other, [&] { return QString::fromLatin1(r.readBinaryData(name).toHex()); });
        all.insert(QStringLiteral("registry|") + key + u'|' + name, s);
    }
    r.closeKey();
    for (const QString& sub : subKeys)
        readRegistryKey(r, key + u'\\' + sub, all);
}

// Every value below the key, read by a store of its own.
inline SettingsSnapshot registryBelow(const QString& key)
{
    SettingsSnapshot all;
    Registry registry;
    readRegistryKey(registry, key, all);
    return all;
}

// The key holds exactly the snapshot's values below it afterwards, written
// by a store of its own, as another instance of the program writes them.
inline void storeBelow(const QString& key, const SettingsSnapshot& values)
{
    Registry registry;
    RegistryWriteHold hold(registry);
    registry.deleteKey(key);
    for (auto v = values.cbegin(); v != values.cend(); ++v) {
        const QString at = v.key().section(u'|', 1, 1);
        const QString name = v.key().section(u'|', 2);
        registry.openKey(at, true);
        switch (v->kind) {
        case StoredSetting::Text: registry.writeString(name, v->value); break;
        case StoredSetting::Number: registry.writeInteger(name, v->value.toInt()); break;
        case StoredSetting::Moment: registry.writeDateTime(name, QDateTime::fromString(v->value, Qt::ISODate)); break;
        case StoredSetting::Other: registry.writeBinaryData(name, QByteArray::fromHex(v->value.toLatin1())); break;
        }
    }
    registry.closeKey();
    hold.release();
}

} // namespace vcrm::test
