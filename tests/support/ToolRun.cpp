/*
 * Runs one external program to its end, blocking the caller, and returns its output decoded from
 * the local 8-bit encoding.
 */
#include "support/ToolRun.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace vcrm::test {

ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    process.write(input);
    // Gives the tool end-of-file; one that reads its input to the end would otherwise wait until
    // the limit.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return {finished, finished ? process.exitCode() : -1, QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace vcrm::test
