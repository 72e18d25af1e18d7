/*
 * Keeps a UTF-8 copy beside the message, so what() returns bytes the object owns.
 */
#include "platform/util/Error.h"

namespace vcrm {

Error::Error(QString message, std::source_location where)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_where(where)
{
}

void abortOperation()
{
    throw Abort();
}

} // namespace vcrm
