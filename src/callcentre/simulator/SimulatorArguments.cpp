/*
 * Turns the command line into the simulator's settings in one pass from left to right. An option
 * that takes a value moves the index past it; a repeated option keeps its last value, and the
 * first bad argument ends the parse with an Error.
 */
#include "callcentre/simulator/SimulatorArguments.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "platform/util/Error.h"

#include <CallCenter.hh>

namespace vcrm {

SimulatorArguments SimulatorArguments::parse(const QStringList& arguments)
{
    SimulatorArguments result;
    // Replaces the member's initial 0, so any free port is used only on request.
    result.port = CallCenterPort(CallCenter::Distributed);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--echo-journal")) {
            result.echoJournal = true;
        } else if (arg == QLatin1String("--host") && hasValue) {
            result.host = arguments.at(++i);
        } else if (arg == QLatin1String("--log-dir") && hasValue) {
            result.logDir = arguments.at(++i);
        } else if (arg == QLatin1String("--port") && hasValue) {
            bool ok = false;
            const uint port = arguments.at(++i).toUInt(&ok);
            // Checked before the narrowing below, where 65536 would turn into 0.
            if (!ok || port > 65535)
                throw Error(QStringLiteral("bad port"));
            result.port = quint16(port);
        } else {
            throw Error(QStringLiteral("unknown argument %1").arg(arg));
        }
    }
    return result;
}

QString SimulatorArguments::usage()
{
    // The default port is filled in from the same call parse uses, so the help cannot drift from
    // it.
    return QStringLiteral("Usage: callcentre-simulator [--host 127.0.0.1] [--port %1] [--echo-journal] [--log-dir DIR]\n"
                          "Serves a simulated call-centre environment (port 0: any free port).")
        .arg(CallCenterPort(CallCenter::Distributed));
}

} // namespace vcrm
