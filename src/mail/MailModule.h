#pragma once

namespace vcrm {

// The e-mail subsystem: its data module, accounts, the composer and its
// commands, and handing support mails to the desktop's mail program.
void RegisterMailModule();

} // namespace vcrm
