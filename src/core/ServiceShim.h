#pragma once

#include <QString>

// Forwarders to services that are being built alongside these controls (the
// translation dictionary, the per-user registry, Settings.ini, the version
// caption). Every
// use goes through here, so wiring the real ones is a change in one file.
namespace vcrm::shim {

QString translate(const QString& text);
int currentLanguage(); // 1 English, 2 Russian
QString versionCaption();

// The per-user registry, keys as full paths under HKEY_CURRENT_USER
// ("\Software\Vantorell\Q&R\Contacts\Filters").
bool registryValueExists(const QString& key, const QString& name);
int registryReadInteger(const QString& key, const QString& name);
bool registryReadBool(const QString& key, const QString& name);
void registryWriteInteger(const QString& key, const QString& name, int value);
void registryWriteBool(const QString& key, const QString& name, bool value);

// Settings.ini beside the executable: a key of a section, or the default.
QString settingsIniString(const QString& section, const QString& key, const QString& defaultValue);

} // namespace vcrm::shim
