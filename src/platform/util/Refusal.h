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
        : Error(message, where)
        , m_reason(std::move(message))
    {
    }
    // What was refused and why, followed in the message by what the user can
    // do about it where he was (shorten a value and save again).
    Refusal(QString reason, const QString& advice, std::source_location where = std::source_location::current())
        : Error(reason + QLatin1Char(' ') + advice, where)
        , m_reason(std::move(reason))
    {
    }

    // The message without its advice: for a caller that tells the user about
    // a step it skipped rather than one he can take again.
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace vcrm
