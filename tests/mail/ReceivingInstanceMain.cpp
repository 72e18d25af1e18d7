// A second program instance for the tests of several instances on one
// database: logs in as a user on the database a connection string names and
// runs the mail module's send-and-receive run, as the program does: it
// receives, or with "send" after the password it sends the Outbox instead.
//   mail_receiving_instance CONNECTION USER ACCOUNT POP3PASSWORD [send]
// Prints "ready" once set up, starts the run when a line comes on standard
// input, prints "done" when it ended and exits (1 when it could not run).
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAddInfo.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/WriterSession.h"
#include "mail/MailModule.h"
#include "mail/MailPasswordStore.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfrmMailReceiver.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/util/Error.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

using namespace vcrm;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = QApplication::arguments();
    const bool sending = args.size() == 6 && args.at(5) == QLatin1String("send");
    if (args.size() != 5 && !sending) {
        std::cerr << "usage: mail_receiving_instance CONNECTION USER ACCOUNT POP3PASSWORD [send]" << std::endl;
        return 1;
    }
    try {
        Dictionary::instance().load(test::BuiltDictionary());
        Dictionary::instance().setLanguage(Dictionary::English);
        TdmConnection connection;
        connection.ADOConnection().open(args.at(1));
        dmConnection = &connection;
        TdmModify modify;
        dmModify = &modify;
        TfrmChangeLogOptions options;
        frmChangeLogOptions = &options;
        TWriterSession session;
        session.CurrentUserID = args.at(2).toLongLong();
        CurrentUserID = session.CurrentUserID;
        SetWriterSessionSource([&session] { return session; });
        options.OpenLists();
        InitSections();
        TDatasetsChangeTimes times;
        DatasetsChangeTimes = &times;
        TdmAddInfo addInfo;
        dmAddInfo = &addInfo;
        TdmMain shared;
        dmMain = &shared;
        TdmAdmin admin;
        dmAdmin = &admin;
        shared.RegisterLookups();
        admin.RegisterLookups();
        MemoryPasswordStore keyring;
        TdmEmail email(connection.ADOConnection(), &keyring);
        dmEmail = &email;
        RegisterMailModule();
        InstallMailReceiverWindow();
        email.RememberSessionPassword(args.at(3).toLongLong(), MailPasswordKind::Pop3, args.at(4));

        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        StartSendReceive(true, !sending, sending);
        QElapsedTimer t;
        t.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            TfrmMailReceiver* w = MailReceiverWindow();
            if (!w || w->finished())
                break;
            if (t.elapsed() > 120000) {
                std::cerr << "the run did not end" << std::endl;
                return 1;
            }
            QThread::msleep(5);
        }
        delete MailReceiverWindow();
        dmEmail = nullptr;
        std::cout << "done" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
