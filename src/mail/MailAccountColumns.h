#pragma once

#include "platform/mail/MailSecurity.h"

namespace vcrm {

class Connection;

// Adds the account columns that databases made by older versions of the
// program lack (how each server connection is secured and the approved
// certificate fingerprints). Nothing when they are there.
void EnsureMailAccountColumns(Connection& connection);

// The transport security stored in an account's pop3security/smtpsecurity
// column (0 TLS, 1 STARTTLS, 2 none); TLS when unset.
MailSecurity::Transport MailTransportOf(int stored);

} // namespace vcrm
