/*
 * Builds the SQL statements for the company and the project statistics and hands them to
 * FillChart. Each constructor fills the list from a fixed table, so a caption's position is the
 * number that RefreshChart reads back and StatisticSql takes. Company statements are stored in two
 * halves with the filter put between them; project statements come from a switch and receive their
 * value expression from outside, so one statement serves counts, amounts and potentials. Captions,
 * statements and the position tests in the code have to be kept in the same order.
 */
#include "framework/addinfo/TfmGraphTemplate.h"

#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "platform/i18n/TranslateText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// A statement cut at the place where the WHERE clause goes: first ends after the joins, grouping
// starts with GROUP BY. The caption is a text key that setItems translates.
struct CompanyStatistic
{
    const char* caption;
    const char* first;
    const char* grouping;
};

// StatisticSql treats entry 6 specially and clamps to 10, so adding or moving an entry means
// changing it too. ORDER BY 1 sorts by AValue, largest first. The outer join to countries keeps a
// company without one under a null Name, while the inner joins of the last entry leave out
// companies without a product interest. A company joined to several rows, such as two industries,
// counts once for each.
const CompanyStatistic kCompanyStatistics[] = {
    {"gr Companies by countries",
     "SELECT Count(cm_Company.ID) AS AValue, cm_Country.Name  FROM cm_Country RIGHT OUTER JOIN cm_Company ON "
     "cm_Country.ID = cm_Company.Country_id ",
     " GROUP BY cm_Country.Name  ORDER BY 1 DESC"},
    {"gr Companies by region",
     "SELECT Count(cm_Company.ID) AS AValue, cm_Region.Name  FROM cm_Region RIGHT OUTER JOIN cm_Company ON "
     "cm_Region.ID = cm_Company.Region_id ",
     " GROUP BY cm_Region.Name  ORDER BY 1 DESC"},
    {"gr Companies by cities",
     "SELECT Count(cm_Company.ID) AS AValue, cm_City.Name  FROM cm_City RIGHT OUTER JOIN cm_Company ON "
     "cm_City.ID = cm_Company.City_id ",
     " GROUP BY cm_City.Name  ORDER BY 1 DESC"},
    {"gr Companies by industries",
     "SELECT Count(cm_Company.ID) AS AValue, cm_Industry.Name   FROM cm_Industry RIGHT JOIN (cm_Company LEFT "
     "JOIN cm_CompanyActivity ON cm_Company.ID = cm_CompanyActivity.Company_id) ON cm_Industry.ID = "
     "cm_CompanyActivity.Industry_id ",
     "  GROUP BY cm_Industry.Name   ORDER BY 1 DESC"},
    {"gr Companies by activitytypes",
     "SELECT Count(cm_Company.ID) AS AValue, cm_ActivityType.Name   FROM cm_ActivityType RIGHT JOIN (cm_Company "
     "LEFT JOIN cm_CompanyActivity ON cm_Company.ID = cm_CompanyActivity.Company_id) ON cm_ActivityType.id = "
     "cm_CompanyActivity.ActivityType_id ",
     "  GROUP BY cm_ActivityType.Name   ORDER BY 1 DESC"},
    {"gr Companies by sources",
     "SELECT Count(cm_Company.ID) AS AValue, cm_Source.Name   FROM (cm_CompanySource RIGHT JOIN cm_Company ON "
     "cm_CompanySource.Subj_id = cm_Company.ID) LEFT JOIN cm_Source ON cm_CompanySource.Source_id = cm_Source.ID ",
     "  GROUP BY cm_Source.Name   ORDER BY 1 DESC"},
    {"gr Companies by groups",
     "SELECT Count(cm_Company.ID) AS AValue, cm_CompanyGroup.Name   FROM cm_CompanyGroup RIGHT JOIN (cm_Company "
     "LEFT JOIN cm_CompanyInGroup ON cm_Company.ID = cm_CompanyInGroup.Company_id) ON cm_CompanyGroup.ID = "
     "cm_CompanyInGroup.CompanyGroup_id ",
     "  GROUP BY cm_CompanyGroup.Name   ORDER BY 1 DESC"},
    {"gr Companies loyality",
     "SELECT Count(cm_Company.ID) AS AValue, cm_LoyaltyType.Name  FROM (cm_CompanyLoyalty RIGHT JOIN cm_Company "
     "ON cm_CompanyLoyalty.Subj_id = cm_Company.ID) LEFT JOIN cm_LoyaltyType ON cm_CompanyLoyalty.Loyalty_id = "
     "cm_LoyaltyType.id ",
     " GROUP BY cm_LoyaltyType.Name  ORDER BY 1 DESC"},
    {"gr Companies by managers",
     "SELECT Count(cm_Company.ID) AS AValue, cm_Contact.Name AS Name   FROM cm_Company LEFT JOIN cm_Contact ON "
     "cm_Company.AccountManager_id = cm_Contact.ID ",
     "  GROUP BY cm_Contact.Name  ORDER BY 1 DESC"},
    {"gr Companies by types",
     "SELECT Count(cm_Company.ID) AS AValue, cm_CompanyType.Name  FROM cm_CompanyType RIGHT OUTER JOIN cm_Company "
     "ON cm_CompanyType.ID = cm_Company.CompanyType_id ",
     " GROUP BY cm_CompanyType.Name  ORDER BY 1 DESC"},
    {"gr What buy in our company",
     "SELECT Count(cm_Company.ID) AS AValue, cm_ProductGroup.Name  FROM (cm_CompanyProductInterest INNER JOIN "
     "cm_Company ON cm_CompanyProductInterest.Subj_id = cm_Company.ID) INNER JOIN cm_ProductGroup ON "
     "cm_CompanyProductInterest.ProductGroup_id = cm_ProductGroup.id ",
     " GROUP BY cm_ProductGroup.Name  ORDER BY 1 DESC"},
};

// The order is that of the cases in TfmSaleGraph::StatisticSql: 0 to 2 add up projects, 3 and 4
// the products in them.
const char* const kSaleItems[] = {"gr Project by types", "gr Project by status", "gr Project by managers",
                                  "gr Products in projects", "gr Group of products in projects"};

// "WHERE (filter) AND (extra)": a filter with OR keeps its own meaning.
QString combinedWhere(const QString& where, const QString& extra)
{
    // AND binds tighter than OR, hence the brackets: "WHERE a = 1 OR b = 2" with the extra "c = 3"
    // becomes "WHERE (a = 1 OR b = 2) AND (c = 3)". The leading WHERE is cut off because the
    // result brings its own.
    QString filter = where.trimmed();
    if (filter.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
        filter = filter.mid(5).trimmed();
    if (filter.isEmpty())
        return QStringLiteral(" WHERE ") + extra + u' ';
    return QStringLiteral(" WHERE (") + filter + QStringLiteral(") AND (") + extra + QStringLiteral(") ");
}

} // namespace

TfmCompanyGraph::TfmCompanyGraph(QWidget* parent)
    : TfmGraphTemplate(parent)
{
    QStringList items;
    for (const CompanyStatistic& s : kCompanyStatistics)
        items << QLatin1String(s.caption);
    setItems(items);
}

QString TfmCompanyGraph::StatisticSql(int item) const
{
    // An item outside 0 to 10 takes the nearest entry, so -1 gives the countries and the index
    // never leaves the table.
    const CompanyStatistic& s = kCompanyStatistics[std::clamp(item, 0, 10)];
    // The blanks keep the clause from running into the halves around it.
    QString where = u' ' + WhereClause + u' ';
    if (item == 6) {
        // only others' private groups are left out
        const QString visible = QStringLiteral("(cm_CompanyGroup.IsPrivate = 0) or (cm_CompanyGroup.Owner_id = :GraphUserID)");
        where = combinedWhere(WhereClause, visible);
    }
    return QLatin1String(s.first) + where + QLatin1String(s.grouping);
}

void TfmCompanyGraph::RefreshChart()
{
    const int item = graphList()->currentIndex();
    if (item < 0)
        return;
    // The user's parameter goes along with every statistic though only the groups statement names
    // it, as FillChart passes over names a statement does not use.
    FillChart(StatisticSql(item), chosenText(), true, StatisticParams());
}

TSQLParamList TfmCompanyGraph::StatisticParams()
{
    return {{QStringLiteral("GraphUserID"), CurrentUserID}};
}

// The list is filled and Count is checked before any signal is connected here, so building the
// page runs no query and no handler meets a button that does not exist yet.
TfmSaleGraph::TfmSaleGraph(QWidget* parent)
    : TfmGraphTemplate(parent)
{
    QStringList items;
    for (const char* item : kSaleItems)
        items << QLatin1String(item);
    setItems(items);
    topPanel()->parentWidget()->setFixedHeight(41);
    m_count = new QRadioButton(TranslateText(QStringLiteral("gr Count")), this);
    m_amount = new QRadioButton(TranslateText(QStringLiteral("gr Amount and Potential")), this);
    m_count->setChecked(true);
    // Place 0 is the list, so the two buttons land between it and the Print button.
    topPanel()->insertWidget(1, m_count);
    topPanel()->insertWidget(2, m_amount);
    // A switch makes both buttons signal, one going off and one coming on; answering only the
    // latter draws the chart once.
    const auto refresh = [this](bool on) {
        if (on)
            runCommand(this, [&] { RefreshChart(); });
    };
    connect(m_count, &QRadioButton::toggled, this, refresh);
    connect(m_amount, &QRadioButton::toggled, this, refresh);
    connect(graphList(), &QComboBox::currentIndexChanged, this, [this](int item) {
        m_amount->setEnabled(item >= 0 && item <= 2);
    });
}

// Works through the button's toggled signal, so a change of mode redraws the chart at once; asking
// for the mode already set does nothing.
void TfmSaleGraph::setAmountMode(bool amount)
{
    (amount ? m_amount : m_count)->setChecked(true);
}

// X goes into the text as it stands, so it has to be an aggregate over the joined tables that fits
// the GROUP BY. Every statement sorts by name, not by value: in amount mode RefreshChart runs the
// same statement with two expressions, and FillChart pairs the rows by position.
QString TfmSaleGraph::StatisticSql(int item, const QString& X) const
{
    const QString W = u' ' + WhereClause + u' ';
    switch (item) {
    case 0:
        return QStringLiteral("SELECT ") + X
            + QStringLiteral(" AS AValue, cm_SaleType.Name   FROM (cm_SaleState RIGHT JOIN cm_Sale ON cm_SaleState.ID = "
                             "cm_Sale.SaleState_id) INNER JOIN cm_SaleType ON cm_Sale.SaleType_id = cm_SaleType.id ")
            + W + QStringLiteral("  GROUP BY cm_SaleType.Name   ORDER BY cm_SaleType.Name");
    case 1:
        return QStringLiteral("SELECT ") + X
            + QStringLiteral(" AS AValue, cm_SaleState.Name FROM cm_SaleState INNER JOIN cm_Sale ON cm_SaleState.ID = "
                             "cm_Sale.SaleState_id ")
            + W + QStringLiteral("GROUP BY cm_SaleState.Name ORDER BY cm_SaleState.Name");
    // The outer joins keep a project without a responsible contact; its bar is labelled with a
    // dash.
    case 2:
        return QStringLiteral("SELECT ") + X
            + QStringLiteral(" AS AValue, cm_Contact.Name AS Name FROM cm_SaleState RIGHT JOIN (cm_Sale LEFT JOIN "
                             "cm_Contact ON cm_Sale.Responsible_id = cm_Contact.ID) ON cm_SaleState.ID = "
                             "cm_Sale.SaleState_id ")
            + W + QStringLiteral("GROUP BY cm_Contact.Name ORDER BY cm_Contact.Name ");
    case 3:
        // the products' statistics cover every project, whatever the filter
        return QStringLiteral(" SELECT ") + X
            + QStringLiteral(" AS AValue, cm_Product.Name  FROM (cm_SaleState RIGHT JOIN cm_Sale ON cm_SaleState.ID = "
                             "cm_Sale.SaleState_id) INNER JOIN (cm_Product INNER JOIN cm_ProductInSale ON "
                             "cm_Product.ID = cm_ProductInSale.Product_id) ON cm_Sale.ID = cm_ProductInSale.Sale_id "
                             "  GROUP BY cm_Product.Name  ORDER BY cm_Product.Name");
    // Any other number ends here too. The sub-select pairs each product with the names of its
    // groups and is itself called cm_ProductGroup, which the outer statement reads from. A product
    // in two groups adds to both; one in no group is left out.
    default:
        return QStringLiteral(" SELECT ") + X
            + QStringLiteral(" AS AValue, cm_ProductGroup.Name  FROM (cm_SaleState RIGHT JOIN (cm_Sale INNER JOIN "
                             "(cm_Product INNER JOIN cm_ProductInSale ON cm_Product.ID = cm_ProductInSale.Product_id) "
                             "ON cm_Sale.ID = cm_ProductInSale.Sale_id) ON cm_SaleState.ID = cm_Sale.SaleState_id) "
                             "      INNER JOIN (select cm_ProductInGroup.Product_id, cm_ProductGroup.Name from "
                             "cm_ProductInGroup inner join cm_ProductGroup on cm_ProductInGroup.Group_id = "
                             "cm_ProductGroup.id) as cm_ProductGroup ON cm_Product.id = cm_ProductGroup.Product_id "
                             "  GROUP BY cm_ProductGroup.Name  ORDER BY cm_ProductGroup.Name");
    }
}

void TfmSaleGraph::RefreshChart()
{
    const int item = graphList()->currentIndex();
    if (item < 0)
        return;
    const bool products = item >= 3;
    const bool amount = m_amount->isChecked() && m_amount->isEnabled();
    if (!amount) {
        FillChart(StatisticSql(item, products ? QStringLiteral("SUM(cm_ProductInSale.Quantity)")
                                              : QStringLiteral("Count(cm_Sale.ID)")),
                  chosenText(), true);
        return;
    }
    // The first call clears the chart, the second lays the potential over the amount. An amount of
    // 1000 with a probability of 40 gives a potential of 400, drawn narrower and darker inside the
    // bar of 1000.
    FillChart(StatisticSql(item, products ? QStringLiteral("SUM(cm_ProductInSale.AmountWithTax)")
                                          : QStringLiteral("Sum(cm_Sale.AmountWithTax)")),
              chosenText(), true);
    FillChart(StatisticSql(item, products ? QStringLiteral("SUM(cm_ProductInSale.AmountWithTax*cm_Sale.Probability/100)")
                                          : QStringLiteral("Sum(cm_Sale.AmountWithTax*cm_Sale.Probability/100)")),
              chosenText(), false);
}

} // namespace vcrm
