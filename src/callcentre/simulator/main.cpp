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

#include <QCommandLineParser>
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
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Call-centre server simulator"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("host"), QStringLiteral("Address to serve on."), QStringLiteral("host"),
                      QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to serve on (0: any free port)."),
                      QStringLiteral("port"), QStringLiteral("10002")});
    parser.addOption({QStringLiteral("echo-journal"), QStringLiteral("Print every request as it arrives.")});
    parser.addOption({QStringLiteral("log-dir"), QStringLiteral("Folder for the ORB's error log."),
                      QStringLiteral("dir")});
    parser.process(app);

    bool portValid = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portValid);
    if (!portValid || port > 65535) {
        print(QStringLiteral("error bad port"));
        return 2;
    }
    if (parser.isSet(QStringLiteral("log-dir"))) {
        const QString folder = QDir(parser.value(QStringLiteral("log-dir"))).absolutePath() + QLatin1Char('/');
        vcrm::OrbLogger::create(vcrm::OrbLogger::errorLogFileName(folder, QStringLiteral("Server"),
                                                                  QDateTime::currentDateTime()),
                                {vcrm::OrbLogger::Warning, vcrm::OrbLogger::Error});
    }

    int status = 0;
    {
        vcrm::CallCenterSimulator simulator;
        try {
            simulator.startDistributed(parser.value(QStringLiteral("host")), quint16(port));
        } catch (const CORBA::Exception& e) {
            print(QStringLiteral("error cannot serve: ") + vcrm::describeCorbaException(e));
            return 1;
        }
        if (parser.isSet(QStringLiteral("echo-journal")))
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
