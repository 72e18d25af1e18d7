/*
 * Sets every file-writing routine against a list of names that all lead to an open SQLite
 * database, then against an ordinary file. One table holds the forbidden names, another the
 * writers as callables taking a path, and a lambda crosses the two, expecting a Refusal for each
 * pair. The database connection stays open throughout, since its locks and its log are what the
 * checks measure. The digest, log stamp and lock count are taken before the first writer runs and
 * compared afterwards. A second process then writes to the database, which shows that the locks
 * still work between processes.
 */
#include "core/SecuredConnection.h"
#include "forms/TfrmScriptEdit.h"
#include "framework/groups/TSectionFilter.h"
#include "notes/NotesList.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/mail/ReceivedMessage.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportExport.h"
#include "platform/store/FileIo.h"
#include "platform/store/IniFile.h"
#include "platform/util/Error.h"
#include "support/FileLocks.h"
#include "support/TempDatabase.h"
#include "support/ToolRun.h"

#include "platform/grid/GridTestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace vcrm::test {
namespace {

// One page with one line of text: enough for every export format.
PreparedReport oneLineReport()
{
    PreparedReport report;
    report.name = QStringLiteral("Visits");
    // The line item carries the number the report gives for the font, not the font itself, so the
    // number is fetched before the item is filled.
    const qint16 font = report.fontIndex(QFont(QStringLiteral("DejaVu Sans"), 9));
    PreparedPage page;
    DisplayItem line;
    line.font = font;
    line.rect = QRectF(0, 0, 200, 16);
    line.text = QStringLiteral("one visit");
    page.items.push_back(line);
    report.pages.push_back(std::move(page));
    return report;
}

// Gives the digest of the main database file alone. Rows still in the write-ahead log don't show
// in it, which is why the log gets a stamp of its own.
QString sha256Of(const QString& file)
{
    // another process reads it: a descriptor of this one would drop SQLite's locks
    const ToolRun run = runTool(QStringLiteral("sha256sum"), {file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The tool prints the digest, spaces and the file name; the part before the first space is the
    // digest.
    return run.out.section(u' ', 0, 0);
}

// Every way the program writes a file the user chose, given the database it
// has open under one of the database's names, its companion files' names or
// links to them: each refuses before anything is written (the database and its
// log unchanged, no journal made under its name, SQLite's locks held), and
// writes an ordinary file of the same folder as before. Another process writes
// the database afterwards and both its row and this process's are kept.
TEST(ChosenFileWrites, EveryWriterRefusesTheOpenDatabaseAndWritesOrdinaryFiles)
{
    if (onServer())
        GTEST_SKIP() << "the database file is SQLite's";
    TempDatabase db;
    const QString file = db.filePath();
    const QString folder = QFileInfo(file).absolutePath();
    QSqlQuery q(db.connection().database());
    // a table of plain columns: the sqlite3 program knows none of the program's collations
    ASSERT_TRUE(q.exec(QStringLiteral("create table visits (who text)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('start')")));
    // The baseline is counted after the first insert, with the connection in use. A count of zero
    // would make the later comparisons prove nothing.
    const int held = locksHeldOn(file);
    ASSERT_GT(held, 0);
    const QString wal = file + QStringLiteral("-wal");
    const QString journal = file + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(wal));
    // With a write-ahead log SQLite needs no rollback journal, so one that appears later was made
    // by a writer.
    ASSERT_FALSE(QFileInfo::exists(journal));

    QTemporaryDir elsewhere;
    const QString hardLink = elsewhere.filePath(QStringLiteral("copy-of-crm.db"));
    // A hard link is a second name of the same file: resolving its path never leads to the
    // database's name, so only the file's identity can tell. link() works within one file system
    // only.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString symLink = elsewhere.filePath(QStringLiteral("crm-link.db"));
    ASSERT_TRUE(QFile::link(file, symLink));
    const QString journalLink = elsewhere.filePath(QStringLiteral("journal-link"));
    // Opening this link for writing would create the journal itself, though nothing exists at its
    // end beforehand.
    ASSERT_TRUE(QFile::link(journal, journalLink)); // to a name not there yet
    const struct
    {
        const char* what;
        QString name;
    } targets[] = {
        {"the database", file},
        {"its write-ahead log", wal},
        {"its shared-memory index", file + QStringLiteral("-shm")},
        {"its journal, not there yet", journal},
        {"a hard link to it", hardLink},
        {"a symbolic link to it", symLink},
        {"a symbolic link to its journal's name", journalLink},
    };

    const QString source = elsewhere.filePath(QStringLiteral("source.txt"));
    writeChosenFile(source, "attachment");
    MemTable table;
    table.createDataSet({FieldDef{QStringLiteral("Name"), FieldType::String, 40}});
    table.append();
    table.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("measure"));
    table.post();
    const PreparedReport report = oneLineReport();
    // The grid is given a bare pointer. The table is declared before the grid and so is destroyed
    // after it.
    const std::unique_ptr<MemTable> companies = makeCompanies();
    DataGrid grid;
    grid.setColumns(companyColumns());
    grid.setDataSet(companies.get());
    ReceivedPart part;
    part.data = "received attachment";
    // the seeds the secured connection file is made with
    writeChosenFile(elsewhere.filePath(QStringLiteral("Settings.ini")),
                    "[SecuredConnection]\nKeyNumber=314159265358979323\nKeyText=Vantorell key seed 1\n");
    const IniFile settings(elsewhere.filePath(QStringLiteral("Settings.ini")));
    TfrmScriptEdit scriptEditor;
    TSectionFilter filter;
    filter.DisplayName = QStringLiteral("Mine");

    const struct
    {
        const char* what;
        const char* extension; // of the ordinary file
        std::function<void(const QString&)> write;
        // False for the removal only, after which the ordinary file must be gone.
        bool leavesFile = true;
    } writers[] = {
        {"bytes (a saved attachment, a picture, the composer's and editor's save)", "txt",
         [](const QString& to) { writeChosenFile(to, "saved"); }},
        {"a copy (an attachment not stored yet)", "txt", [&](const QString& to) { copyToChosenFile(source, to); }},
        {"a streamed save (a stored record file, PDF)", "pdf",
         [](const QString& to) {
             ChosenSaveFile out(to);
             if (!out.open())
                 throw Error(out.errorString());
             {
                 // The inner block ends the painter and then the PDF writer, so the whole document
                 // is in the file before commit.
                 QPdfWriter pdf(&out);
                 QPainter painter(&pdf);
                 painter.drawText(100, 100, QStringLiteral("printed"));
             }
             if (!out.commit())
                 throw Error(out.errorString());
         }},
        {"a built file put in place (xlsx)", "xlsx",
         [&](const QString& to) {
             const QString built = QFileInfo(to).absolutePath() + QStringLiteral("/.built");
             writeFileAtomically(built, "built");
             replaceChosenFile(built, to);
             // Reached only when the replacement returns; a refusal leaves the lambda by its
             // exception first.
             EXPECT_FALSE(QFileInfo::exists(built)) << "the built file never stays";
         }},
        {"a removal", "txt",
         [](const QString& to) {
             if (!removeChosenFile(to))
                 throw Error(QStringLiteral("not removed"));
         },
         false},
        {"a settings file", "ini",
         [](const QString& to) {
             IniFile ini(to, IniFile::Mode::InMemory);
             ini.writeString(QStringLiteral("Section"), QStringLiteral("Key"), QStringLiteral("value"));
             ini.updateFile();
         }},
        {"a received part", "txt", [&](const QString& to) { ASSERT_EQ(part.saveToFile(to), 0); }},
        {"a saved table (ABC measures)", "ABCm", [&](const QString& to) { table.saveToFile(to); }},
        {"the notes", "dat", [&](const QString& to) { NotesList::Save(table, to); }},
        {"a saved report", "vrp", [&](const QString& to) { report.saveToFile(to); }},
        {"a section filter", "vfl", [&](const QString& to) { filter.SaveToFile(to); }},
        {"a script", "vls", [&](const QString& to) { scriptEditor.SaveToFile(to); }},
        {"the secured connection file", "vcs",
         [&](const QString& to) { WriteSecuredConnectionFile(to, QStringLiteral("Data Source=crm.db"), settings); }},
        {"a grid's export to a web page", "html", [&](const QString& to) { grid.exportToHtml(to); }},
        {"a grid's export to a workbook", "xlsx", [&](const QString& to) { grid.exportToXlsx(to); }},
    };
    // The format serves as both the trace text and the extension. The lambda isn't handed it, so
    // only the ending of the ordinary file's name sets the six entries apart.
    std::vector<std::pair<const char*, std::function<void(const QString&)>>> exports;
    for (const char* format : {"pdf", "rtf", "xlsx", "html", "csv", "txt"}) {
        exports.emplace_back(format, [&report](const QString& to) {
            ASSERT_TRUE(exportReport(report, to, [](const QString&) { return true; }));
        });
    }

    const QString before = sha256Of(file);
    const FileStamp walBefore = FileStamp::of(wal);
    // With 15 writers, 6 export formats and 7 names, this makes 147 attempts that must be refused,
    // and 21 ordinary files.
    const auto check = [&](const char* what, const char* extension, const std::function<void(const QString&)>& write,
                           bool leavesFile) {
        SCOPED_TRACE(what);
        for (const auto& target : targets) {
            SCOPED_TRACE(target.what);
            try {
                write(target.name);
                ADD_FAILURE() << "written";
            } catch (const Refusal& refusal) {
                // The message must show the name as the user chose it: for a link, the link's path
                // and not the database's.
                EXPECT_TRUE(refusal.message().contains(QDir::toNativeSeparators(target.name)))
                    << refusal.message().toStdString();
            } catch (const Error& other) {
                ADD_FAILURE() << "not refused as the database: " << other.message().toStdString();
            }
            EXPECT_EQ(FileStamp::of(wal), walBefore);
            EXPECT_FALSE(QFileInfo::exists(journal));
            // On POSIX systems, closing any descriptor of a file drops the locks the process holds
            // on it. Even a writer that only opened the database to look at it would lower this
            // count.
            EXPECT_EQ(locksHeldOn(file), held);
        }
        const QString ordinary = folder + QStringLiteral("/ordinary.") + QLatin1String(extension);
        // An existing file gives each writer something to replace, and the removal something to
        // remove.
        writeChosenFile(ordinary, "old");
        write(ordinary);
        EXPECT_EQ(QFileInfo::exists(ordinary), leavesFile);
        if (leavesFile) {
            // "old" is 3 bytes long, while "saved", for example, leaves 5.
            EXPECT_NE(QFileInfo(ordinary).size(), 3) << "the old content was replaced";
        }
        // Several writers share an extension, so the name is cleared for the next one.
        removeChosenFile(ordinary);
    };
    for (const auto& w : writers)
        check(w.what, w.extension, w.write, w.leavesFile);
    for (const auto& [format, write] : exports)
        check(format, format, write, true);
    // Compared before the outside insert, which may change the main file.
    EXPECT_EQ(sha256Of(file), before);

    // Had this process's locks been lost, the other one would take itself for the last user on
    // closing, and would fold the log into the database and delete it.
    sqlite3Process(file, QStringLiteral("insert into visits (who) values ('Outside');"));
    EXPECT_TRUE(QFileInfo::exists(wal)) << "the log this process writes into";
    EXPECT_EQ(locksHeldOn(file), held);
    ASSERT_TRUE(q.exec(QStringLiteral("insert into visits (who) values ('Inside')")));
    // Read by another process in order of insertion: the row from the start, the outside one, then
    // this process's.
    EXPECT_EQ(sqlite3Process(file, QStringLiteral("select who from visits order by rowid;")),
              QStringLiteral("start\nOutside\nInside"));
}

} // namespace
} // namespace vcrm::test
