// The section list's performance figures, over 100,000 library items that a
// non-administrator reads through user and group rights rows, with two
// additional-information columns shown:
//  - opening the section to the first painted grid, against preparing and
//    stepping the same statement with a raw sqlite3 loop (goal: at most 2x);
//  - a refresh after another connection changed one row, against the open
//    (goal: at most 1.2x).
// Ours and the baselines run alternately in one process.
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "framework/ISectionParts.h"
#include "framework/TfmSectionData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "Alternating.h"
#include "RawSqliteRow.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kItems = 100000;
constexpr int kUser = 15;
constexpr int kLibrarySection = 10;

class NoFilter : public ISectionFilterPanel
{
public:
    TSectionFilterCondition GetFilterCondition() const override { return {}; }
    void ClearConditions() override {}
};

struct BenchDb
{
    QTemporaryDir dir;
    TdmConnection connection;
    TdmAdmin admin;

    BenchDb()
    {
        Connection& c = connection.ADOConnection();
        c.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("bench.db"))), OpenMode::CreateIfMissing);
        SchemaInstaller::install(c);
        c.execute(QStringLiteral("begin"));
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (15, 'User', 0, 1), "
                                 "(16, 'Other', 0, 1)"));
        c.execute(QStringLiteral("insert into cm_Group (id, Name) values (7, 'Sales')"));
        c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7)"));
        c.execute(QStringLiteral("insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, IsDefault) "
                                 "values ('Pages', 'Pages', 10, 2, 1), ('Author', 'Author', 10, 1, 1)"));
        c.execute(QStringLiteral("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) "
                                 "select id, 15, 1, 0 from cm_AddInfoType where DataType = 10"));
        // every item: a rights row of user 16; of every three items user 15
        // reads one through his own row, one through his group's and one not
        // at all; two values of additional information
        c.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into cm_LibraryItem (id, Name, Code, CreateDate) "
            "select i, 'Item ' || i, 'C' || (i % 97), '2026-01-01 00:00:00' from n")
                      .arg(kItems));
        c.execute(QStringLiteral(
            "insert into cm_admLibraryRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
            "select id, case when id % 3 = 1 then 15 end, case when id % 3 = 2 then 7 end, 1, 1 from cm_LibraryItem "
            "where id % 3 <> 0 union all select id, 16, null, 1, 1 from cm_LibraryItem"));
        c.execute(QStringLiteral("insert into cm_LibraryInfo (Subj_id, InfoType_id, IntValue, StringValue) "
                                 "select i.id, t.id, i.id % 500, null from cm_LibraryItem i, cm_AddInfoType t where t.Code = 'Pages' "
                                 "union all select i.id, t.id, null, 'Author ' || (i.id % 1000) "
                                 "from cm_LibraryItem i, cm_AddInfoType t where t.Code = 'Author'"));
        c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        // grid layouts go to the benchmark's folder, not the user's settings
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        dmConnection = &connection;
        dmAdmin = &admin;
        InitSections();
        CurrentUserID = kUser;
        CurrentUserIsAdmin = false;
    }

    QString file() const { return dir.filePath(QStringLiteral("bench.db")); }
};

BenchDb& db()
{
    static BenchDb instance;
    return instance;
}

// A shown window holding the section list, opened with the two columns of
// additional information visible.
struct Section
{
    QWidget window;
    NoFilter filter;
    std::unique_ptr<TfmSectionData> frame;

    Section()
    {
        new QVBoxLayout(&window);
        window.resize(1000, 700);
        window.show();
    }

    void open()
    {
        frame.reset();
        frame = std::make_unique<TfmSectionData>(&window, QStringLiteral("Bench\\Grid"), kLibrarySection);
        frame->FilterFrame = &filter;
        frame->Initialize();
        DataGrid& grid = frame->GetGrid();
        for (const char* alias : {"AddInfo1", "AddInfo2"})
            grid.setColumnVisible(grid.columnOfField(QString::fromLatin1(alias)), true);
        frame->Activate();
        paint();
    }

    void paint()
    {
        const QPixmap picture = frame->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    vcrm::bench::sameAllocatorForBoth();
    db();
    benchmark::Initialize(&argc, argv);

    Section section;
    section.open();
    const int rows = section.frame->GetDataSet().recordCount();
    std::printf("Section list: %d of %d records readable by the user, %d columns\n", rows, kItems,
                section.frame->GetDataSet().fieldCount());
    const QByteArray sql = section.frame->GetQuery().sql().toUtf8();
    const Params params = section.frame->GetQuery().params();

    sqlite3* raw = nullptr;
    sqlite3_open_v2(db().file().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    registerSqliteFunctions(raw); // the schema's collation, as every connection has it

    const vcrm::bench::Comparison open = vcrm::bench::compareAlternating(
        "Open of the section to the first painted grid", 7, [&section] { section.open(); },
        [&] {
            auto result = vcrm::bench::rawSqliteRows(raw, sql, params);
            benchmark::DoNotOptimize(result.data());
        },
        "raw sqlite3_step loop of the same statement", 2.0);

    Connection other;
    other.open(Connection::sqliteConnectionString(db().file()));
    int round = 0;
    section.open();
    vcrm::bench::compareAlternating(
        "Refresh after another connection changed one row", 7,
        [&section] {
            section.frame->Refresh();
            section.paint();
        },
        [&section] { section.open(); }, "the open", 1.2,
        [&](bool ours) {
            if (ours)
                other.execute(QStringLiteral("update cm_LibraryItem set Name = 'Changed %1' where id = 2").arg(++round));
        });
    sqlite3_close(raw);
    std::printf("Open ratio %.2f (goal <= 2.0)\n", open.ratio());
    benchmark::Shutdown();
    return 0;
}
