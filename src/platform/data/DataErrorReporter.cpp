/*
 * Turns an error that cannot be thrown into a text and gives it to one handler shared by the whole
 * process, or to Qt's warning output when none is set. The exception being handled is reduced to
 * its message first, then takes the same way as a plain message.
 */
#include "platform/data/DataErrorReporter.h"

#include "platform/util/Error.h"

#include <QtDebug>

namespace vcrm {

namespace {

std::function<void(const QString&)>& handler()
{
    static std::function<void(const QString&)> instance;
    return instance;
}

} // namespace

void setDataErrorHandler(std::function<void(const QString& message)> h)
{
    handler() = std::move(h);
}

void reportCurrentDataError() noexcept
{
    QString message;
    try {
        // Thrown again only to tell its type by the handlers below. With no exception being
        // handled, this statement ends the program.
        throw;
    } catch (const Abort&) {
        return;
    } catch (const Error& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    reportDataError(message);
}

void reportDataError(const QString& message) noexcept
{
    try {
        if (handler())
            handler()(message);
        else
            qWarning("%s", qPrintable(message));
    } catch (...) {
        qWarning("%s", qPrintable(message)); // a failing handler must not unwind into Qt
    }
}

} // namespace vcrm
