#include "core/SupportContacts.h"

#include "controls/PaintUtils.h"
#include "controls/TWebStyleLabel.h"
#include "core/ServiceShim.h"
#include "mail/TMapiControl.h"

namespace vcrm {

namespace {
const QString kContacts = QStringLiteral("Contacts");
} // namespace

QString supportEmail()
{
    return shim::settingsIniString(kContacts, QStringLiteral("email"), QStringLiteral("support@vantorell.example"));
}

QString supportUrl()
{
    return shim::settingsIniString(kContacts, QStringLiteral("url"), QStringLiteral("https://www.vantorell.example"));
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
