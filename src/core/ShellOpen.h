#pragma once

#include <QString>
#include <QUrl>

namespace vcrm {

// Links the program opens for the user come from settings files and the
// database, i.e. from outside: only web pages and mail addresses are handed
// to the desktop, never local files or programs.
//
// The link as it will be opened (a bare host such as "www.example.com" reads
// as http), or an invalid QUrl when it is not a web or mail link.
QUrl safeExternalLink(const QString& text);

// Opens a web or mail link with the desktop's handler; false when the link is
// refused or the desktop could not open it.
bool openExternalLink(const QString& text);

} // namespace vcrm
