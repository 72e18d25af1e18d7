/*
 * Adds contacts or companies to a campaign's audience with a single INSERT ... SELECT.
 * AudienceInsert only builds the text and its parameters, and AddAudience runs them in a
 * transaction. An empty statement is the signal for "nobody to add" and stops AddAudience before
 * it touches the database. For a dynamic group, DynamicGroupCondition can render the stored filter
 * into the condition that a request carries in DynamicCondition.
 */
#include "marketing/MarketingAudience.h"

#include "core/TdmModify.h"

#include "framework/groups/TfmSectionFilterTemplate.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QStringList>
#include <QWidget>

namespace vcrm {

namespace {

// The parameter names carry a prefix of their own because a dynamic group's condition brings its
// parameters into the same statement; a shared name would mix up the values.
const QString kEvent = QStringLiteral("Audience_Event_id");
const QString kGroup = QStringLiteral("Audience_Group_id");

// " IN (:Audience_Id0, :Audience_Id1 ...)" with the ids bound.
QString idList(const QList<qint64>& Ids, TSQLParamList& Params)
{
    // Returns the placeholders only; the caller writes the brackets. For the ids 7 and 9 the
    // result is ":Audience_Id0, :Audience_Id1", and two parameters with those values are appended
    // to Params.
    QStringList names;
    for (int i = 0; i < Ids.size(); ++i) {
        const QString name = QStringLiteral("Audience_Id%1").arg(i);
        names << u':' + name;
        Params.append({name, QVariant(qlonglong(Ids.at(i)))});
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

TSQLBoundText AudienceInsert(qint64 EventId, const TAudienceRequest& Request)
{
    TSQLBoundText s;
    // This one flag picks the column, the table and the link table for both kinds of source, so
    // contacts and companies share the code below.
    const bool contacts =
        Request.Source == TAudienceSource::ContactGroup || Request.Source == TAudienceSource::Contacts;
    const QString column = contacts ? QStringLiteral("Contact_id") : QStringLiteral("Company_id");
    // The inner IS NOT NULL is essential. A company member has a null Contact_id, and in SQL a NOT
    // IN over a list holding a null is not true for any row, so one company in the campaign would
    // keep every new contact out.
    const QString notYet = QStringLiteral(" NOT IN (SELECT cm_EventMember.%1 FROM cm_EventMember "
                                          "WHERE cm_EventMember.MarketingEvent_id = :%2 "
                                          "AND cm_EventMember.%1 IS NOT NULL)")
                               .arg(column, kEvent);
    const QString insert = QStringLiteral("INSERT INTO cm_EventMember (Contact_id, Company_id, MarketingEvent_id, "
                                          "HasResponse) ");
    // The column that does not apply is written as NULL, and HasResponse starts at 0.
    const QString values = contacts ? QStringLiteral("SELECT %1, NULL, :%2, 0 ") : QStringLiteral("SELECT NULL, %1, :%2, 0 ");
    s.Params.append({kEvent, QVariant(qlonglong(EventId))});
    switch (Request.Source) {
    case TAudienceSource::ContactGroup:
    case TAudienceSource::CompanyGroup: {
        if (Request.GroupId < 1)
            return {};
        if (Request.Dynamic) {
            // an empty stored filter adds nobody
            if (Request.DynamicCondition.IsEmpty())
                return {};
            const QString table = contacts ? QStringLiteral("cm_Contact") : QStringLiteral("cm_Company");
            // The brackets around the condition keep an OR inside it from bypassing the "not yet a
            // member" test. The condition is appended after arg() has run, so a percent sign in it
            // is not taken for a place marker.
            s.Text = insert + values.arg(table + QStringLiteral(".id"), kEvent) + QStringLiteral("FROM ") + table
                     + QStringLiteral(" WHERE ") + table + QStringLiteral(".id") + notYet + QStringLiteral(" AND (")
                     + Request.DynamicCondition.Text + u')';
            AppendSQLParams(s.Params, Request.DynamicCondition.Params);
            return s;
        }
        const QString link = contacts ? QStringLiteral("cm_ContactInGroup") : QStringLiteral("cm_CompanyInGroup");
        const QString groupColumn = contacts ? QStringLiteral("Group_id") : QStringLiteral("CompanyGroup_id");
        const QString member = link + u'.' + (contacts ? QStringLiteral("Contact_id") : QStringLiteral("Company_id"));
        // A static group is read from its link table alone; the contact or company table is not
        // joined.
        s.Text = insert + values.arg(member, kEvent) + QStringLiteral("FROM ") + link + QStringLiteral(" WHERE ") + link
                 + u'.' + groupColumn + QStringLiteral(" = :") + kGroup + QStringLiteral(" AND ") + member + notYet;
        s.Params.append({kGroup, QVariant(qlonglong(Request.GroupId))});
        return s;
    }
    case TAudienceSource::Contacts:
    case TAudienceSource::Companies: {
        // an empty pick adds nobody (never an empty IN list)
        if (Request.Ids.isEmpty())
            return {};
        const QString table = contacts ? QStringLiteral("cm_Contact") : QStringLiteral("cm_Company");
        s.Text = insert + values.arg(table + QStringLiteral(".id"), kEvent) + QStringLiteral("FROM ") + table
                 + QStringLiteral(" WHERE ") + table + QStringLiteral(".id IN (") + idList(Request.Ids, s.Params)
                 + QStringLiteral(") AND ") + table + QStringLiteral(".id") + notYet;
        return s;
    }
    }
    return {};
}

int AddAudience(Connection& Db, qint64 EventId, const TAudienceRequest& Request)
{
    const TSQLBoundText statement = AudienceInsert(EventId, Request);
    if (EventId < 1 || statement.IsEmpty())
        return 0;
    qint64 added = 0;
    // The commit comes last, so it is not reached when binding or executing throws. The row count
    // leaves the lambda through the captured variable.
    const auto write = [&] {
        Transaction transaction(Db);
        SqlQuery q(&Db);
        q.setSql(statement.Text);
        BindSQLParams(q, statement.Params);
        added = q.execSql();
        transaction.commit();
    };
    // the campaign another user deleted meanwhile is said by name
    WriteReferring(QStringLiteral("cm_EventMember"), {{QStringLiteral("MarketingEvent_id"), EventId}}, write);
    return int(added);
}

TSQLBoundText DynamicGroupCondition(int SectionId, const DataSet& GroupRow)
{
    // a hidden filter box of its own, so the sections' boxes are not touched
    QWidget holder;
    // Declared after its parent so that it is destroyed first; in the other order the parent would
    // delete a child that lives on the stack.
    TfmSectionFilterTemplate filter(&holder, nullptr);
    // The section is set and the box built before the stored filter is loaded, and the condition
    // is read only after Apply. It is returned by value, so it outlives the temporary filter.
    filter.SetSectionId(SectionId);
    filter.SetupFilterBox();
    filter.LoadFromField(GroupRow, QStringLiteral("Filter"));
    filter.Apply();
    return filter.GetFilterCondition();
}

} // namespace vcrm
