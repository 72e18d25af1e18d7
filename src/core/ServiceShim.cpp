#include "core/ServiceShim.h"

#include "platform/util/AppPaths.h"

#include <QSettings>
#include <QStandardPaths>

namespace vcrm::shim {

namespace {

// Until the registry lands: an INI file in the user's config folder.
QSettings& store()
{
    static QSettings settings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                  + QStringLiteral("/registry-shim.ini"),
                              QSettings::IniFormat);
    return settings;
}

QString settingsKey(const QString& key, const QString& name)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return (path + QLatin1Char('/') + name).toLower();
}

} // namespace

QString translate(const QString& text)
{
    return text;
}

int currentLanguage()
{
    return 1;
}

QString versionCaption()
{
    return QString();
}

bool registryValueExists(const QString& key, const QString& name)
{
    return store().contains(settingsKey(key, name));
}

int registryReadInteger(const QString& key, const QString& name)
{
    return store().value(settingsKey(key, name)).toInt();
}

bool registryReadBool(const QString& key, const QString& name)
{
    return store().value(settingsKey(key, name)).toInt() != 0;
}

void registryWriteInteger(const QString& key, const QString& name, int value)
{
    store().setValue(settingsKey(key, name), value);
}

void registryWriteBool(const QString& key, const QString& name, bool value)
{
    store().setValue(settingsKey(key, name), value ? 1 : 0);
}

QString settingsIniString(const QString& section, const QString& key, const QString& defaultValue)
{
    QSettings ini(applicationFilePath(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    // Windows INI rules: section and key names in any case.
    for (const QString& group : ini.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        ini.beginGroup(group);
        for (const QString& name : ini.childKeys())
            if (name.compare(key, Qt::CaseInsensitive) == 0)
                return ini.value(name).toString();
        ini.endGroup();
    }
    return defaultValue;
}

} // namespace vcrm::shim
