#pragma once

#include <QString>

namespace vcrm {

// "Beside the executable" is where the program keeps Settings.ini, the
// dictionary, SecuredConnection.rsa, Logs/ and Plugins/. Tests point it at a
// temporary folder with setApplicationDirOverride.
QString applicationDir(); // with a trailing '/'
QString applicationFilePath(const QString& fileName);
QString logsDir(); // created on demand, with a trailing '/'
void setApplicationDirOverride(const QString& dir); // empty restores the default

} // namespace vcrm
