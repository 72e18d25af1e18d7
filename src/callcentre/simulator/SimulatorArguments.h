#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

// The command line of callcentre-simulator:
//   [--host 127.0.0.1] [--port 10002] [--echo-journal] [--log-dir DIR]
// Read apart from serving, so that its defaults can be checked without
// binding anything.
struct SimulatorArguments
{
    QString host = QStringLiteral("127.0.0.1"); // loopback unless told otherwise
    quint16 port = 0;                           // 0: any free port
    bool echoJournal = false;
    QString logDir; // empty: no ORB error log

    // The arguments without the program name. Throws Error naming what is wrong.
    static SimulatorArguments parse(const QStringList& arguments);
    static QString usage();
};

} // namespace vcrm
