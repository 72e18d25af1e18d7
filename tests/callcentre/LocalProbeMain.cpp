// Starts the call centre in local mode in a fresh process, as the program
// does, with the folder given as the program's own, and prints the outcome:
// "ok <server type>" or "error <message>". A process of its own for each try,
// because a process loads the call-centre library once and keeps it.
//
//   callcentre_local_probe FOLDER [--leave-running | --port N]
//
// With --leave-running the probe returns from main with the call centre
// still up, as a program that failed half-way would: the exit handler has to
// take it down before the libraries' own cleanup.
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CorbaText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool leaveRunning = argc == 3 && QByteArray(argv[2]) == "--leave-running";
    const bool portGiven = argc == 4 && QByteArray(argv[2]) == "--port";
    if (argc != 2 && !leaveRunning && !portGiven)
        return 2;
    vcrm::setApplicationDirOverride(QString::fromLocal8Bit(argv[1]));
    vcrm::CallCenterGlobals& g = vcrm::callCenterGlobals();
    vcrm::CallCenterStartOptions options;
    options.port = portGiven ? quint16(QByteArray(argv[3]).toUInt()) : 0;
    int status = 0;
    try {
        vcrm::InitCallCenter(CallCenter::Local, QString(), g.CCOrb, g.CCRootPOA, g.CCEnvironment, options);
        std::cout << "ok " << int(g.CCEnvironment->GetServerType()) << std::endl;
    } catch (const vcrm::Error& e) {
        std::cout << "error " << e.message().toStdString() << std::endl;
        status = 1;
    } catch (const CORBA::Exception& e) {
        std::cout << "error " << vcrm::describeCorbaException(e).toStdString() << std::endl;
        status = 1;
    }
    if (!leaveRunning)
        vcrm::ShutdownCallCenter(g.CCOrb, g.CCRootPOA, g.CCEnvironment);
    return status;
}
