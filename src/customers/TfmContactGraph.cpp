/*
 * Offers a list of ready-made counts of contacts and draws the chosen one as a chart. Each count
 * is an SQL statement cut in two, and StatisticSql puts WhereClause between the halves, so the
 * bars cover only the contacts that condition lets through. RefreshChart passes the finished
 * statement with its parameters to FillChart. A statistic's place in the table is also its place
 * in the list, which ties captions, statements and the special case for groups together.
 */
#include "customers/TfmContactGraph.h"

#include "core/ServiceRoutines.h"

#include <QComboBox>

#include <algorithm>

namespace vcrm {

namespace {

// One statistic: `head` ends where a WHERE may follow and `tail` begins with GROUP BY, so the
// condition fits between them. The condition can name cm_Contact's columns because every head
// joins that table under its own name. Where the join goes through a link table, as for groups, a
// contact with two links counts in two bars, so the bars can add up to more than the number of
// contacts.
struct ContactStatistic
{
    const char* caption;
    const char* head;
    const char* tail;
};

// By responsible: the counted contacts are cm_Contact, so that the section's
// condition narrows them, and the responsible has an alias of his own; the
// bars are per responsible, not per name, so namesakes stay apart.
const ContactStatistic kContactStatistics[] = {
    {"gr Contacts by countries",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_Country.Name  FROM cm_Country RIGHT OUTER JOIN cm_Contact ON "
     "cm_Country.ID = cm_Contact.Country_id ",
     " GROUP BY cm_Country.Name  ORDER BY 1 DESC"},
    {"gr Contacts by regions",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_Region.Name  FROM cm_Region RIGHT OUTER JOIN cm_Contact ON "
     "cm_Region.ID = cm_Contact.Region_id ",
     " GROUP BY cm_Region.Name  ORDER BY 1 DESC"},
    {"gr Contacts by cities",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_City.Name  FROM cm_City RIGHT OUTER JOIN cm_Contact ON "
     "cm_City.ID = cm_Contact.City_id ",
     " GROUP BY cm_City.Name  ORDER BY 1 DESC"},
    {"gr Contacts by sources",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_Source.Name   FROM (cm_ContactSource RIGHT JOIN cm_Contact ON "
     "cm_ContactSource.Subj_id = cm_Contact.ID) LEFT JOIN cm_Source ON cm_ContactSource.Source_id = cm_Source.ID ",
     "  GROUP BY cm_Source.Name   ORDER BY 1 DESC"},
    {"gr Contacts by groups",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_Group.Name   FROM cm_Group RIGHT JOIN (cm_Contact LEFT JOIN "
     "cm_ContactInGroup ON cm_Contact.ID = cm_ContactInGroup.Contact_id) ON cm_Group.ID = "
     "cm_ContactInGroup.Group_id ",
     "  GROUP BY cm_Group.Name   ORDER BY 1 DESC"},
    {"gr Contacts loyalty",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_LoyaltyType.Name  FROM (cm_ContactLoyalty RIGHT JOIN cm_Contact "
     "ON cm_ContactLoyalty.Subj_id = cm_Contact.ID) LEFT JOIN cm_LoyaltyType ON cm_ContactLoyalty.Loyalty_id = "
     "cm_LoyaltyType.id ",
     " GROUP BY cm_LoyaltyType.Name  ORDER BY 1 DESC"},
    {"gr Contacts by managers",
     "SELECT Count(cm_Contact.ID) AS AValue, Responsible.Name AS Name  FROM cm_Contact LEFT JOIN cm_Contact "
     "Responsible ON cm_Contact.AccountManager_id = Responsible.ID ",
     "  GROUP BY Responsible.ID, Responsible.Name  ORDER BY 1 DESC"},
    {"gr Contacts by types",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_ContactType.Name  FROM cm_ContactType RIGHT OUTER JOIN cm_Contact "
     "ON cm_ContactType.ID = cm_Contact.ContactType_id ",
     " GROUP BY cm_ContactType.Name  ORDER BY 1 DESC"},
    {"gr Contacts by departments",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_Department.Name  FROM cm_Department RIGHT OUTER JOIN cm_Contact "
     "ON cm_Department.ID = cm_Contact.Department_id ",
     " GROUP BY cm_Department.Name  ORDER BY 1 DESC"},
    {"gr Contacts by positions",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_Position.Name  FROM cm_Position RIGHT OUTER JOIN cm_Contact ON "
     "cm_Position.ID = cm_Contact.Position_id ",
     " GROUP BY cm_Position.Name  ORDER BY 1 DESC"},
    {"gr What buy in our company",
     "SELECT Count(cm_Contact.ID) AS AValue, cm_ProductGroup.Name FROM (cm_ContactProductInterest INNER JOIN "
     "cm_ProductGroup ON cm_ContactProductInterest.ProductGroup_id = cm_ProductGroup.id) INNER JOIN cm_Contact ON "
     "cm_ContactProductInterest.Subj_id = cm_Contact.ID ",
     " GROUP BY cm_ProductGroup.Name ORDER BY 1 DESC"},
};

// The index of "gr Contacts by groups" in the table above, counted from 0. It has to be changed
// when an entry is put in or moved before that one.
constexpr int kGroupsStatistic = 4;

} // namespace

TfmContactGraph::TfmContactGraph(QWidget* parent)
    : TfmGraphTemplate(parent)
{
    setObjectName(QStringLiteral("fmContactGraph"));
    QStringList items;
    // The order is kept as it stands, since the chosen index is used directly to find the
    // statement.
    for (const ContactStatistic& s : kContactStatistics)
        items << QLatin1String(s.caption);
    setItems(items);
}

QString TfmContactGraph::StatisticSql(int item) const
{
    // An index out of range is moved to the nearest entry: with 11 entries, -1 gives the first and
    // 99 the last, index 10.
    const ContactStatistic& s = kContactStatistics[std::clamp(item, 0, int(std::size(kContactStatistics)) - 1)];
    // The spaces keep the condition from running into the halves; an empty condition leaves just
    // two blanks.
    QString where = u' ' + WhereClause + u' ';
    if (item == kGroupsStatistic) {
        // others' private groups are left out, and the section's condition
        // holds for every bar
        const QString visible =
            QStringLiteral("(cm_Group.IsPrivate = 0) or (cm_Group.Owner_id = :GraphUserID)");
        // WhereClause brings its own WHERE, so the word is added only when there is no condition.
        if (WhereClause.trimmed().isEmpty())
            where = QStringLiteral(" WHERE ") + visible + u' ';
        else
            where = u' ' + WhereClause + QStringLiteral(" AND (") + visible + QStringLiteral(") ");
    }
    return QLatin1String(s.head) + where + QLatin1String(s.tail);
}

void TfmContactGraph::RefreshChart()
{
    const int item = graphList()->currentIndex();
    // No statistic is chosen yet, so the chart stays as it is.
    if (item < 0)
        return;
    FillChart(StatisticSql(item), chosenText(), true, StatisticParams());
}

TSQLParamList TfmContactGraph::StatisticParams()
{
    // Goes with each statistic, though of the statements built here only the one by groups adds
    // :GraphUserID. The user is read at each call, not stored.
    return {{QStringLiteral("GraphUserID"), CurrentUserID}};
}

} // namespace vcrm

#include "moc_TfmContactGraph.cpp"
