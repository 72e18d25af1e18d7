/*
 * Drives report filters from the choices on a filter page down to the rows a report prints. Pages
 * in a dialog turn choices into condition text with bound values, the dialog puts these into
 * report variables held by dmReport, and a small report over seven seeded rows shows which ids
 * pass. Windows that block their caller are handled by timers started before the blocking call,
 * and message box answers are queued before the box comes up. Further tests cover the stored form
 * of filter sets, their editing while another connection changes the same report, and the check of
 * a condition before it is spliced into SQL.
 */
#include "reports/ReportsFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TSectionReport.h"
#include "core/services/IReportRunner.h"
#include "platform/data/Field.h"
#include "platform/report/ReportEngine.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "reports/ReportFilterSet.h"
#include "reports/ReportFilterTypes.h"
#include "reports/ReportsModule.h"
#include "reports/TDataSetFilterPage.h"
#include "reports/TDateFilterPage.h"
#include "reports/TNullableDateEdit.h"
#include "reports/TdictReportFilter.h"
#include "reports/TfrmReportFilter.h"
#include "support/TempDatabase.h"
#include "support/TypedDates.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vcrm {
namespace {

using test::ReportsFixture;

// Countries 1 to 3 and dates on the edges that matter: the last minute of a
// To day, a quarter's first instant, an ISO week that spans New Year.
const char kRows[] = "create table flt_Rows (id integer primary key, Country_id integer, Made text);\n"
                     "insert into flt_Rows values (1, 1, '2024-03-31 23:59:00');\n"
                     "insert into flt_Rows values (2, 2, '2024-03-31 10:00:00');\n"
                     "insert into flt_Rows values (3, 3, '2024-04-01 00:00:00');\n"
                     "insert into flt_Rows values (4, 1, '2024-12-30 08:00:00');\n"
                     "insert into flt_Rows values (5, 2, '2025-01-05 22:00:00');\n"
                     "insert into flt_Rows values (6, 3, '2025-01-06 00:00:00');\n"
                     "insert into flt_Rows values (7, 1, '2024-12-29 23:00:00');\n";

// Only %1 is replaced here; the [Filter] markers stay in the text for the engine to fill. The
// leading "1 = 1" keeps the where clause valid when a variable is empty, and "order by id" fixes
// the order the expected lists rely on.
QByteArray idsReport(const char* where = "1 = 1 [Filter] [Filter2] [Filter3]")
{
    return QStringLiteral("<report version=\"1\"><dataset name=\"R\">select id from flt_Rows where %1 order by id"
                          "</dataset><band type=\"masterData\" name=\"M\" dataset=\"R\" height=\"10\">"
                          "<text width=\"50\" height=\"10\">[R.id]</text></band></report>")
        .arg(QLatin1String(where))
        .toUtf8();
}

// The report prints one text item per row, so joining the items in page order gives the matching
// ids, such as "2,5". A report without rows gives an empty string.
QString ids(const PreparedReport& r)
{
    QStringList out;
    for (const auto& page : r.pages)
        for (const auto& item : page.items)
            out << item.text;
    return out.join(u',');
}

// One stored filter in plain literals. The texts are converted as Latin-1, so names outside that
// range cannot be given here.
struct FilterRowDef
{
    const char* name;
    const char* kind;
    const char* sql;
    int group;
};

// Builds the bytes with the program's own table layout and writer, so tests read what a stored set
// really looks like. Values are not checked, which lets tests make rows with an unknown kind or a
// group out of range.
QByteArray filterSet(std::initializer_list<FilterRowDef> rows)
{
    MemTable t;
    CreateFilterSetTable(t);
    // Order follows the position in the list and starts at 1, so two rows get 1 and 2.
    int order = 0;
    for (const FilterRowDef& r : rows) {
        t.append();
        t.fieldByName(QStringLiteral("Name")).setValue(QString::fromLatin1(r.name));
        t.fieldByName(QStringLiteral("FilterTypeIndex")).setValue(QString::fromLatin1(r.kind));
        t.fieldByName(QStringLiteral("FieldSQLName")).setValue(QString::fromLatin1(r.sql));
        t.fieldByName(QStringLiteral("Order")).setValue(++order);
        t.fieldByName(QStringLiteral("Group")).setValue(r.group);
        t.post();
    }
    return SaveFilterSet(t);
}

// Runs `step` on the filter dialog once it is shown (it runs modally).
void whenFilterDialogShows(std::function<void(TfrmReportFilter&)> step)
{
    // On the heap without a parent, because this function returns long before the dialog shows.
    // Polling goes on until a dialog is visible, so call this only when one is expected; a timer
    // left waiting would act on a later test step's dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        TfrmReportFilter* d = ReportFilterDialog();
        if (d && d->isVisible()) {
            // Stopped before the step runs, since the step may enter an event loop of its own and
            // a further tick would run it twice. Deletion is deferred because the timer is still
            // emitting its signal and its connection holds the lambda being executed.
            timer->stop();
            timer->deleteLater();
            step(*d);
        }
    });
    timer->start();
}

// Adds to the base fixture the rows of flt_Rows and a country list in memory whose ids 1 to 3
// match Country_id there.
class ReportFilter : public ReportsFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first: the script below already needs db().
        ReportsFixture::SetUp();
        // Editing a report's filters is refused without this flag, as the end of the dictionary
        // test shows.
        CurrentUserIsAdmin = true;
        test::executeSchemaScript(db(), QString::fromLatin1(kRows));
        countries.addField({QStringLiteral("ID"), FieldType::Integer});
        countries.addField({QStringLiteral("Name"), FieldType::String, 40});
        countries.open();
        // The names are deliberately not in alphabetical order, so a page that shows Estonia first
        // has sorted them itself.
        for (const auto& [id, name] : {std::pair{1, "Latvia"}, {2, "Estonia"}, {3, "Finland"}}) {
            countries.append();
            countries.fieldByName(QStringLiteral("ID")).setValue(id);
            countries.fieldByName(QStringLiteral("Name")).setValue(QString::fromLatin1(name));
            countries.post();
        }
    }
    void TearDown() override
    {
        // Dropped ahead of the base class's clean-up, the reverse of the order in which things
        // were set up.
        ReleaseReportFilterDialog();
        ReportsFixture::TearDown();
    }

    // The dialog is the page's parent and deletes it. The properties have to be set before Init,
    // which reads the DataSet and fills the lists.
    TDataSetFilterPage* countryPage(TfrmReportFilter& dialog, int group = 1)
    {
        auto* page = new TDataSetFilterPage(&dialog);
        page->setPageControl(dialog.pcFilters());
        page->FilterCaption = QStringLiteral("Country");
        // The page replaces both markers: one chosen id gives "=" and a single parameter, several
        // give "IN" and a list in parentheses. The spaces around the markers stay, which is why
        // expected conditions contain double spaces.
        page->FieldSQLName = QStringLiteral("flt_Rows.Country_id #SIGN# #VALUE#");
        page->Group = group;
        page->DataSet = &countries;
        page->Init();
        return page;
    }
    TDateFilterPage* datePage(TfrmReportFilter& dialog, int group = 1)
    {
        auto* page = new TDateFilterPage(&dialog);
        page->setPageControl(dialog.pcFilters());
        page->FilterCaption = QStringLiteral("Made");
        // A bare column without markers: the date page writes the comparisons itself, as in
        // "flt_Rows.Made >= :FilterValue1_3".
        page->FieldSQLName = QStringLiteral("flt_Rows.Made");
        page->Group = group;
        page->Init();
        return page;
    }
    // Chooses exactly these ids on a data page.
    static void choose(TDataSetFilterPage& page, std::initializer_list<int> chosen)
    {
        // A new page starts with its rows chosen, so they go back to the available list first. Ids
        // that are not in the list are passed over silently.
        page.RemoveAll();
        TFilterListBox& from = *page.lbAvailable();
        // Both the selection and the current row are cleared, so that Add finds nothing to move
        // but the rows selected below.
        from.clearSelection();
        from.setCurrentIndex({});
        for (int row = 0; row < from.count(); ++row)
            for (int id : chosen)
                if (from.item(row).Id == id)
                    from.selectionModel()->select(from.model()->index(row, 0), QItemSelectionModel::Select);
        page.Add();
    }
    // The default report has markers for Filter, Filter2 and Filter3 only; a condition of another
    // group does not reach it unless a body with its marker is passed.
    QString run(const QByteArray& body = idsReport()) { return ids(PrepareReportTemplate(body)); }
    // A new row of the filters dictionary through its row editor: choosing a
    // kind fills caption and template.
    static void addCountryFilter(TdictTemplate& w)
    {
        // This is the table the dictionary window edits, so the row posted here is what its OK
        // stores. The new row has to exist before the kind is chosen, because the choice fills
        // that row's fields.
        MemTable& rows = dmReport->mdFilters;
        rows.append();
        auto* editor = qobject_cast<TfrmReportFilterEdit*>(w.EditForm.data());
        editor->peFilterType()->setCurrentIndex(editor->peFilterType()->findData(QStringLiteral("1")));
        // The choice is made from code, so the handler for a changed kind is called explicitly.
        // For kind "1" it fills the name "Country" and the template "cm_contact.country_id #SIGN#
        // #VALUE#".
        editor->peFilterTypeChange();
        rows.post();
    }
    // Names in the order of the stored rows, so comparing two lists also compares their order.
    static QStringList filterNames(const QByteArray& set)
    {
        QStringList names;
        for (const TReportFilterRow& row : ParseFilterSet(set))
            names << row.Name;
        return names;
    }

    // The pages keep a pointer to this table, so it is a member and outlives the dialogs that the
    // tests create locally.
    MemTable countries;
};

// A case acts on one country page and one date page, both in group 1, then OK's work is done by
// ApplyFilters and the report is run. The printed ids are compared, so an error in the condition,
// the bound values or the splicing shows up alike.
TEST_F(ReportFilter, ConditionsSelectTheRightRowsOnTheEngine)
{
    struct Case
    {
        const char* name;
        std::function<void(TDataSetFilterPage&, TDateFilterPage&)> set;
        const char* rows;
    };
    // An empty text parses to an invalid date, which leaves that end of the range open.
    const auto dates = [](const char* from, const char* to) {
        return [from, to](TDataSetFilterPage&, TDateFilterPage& d) {
            d.edtFrom()->setDate(QDate::fromString(QLatin1String(from), Qt::ISODate));
            d.edtTo()->setDate(QDate::fromString(QLatin1String(to), Qt::ISODate));
            d.SetInUse(true);
        };
    };
    // The day is passed in, so the result does not depend on the date of the test run.
    const auto preset = [](int index, const char* today) {
        return [index, today](TDataSetFilterPage&, TDateFilterPage& d) {
            d.ApplyPreset(index, QDate::fromString(QLatin1String(today), Qt::ISODate));
        };
    };
    // The expected ids follow from the seeded rows. "To only" up to 2024-03-31 keeps row 1 at
    // 23:59 but not row 3 at the next midnight. The ISO week of 2025-01-01 runs from 2024-12-30 to
    // 2025-01-05, so rows 4 and 5 pass, while row 7, an hour before it, and row 6, at the midnight
    // after it, do not.
    const Case cases[] = {
        {"one id", [](TDataSetFilterPage& c, TDateFilterPage&) { choose(c, {2}); }, "2,5"},
        {"two ids", [](TDataSetFilterPage& c, TDateFilterPage&) { choose(c, {1, 3}); }, "1,3,4,6,7"},
        {"every id is no condition", [](TDataSetFilterPage& c, TDateFilterPage&) { c.AddAll(); c.SetInUse(true); },
         "1,2,3,4,5,6,7"},
        {"From only", dates("2024-04-01", ""), "3,4,5,6,7"},
        {"To only keeps the whole To day", dates("", "2024-03-31"), "1,2"},
        {"From = To", dates("2024-03-31", "2024-03-31"), "1,2"},
        {"a range", dates("2024-03-31", "2024-04-01"), "1,2,3"},
        {"From after To", dates("2024-04-01", "2024-03-31"), ""},
        {"current quarter", preset(10, "2024-02-10"), "1,2"},
        {"last quarter in January", preset(6, "2025-01-15"), "4,7"},
        {"next quarter in November", preset(14, "2024-11-20"), "5,6"},
        {"ISO week across New Year", preset(8, "2025-01-01"), "4,5"},
        {"ids and dates together",
         [](TDataSetFilterPage& c, TDateFilterPage& d) {
             // Country 1 alone gives 1, 4 and 7 and the week alone gives 4 and 5; joined by "and"
             // only row 4 is left.
             choose(c, {1});
             d.ApplyPreset(8, QDate(2025, 1, 1));
         },
         "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps the choices of the previous one out.
        TfrmReportFilter dialog;
        TDataSetFilterPage* country = countryPage(dialog);
        TDateFilterPage* made = datePage(dialog);
        c.set(*country, *made);
        // Must come before run(): it writes the report variables that the report's markers are
        // filled from.
        dialog.ApplyFilters();
        EXPECT_EQ(run(), QString::fromLatin1(c.rows));
        // no value the user chose is in the text: ids and dates are bound
        const QString filter = dmReport->ReportParams.find(QStringLiteral("Filter"))->value().toString();
        EXPECT_FALSE(filter.contains(QStringLiteral("2024"))) << filter.toStdString();
    }
}

// The variables are Filter and FilterText for groups 1 to 10, with no number for group 1. OK has
// to write the whole set, including groups that have no page or no ticked page.
TEST_F(ReportFilter, OkSetsTheTwentyVariablesPerGroup)
{
    // A left-over value in a group whose page will be unticked: it has to be replaced by an empty
    // text, or an old condition would go on narrowing reports.
    SetReportParam(QStringLiteral("Filter5"), QStringLiteral("stale"));
    TfrmReportFilter dialog;
    TDataSetFilterPage* first = countryPage(dialog, 1);
    TDateFilterPage* second = datePage(dialog, 1);
    TDataSetFilterPage* third = countryPage(dialog, 3);
    TDataSetFilterPage* unticked = countryPage(dialog, 5);
    choose(*first, {1, 3});
    second->edtFrom()->setDate(QDate(2024, 4, 1));
    choose(*third, {2});
    choose(*unticked, {2});
    // Moving rows ticks a page by itself, as the first and third pages rely on, so the tick is
    // removed after the choice and not before.
    unticked->SetInUse(false);
    dialog.ApplyFilters();

    // A variable that was never set reads as "<unset>", which keeps it apart from one that was set
    // to an empty text.
    const auto var = [](const QString& name) {
        const Param* p = dmReport->ReportParams.find(name);
        return p ? p->value().toString() : QStringLiteral("<unset>");
    };
    // Pages of one group are joined by "and", and their parameters share one numbering: the two
    // ids take 1_1 and 1_2, the date goes on with 1_3. The group number in the name keeps the
    // parameters of different groups apart.
    EXPECT_EQ(var(QStringLiteral("Filter")),
              QStringLiteral("(flt_Rows.Country_id  IN  (:FilterValue1_1,:FilterValue1_2)) and "
                             "((flt_Rows.Made >= :FilterValue1_3))"));
    // The names come in the list's sorted order, Finland before Latvia, although the ids were
    // given as 1 and 3.
    EXPECT_EQ(var(QStringLiteral("FilterText")),
              QStringLiteral("(Country: 'Finland','Latvia') %1 (Made %2 %3)")
                  .arg(TranslateText(QStringLiteral("and")), TranslateText(QStringLiteral("more or equal")),
                       formatShortDate(QDate(2024, 4, 1))));
    EXPECT_EQ(var(QStringLiteral("Filter3")), QStringLiteral("(flt_Rows.Country_id  =  :FilterValue3_1)"));
    EXPECT_EQ(var(QStringLiteral("FilterText3")), QStringLiteral("(Country: 'Estonia')"));
    EXPECT_EQ(var(QStringLiteral("Filter5")), QString()); // a page, not ticked
    for (int g : {2, 4, 6, 7, 8, 9, 10}) {
        EXPECT_EQ(var(QStringLiteral("Filter%1").arg(g)), QString()) << g;
        EXPECT_EQ(var(QStringLiteral("FilterText%1").arg(g)), QString()) << g;
    }
    // Countries 1 and 3 give 1, 3, 4, 6 and 7; the start date 2024-04-01 then drops row 1, made on
    // 31 March.
    EXPECT_EQ(run(idsReport("1 = 1 [Filter]")), QStringLiteral("3,4,6,7"));
    EXPECT_EQ(run(idsReport("1 = 1 [Filter3]")), QStringLiteral("2,5"));
}

// Choosing everything and having no condition are the same state for a data page; moving a single
// row out of Selected turns it into a real condition.
TEST_F(ReportFilter, DataPagesFollowTheSelectAllOptionAndMoveRows)
{
    TfrmReportFilter dialog;
    TDataSetFilterPage* page = countryPage(dialog);
    // the option's default: every row chosen, which is no condition
    EXPECT_EQ(page->lbSelected()->count(), 3);
    EXPECT_FALSE(page->IsSet());
    // Nothing is left in the available list, so there is nothing to add.
    EXPECT_FALSE(page->btnAdd()->isEnabled());
    QString sql;
    // The values collector is made for group 1 and the database's dialect. GetSQL leaves the text
    // empty here, so the page adds no condition although its list is full.
    TFilterValues values(1, db().dialect());
    page->GetSQL(sql, values);
    EXPECT_TRUE(sql.isEmpty());
    // one row back to Available: the current row moves, the list stays sorted
    page->lbSelected()->setCurrentIndex(page->lbSelected()->model()->index(0, 0));
    // Selected holds Estonia, Finland, Latvia, so row 0 is Estonia. Once it has left, Finland
    // moves up to row 0 and becomes current, so pressing the button again would go on with the
    // next row.
    page->Remove();
    EXPECT_EQ(page->lbAvailable()->item(0).Name, QStringLiteral("Estonia"));
    EXPECT_EQ(page->lbSelected()->item(0).Name, QStringLiteral("Finland"));
    EXPECT_EQ(page->lbSelected()->currentIndex().row(), 0);
    // Two of three rows are now chosen, which is a condition, and the move also ticks and
    // highlights the page without a call to SetInUse.
    EXPECT_TRUE(page->IsSet());
    EXPECT_TRUE(page->InUse());
    EXPECT_TRUE(page->highlighted());
    // a page without a list says so and stays empty
    test::MessageBoxRecorder boxes;
    // It has neither a dialog nor a DataSet. The recorder above has to exist before Init, which
    // reports the missing list in a message box.
    TDataSetFilterPage orphan;
    orphan.Init();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("DataSet not Assigned in TDataSetFilterPage.Init")});
    EXPECT_FALSE(orphan.btnAddAll()->isEnabled());
}

// The list a page offers is read once and kept; each time a filter dialog
// fills the page it offers the rows another user added or deleted since.
TEST_F(ReportFilter, ADataPageOffersTheRowsAsStoredNow)
{
    exec(QStringLiteral("create table flt_Country (id integer primary key, Name text)"));
    exec(QStringLiteral("insert into flt_Country values (1, 'Latvia')"));
    exec(QStringLiteral("insert into flt_Country values (2, 'Estonia')"));
    // The query is opened once and stays open across both calls below, so rows changed later
    // appear only if the page has them read again.
    SqlQuery stored(&db());
    stored.setSql(QStringLiteral("select id as ID, Name from flt_Country order by Name"));
    stored.open();
    // Builds a new dialog and page on the same query. Names from both lists are gathered and
    // sorted, so the result does not depend on whether rows start out as available or as selected.
    const auto offered = [&stored] {
        TfrmReportFilter dialog;
        auto* page = new TDataSetFilterPage(&dialog);
        page->setPageControl(dialog.pcFilters());
        page->FilterCaption = QStringLiteral("Country");
        page->FieldSQLName = QStringLiteral("flt_Rows.Country_id #SIGN# #VALUE#");
        page->DataSet = &stored;
        page->Init();
        QStringList names;
        for (TFilterListBox* list : {page->lbAvailable(), page->lbSelected()})
            for (int i = 0; i < list->count(); ++i)
                names << list->item(i).Name;
        names.sort();
        return names;
    };
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Estonia"), QStringLiteral("Latvia")}));
    // Both changes go straight to the table and not through the open query. Estonia is the one
    // name that has to appear in both results.
    exec(QStringLiteral("insert into flt_Country values (3, 'Finland')"));
    exec(QStringLiteral("delete from flt_Country where id = 1"));
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Estonia"), QStringLiteral("Finland")}));
}

// Keys typed within a second build up one search text, matched without regard to case against the
// start of the names. Time comes from a clock the test moves, so nothing has to wait.
TEST_F(ReportFilter, TypingSearchesTheList)
{
    TfrmReportFilter dialog;
    TDataSetFilterPage* page = countryPage(dialog);
    qint64 now = 10000;
    // The clock is shared by all lists and refers to the local variable above, so it has to be put
    // back at the end, before that variable goes out of scope.
    TTypeAhead::Clock = [&now] { return now; };
    // The rows start out in Selected, so this is the list with something to find.
    TFilterListBox& list = *page->lbSelected();
    const auto current = [&list] { return list.currentIndex().isValid() ? list.item(list.currentIndex().row()).Name : QString(); };
    list.typeKey(QStringLiteral("f"), false);
    EXPECT_EQ(current(), QStringLiteral("Finland"));
    now += 500;
    list.typeKey(QStringLiteral("X"), false); // "fx" matches nothing: the choice stays
    EXPECT_EQ(current(), QStringLiteral("Finland"));
    now += 500;
    // The second argument stands for Backspace: it takes the "x" off, and the next key makes the
    // text "fi".
    list.typeKey(QString(), true); // back to "f"
    list.typeKey(QStringLiteral("i"), false);
    EXPECT_EQ(current(), QStringLiteral("Finland"));
    // The last key came at 11000 and the next comes at 12000. Had the pause not ended the search,
    // the text would be "fil", which matches nothing, and Finland would stay current.
    now += 1000; // more than a second: "l" alone
    list.typeKey(QStringLiteral("l"), false);
    EXPECT_EQ(current(), QStringLiteral("Latvia"));
    // A search moves the selection and does not extend it.
    EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 1);
    TTypeAhead::Clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// Calls the date arithmetic directly, without a page, with days picked where a month, a quarter, a
// week or a year turns over.
TEST_F(ReportFilter, DatePresets)
{
    struct Case
    {
        int index;
        const char* today;
        const char* from;
        const char* to;
    };
    // An empty text means an end left open. Preset 0 ends the day before, here the leap day
    // 2024-02-29, and preset 2 starts the day after, here in the next year. Weeks run from Monday
    // to Sunday: 2025-01-08 lies in the week from 6 January, so the week before it starts on
    // 2024-12-30. Preset 6 in February goes back to October of the previous year.
    const Case cases[] = {
        {0, "2024-03-01", "", "2024-02-29"},           {1, "2024-03-01", "2024-03-01", "2024-03-01"},
        {2, "2024-12-31", "2025-01-01", ""},           {3, "2024-03-01", "2024-03-01", ""},
        {4, "2025-01-08", "2024-12-30", "2025-01-05"}, {5, "2024-03-15", "2024-02-01", "2024-02-29"},
        {6, "2024-02-10", "2023-10-01", "2023-12-31"}, {6, "2024-05-10", "2024-01-01", "2024-03-31"},
        {7, "2024-06-01", "2023-01-01", "2023-12-31"}, {8, "2025-01-01", "2024-12-30", "2025-01-05"},
        {9, "2024-02-10", "2024-02-01", "2024-02-29"}, {10, "2024-12-31", "2024-10-01", "2024-12-31"},
        {11, "2024-06-01", "2024-01-01", "2024-12-31"}, {12, "2024-12-26", "2024-12-30", "2025-01-05"},
        {13, "2024-12-15", "2025-01-01", "2025-01-31"}, {14, "2024-11-20", "2025-01-01", "2025-03-31"},
        {14, "2024-01-20", "2024-04-01", "2024-06-30"}, {15, "2024-06-01", "2025-01-01", "2025-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " on " + c.today);
        QDate from, to;
        DatePresetRange(c.index, QDate::fromString(QLatin1String(c.today), Qt::ISODate), from, to);
        // An invalid date prints as an empty string, so an open end matches the empty text in the
        // table.
        EXPECT_EQ(from.toString(Qt::ISODate), QLatin1String(c.from));
        EXPECT_EQ(to.toString(Qt::ISODate), QLatin1String(c.to));
    }
}

TEST_F(ReportFilter, ClickingAPresetFillsTheDates)
{
    TfrmReportFilter dialog;
    TDateFilterPage* page = datePage(dialog);
    // The dialog is shown first, because the click needs the row's real place in the list.
    dialog.show();
    QListWidget* presets = page->lbPresets();
    ASSERT_EQ(presets->count(), kDatePresetCount);
    // Preset 11 covers the current calendar year, so the expected dates need only the year of the
    // real clock.
    QTest::mouseClick(presets->viewport(), Qt::LeftButton, {}, presets->visualItemRect(presets->item(11)).center());
    EXPECT_EQ(page->edtFrom()->date(), QDate(QDate::currentDate().year(), 1, 1));
    EXPECT_EQ(page->edtTo()->date(), QDate(QDate::currentDate().year(), 12, 31));
    EXPECT_TRUE(page->InUse());
    EXPECT_TRUE(page->highlighted());
}

// In Russian the presets' longer names show whole, and the list stays
// within the page.
TEST_F(ReportFilter, InRussianThePresetsShowTheirNamesWhole)
{
    // The dictionary is one object for the whole program, so the language set here would carry
    // over into other tests. The guard sets English again even when an ASSERT leaves the test
    // early.
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::Russian);
    const auto back = qScopeGuard([] { Dictionary::instance().setLanguage(Dictionary::English); });
    TfrmReportFilter dialog;
    TDateFilterPage* page = datePage(dialog);
    dialog.show();
    // Sizes are measured only after the window has been exposed, when its layout has been carried
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* presets = page->lbPresets();
    ASSERT_EQ(presets->count(), kDatePresetCount);
    EXPECT_EQ(presets->item(12)->text(), QStringLiteral("Следующая неделя"));
    for (int i = 0; i < presets->count(); ++i) {
        const QRect shown = presets->visualItemRect(presets->item(i));
        // The text is measured in the list's own font. The next check asks for the entire row
        // inside the visible area, so no entry may need scrolling in either direction.
        EXPECT_GE(shown.width(), presets->fontMetrics().horizontalAdvance(presets->item(i)->text()))
            << presets->item(i)->text().toStdString();
        EXPECT_TRUE(presets->viewport()->rect().contains(shown)) << presets->item(i)->text().toStdString();
    }
    EXPECT_TRUE(presets->parentWidget()->rect().contains(presets->geometry())) << "the list within its page";
}

// A page can be ticked and still give no condition: text in the date box ticks it, but 31 February
// yields no date. OK has to refuse such a page, or the report would run unfiltered while the user
// believes a date was applied.
TEST_F(ReportFilter, AnUnreadableDateIsNotSetAndKeepsTheDialogOpen)
{
    TfrmReportFilter dialog;
    TDateFilterPage* page = datePage(dialog);
    page->edtFrom()->setText(QStringLiteral("31.02.2024"));
    EXPECT_TRUE(page->InUse());
    EXPECT_FALSE(page->IsSet());
    EXPECT_TRUE(page->HasUnreadableDate());
    QString text;
    page->GetText(text);
    EXPECT_TRUE(text.isEmpty());
    test::MessageBoxRecorder boxes;
    // Shown without blocking, so the test goes on after the click and can ask whether the dialog
    // is still open.
    dialog.show();
    dialog.btnOK()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.texts().size(), 1);
    // Clear filters empties the page; OK then closes
    dialog.btnClearFilter()->click();
    EXPECT_FALSE(page->InUse());
    EXPECT_TRUE(page->edtFrom()->isEmpty());
    dialog.btnOK()->click();
    EXPECT_FALSE(dialog.isVisible());
}

// The date page reads the forms of the language's date format: the full
// form, numbers without their leading zero, a two-digit year and digits
// alone, typed over the date it shows however the line is entered, and shows
// the date in the full form once left. A text that is no date is refused with
// a sentence saying what is wrong, in either language.
TEST_F(ReportFilter, TypedDatesTakeTheLanguagesShortFormsAndARefusalSaysWhy)
{
    Dictionary::instance().load(test::BuiltDictionary());
    // Language and date format are both global. A destructor puts them back on any way out of the
    // test, including a failed ASSERT.
    struct Restore
    {
        ~Restore()
        {
            Dictionary::instance().setLanguage(Dictionary::English);
            applyInterfaceLocale(Dictionary::English);
        }
    } restore;
    // Both calls are needed: the dictionary chooses the language of the messages, the interface
    // locale the order and separators of a date.
    const auto useLanguage = [](int language) {
        Dictionary::instance().setLanguage(language);
        applyInterfaceLocale(language);
    };
    // The day comes first in both languages, so "1/5/24" and "010524" are 1 May and not 5 January,
    // and the year 24 is read as 2024.
    const struct
    {
        const char* name;
        int language;
        const char* typed;
        QDate date;
        const char* shown;
    } cases[] = {
        {"Russian short form", Dictionary::Russian, "1.5.24", QDate(2024, 5, 1), "01.05.2024"},
        {"Russian full form", Dictionary::Russian, "10.05.2026", QDate(2026, 5, 10), "10.05.2026"},
        {"Russian digits alone", Dictionary::Russian, "20052026", QDate(2026, 5, 20), "20.05.2026"},
        {"English short form", Dictionary::English, "1/5/24", QDate(2024, 5, 1), "01/05/2024"},
        {"English six digits", Dictionary::English, "010524", QDate(2024, 5, 1), "01/05/2024"},
    };
    // Every text is tried with each way of entering the box, since what was selected on entry
    // decides whether typing replaces the old date.
    for (const auto& c : cases)
    for (const test::BoxEntryCase& e : test::kBoxEntries) {
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        useLanguage(c.language);
        TfrmReportFilter dialog;
        TDateFilterPage* page = datePage(dialog);
        dialog.show();
        // The box starts with a different date, so digits left over from 25 February 2027 would
        // spoil the result and be noticed.
        page->edtFrom()->setDate(QDate(2027, 2, 25));
        QLineEdit* from = page->edtFrom()->lineEdit();
        // Without the focus in the box the keys below would go elsewhere, so the test stops here
        // if entering it fails.
        ASSERT_TRUE(test::enterBox(page->edtFrom(), e.entry));
        QTest::keyClicks(from, QString::fromLatin1(c.typed));
        // Leaving the box makes it rewrite the short form as the full one, which the checks below
        // read.
        QTest::keyClick(from, Qt::Key_Tab);
        EXPECT_FALSE(from->hasFocus());
        EXPECT_EQ(page->edtFrom()->date(), c.date);
        EXPECT_EQ(from->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(page->IsSet());
    }

    // The refusal gives today's date as its example, in the full and the short form of the
    // language, so the expected sentences are built from the same day.
    const QDate today = QDate::currentDate();
    const struct
    {
        const char* name;
        int language;
        QString message;
    } refusals[] = {
        {"Russian", Dictionary::Russian,
         QStringLiteral("Текст «31.02.2024» не является датой. Введите день, месяц и год, например %1 или %2, или выберите "
                        "период из списка.")
             .arg(today.toString(QStringLiteral("dd.MM.yyyy")), today.toString(QStringLiteral("d.M.yy")))},
        {"English", Dictionary::English,
         QStringLiteral("The text \"31.02.2024\" is not a date. Type the day, the month and the year, for example %1 or %2, or "
                        "choose a period from the list.")
             .arg(today.toString(QStringLiteral("dd/MM/yyyy")), today.toString(QStringLiteral("d/M/yy")))},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        useLanguage(r.language);
        TfrmReportFilter dialog;
        TDateFilterPage* page = datePage(dialog);
        test::MessageBoxRecorder boxes;
        dialog.show();
        // Typed into To this time, and OK is clicked with no Tab in between. Just one message may
        // appear, although the text is still being edited when the click comes.
        QTest::keyClicks(page->edtTo()->lineEdit(), QStringLiteral("31.02.2024"));
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.texts(), QStringList{r.message});
    }
}

// The order is by UTF-8 bytes and not by the rules of a language. Kinds without a caption sort
// first and keep the order of their codes: 18, 19, 20.
TEST_F(ReportFilter, KindTableIsSortedByCaptionBytes)
{
    // Fills the global table, so it has to run before the entries are read.
    FillFilterTypes();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(FilterTypes[size_t(i)].Caption.isEmpty()) << i;
    QStringList blanks;
    for (int i = 0; i < 3; ++i)
        blanks << FilterTypes[size_t(i)].Code;
    EXPECT_EQ(blanks, (QStringList{QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("20")}));
    // Starts at 4, so the first pair compared is entries 3 and 4, just behind the three blanks.
    for (size_t i = 4; i < FilterTypes.size(); ++i)
        EXPECT_LE(FilterTypes[i - 1].Caption.toUtf8(), FilterTypes[i].Caption.toUtf8());
    EXPECT_EQ(FindFilterType(QStringLiteral("7"))->Kind, kDateFilterKind);
    EXPECT_EQ(FindFilterType(QStringLiteral("17"))->Kind, kEmployeeFilterKind);
    // Code and Kind are different things: "18" is a known code whose Kind is 0, whereas an unknown
    // code gives a null pointer. Codes are compared as text, so "07" does not find "7".
    EXPECT_EQ(FindFilterType(QStringLiteral("18"))->Kind, 0);
    EXPECT_EQ(FindFilterType(QStringLiteral("99")), nullptr);
    EXPECT_EQ(FindFilterType(QStringLiteral("07")), nullptr);
}

// Checking has two levels. ParseFilterSet refuses bytes that are not a readable set, and
// CheckFilterSet also looks at the contents, such as known kinds and the range of groups.
TEST_F(ReportFilter, FilterSetsAreCheckedBeforeUse)
{
    const QByteArray good = filterSet({{"Country", "1", "x #SIGN# #VALUE#", 2}, {"Made", "7", "t.Made", 1}});
    const auto rows = ParseFilterSet(good);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, QStringLiteral("Country"));
    EXPECT_EQ(rows[0].Group, 2);
    EXPECT_EQ(rows[1].FilterTypeIndex, QStringLiteral("7"));
    EXPECT_NO_THROW(CheckFilterSet(good));
    EXPECT_NO_THROW(CheckFilterSet(filterSet({{"Blank", "18", "", 1}})));
    // No bytes at all means a report without filters, which is an empty list and not an error.
    EXPECT_TRUE(ParseFilterSet(QByteArray()).empty());

    // A well-formed table with only the Name column: it reads correctly as a table and has to be
    // refused for the columns it lacks.
    MemTable other;
    other.addField({QStringLiteral("Name"), FieldType::String, 50});
    other.open();
    QByteArray newer = good;
    newer[5] = char(9); // the version after the magic
    struct Bad
    {
        const char* name;
        QByteArray data;
    };
    // The damage covers a wrong start, a cut-off end, a later version, absent columns and a size
    // one byte over the limit.
    const Bad bad[] = {
        {"foreign", QByteArray("PK\x03\x04 not a filter set")},
        {"truncated", good.left(good.size() - 7)},
        {"newer", newer},
        {"missing columns", SaveFilterSet(other)},
        {"too large", QByteArray(kMaxFilterSetBytes + 1, 'x')},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_THROW(ParseFilterSet(b.data), Error);
    }
    // An unknown kind fails this check but not the parsing: the runner test below uses such a set
    // and merely skips the row. Groups 0 and 11 fail as well, since only 1 to 10 have variables.
    EXPECT_THROW(CheckFilterSet(filterSet({{"Ghost", "99", "", 1}})), Error);
    EXPECT_THROW(CheckFilterSet(filterSet({{"Far", "1", "", 11}})), Error);
    EXPECT_THROW(CheckFilterSet(filterSet({{"None", "1", "", 0}})), Error);
}

TEST_F(ReportFilter, TheRunnerBuildsPagesAndSkipsUnknownKinds)
{
    // Four rows, of which two become pages: kind 99 is unknown and is reported, the blank kind 18
    // is left out without a message.
    addReport(QStringLiteral("F"), idsReport(),
              filterSet({{"Ghost", "99", "", 1}, {"Blank", "18", "", 1}, {"Made", "7", "flt_Rows.Made", 1},
                         {"Made again", "7", "flt_Rows.Made", 2}}));
    test::MessageBoxRecorder boxes;
    // Stays at -1 if the dialog never comes up, which differs from a dialog without pages.
    int pages = -1;
    QStringList captions;
    // Set up before RunReport, which does not return until the dialog has been closed.
    whenFilterDialogShows([&](TfrmReportFilter& d) {
        pages = d.PageCount();
        for (int i = 0; i < pages; ++i)
            captions << d.Page(i)->caption() + u'/' + QString::number(d.Page(i)->Group);
        // The skipped rows leave no gap, so the third stored row is page 0.
        auto* made = qobject_cast<TDateFilterPage*>(d.Page(0));
        made->edtFrom()->setDate(QDate(2025, 1, 1));
        d.btnOK()->click();
    });
    RunReport(QStringLiteral("F"), true);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Made/1"), QStringLiteral("Made again/2")}));
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("Ghost"))) << boxes.texts()[0].toStdString();
    ASSERT_TRUE(shown);
    // From 2025-01-01 on there are rows 5 and 6. The second date page was left empty and adds
    // nothing.
    EXPECT_EQ(ids(*shown), QStringLiteral("5,6"));

    // cancelled: nothing runs
    shown.reset();
    whenFilterDialogShows([](TfrmReportFilter& d) { d.btnCancel()->click(); });
    RunReport(QStringLiteral("F"), true);
    EXPECT_FALSE(shown);

    // a set without rows shows no dialog (the caller clears the variables)
    dmReport->ReportParams.clear();
    addReport(QStringLiteral("E"), idsReport(), filterSet({}));
    // No step is prepared for a dialog here; if one came up, nobody would answer it.
    RunReport(QStringLiteral("E"), true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(ids(*shown), QStringLiteral("1,2,3,4,5,6,7"));
}

// A section's reports panel sets Filter to its selection; a report that
// shows the filter dialog must still print only the selected records, the
// pages of the selection's group narrowing it, never replacing it.
TEST_F(ReportFilter, ASectionsSelectionSurvivesTheFilterDialog)
{
    // The section reports below reach the module through ReportRunner(), so it has to be
    // registered first.
    RegisterReportsModule();
    addReport(QStringLiteral("SEL1"), idsReport(), filterSet({{"Made", "7", "flt_Rows.Made", 1}}));
    addReport(QStringLiteral("SEL2"), idsReport(), filterSet({{"Made", "7", "flt_Rows.Made", 2}}));
    addReport(QStringLiteral("SEL0"), idsReport());
    // The callback plays the part of the section and sets its selection for a run. It also empties
    // Filter2, so a condition left by a case that used group 2 does not reach the next one.
    TSectionReportGroup group(nullptr, [] {
        ReportRunner()->SetParam(QStringLiteral("Filter"), QStringLiteral("flt_Rows.id in (1, 2, 5)"));
        ReportRunner()->SetParam(QStringLiteral("FilterText"), QStringLiteral("Rows: 1, 2, 5"));
        ReportRunner()->SetParam(QStringLiteral("Filter2"), QString());
    });
    // Holds a pointer to the group, so the group is declared first and destroyed last.
    TSectionReport report(&group);
    const auto year2025 = [](TfrmReportFilter& d) {
        qobject_cast<TDateFilterPage*>(d.Page(0))->ApplyPreset(11, QDate(2025, 6, 1)); // the year 2025
    };
    struct Case
    {
        const char* code;
        int needFilterForm;
        std::function<void(TfrmReportFilter&)> step; // before OK
        const char* printed;
    };
    // Of the selected rows 1, 2 and 5 only row 5 was made in 2025, so narrowing leaves "5". Row 6
    // is also from 2025 but not selected; if the page replaced the selection, the result would be
    // "5,6".
    const Case cases[] = {
        {"SEL1", 1, {}, "1,2,5"},      // OK unchanged: the selection
        {"SEL1", 1, year2025, "5"},    // a page of the selection's group narrows it
        {"SEL1", 0, {}, "1,2,5"},      // no dialog
        {"SEL2", 1, {}, "1,2,5"},
        {"SEL2", 1, year2025, "5"},    // another group's page narrows the report
        {"SEL2", 0, {}, "1,2,5"},
        {"SEL0", 1, {}, "1,2,5"},      // no filter set: no dialog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.step ? " narrowed" : "") + " " + std::to_string(c.needFilterForm));
        report.Code = QString::fromLatin1(c.code);
        report.NeedFilterForm = c.needFilterForm;
        bool shownDialog = false;
        // The step is prepared only where a dialog will appear. Otherwise its timer would keep
        // running and answer the dialog of a later case.
        if (c.needFilterForm && QLatin1String(c.code) != QLatin1String("SEL0"))
            whenFilterDialogShows([&](TfrmReportFilter& d) {
                shownDialog = true;
                if (c.step)
                    c.step(d);
                d.btnOK()->click();
            });
        // Cleared so that the result checked below can only come from this run.
        shown.reset();
        report.Run();
        ASSERT_TRUE(shown);
        EXPECT_EQ(ids(*shown), QLatin1String(c.printed));
        const bool dialogExpected = c.needFilterForm && QLatin1String(c.code) != QLatin1String("SEL0");
        EXPECT_EQ(shownDialog, dialogExpected);
    }
    // the dialog's text keeps the caller's words before the pages'
    EXPECT_TRUE(dmReport->ReportParams.find(QStringLiteral("FilterText"))->value().toString().startsWith(
        QStringLiteral("Rows: 1, 2, 5")));
}

// Works on the real dictionary window: a row is added, the window is closed by OK or Cancel, and
// the report's stored set is read back.
TEST_F(ReportFilter, TheFilterDictionaryStoresTheSetOnOkOnly)
{
    RegisterReportsModule();
    const qint64 id = addReport(QStringLiteral("D"), idsReport(), filterSet({{"Made", "7", "flt_Rows.Made", 1}}));
    // Reads the column straight from the database, past the dictionary's own table, so unsaved
    // changes cannot be mistaken for stored ones.
    const auto stored = [&] {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select FilterSet from cm_Report where id = %1").arg(id));
        q.next();
        return ParseFilterSet(q.value(0).toByteArray());
    };
    // Cancel goes first: it has to leave the single stored row untouched, which the OK pass then
    // starts from to arrive at two.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        test::MessageBoxRecorder boxes;
        // Answers the warning that comes up in addition to the dictionary.
        boxes.answerWith({mbYes});
        QString title;
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            TdictTemplate* w = DictionaryWindow(kReportFilterDictionary);
            if (!w || !w->isVisible())
                return;
            // Stopped before the window is touched, so a tick during the editing or the click does
            // not add a second row.
            timer->stop();
            timer->deleteLater();
            title = w->lblTitle()->text();
            addCountryFilter(*w);
            (ok ? w->btnOK() : w->btnCancel())->click();
        });
        timer->start();
        // Blocks until the dictionary is closed, while the timer does the work, and returns true
        // only when the set was stored.
        EXPECT_EQ(CustomizeReportFilters(nullptr, int(id)), ok);
        EXPECT_EQ(title, QStringLiteral("  Filters in report \"Report D\""));
        const auto rows = stored();
        ASSERT_EQ(rows.size(), ok ? 2u : 1u);
        if (ok) {
            EXPECT_EQ(rows[1].FilterTypeIndex, QStringLiteral("1"));
            EXPECT_EQ(rows[1].Name, QStringLiteral("Country"));
            EXPECT_EQ(rows[1].FieldSQLName, QStringLiteral("cm_contact.country_id #SIGN# #VALUE#"));
            EXPECT_EQ(rows[1].Group, 1);
            EXPECT_EQ(rows[1].Order, 2) << "the row after the one stored";
        }
    }
    // the first row of an empty set is the first in order
    MemTable& rows = dmReport->mdFilters;
    // Empty bytes empty the table, so the next row has no predecessor and takes Order 1.
    LoadFilterSet({}, rows);
    rows.append();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Order")).asInteger(), 1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Group")).asInteger(), 1);
    rows.cancel();
    // only administrators
    CurrentUserIsAdmin = false;
    // No timer is running here, so the refusal has to come before the window opens.
    EXPECT_FALSE(CustomizeReportFilters(nullptr, int(id)));
}

// Two users edit one report's filters: the other instance stores its set while
// this dictionary is open, and this user's OK asks; each answer does what it
// says (No shows the stored set in the dictionary again, Cancel his own). With
// nothing stored meanwhile OK writes without asking.
TEST_F(ReportFilter, AFilterSetStoredMeanwhileIsAskedAboutNotOverwritten)
{
    RegisterReportsModule();
    const QByteArray read = filterSet({{"Made", "7", "flt_Rows.Made", 1}});
    const QByteArray theirs = filterSet({{"Theirs", "7", "flt_Rows.Made", 1}});
    const qint64 id = addReport(QStringLiteral("D"), idsReport(), read);
    // The row that was read plus the one addCountryFilter adds: what this user's OK stores if he
    // keeps his own version.
    const QStringList mine{QStringLiteral("Made"), QStringLiteral("Country")};
    const auto stored = [&] {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select FilterSet from cm_Report where id = %1").arg(id));
        q.next();
        return filterNames(q.value(0).toByteArray());
    };
    test::MessageBoxRecorder boxes;
    // The recorder also holds the warning, so only messages with the wording of this question are
    // counted.
    const auto questions = [&] {
        int n = 0;
        for (const QString& text : boxes.texts())
            n += text.contains(QStringLiteral("after you opened")) ? 1 : 0;
        return n;
    };
    // Customizes the filters; Show acts on each showing of the dictionary (from 1).
    const auto customize = [&](const std::function<void(TdictTemplate&, int)>& Show) {
        int shown = 0;
        // Keeps a tick from starting a second action while the first is still running, because
        // clicking may run an event loop in which the timer fires again.
        bool acting = false;
        QTimer driver;
        driver.setInterval(5);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            TdictTemplate* w = DictionaryWindow(kReportFilterDictionary);
            if (!w || !w->isVisible() || acting)
                return;
            acting = true;
            // After five showings the window is cancelled, so a dictionary that keeps coming back
            // ends as a failed check and not as an endless loop.
            if (++shown > 5)
                QTest::mouseClick(w->btnCancel(), Qt::LeftButton);
            else
                Show(*w, shown);
            // his click closed it; the save may show it again at once
            acting = w->isVisible();
        });
        driver.start();
        // Returns only when the dictionary has closed for good; until then the timer acts on each
        // showing.
        const bool ok = CustomizeReportFilters(nullptr, int(id));
        driver.stop();
        return ok;
    };

    struct Case
    {
        const char* name;
        TMsgDlgBtn answer;
        QStringList shownAgain; // the dictionary after the answer (none when closed)
        bool secondOk;          // OK again on the dictionary shown again, else Cancel
        QStringList storedAfter;
    };
    // Yes stores this user's two rows, No shows the other set and leaves it stored, and Cancel
    // returns to his own rows, after which OK asks once more and the second Yes stores them.
    const Case cases[] = {
        {"keep mine", mbYes, {}, false, mine},
        {"take the stored one", mbNo, {QStringLiteral("Theirs")}, false, {QStringLiteral("Theirs")}},
        {"back to editing", mbCancel, mine, true, mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the first set back, since the case before has stored another one.
        storeAsAnotherInstance(id, "FilterSet", read);
        boxes.clear();
        // Answers are used up in the order they were queued, so the one for the warning has to
        // come first.
        boxes.answerWith({mbYes, c.answer}); // the warning, the question
        if (c.secondOk)
            boxes.answerWith({mbYes}); // asked again
        QStringList shownAgain;
        const bool ok = customize([&](TdictTemplate& w, int pass) {
            if (pass == 1) {
                // The other set is stored after the dictionary was opened and before OK, which is
                // the moment the question exists for.
                storeAsAnotherInstance(id, "FilterSet", theirs);
                addCountryFilter(w);
                QTest::mouseClick(w.btnOK(), Qt::LeftButton);
                return;
            }
            // From the second showing on, records what the dictionary holds. In the "keep mine"
            // case the window does not return, so the list stays empty.
            shownAgain = filterNames(SaveFilterSet(dmReport->mdFilters));
            QTest::mouseClick(c.secondOk ? w.btnOK() : w.btnCancel(), Qt::LeftButton);
        });
        EXPECT_EQ(shownAgain, c.shownAgain);
        // True only where this user's set ended up in the database; taking the stored one and then
        // cancelling counts as no change.
        EXPECT_EQ(ok, c.storedAfter == mine);
        EXPECT_EQ(stored(), c.storedAfter);
        EXPECT_EQ(questions(), c.secondOk ? 2 : 1) << "a second OK over what he read asks again";
    }

    // The counterpart: the same edit with no other store in between has to go through without the
    // question.
    storeAsAnotherInstance(id, "FilterSet", read);
    boxes.clear();
    boxes.answerWith({mbYes});
    EXPECT_TRUE(customize([&](TdictTemplate& w, int) {
        addCountryFilter(w);
        QTest::mouseClick(w.btnOK(), Qt::LeftButton);
    }));
    EXPECT_EQ(questions(), 0) << "nothing stored meanwhile: written unasked";
    EXPECT_EQ(stored(), mine);
}

// The other instance deletes the report while this user's filter dictionary
// is open: his OK is said to be over a report that is gone, nothing is
// stored, and the dictionary is not shown again for it.
TEST_F(ReportFilter, AReportDeletedMeanwhileClosesItsFilterDictionary)
{
    RegisterReportsModule();
    const qint64 id = addReport(QStringLiteral("D"), idsReport(), filterSet({{"Made", "7", "flt_Rows.Made", 1}}));
    test::MessageBoxRecorder boxes;
    boxes.answerWith({mbYes}); // the warning
    int shown = 0;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TdictTemplate* w = DictionaryWindow(kReportFilterDictionary);
        // Waits until the dictionary is also the active modal window, so nothing is clicked while
        // another window lies over it.
        if (!w || !w->isVisible() || QApplication::activeModalWidget() != w)
            return;
        // A second showing is counted as a failure, but also cancelled, so that the call below
        // returns.
        if (++shown > 1) {
            QTest::mouseClick(w->btnCancel(), Qt::LeftButton);
            return;
        }
        // A connection of its own, opened on the same database, plays the other instance.
        Connection other;
        other.open(m_db.connectionString());
        SqlQuery q(&other);
        q.setSql(QStringLiteral("delete from cm_Report where id = :id"));
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        // A failed ASSERT leaves only this lambda, not the test; the dictionary then stays open
        // and the next tick cancels it.
        ASSERT_EQ(q.execSql(), 1);
        addCountryFilter(*w);
        QTest::mouseClick(w->btnOK(), Qt::LeftButton);
    });
    driver.start();
    EXPECT_FALSE(CustomizeReportFilters(nullptr, int(id)));
    driver.stop();
    EXPECT_EQ(shown, 1) << "the dictionary came back for a report that is gone";
    // One message is the warning and the other says that the record is gone. The question about a
    // newer set must not appear, as there is no set left to choose.
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(boxes.texts().last(), TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")));
}

// Needs neither a database nor the fixture: the function takes the SQL text, a source of variables
// and the engine. The same condition can be accepted for one engine and refused for the other,
// because their string literals end in different places.
TEST(ReportFilterSplice, ChecksTheConditionAsTheEngineReadsIt)
{
    // Balanced for a reader that knows only '..' strings; on PostgreSQL the
    // E'' literal ends earlier and the ")" closes the condition.
    const QString escaped = QStringLiteral("1=1 and E'\\'' <> '') or (1=1) --'");
    // Stands in for the report variables: it knows Filter, in any letter case, and returns false
    // for other names.
    const auto lookup = [](const QString& text) {
        return [text](const QString& name, QVariant& value) {
            if (name.compare(QStringLiteral("Filter"), Qt::CaseInsensitive) != 0)
                return false;
            value = text;
            return true;
        };
    };
    // The condition after the marker shows what is at stake: a text that closes the parenthesis
    // early, or comments out the rest, would cancel "hidden = 0".
    const QString sql = QStringLiteral("select id from t where 1 = 1 [Filter] and hidden = 0");
    EXPECT_THROW(spliceReportFilters(sql, lookup(escaped), SqlEngine::PostgreSql), Error);
    struct Case
    {
        const char* text;
        bool sqliteOk;
        bool serverOk;
    };
    // "$$)$$" is a string on PostgreSQL, but on SQLite the parenthesis in it counts and is
    // unbalanced. In the last row SQLite reads one long string from the first quote to the final
    // one, whereas PostgreSQL takes the backslash as an escape, ends the string after the third
    // quote and meets a closing parenthesis too many. "1) or (1 = 1" has equal numbers of both
    // kinds and still fails, since it closes before it opens.
    const Case cases[] = {
        {"t.id in (1, 2, 3)", true, true},
        {"t.id = :FilterValue1_1 and (t.Made >= :FilterValue1_2)", true, true},
        {"t.Name = 'a)b'", true, true},
        {"t.x = $$)$$", false, true},
        {"t.id = 1) or (1 = 1", false, false},
        {"t.id = 1 --", false, false},
        {"t.id = 1 /* ) */", false, false},
        {"t.id = 1; delete from t", false, false},
        {"t.Name = 'open", false, false},
        {"t.Name = E'\\'') or (1=1) or (''='", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        if (c.sqliteOk)
            EXPECT_NO_THROW(spliceReportFilters(sql, lookup(text), SqlEngine::Sqlite));
        else
            EXPECT_THROW(spliceReportFilters(sql, lookup(text), SqlEngine::Sqlite), Error);
        if (c.serverOk)
            EXPECT_NO_THROW(spliceReportFilters(sql, lookup(text), SqlEngine::PostgreSql));
        else
            EXPECT_THROW(spliceReportFilters(sql, lookup(text), SqlEngine::PostgreSql), Error);
    }
}

} // namespace
} // namespace vcrm
