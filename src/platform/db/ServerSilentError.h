#pragma once

#include "platform/util/Error.h"

namespace vcrm {

// A server statement given up on because the server stayed silent past the
// wait (PgText.h): the session was closed on purpose, so running the
// statement again on a new session would only wait as long once more.
class ServerSilentError : public Error
{
public:
    using Error::Error;
};

} // namespace vcrm
