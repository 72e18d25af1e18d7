#include "sales/ContactSalesPage.h"

#include "controls/TWebTabSheet.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/SystemSettings.h"
#include "core/TdmConnection.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/GridRoutines.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/IDetailPage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "sales/SalesModule.h"

#include <QAbstractItemView>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kContactsSection = 2;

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

// The projects of the contact shown, read again for each contact.
class TContactSalesPage : public QWidget, public IDetailPage
{
public:
    explicit TContactSalesPage(TWebTabSheet& Sheet)
        : QWidget(&Sheet)
        , m_list(new ClientDataSet(this))
        , m_query(dmConnection ? new SqlQuery(&dmConnection->ADOConnection(), this) : nullptr)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_list->setObjectName(QStringLiteral("qryContactSales"));
        // dates as dates on both engines (the embedded one gives texts)
        for (const char* name : {"StartDate", "CloseByDate", "ActualCloseDate", "EditDate"})
            m_list->addField({QString::fromLatin1(name), FieldType::DateTime});
        if (m_query)
            m_list->setProvider(m_query);
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("grdContactSales"));
        m_grid->setKeyField(QStringLiteral("ID"));
        const char* const fields[][2] = {{"Name", "Name"},
                                         {"CompanyName", "Company"},
                                         {"SaleStateName", "State"},
                                         {"ResponsibleName", "Responsible"},
                                         {"StartDate", "Start date"},
                                         {"CloseByDate", "Close by"},
                                         {"Amount", "Amount"}};
        for (const auto& f : fields) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(f[0]);
            c.caption = TranslateText(QString::fromLatin1(f[1]));
            c.width = 140;
            m_grid->addColumn(c);
        }
        m_grid->setDataSet(m_list);
        // the project cells as in the Projects section; the amount of a
        // project the user may not read says so
        const int amountColumn = m_grid->columnOfField(QStringLiteral("Amount"));
        m_grid->setCellStyleHook([this, amountColumn](GridCellStyle& cell) {
            DrawSaleGridCell(*m_grid, cell);
            if (cell.rowKind == GridRowKind::Data && cell.column == amountColumn
                && m_grid->valueAt(cell.sourceRow, QStringLiteral("CanRead")).toInt() != 1)
                cell.text = TranslateText(QStringLiteral("no access"));
        });
        layout->addWidget(m_grid);
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
            if (IMainWindow* window = MainWindow(); window && m_list->isActive() && !m_list->isEmpty()) {
                TSectionRequest request;
                request.id = int(m_list->fieldByName(QStringLiteral("ID")).asInteger());
                window->OpenSection(QStringLiteral("bSales"), request);
            }
        });
    }
    QWidget* Widget() override { return this; }
    void ShowRecord(bool, qint64 Id) override
    {
        m_list->close();
        if (!m_query || Id <= 0)
            return;
        const bool showAll = MainWindow() && MainWindow()->SystemSettings().ShowAllSalesInDetail;
        const TSQLBoundText statement = ContactSalesStatement(Id, CurrentUserID, CurrentUserIsAdmin, showAll);
        m_query->setSql(statement.Text);
        BindSQLParams(*m_query, statement.Params);
        m_list->open();
    }

private:
    ClientDataSet* m_list;
    SqlQuery* m_query;
    DataGrid* m_grid;
};

} // namespace

TSQLBoundText ContactSalesStatement(qint64 ContactId, qint64 UserId, bool IsAdmin, bool ShowAll)
{
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Sale.id"), QStringLiteral("cm_admSaleRight"),
                                                 UserId, IsAdmin);
    const QString amount = QStringLiteral("cm_Sale.Amount");
    TSQLBoundText s;
    s.Params = {{QStringLiteral("Contact_id"), ContactId}};
    if (rights.IsEmpty()) {
        s.Text = QString::fromLatin1(kContactSales).arg(QStringLiteral("1"), amount);
        return s;
    }
    AppendSQLParams(s.Params, rights.Params);
    if (ShowAll) {
        // the readability is a column of its own: no join repeats a project;
        // the amount of a project he may not read is not read at all
        s.Text = QString::fromLatin1(kContactSales)
                     .arg(QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(rights.Text),
                          QStringLiteral("CASE WHEN %1 THEN %2 ELSE NULL END").arg(rights.Text, amount));
        return s;
    }
    s.Text = QString::fromLatin1(kContactSales).arg(QStringLiteral("1"), amount) + QStringLiteral(" AND ") + rights.Text;
    return s;
}

void RegisterContactSalesPage()
{
    TDetailPageFactory page;
    page.SectionId = kContactsSection;
    page.Key = QStringLiteral("tsContactSales");
    page.Caption = QStringLiteral("dProject");
    page.Order = 20;
    page.Create = [](TWebTabSheet& Sheet) -> IDetailPage* { return new TContactSalesPage(Sheet); };
    RegisterDetailPage(page);
}

} // namespace vcrm
