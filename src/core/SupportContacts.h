#pragma once

#include <QString>

class QWidget;

namespace vcrm {

class TWebStyleLabel;

// The support address and web page the error report and about windows show:
// Settings.ini [Contacts] email and url, or the program's own defaults.
QString supportEmail();
QString supportUrl();

// Hands a mail to the support address to the desktop's mail program (the
// user sees and sends it). Throws Error when that is not possible.
void mailToSupport(const QString& address, const QString& subject, const QString& body);

// A link label for an address or a web page, as both windows show them.
TWebStyleLabel* createContactLink(QWidget* parent, const QString& objectName);

} // namespace vcrm
