#pragma once

#include <QStringList>

namespace vcrm {

// Hands a message to the user's own mail program for sending (support mails of
// the about and bug-report windows). The mail subsystem installs it.
class IMailSender
{
public:
    virtual ~IMailSender() = default;

    // Throws Error when a recipient is refused or the mail program cannot start.
    virtual void HandOff(const QStringList& recipients, const QString& subject, const QString& body) = 0;
};

IMailSender* MailSender();
void InstallMailSender(IMailSender* sender); // not owned; nullptr removes it

} // namespace vcrm
