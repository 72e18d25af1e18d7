// callcentre-simulator: a call-centre server for trials of the client.
//
//   callcentre-simulator [--host 127.0.0.1] [--port 10002] [--echo-journal] [--log-dir DIR]
//
// Serves the environment at corbaloc::<host>:<port>/EnvironmentInstance,
// prints "ready <port>" once it accepts requests, then reads the commands of
// SimCommandRunner from standard input until "quit" or the end of input.
#include "callcentre/CorbaText.h"
#include "callcentre/Orb.h"
#include "callcentre/OrbLogger.h"
#include "callcentre/simulator/CallCenterSimulator.h"
#include "callcentre/simulator/SimCommandRunner.h"
#include "callcentre/simulator/SimJournal.h"
#include "callcentre/simulator/SimulatorArguments.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <iostream>
#include <mutex>
#include <string>

namespace {

// Journal lines come from the ORB's threads, answers from the main thread.
std::mutex outputMutex;

void print(const QString& line)
{
    std::lock_guard lock(outputMutex);
    std::cout << line.toStdString() << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("callcentre-simulator"));
    vcrm::SimulatorArguments arguments;
    try {
        arguments = vcrm::SimulatorArguments::parse(QCoreApplication::arguments().mid(1));
    } catch (const vcrm::Error& e) {
        print(QStringLiteral("error ") + e.message());
        std::cerr << vcrm::SimulatorArguments::usage().toStdString() << std::endl;
        return 2;
    }
    if (!arguments.logDir.isEmpty()) {
        const QString folder = QDir(arguments.logDir).absolutePath() + QLatin1Char('/');
        vcrm::OrbLogger::create(vcrm::OrbLogger::errorLogFileName(folder, QStringLiteral("Server"),
                                                                  QDateTime::currentDateTime()),
                                {vcrm::OrbLogger::Warning, vcrm::OrbLogger::Error});
    }

    int status = 0;
    {
        vcrm::CallCenterSimulator simulator;
        try {
            simulator.startDistributed(arguments.host, arguments.port);
        } catch (const CORBA::Exception& e) {
            print(QStringLiteral("error cannot serve: ") + vcrm::describeCorbaException(e));
            return 1;
        }
        if (arguments.echoJournal)
            simulator.journal().setObserver([](const QString& line) { print(QStringLiteral("J ") + line); });
        print(QStringLiteral("ready %1").arg(simulator.port()));

        vcrm::SimCommandRunner runner(simulator);
        std::string line;
        while (!runner.quitRequested() && std::getline(std::cin, line)) {
            for (const QString& answer : runner.execute(QString::fromStdString(line)))
                print(answer);
        }
        simulator.journal().setObserver({});
        simulator.stopEnvironment();
    }
    vcrm::Orb::instance().destroy();
    vcrm::OrbLogger::remove();
    return status;
}
