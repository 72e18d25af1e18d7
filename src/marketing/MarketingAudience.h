#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QList>

namespace vcrm {

class Connection;
class DataSet;

// Where new members of a campaign's target audience come from.
enum class TAudienceSource { ContactGroup, CompanyGroup, Contacts, Companies };

struct TAudienceRequest
{
    TAudienceSource Source = TAudienceSource::ContactGroup;
    qint64 GroupId = 0;        // a group source
    bool Dynamic = false;      // the group is dynamic: DynamicCondition gives its members
    TSQLBoundText DynamicCondition; // on cm_Contact or cm_Company; empty: nobody
    QList<qint64> Ids;         // the picked contacts or companies
};

// The statement adding the members of a request to a campaign's audience,
// each contact or company once (those already in it are skipped), every
// value bound. Empty when the request adds nobody (no pick, no group).
TSQLBoundText AudienceInsert(qint64 EventId, const TAudienceRequest& Request);

// Runs the request's statement in one transaction; returns the rows added.
int AddAudience(Connection& Db, qint64 EventId, const TAudienceRequest& Request);

// The members of a dynamic contact (SectionId 2) or company (1) group: its
// stored filter (the "Filter" blob of GroupRow) rendered with bound values in
// a filter of its own; the sections' own filters stay as they are. Empty
// when the group stores no filter.
TSQLBoundText DynamicGroupCondition(int SectionId, const DataSet& GroupRow);

} // namespace vcrm
