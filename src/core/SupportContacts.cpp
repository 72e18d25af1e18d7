/*
 * Reads the support address and web page from the settings, hands mails to the installed mail
 * sender and builds link labels. The two getters share contactsValue, which falls back to built-in
 * text; mailToSupport takes its address from the caller and does not read the settings itself.
 */
#include "core/SupportContacts.h"

#include "controls/PaintUtils.h"
#include "controls/TWebStyleLabel.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMailSender.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"

namespace vcrm {

namespace {
const QString kContacts = QStringLiteral("Contacts");


QString contactsValue(const QString& key, const QString& defaultValue)
{
    // Opened anew at each call, so no value is kept here between calls.
    const IniFile settings(applicationFilePath(QStringLiteral("Settings.ini")));
    return settings.readString(kContacts, key, defaultValue);
}

} // namespace

QString supportEmail()
{
    return contactsValue(QStringLiteral("email"), QStringLiteral("support@vantorell.example"));
}

QString supportUrl()
{
    return contactsValue(QStringLiteral("url"), QStringLiteral("https://www.vantorell.example"));
}

void mailToSupport(const QString& address, const QString& subject, const QString& body)
{
    IMailSender* sender = MailSender();
    // With no sender installed, the caller gets an Error naming "E-mail" as the unavailable
    // function.
    if (!sender)
        throw Error(FormatPercentS(TranslateText(QStringLiteral("msgFunctionNotAvailable%s")), {QStringLiteral("E-mail")}));
    sender->HandOff({address}, subject, body);
}

TWebStyleLabel* createContactLink(QWidget* parent, const QString& objectName)
{
    auto* link = new TWebStyleLabel(parent);
    link->setObjectName(objectName);
    link->setFontColor(0xB05F2A);
    link->setCursor(cursorFromSlot(CursorSlot::HandPoint));
    link->setAutoSize(true);
    return link;
}

} // namespace vcrm
