#pragma once

namespace vcrm {

// The e-mail subsystem: hands support mails to the desktop's mail program.
void RegisterMailModule();

} // namespace vcrm
