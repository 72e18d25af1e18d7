// Shows one of the currency, document and ABC windows over a temporary
// database, so it can be looked at as a user sees it:
//   sales_dictionaries_harness currency|doctype|abc|calculation|measure|home
#include "controls/TWebPageControl.h"
#include "core/ServiceRoutines.h"
#include "core/Sections.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/TdmAddInfo.h"
#include "documents/DocumentsModule.h"
#include "sales/SalesModule.h"
#include "sales/TdictABCDictionaries.h"
#include "sales/TdictCurrency.h"
#include "sales/TfrmSaleStageGroupInput.h"
#include "documents/TdictDocumentDictionaries.h"
#include "sales/TfrmABCEdits.h"
#include "framework/home/TfmHPGridTemplate.h"
#include "controls/TWebPanel.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Dictionary.h"
#include "sales/TdmCalculations.h"
#include "documents/TdmDocuments.h"
#include "sales/TdmSales.h"
#include "support/TempDatabase.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QDate>
#include <QStandardPaths>
#include <QTimer>

using namespace vcrm;

namespace {

// Needs an open connection. Parent rows go in before the rows that name them: contacts before the
// calculation whose Responsible_id is 5, currencies before rates, document types and signature
// types before the rows linking them. The ids are written out so that these later statements and
// main can refer to them.
void fill(Connection& c)
{
    const QDate today = QDate::currentDate();
    // Gives midnight of the day that many days from today as text, without quotes; the rates
    // statement puts the quotes round its own placeholders.
    const auto day = [&](int offset) { return today.addDays(offset).toString(QStringLiteral("yyyy-MM-dd 00:00:00")); };
    c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Anna Berg', 1, 1), "
                             "(6, 'Olav Lind', 0, 1), (7, 'Maria Holm', 0, 1)"));
    c.execute(QStringLiteral("insert into cm_Currency (id, Name, Code, ShortName, CoinsName, ShortCoinsName, isDefault) "
                             "values (11, 'Euro', '978', 'EUR', 'Cent', 'ct', 0), (12, 'US dollar', '840', 'USD', "
                             "'Cent', 'c', 0), (13, 'Pound sterling', '826', 'GBP', 'Penny', 'p', 0), "
                             "(14, 'Swiss franc', '756', 'CHF', 'Rappen', 'Rp', 0)"));
    // Three adjoining periods for currency 12: days -90 to -31, -30 to 30 and 31 to 90. Today
    // falls in the middle one whenever the program is started, so 0.9301 is the rate in force.
    c.execute(QStringLiteral("insert into cm_CurrencyRate (Currency_id, DateBegin, DateEnd, Rate, CurCount) values "
                             "(12, '%1', '%2', 0.9215, 1), (12, '%3', '%4', 0.9301, 1), (12, '%5', '%6', 0.9122, 1)")
                  .arg(day(-90), day(-31), day(-30), day(30), day(31), day(90)));
    c.execute(QStringLiteral("insert into cm_DocumentType (id, Code, Name, Description) values "
                             "(11, 'INV', 'Invoice', 'Bills sent to customers'), (12, 'CTR', 'Contract', "
                             "'Signed agreements'), (13, 'ACT', 'Delivery act', 'Proof of delivery')"));
    c.execute(QStringLiteral("insert into cm_DocumentSignatureType (id, Name, Description) values "
                             "(1, 'Director', 'Signs every contract'), (2, 'Chief accountant', 'Signs invoices')"));
    // Both links belong to type 11, so its detail list has two rows while types 12 and 13 show an
    // empty one.
    c.execute(QStringLiteral("insert into cm_DocumentSignatureTypeInDocumentType (DocumentType_id, "
                             "DocumentSignatureType_id, Description) values (11, 1, 'Above 10 000'), (11, 2, 'Always')"));
    c.execute(QStringLiteral("insert into cm_ABCMeasure (id, Name, Description, SQLText, DataType) values "
                             "(1, 'Turnover', 'Paid invoices in the period', '(select 0)', 1), "
                             "(2, 'Units sold', 'Units of the product', '(select 0)', 2)"));
    // Responsible_id 5 and Measure_id 1 point at rows inserted above, and the three shares add up
    // to 100.
    c.execute(QStringLiteral("insert into cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, DateBegin, "
                             "DateEnd, APercent, BPercent, CPercent) values ('Turnover: 01.05.2026-31.05.2026 "
                             "(50/30/20)', 1, 5, 1, '2026-05-01 00:00:00', '2026-05-31 00:00:00', 50, 30, 20)"));
}

} // namespace

// The data modules are locals, published through global pointers, so they last until exec returns.
// Locals are destroyed in reverse order: the window first, then the modules, then the connection
// and last the temporary database. Keep that order when adding a module.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("currency");
    // From here on Qt's standard paths lead to its test locations, so the calls below do not touch
    // the user's own settings folders.
    QStandardPaths::setTestModeEnabled(true);
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    test::TempDatabase database;
    TdmConnection connection;
    // Opened before the other modules are built and before fill runs its statements on it.
    connection.ADOConnection().open(database.connectionString());
    dmConnection = &connection;
    TdmModify modify;
    dmModify = &modify;
    TfrmChangeLogOptions options;
    frmChangeLogOptions = &options;
    TDatasetsChangeTimes times;
    DatasetsChangeTimes = &times;
    TdmAddInfo addInfo;
    dmAddInfo = &addInfo;
    TdmMain main;
    dmMain = &main;
    TdmAdmin admin;
    dmAdmin = &admin;
    TdmSales sales;
    RegisterSalesModule();
    RegisterDocumentsModule();
    dmSales = &sales;
    TdmDocuments documents;
    dmDocuments = &documents;
    TdmCalculations calculations;
    dmCalculations = &calculations;
    InitSections();
    fill(connection.ADOConnection());
    // There is no login step here, so the three globals are set by hand. They match contact 5,
    // Anna Berg, whom fill inserts with IsAdmin 1.
    CurrentUserID = 5;
    CurrentUserIsAdmin = true;
    CurrentUserName = QStringLiteral("Anna Berg");

    // Declared after the data modules so that the window is gone before the datasets it shows.
    std::unique_ptr<QWidget> window;
    if (what == QLatin1String("currency")) {
        auto* d = new TdictCurrency;
        d->FormCreate();
        // Currency 12 is the one fill gives rates to; on another row the rates grid would be
        // empty.
        sales.cdCurrency().locate(QStringLiteral("id"), 12);
        window.reset(d);
    } else if (what == QLatin1String("doctype")) {
        auto* d = new TdictDocumentType;
        d->FormCreate();
        d->pcDetails()->setActivePage(d->DetailPage());
        window.reset(d);
    } else if (what == QLatin1String("stagegroup")) {
        // The stage groups are added here because fill inserts none.
        connection.ADOConnection().execute(QStringLiteral("INSERT INTO cm_SaleStageGroup (Name) VALUES ('Standard'), ('Tender')"));
        auto* d = new TfrmSaleStageGroupInput(nullptr);
        // Ask is put off until the event loop runs, after show and exec below. Passing d as the
        // context drops the call if the dialog is destroyed first. The chosen group and date live
        // in the lambda and are discarded.
        QTimer::singleShot(0, d, [d] {
            qint64 group = 0;
            QDate start(2026, 12, 14);
            d->Ask(group, start);
        });
        window.reset(d);
    } else if (what == QLatin1String("measure")) {
        auto* d = new TdictABCMeasure;
        d->FormCreate();
        window.reset(d);
    } else if (what == QLatin1String("abc")) {
        auto* d = new TdictABCCalculations;
        d->FormCreate();
        window.reset(d);
    } else if (what == QLatin1String("calculation")) {
        // The datasets are opened before the form is bound, and a new row is started in which the
        // measure's id and its name are both filled in by hand. The row is not posted here.
        main.cdContactLookup().open();
        calculations.cdCalculation().open();
        auto* d = new TfrmCalculationEdit;
        d->dsMainEdit()->setDataSet(&calculations.cdCalculation());
        calculations.cdCalculation().insert();
        calculations.cdCalculation().fieldByName(QStringLiteral("Measure_id")).setAsInteger(1);
        calculations.cdCalculation().fieldByName(QStringLiteral("MeasureName")).setAsString(QStringLiteral("Turnover"));
        window.reset(d);
    } else {
        // Reached for "home" and also for a word none of the branches above knows, so a misspelt
        // name shows this panel instead of an error.
        auto* p = new TfmHPGridTemplate(QStringLiteral("fmHPCurrencies"));
        p->wpMain()->setCaption(QStringLiteral("Currencies"));
        sales.cdCurrency().open();
        std::vector<GridColumn> columns;
        for (const char* name : {"Name", "ShortName", "Code"}) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(name);
            c.width = 130;
            columns.push_back(c);
        }
        p->grdData()->setColumns(columns);
        p->grdData()->setDataSet(&sales.cdCurrency());
        p->resize(420, 260);
        window.reset(p);
    }
    window->show();
    return app.exec();
}
