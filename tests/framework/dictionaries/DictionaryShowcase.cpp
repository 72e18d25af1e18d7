// A small program that opens a dictionary window over a temporary database
// with a few rows, for looking at it:
//   dictionary_showcase [code] [ru]     (default 6, the cities)
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TdmAddInfo.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/i18n/Dictionary.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace vcrm;

// Sets up by hand the global modules and the user the dictionaries rely on, then shows one window
// and ends when that is closed. The modules are locals, destroyed in reverse order, so the
// connection outlives the ones created after it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The default applies only when the argument is missing; one that is not a number becomes code
    // 0.
    const int code = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 6;
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(argc > 2 && QLatin1String(argv[2]) == QLatin1String("ru") ? Dictionary::Russian
                                                                                               : Dictionary::English);
    // Declared before the connection and so destroyed after it: the database is closed by the time
    // its folder is removed.
    QTemporaryDir dir;
    TdmConnection connection;
    connection.ADOConnection().open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("show.db"))),
                                    OpenMode::CreateIfMissing);
    // The tables have to exist before the modules below are created and the rows are inserted.
    SchemaInstaller::install(connection.ADOConnection());
    dmConnection = &connection;
    TdmModify modify;
    dmModify = &modify;
    TDatasetsChangeTimes times;
    DatasetsChangeTimes = &times;
    TdmAddInfo addInfo;
    dmAddInfo = &addInfo;
    TdmMain main;
    dmMain = &main;
    TdmAdmin admin;
    dmAdmin = &admin;
    // Makes the administrator the current user. The id and name match contact 5 inserted below, so
    // the two places have to be changed together.
    CurrentUserIsAdmin = true;
    CurrentUserID = 5;
    CurrentUserName = QStringLiteral("Administrator");
    // Countries get fixed ids because the cities refer to them. The cities get theirs from the
    // database, and the banks count on numbering from 1 in the order listed: City_id 1 is Oslo and
    // 4 is Santiago, which fits their countries 1 and 2. Adding a city before Santiago would shift
    // that.
    for (const char* sql : {
             "insert into cm_Contact (id, Name, IsAdmin, isWorker, EMailAddress1) values "
             "(5, 'Administrator', 1, 1, 'admin@example.org'), (6, 'Anna Berg', 0, 1, 'anna@example.org'), "
             "(7, 'Jorge Silva', 0, 0, 'jorge@example.org')",
             "insert into cm_Country (id, Name, Description) values (1, 'Norway', 'Fjords'), (2, 'Chile', null), "
             "(3, 'Japan', null)",
             "insert into cm_City (Name, Country_id, Description) values ('Oslo', 1, 'Capital'), "
             "('Bergen', 1, 'Rain'), ('Tromsø', 1, null), ('Santiago', 2, 'Capital'), ('Valparaíso', 2, 'Port'), "
             "('Osaka', 3, null), ('Kyoto', 3, 'Temples')",
             "insert into cm_SysInfoGroup (Name, IsRoot, Parent_id) values ('Printing', 0, 1), ('Tasks', 0, 1)",
             "insert into cm_Bank (Name, Code, Country_id, City_id, PostCode, Address) values "
             "('Nordbank', 'NB', 1, 1, '0150', 'Kirkegata 1'), ('Banco Sur', 'BS', 2, 4, '8320000', 'Alameda 100')",
         })
        connection.ADOConnection().execute(QString::fromUtf8(sql));
    // A negative result from the dictionary becomes exit code 1, and zero or more becomes 0.
    return ShowDictionary(code, nullptr, QString(), QString(), true, true, false, 0) >= 0 ? 0 : 1;
}
