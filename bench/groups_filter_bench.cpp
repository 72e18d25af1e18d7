// The section filter's performance figure: applying a filter of five
// conditions (text, date, two additional-information columns, an "in"
// list, one or-joined group) to the library section of 100,000 items, up to
// the painted grid, against running the statement the section ran (the same
// WHERE clause with the same bound values) with a raw sqlite3 loop into
// values (goal: at most 1.5x). Ours and the baseline run alternately.
#include "core/IEventsListener.h"
#include "core/SectionEventCode.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TEventsDispatcher.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "framework/TfmSectionData.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/filter/FilterBox.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"

#include <QApplication>
#include <QDate>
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
// The cm_SectionFilter rows inserted below carry the same 10 as a literal and have to change with
// it, or the section would have no such filter fields.
constexpr int kLibrarySection = 10;

// Builds the database and points the program's globals at it. It is a static in main, so it
// outlives the Section there, which works through those globals. dir is declared first and so is
// removed last, after the connection.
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
        // One transaction around all the inserts, so SQLite syncs to disk once at the commit and
        // not after each statement.
        c.execute(QStringLiteral("begin"));
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Admin', 1, 1)"));
        c.execute(QStringLiteral("insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, IsDefault) "
                                 "values ('Pages', 'Pages', 10, 2, 1), ('Author', 'Author', 10, 1, 1)"));
        // Item 1 becomes 'Item 1', code 'C1', created 2026-01-02 00:00:00. Codes repeat every 97
        // items and dates every 365, so all dates fall within 2026.
        c.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into cm_LibraryItem (id, Name, Code, CreateDate) "
            "select i, 'Item ' || i, 'C' || (i % 97), date('2026-01-01', '+' || (i % 365) || ' days') || ' 00:00:00' "
            "from n")
                      .arg(kItems));
        // Two rows for each item, 200,000 in all: Pages as a number from 0 to 499 and Author as a
        // text from 'Author 0' to 'Author 999'. Each leaves the other's value column null.
        c.execute(QStringLiteral("insert into cm_LibraryInfo (Subj_id, InfoType_id, IntValue, StringValue) "
                                 "select i.id, t.id, i.id % 500, null from cm_LibraryItem i, cm_AddInfoType t "
                                 "where t.Code = 'Pages' union all select i.id, t.id, null, 'Author ' || (i.id % 1000) "
                                 "from cm_LibraryItem i, cm_AddInfoType t where t.Code = 'Author'"));
        c.execute(QStringLiteral(
            "insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
            "(10, 'Name', 'Name', 0, 'cm_LibraryItem.Name #SIGNVALUE#'), "
            "(10, 'Code', 'Code', 0, 'cm_LibraryItem.Code #SIGNVALUE#'), "
            "(10, 'Created', 'Created', 4, 'cm_LibraryItem.CreateDate #SIGNVALUE#')"));
        c.execute(QStringLiteral("commit"));
        // Run once the tables are full, so SQLite's planner has statistics of the real data. They
        // are stored in the file, and the raw connection opened later plans with them too.
        c.execute(QStringLiteral("analyze"));
        // Puts the registry file in the temporary folder, so it disappears together with the
        // database.
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        dmConnection = &connection;
        dmAdmin = &admin;
        InitSections();
        // The id of the 'Admin' contact inserted above.
        CurrentUserID = 5;
        CurrentUserIsAdmin = true;
    }

    QString file() const { return dir.filePath(QStringLiteral("bench.db")); }
};

// The section list beside its filter panel; an applied filter reads the list again.
struct Section : IEventsListener
{
    // Members are destroyed in reverse order: frame first, then the filter its FilterFrame points
    // to, and last the window both were built with.
    QWidget window;
    std::unique_ptr<TfmSectionFilterTemplate> filter;
    std::unique_ptr<TfmSectionData> frame;

    Section()
    {
        // Owned by the window, as a layout created with a parent widget is installed on it.
        new QVBoxLayout(&window);
        filter = std::make_unique<TfmSectionFilterTemplate>(&window, nullptr);
        frame = std::make_unique<TfmSectionData>(&window, QStringLiteral("Bench\\Grid"), kLibrarySection);
        frame->FilterFrame = filter.get();
        filter->GetDispatcher().AddListener(this);
        filter->SetSectionId(kLibrarySection);
        frame->Initialize();
        DataGrid& grid = frame->GetGrid();
        // Shows the two additional-information columns and the date, so the painted grid includes
        // them.
        for (const char* alias : {"AddInfo1", "AddInfo2", "CreateDate"})
            grid.setColumnVisible(grid.columnOfField(QString::fromLatin1(alias)), true);
        window.resize(1100, 700);
        window.show();
        frame->Activate();
        // Only fills in the conditions. Nothing is filtered until main calls Apply.
        buildFilter();
    }

    // Runs before the members are destroyed, so the dispatcher inside filter still exists.
    ~Section() { filter->GetDispatcher().RemoveListener(this); }

    // Closes the circle of a measured run: Apply sends seFilterApplied, the list is read again and
    // the frame is painted into a picture. main reads the record count straight after Apply and so
    // relies on this having finished by then.
    void HandleEvent(int Code, const QVariant&, QObject*) override
    {
        if (Code == seFilterApplied) {
            frame->Refresh();
            const QPixmap picture = frame->grab();
            benchmark::DoNotOptimize(picture.cacheKey());
        }
    }

    // Looks up the internal name of a filter field by the caption the user sees. An unknown
    // caption ends the program, because a filter with a condition missing would measure something
    // else.
    QString field(const QString& caption) const
    {
        for (const FilterField& f : filter->Box().model().fields()) {
            if (f.caption == caption)
                return f.name;
        }
        std::fprintf(stderr, "no filter field %s\n", qPrintable(caption));
        std::exit(1);
    }

    // Name contains "1" and Created between two days and Pages between 50 and
    // 450 and (Author begins with "Author 1" or Code in C1, C2, C3)
    void buildFilter()
    {
        FilterBox& box = filter->Box();
        // Adds one condition and returns its line number, which later calls need to change that
        // line.
        const auto add = [&](const QString& caption, FilterOperator op, const QVariantList& values) {
            const int line = box.addCondition(field(caption));
            box.setOperator(line, op);
            box.setValues(line, values);
            return line;
        };
        // Item 101 passes: its name contains "1", day 101 after 1 January is 12 April, Pages is
        // 101 and its author is 'Author 101'. Item 211 meets the first three conditions too, but
        // 'Author 211' does not begin with "Author 1" and its code is C17, so the or-joined group
        // rejects it.
        add(QStringLiteral("Name"), FilterOperator::Contains, {QStringLiteral("1")});
        add(QStringLiteral("Created"), FilterOperator::Between, {QDate(2026, 2, 1), QDate(2026, 10, 31)});
        add(QStringLiteral("Library: Pages"), FilterOperator::Between, {qlonglong(50), qlonglong(450)});
        add(QStringLiteral("Library: Author"), FilterOperator::BeginsWith, {QStringLiteral("Author 1")});
        box.indent();
        const int code = add(QStringLiteral("Code"), FilterOperator::In,
                             {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")});
        box.setOrJoin(code, true);
    }

    // A change the box sees, so the next Apply runs again.
    // (the first line's joiner joins it to nothing, so the statement stays the same)
    void touch() { filter->Box().setOrJoin(0, !filter->Box().model().at(0).orJoin); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    static BenchDb db;
    benchmark::Initialize(&argc, argv);

    Section section;
    // A first, untimed run. It supplies the row count and puts the filter into the section's
    // statement, which is copied below for the baseline.
    section.filter->Apply();
    const int rows = section.frame->GetDataSet().recordCount();
    std::printf("Filter: %s\n%d of %d records pass, %d columns\n", qPrintable(section.filter->GetFilterCaption()), rows,
                kItems, section.frame->GetDataSet().fieldCount());
    // Taken after Apply, so the text and the bound values are those of the filtered statement.
    // Both are kept as copies and stay the same for all rounds.
    const QByteArray sql = section.frame->GetQuery().sql().toUtf8();
    const Params params = section.frame->GetQuery().params();

    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.file().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    registerSqliteFunctions(raw); // the schema's collation and like(), as every connection has them
    const auto check = vcrm::bench::rawSqliteRows(raw, sql, params);
    // The ratio means something only if both sides read the same rows, so a different count stops
    // the program before anything is timed.
    if (int(check.size()) != rows) {
        std::fprintf(stderr, "the raw statement read %d rows, the section %d\n", int(check.size()), rows);
        return 1;
    }

    vcrm::bench::compareAlternating(
        "Applying a 5-condition filter to the 100,000-item section (to the painted grid)", 9,
        [&section] { section.filter->Apply(); },
        [&] {
            auto result = vcrm::bench::rawSqliteRows(raw, sql, params);
            benchmark::DoNotOptimize(result.data());
        },
        "raw sqlite3 loop of the same statement", 1.5, [&section](bool ours) {
            // Only our side needs preparing: the filter must look changed or Apply would have
            // nothing to do. The raw loop runs its statement in full each time anyway.
            if (ours)
                section.touch();
        });
    sqlite3_close(raw);
    return 0;
}
