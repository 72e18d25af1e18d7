#pragma once

#include "platform/util/Error.h"

#include <QString>

#include <source_location>
#include <utility>

namespace vcrm {

// A request the program turns down for a reason the user can act on at once
// (a file that may not be used, such as the open database): not a fault of
// the program, so it is shown as a plain message wherever it is caught, the
// application's last-resort handler included, never as an error to report.
class Refusal : public Error
{
public:
    explicit Refusal(QString message, std::source_location where = std::source_location::current())
        : Error(std::move(message), where)
    {
    }
};

} // namespace vcrm
