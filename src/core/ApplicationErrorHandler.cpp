/*
 * Keeps one handler for the whole process and routes escaped exceptions to it. runGuarded catches
 * what a callback throws and passes it to handleApplicationException, which drops an abort, calls
 * the handler, or logs when none is set.
 */
#include "core/ApplicationErrorHandler.h"

#include "platform/util/Error.h"

#include <QLoggingCategory>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcAppError, "vcrm.app.error")

ApplicationErrorHandler& installedHandler()
{
    static ApplicationErrorHandler handler;
    return handler;
}

QString describe(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is found again; Error comes first so its
    // message is used without a local 8-bit conversion.
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

bool isAbort(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void setApplicationErrorHandler(ApplicationErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

void handleApplicationException(std::exception_ptr error) noexcept
{
    // The null test must come first, as isAbort rethrows and rethrowing a null pointer is
    // undefined.
    if (!error || isAbort(error))
        return;
    const ApplicationErrorHandler& handler = installedHandler();
    if (!handler) {
        qCWarning(lcAppError).noquote() << "Unhandled error:" << describe(error);
        return;
    }
    try {
        handler(error);
    } catch (...) {
        qCWarning(lcAppError).noquote() << "The error handler failed on:" << describe(error)
                                        << "with:" << describe(std::current_exception());
    }
}

void runGuarded(const std::function<void()>& callback) noexcept
{
    try {
        callback();
    } catch (...) {
        handleApplicationException(std::current_exception());
    }
}

} // namespace vcrm
