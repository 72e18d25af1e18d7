#include "mail/MailModule.h"

#include "core/services/IMailSender.h"
#include "mail/TMapiControl.h"

#include <QStringList>

#include <utility>

namespace vcrm {

namespace {

class MapiMailSender final : public IMailSender
{
public:
    void HandOff(const QStringList& recipients, const QString& subject, const QString& body) override
    {
        const std::unique_ptr<TMapiControl> mail = CreateMapiControl();
        mail->Recipients = recipients;
        mail->Subject = subject;
        mail->Body = body;
        mail->Send();
    }
};

} // namespace

void RegisterMailModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    static MapiMailSender sender;
    InstallMailSender(&sender);
}

} // namespace vcrm
