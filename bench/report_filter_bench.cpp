// The report filter dialog's performance figure: a contacts page over 50,000
// contacts. Opening the dialog (the page built and filled from the contacts
// lookup, the dialog shown and painted) and "Add All>>" must each stay under
// 300 ms; each is timed beside a plain QListWidget doing the same with the
// same names (filled and sorted, or every item moved to a second list), the
// two alternating.
#include "controls/TWebPageControl.h"
#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "reports/TDataSetFilterPage.h"
#include "reports/TfrmReportFilter.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include "Alternating.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <cstdio>
#include <memory>

using namespace vcrm;

namespace {

// The printed titles and result names spell out 50,000 themselves and must be changed along with
// this number.
constexpr int kContacts = 50000;

struct BenchDb
{
    QTemporaryDir dir;
    TdmConnection connection;

    BenchDb()
    {
        Connection& c = connection.ADOConnection();
        c.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("bench.db"))), OpenMode::CreateIfMissing);
        SchemaInstaller::install(c);
        // As 7919 and 50,000 have no common factor, every contact gets a different name, in
        // scattered order: id 1 becomes 'Contact 7919' and id 7 'Contact 5433'. The single arg
        // call fills both %1 markers.
        c.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                 "insert into cm_Contact (id, Name, isWorker) "
                                 "select i, 'Contact ' || ((i * 7919) % %1), i % 2 from n")
                      .arg(kContacts));
    }
};

struct Dialog
{
    std::unique_ptr<TfrmReportFilter> dialog;
    TDataSetFilterPage* page = nullptr;

    // The constructor is the whole timed opening: it builds the page, shows the dialog and handles
    // the pending events.
    explicit Dialog(SqlQuery& contacts)
    {
        dialog = std::make_unique<TfrmReportFilter>();
        page = new TDataSetFilterPage(dialog.get());
        page->setPageControl(dialog->pcFilters());
        page->setCaption(QStringLiteral("Contact"));
        page->FilterCaption = QStringLiteral("Contact");
        page->FieldSQLName = QStringLiteral("cm_contact.id #SIGN# #VALUE#");
        // Only the address is kept here, so the query must outlive the dialog. In main it is
        // declared first and therefore destroyed later.
        page->DataSet = &contacts;
        page->Init();
        dialog->show();
        // Showing only queues part of the work; handling the events here keeps the painting inside
        // the measured time.
        QApplication::processEvents();
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    static BenchDb db;
    SqlQuery contacts(&db.connection.ADOConnection());
    contacts.setSql(QStringLiteral("select cm_Contact.id AS ID, cm_Contact.Name from cm_Contact order by cm_Contact.Name"));
    contacts.open();
    QStringList names;
    // The names are copied out beforehand, so the plain list does not pay for reading the data
    // set.
    for (contacts.first(); !contacts.eof(); contacts.next())
        names << contacts.fieldByName(QStringLiteral("Name")).asString();

    std::unique_ptr<Dialog> ours;
    std::unique_ptr<QListWidget> plain, plainTarget;
    const auto openStats = bench::compareAlternating(
        "Opening the filter dialog with a page of 50,000 contacts", 9,
        [&] { ours = std::make_unique<Dialog>(contacts); },
        [&] {
            plain = std::make_unique<QListWidget>();
            plain->addItems(names);
            plain->sortItems();
            plain->show();
            QApplication::processEvents();
        },
        "a QListWidget filled with the same names", 0, [&](bool) {
            // Both sides are released before either is timed. Otherwise assigning the new dialog
            // or list would destroy the old one on the clock.
            ours.reset();
            plain.reset();
        });
    std::printf("FilterDialogOpen50000: %.1f (goal <= 300)\n", openStats.oursMs);

    // The last round above left only one of the two sides alive, so both are made anew.
    ours = std::make_unique<Dialog>(contacts);
    plain = std::make_unique<QListWidget>();
    plainTarget = std::make_unique<QListWidget>();
    const auto addAllStats = bench::compareAlternating(
        "\"Add All>>\" of 50,000 contacts", 9,
        [&] {
            ours->page->AddAll();
            QApplication::processEvents();
        },
        [&] {
            // Taking from the end spares the list from shifting the remaining items. takeItem
            // hands over ownership, which addItem passes to the second list. The items arrive
            // reversed, so they are sorted afterwards.
            while (plain->count() > 0)
                plainTarget->addItem(plain->takeItem(plain->count() - 1));
            plainTarget->sortItems();
            QApplication::processEvents();
        },
        "QListWidget items moved one by one", 0, [&](bool isOurs) {
            // Each side restores only its own starting state: our page gives up what the last
            // round added, and the plain list is emptied and refilled so that no name appears
            // twice.
            if (isOurs) {
                ours->page->RemoveAll();
            } else {
                plainTarget->clear();
                plain->clear();
                plain->addItems(names);
            }
        });
    std::printf("FilterAddAll50000: %.1f (goal <= 300)\n", addAllStats.oursMs);
    // The exit code follows our two times alone, not the ratios to the plain list. It tests the
    // unrounded values, so 300.04 prints as 300.0 and still returns 1.
    return openStats.oursMs <= 300 && addAllStats.oursMs <= 300 ? 0 : 1;
}
