/*
 * Assembles the page factories of a company's History panel and the SQL behind its contacts page.
 * CompanyHistoryPages pairs a sheet key, caption and order number with a maker that builds its
 * page once it is handed a sheet. The contacts page is described as data by companyContacts, and
 * its statement comes from CompanyContactsStatement, so the rights condition is part of the query
 * itself. The contacts list, the files page and the rights page all open a contact through
 * openContact.
 */
#include "customers/CompanyHistoryPages.h"

#include "callcentre/TdmCallCenter.h"
#include "controls/TWebTabSheet.h"
#include "core/ServiceRoutines.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "customers/RecordLinkPages.h"
#include "customers/TfmCompanyActivities.h"
#include "customers/TfmCompanyGroupMembers.h"
#include "forms/GridRoutines.h"
#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/templates/StandardDetailPages.h"
#include "framework/templates/TRecordListPage.h"
#include "platform/data/DataSet.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/util/Colors.h"

#include <QPointer>

#include <type_traits>

namespace vcrm {

namespace {

// The creator of a file or a user with rights: shown in the Contacts section
// (page 0), when the program has one.
void openContact(qint64 ContactId)
{
    // An id of 0 or less, as from an empty responsible column, is ignored without a message, and
    // so is a missing main window.
    if (IMainWindow* window = MainWindow(); window && ContactId > 0)
        window->OpenContacts(int(ContactId), 0);
}

const char* const kCompanyContacts =
    "SELECT cm_Contact.Phone1, cm_Contact.isAdmin, cm_Contact.ID, cm_Contact.Name, cm_Contact.IsWorker,\r\n"
    "  cm_Company.Name AS CompanyName, cm_Department.Name AS DepartmentName, cm_Contact.EMailAddress1,\r\n"
    "  cm_Contact.EMailAddress2, cm_Position.Name AS PositionName, cm_Contact.FullPositionName,\r\n"
    "  cm_Contact.AccountManager_id\r\n"
    "FROM ((cm_Contact LEFT OUTER JOIN cm_Company ON cm_Contact.Company_id = cm_Company.id)\r\n"
    "  LEFT OUTER JOIN cm_Department ON cm_Contact.Department_id = cm_Department.id)\r\n"
    "  LEFT OUTER JOIN cm_Position ON cm_Contact.Position_id = cm_Position.id\r\n"
    "WHERE cm_Contact.company_id = :company_id";

using Column = TRecordListPage::Column;
using GoTo = TRecordListPage::GoTo;

// A column hidden at the start is also not customizable: Visible sets both flags. Hidden columns
// still matter, because the painting and the go-to commands read fields such as IsWorker and ID.
Column column(const char* Field, const char* Caption, bool Visible = true)
{
    Column c;
    c.Field = QString::fromLatin1(Field);
    c.Caption = QString::fromLatin1(Caption);
    c.Visible = Visible;
    c.Customizable = Visible;
    return c;
}

TRecordListPage::Description companyContacts()
{
    TRecordListPage::Description d;
    d.ListName = QStringLiteral("qrContactInCompany");
    d.GridName = QStringLiteral("grdContactInCompany");
    d.MenuName = QStringLiteral("pmContactInCompany");
    d.LayoutKey = QStringLiteral("fmCompany\\grdContactInCompany");
    d.Columns = {column("ID", "id", false), column("Name", "Name"), column("CompanyName", "Company", false),
                 column("PositionName", "Position"), column("EMailAddress1", "E-mail"),
                 column("EMailAddress2", "E-mail 2", false), column("DepartmentName", "Department"),
                 column("IsWorker", "Worker", false), column("isAdmin", "Administrator", false),
                 column("Phone1", "Phone"), column("FullPositionName", "Full position", false)};
    // The user and the admin flag are read when the statement is asked for, not when the
    // description is built.
    d.Statement = [](qint64 id) { return CompanyContactsStatement(id, CurrentUserID, CurrentUserIsAdmin); };
    // the section's row colours; employees in navy
    d.Paint = [](const CustomGrid& grid, GridCellStyle& cell) {
        // The section's colours go first, so that the navy text set below for employees is not
        // overwritten by them.
        GetSectionGridCellColor(grid, cell);
        // The row kind and index are tested before valueAt, since a cell outside the data rows has
        // no source row to read IsWorker from.
        if (cell.rowKind == GridRowKind::Data && cell.sourceRow >= 0
            && grid.valueAt(cell.sourceRow, QStringLiteral("IsWorker")).toInt() == 1)
            cell.textColor = colorFromWin(0x800000);
    };
    d.GoTos = {GoTo::ById("miGoToContact", "Go to contact...", "ID", [](qint64 id) { openContact(id); }),
               GoTo::ById("miGoToResponsible", "Go to responsible...", "AccountManager_id",
                          [](qint64 id) { openContact(id); })};
    return d;
}

} // namespace

// Takes the user as parameters rather than from the session, so the text depends on its arguments
// and on what RightsCondition returns. The company id is bound, not written into the text.
TSQLBoundText CompanyContactsStatement(qint64 CompanyId, qint64 UserId, bool IsAdmin)
{
    TSQLBoundText s;
    s.Text = QString::fromLatin1(kCompanyContacts);
    s.Params = {{QStringLiteral("company_id"), CompanyId}};
    const TSQLBoundText rights =
        RightsCondition(QStringLiteral("cm_Contact.id"), QStringLiteral("cm_admContactRight"), UserId, IsAdmin);
    // An empty condition adds nothing; appending the AND regardless would leave the WHERE clause
    // unfinished. The condition's own parameters must be added along with its text, or its
    // placeholders would stay unbound.
    if (!rights.IsEmpty()) {
        s.Text += QStringLiteral("\r\nAND ") + rights.Text;
        AppendSQLParams(s.Params, rights.Params);
    }
    return s;
}

// Host is used only during this call: what the makers need later is copied into them. The order
// numbers have gaps, for instance 10, 30 and 80, which leave room for pages from other subsystems
// to be placed between these.
std::vector<TDetailPageFactory> CompanyHistoryPages(const TCompanyHistoryHost& Host)
{
    using namespace CompanyHistory;
    // Generic because the files and the rights frames are different types that both have a
    // goToContactRequested signal. The frame is sender and context at once, so the connection ends
    // with it.
    const auto toContact = [](auto& Frame) {
        QObject::connect(&Frame, &std::remove_reference_t<decltype(Frame)>::goToContactRequested, &Frame,
                         [](qint64 id) { openContact(id); });
    };
    const auto page = [](const char* key, const char* caption, int order, DetailPageMaker create) {
        return SectionDetailPage(kSectionId, QString::fromLatin1(key), QString::fromLatin1(caption), order,
                                 std::move(create));
    };
    // The rights page asks for the grid later, when the section may already have destroyed it. The
    // QPointer then yields null, where a copied raw pointer would dangle.
    QPointer<DataGrid> grid(Host.Companies);
    std::vector<TDetailPageFactory> pages;
    pages.push_back(page("tsContactInCompany", "dContacts", 10, [](TWebTabSheet& sheet) -> IDetailPage* {
        return new TRecordListPage(sheet, companyContacts());
    }));
    pages.push_back(page("tsActivity", "dBranches", 30, [](TWebTabSheet& sheet) -> IDetailPage* {
        auto* frame = new TfmCompanyActivities(&sheet);
        PlaceOnSheet(sheet, frame);
        return frame;
    }));
    // The callback is captured by value because Host may be gone by the time the sheet is made.
    pages.push_back(page("tsGroup", "dGroups", 80, [changed = Host.MembershipsChanged](TWebTabSheet& sheet) -> IDetailPage* {
        auto* frame = new TfmCompanyGroupMembers(&sheet, changed);
        PlaceOnSheet(sheet, frame);
        return frame;
    }));
    pages.push_back(page("tsSource", "dSource", 90, SourcePageMaker(QStringLiteral("cm_CompanySource"))));
    pages.push_back(page("tsLoyalty", "dLoyalty", 100, LoyaltyPageMaker(QStringLiteral("cm_CompanyLoyalty"))));
    pages.push_back(page("tsPlan", "dPlan", 110, PlanPageMaker(QStringLiteral("cm_CompanyPlan"))));
    pages.push_back(
        page("tsProductInterest", "dInterest", 120, InterestPageMaker(QStringLiteral("cm_CompanyProductInterest"))));
    pages.push_back(page("tsAddInfo", "dProfile", 130, AddInfoPageMaker(QString::fromLatin1(kInfoTable), kSectionId)));
    pages.push_back(page("tsFile", "dFiles", 140, FilesPageMaker(QString::fromLatin1(kFileLinkTable), toContact)));
    pages.push_back(page("tsDescription", "dDescription", 150,
                         DescriptionPageMaker(QString::fromLatin1(kDescriptionTable))));
    // The lambda hands over the grid as its base type CustomGrid and looks it up at each call, so
    // the page gets the grid's present state, null included.
    pages.push_back(page("tsRights", "dAccess", 160,
                         RightsPageMaker(QString::fromLatin1(kRightsTable),
                                         [grid]() -> CustomGrid* { return grid.data(); }, toContact)));
    pages.push_back(page("tsPhones", "dPhones", 170, PhonesPageMaker(TdmCallCenter::Company)));
    pages.push_back(page("tsAss", "dAssociations", 190, AssociationPageMaker(false, Host.CompanyName)));
    pages.push_back(page("tsPriceType", "tsPriceType", 200, PriceTypePageMaker()));
    return pages;
}

} // namespace vcrm
