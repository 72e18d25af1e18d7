// A second writer for the tests: appends rows to cm_Country through the record
// writer, in its own process, and reports how many landed and how many failed.
//
//   core_writer_helper DATABASE LABEL COUNT

#include "CountryDataSet.h"

#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/WriterSession.h"
#include "platform/util/Error.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: core_writer_helper CONNECTION-STRING LABEL COUNT\n");
        return 2;
    }
    using namespace vcrm;
    TdmConnection connection;
    connection.ADOConnection().open(args.at(1)); // a test database: no password in it
    dmConnection = &connection;
    TdmModify modify;
    dmModify = &modify;
    TfrmChangeLogOptions options;
    frmChangeLogOptions = &options;
    SetWriterSessionSource([] {
        TWriterSession session;
        session.ChangeLogEnabled = true;
        session.ChangeLogOtherTables = true;
        return session;
    });

    test::CountryDataSet countries(connection.ADOConnection(), QStringLiteral("0 = 1"));
    int landed = 0, failed = 0;
    for (int i = 0, n = args.at(3).toInt(); i < n; ++i) {
        try {
            countries.add(args.at(2) + QString::number(i));
            ++landed;
        } catch (const std::exception& e) {
            countries.data().cancel();
            std::fprintf(stderr, "%s\n", e.what());
            ++failed;
        }
    }
    std::printf("%d %d\n", landed, failed);
    return 0;
}
