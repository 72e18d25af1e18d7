#pragma once

#include "core/services/EmailSendOptions.h"

namespace vcrm {

// Creating and sending e-mail from other sections and from scripts. The mail
// subsystem installs it; without it there is no e-mail in the program.
class IEmailService
{
public:
    virtual ~IEmailService() = default;

    // A message from the user's default account; the new message id, or -1
    // when nothing was stored (no default account, a macro left without a
    // value, the desktop's mail program used).
    virtual qint64 SendEmail(const EmailSendOptions& options) = 0;
    // The same with subject and body from options.TemplateId (the account's
    // signature template when that gives no template).
    virtual qint64 SendEmailByTemplate(const EmailSendOptions& options) = 0;
    // True when the user has a default account; otherwise says so.
    virtual bool CheckDefaultAccount() = 0;
};

IEmailService* EmailService();
void InstallEmailService(IEmailService* service); // not owned; nullptr removes it

} // namespace vcrm
