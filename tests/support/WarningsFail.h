#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

namespace vcrm::test {

// While it lives, any warning Qt logs (the model tester's among them) fails
// the running test.
class WarningsFail
{
public:
    WarningsFail() { s_previous = qInstallMessageHandler(&handler); }
    ~WarningsFail() { qInstallMessageHandler(s_previous); }
    WarningsFail(const WarningsFail&) = delete;
    WarningsFail& operator=(const WarningsFail&) = delete;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            ADD_FAILURE() << "Qt warning: " << message.toStdString();
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace vcrm::test
