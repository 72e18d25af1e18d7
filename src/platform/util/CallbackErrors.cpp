/*
 * Catches what a callback throws and passes it to the installed sink, or to the log when there is
 * none or the sink itself throws.
 */
#include "platform/util/CallbackErrors.h"

#include "platform/util/Error.h"

#include <QLoggingCategory>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcCallbacks, "vcrm.callbacks")

CallbackErrorSink& sink()
{
    // Built on first use, so a sink can be installed even while other globals are still being
    // initialised.
    static CallbackErrorSink installed;
    return installed;
}

} // namespace

void setCallbackErrorSink(CallbackErrorSink newSink)
{
    sink() = std::move(newSink);
}

QString exceptionMessage(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so null skips to the empty result.
        if (error)
            std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return {};
}

bool deliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const Abort&) {
        return false;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Calls a copy, so the function stays alive even if it replaces the installed sink while
        // running.
        if (const CallbackErrorSink current = sink()) {
            // A sink that throws itself must not unwind into Qt either.
            try {
                current(error);
                return false;
            } catch (...) {
            }
        }
        // Describes the callback's error, not one thrown by the sink.
        const QString message = exceptionMessage(error);
        qCCritical(lcCallbacks).noquote() << "A callback failed:"
                                          << (message.isEmpty() ? QStringLiteral("unknown error") : message);
        return false;
    }
}

} // namespace vcrm
