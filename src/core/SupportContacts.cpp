#include "core/SupportContacts.h"

#include "controls/PaintUtils.h"
#include "controls/TWebStyleLabel.h"
#include "core/ServiceRoutines.h"
#include "mail/TMapiControl.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"

namespace vcrm {

namespace {
const QString kContacts = QStringLiteral("Contacts");


QString contactsValue(const QString& key, const QString& defaultValue)
{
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
    const std::unique_ptr<TMapiControl> mail = CreateMapiControl();
    mail->Recipients << address;
    mail->Subject = subject;
    mail->Body = body;
    mail->Send();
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
