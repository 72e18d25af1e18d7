/*
 * Lists projects as a detail page of a contact and of a company, each from its own SQL template.
 * ContactSalesStatement and CompanySalesStatement fill their template through salesStatement,
 * which works the user's read rights into it, while salesList describes the grid that shows the
 * rows. RegisterContactSalesPage registers both pages with a Create function, so a page and its
 * description are built only when that is called. From then on the description's Statement
 * callback turns a record id into bound SQL. Templates, column list and cell painting are tied
 * together by column names, which have to change together.
 */
#include "sales/ContactSalesPage.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/SystemSettings.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/GridRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TRecordListPage.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "sales/SalesModule.h"

#include <functional>

namespace vcrm {

namespace {

constexpr int kCompaniesSection = 1;
constexpr int kContactsSection = 2;

// Taking part is tested with IN, not a join, so a contact who is both responsible and a
// participant still gets the project once. The parentheses around the whole OR are needed because
// salesStatement may append " AND " and the rights: without them AND would bind to the second half
// only, and projects the contact is responsible for would skip the rights. The result column
// Contact_id is the responsible's id, not the :Contact_id asked for.
const char* const kContactSales =
    "SELECT cm_Sale.ID, cm_Sale.Name, cm_Sale.Probability, cm_Sale.StartDate, cm_Sale.CloseByDate,\r\n"
    "  cm_Sale.ActualCloseDate, cm_Sale.SaleState_id, %2 AS Amount, cm_Sale.EditDate, cm_Sale.Responsible_id,\r\n"
    "  cm_Company.Name AS CompanyName, cm_SaleState.Name AS SaleStateName, cm_Contact.Name AS ResponsibleName,\r\n"
    "  cm_Sale.Responsible_id AS Contact_id, cm_SaleState.IsFinish, cm_SaleState.Color, %1 AS CanRead\r\n"
    "FROM cm_Sale\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Company.id = cm_Sale.Company_id\r\n"
    "  LEFT OUTER JOIN cm_SaleState ON cm_SaleState.id = cm_Sale.SaleState_id\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Contact.id = cm_Sale.Responsible_id\r\n"
    "WHERE ((cm_Sale.Responsible_id = :Contact_id)\r\n"
    "  OR (cm_Sale.id IN (SELECT cm_ContactInSale.Sale_id FROM cm_ContactInSale\r\n"
    "                     WHERE cm_ContactInSale.Contact_id = :Contact_id)))";

// Returns the same columns as kContactSales, since salesList describes both grids with one set of
// fields. The WHERE clause has to stay last here too, because the rights are appended to the end
// of the text.
const char* const kCompanySales =
    "SELECT cm_Sale.ID, cm_Sale.Name, cm_Sale.Probability, cm_Sale.StartDate, cm_Sale.CloseByDate,\r\n"
    "  cm_Sale.ActualCloseDate, cm_Sale.SaleState_id, %2 AS Amount, cm_Sale.EditDate, cm_Sale.Responsible_id,\r\n"
    "  cm_Company.Name AS CompanyName, cm_SaleState.Name AS SaleStateName, cm_Contact.Name AS ResponsibleName,\r\n"
    "  cm_Sale.Responsible_id AS Contact_id, cm_SaleState.IsFinish, cm_SaleState.Color, %1 AS CanRead\r\n"
    "FROM cm_Sale\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Company.id = cm_Sale.Company_id\r\n"
    "  LEFT OUTER JOIN cm_SaleState ON cm_SaleState.id = cm_Sale.SaleState_id\r\n"
    "  LEFT OUTER JOIN cm_Contact ON cm_Contact.id = cm_Sale.Responsible_id\r\n"
    "WHERE cm_Sale.Company_id = :Company_id";

// Template (with %1 for the readability and %2 for the amount) narrowed for
// who is not an administrator: only the readable projects, or with ShowAll
// every project once with its readability as a column of its own (no join
// repeats a project) and no amount where it may not be read.
TSQLBoundText salesStatement(const char* Template, TSQLParamList Params, qint64 UserId, bool IsAdmin, bool ShowAll)
{
    // The condition ties cm_Sale.id to the rights table, so it fits only templates that select
    // from cm_Sale under that name.
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Sale.id"), QStringLiteral("cm_admSaleRight"),
                                                 UserId, IsAdmin);
    const QString amount = QStringLiteral("cm_Sale.Amount");
    TSQLBoundText s;
    s.Params = std::move(Params);
    // An empty condition means nothing is restricted: CanRead is the constant 1 and the amount is
    // the plain column, whatever ShowAll says.
    if (rights.IsEmpty()) {
        s.Text = QString::fromLatin1(Template).arg(QStringLiteral("1"), amount);
        return s;
    }
    // The rights values are added once although the ShowAll text holds the condition twice:
    // parameters go by name, just as one Contact_id value serves both places in kContactSales.
    AppendSQLParams(s.Params, rights.Params);
    if (ShowAll) {
        // The rights become a column instead of a filter, so no row drops out. A readable project
        // of 500 gives CanRead 1 and Amount 500, an unreadable one CanRead 0 and Amount NULL, so
        // the figure does not leave the database. Both texts go into one arg call, which fills %1
        // and %2 in a single pass and leaves a percent sign inside the inserted SQL alone.
        s.Text = QString::fromLatin1(Template)
                     .arg(QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(rights.Text),
                          QStringLiteral("CASE WHEN %1 THEN %2 ELSE NULL END").arg(rights.Text, amount));
        return s;
    }
    // The filter has already removed the unreadable projects, so CanRead can be the constant 1.
    s.Text = QString::fromLatin1(Template).arg(QStringLiteral("1"), amount) + QStringLiteral(" AND ") + rights.Text;
    return s;
}

using GoTo = TRecordListPage::GoTo;

// The projects of the record shown, read again for each record.
TRecordListPage::Description salesList(const char* ListName, const char* GridName, const char* LayoutKey,
                                       std::function<TSQLBoundText(qint64 Id, bool ShowAll)> Statement)
{
    TRecordListPage::Description d;
    d.ListName = QString::fromLatin1(ListName);
    d.GridName = QString::fromLatin1(GridName);
    d.MenuName = QStringLiteral("pmSale");
    d.LayoutKey = QString::fromLatin1(LayoutKey);
    // dates as dates on both engines (the embedded one gives texts)
    d.DateFields = {QStringLiteral("StartDate"), QStringLiteral("CloseByDate"), QStringLiteral("ActualCloseDate"),
                    QStringLiteral("EditDate")};
    // Pairs of result field and caption, in the order the columns are added. Each field must be a
    // column of both templates.
    const char* const fields[][2] = {{"Name", "Name"},
                                     {"CompanyName", "Company"},
                                     {"SaleStateName", "State"},
                                     {"ResponsibleName", "Responsible"},
                                     {"StartDate", "Start date"},
                                     {"CloseByDate", "Close by"},
                                     {"Amount", "Amount"}};
    for (const auto& f : fields) {
        TRecordListPage::Column c;
        c.Field = QString::fromLatin1(f[0]);
        c.Caption = QString::fromLatin1(f[1]);
        d.Columns << c;
    }
    // The setting is read whenever a statement is asked for, so a change counts from the next read
    // without rebuilding the page. Without a main window it is taken as off, which lists only
    // readable projects.
    d.Statement = [Statement](qint64 id) {
        const bool showAll = MainWindow() && MainWindow()->SystemSettings().ShowAllSalesInDetail;
        return Statement(id, showAll);
    };
    // the project cells as in the Projects section; the amount of a project
    // the user may not read says so
    d.Paint = [](const CustomGrid& grid, GridCellStyle& cell) {
        // The shared drawing comes first so that the text set below is the last word on the cell.
        DrawSaleGridCell(grid, cell);
        // Limited to data rows, so other kinds of row keep their text. A missing CanRead converts
        // to 0 and therefore also counts as no access.
        if (cell.rowKind == GridRowKind::Data && cell.column == grid.columnOfField(QStringLiteral("Amount"))
            && grid.valueAt(cell.sourceRow, QStringLiteral("CanRead")).toInt() != 1)
            cell.text = TranslateText(QStringLiteral("no access"));
    };
    d.GoTos = {GoTo::ById("pmiGoToProject", "Go to project...", "ID",
                    [](qint64 id) {
                        TSectionRequest request;
                        request.id = int(id);
                        if (IMainWindow* window = MainWindow())
                            window->OpenSection(QStringLiteral("bSales"), request);
                    }),
               GoTo::ById("pmiGoToResponsible", "Go to responsible...", "Responsible_id", [](qint64 id) {
                   if (IMainWindow* window = MainWindow())
                       window->OpenContacts(int(id), 0);
               })};
    return d;
}

} // namespace

TSQLBoundText ContactSalesStatement(qint64 ContactId, qint64 UserId, bool IsAdmin, bool ShowAll)
{
    // The parameter name has to match the :Contact_id placeholder in the template.
    return salesStatement(kContactSales, {{QStringLiteral("Contact_id"), ContactId}}, UserId, IsAdmin, ShowAll);
}

TSQLBoundText CompanySalesStatement(qint64 CompanyId, qint64 UserId, bool IsAdmin, bool ShowAll)
{
    return salesStatement(kCompanySales, {{QStringLiteral("Company_id"), CompanyId}}, UserId, IsAdmin, ShowAll);
}

void RegisterContactSalesPage()
{
    // The user's id and administrator flag are read inside the inner callback, each time a
    // statement is built, not at registration.
    TDetailPageFactory page;
    page.SectionId = kContactsSection;
    page.Key = QStringLiteral("tsContactSales");
    page.Caption = QStringLiteral("dProject");
    page.Order = 20;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        return new TRecordListPage(Sheet, salesList("qryContactSales", "grdContactSales", "fmContact\\grdSales",
                                                    [](qint64 id, bool showAll) {
                                                        return ContactSalesStatement(id, CurrentUserID,
                                                                                     CurrentUserIsAdmin, showAll);
                                                    }));
    };
    RegisterDetailPage(page);

    // Differs from the contact page in its section, names, layout key and statement; columns,
    // painting and menu commands come from the same salesList.
    TDetailPageFactory company;
    company.SectionId = kCompaniesSection;
    company.Key = QStringLiteral("tsSaleInCompany");
    company.Caption = QStringLiteral("dProjects");
    company.Order = 40;
    company.Create = [](TWebTabSheet& Sheet) -> IDetailPage* {
        return new TRecordListPage(Sheet, salesList("qrSaleInCompany", "grdSales", "fmCompany\\grdSales",
                                                    [](qint64 id, bool showAll) {
                                                        return CompanySalesStatement(id, CurrentUserID,
                                                                                     CurrentUserIsAdmin, showAll);
                                                    }));
    };
    RegisterDetailPage(company);
}

} // namespace vcrm
