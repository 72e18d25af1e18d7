#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vcrm::test {

// What a command-line tool run in a test printed and returned.
struct ToolRun
{
    bool finished = false; // false: it was still running after the minute and was killed
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program with the given arguments and standard input and waits for it
// (a minute at most); a program that cannot start fails the current test.
ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {});

} // namespace vcrm::test
