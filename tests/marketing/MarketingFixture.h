#pragma once

#include "mail/MailFixture.h"

#include "marketing/MarketingModule.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

#include <memory>

namespace vcrm::test {

// The mail fixture's users, groups and companies (15 User, logged in, member
// of the public contact group 7; companies 100 Alpha, 101 Beta, 102 Gamma)
// with the marketing module and two campaigns:
//   1 "Fair" of type 1 "Exhibition" (stages 1 "Prepare" 3 days, 2 "Stand" 2
//   days, in that order), responsible 15; 2 "Letter" without a type.
class MarketingFixture : public MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        RegisterMarketingModule();
        m_marketing = std::make_unique<TdmMarketing>();
        dmMarketing = m_marketing.get();
        for (const char* sql : {
                 "insert into cm_EventType (id, Name) values (1, 'Exhibition'), (2, 'Mailing')",
                 "insert into cm_EventStage (id, Name, OrderNumber, EventType_id, AverageDuration) values "
                 "(2, 'Stand', 2, 1, 2), (1, 'Prepare', 1, 1, 3), (3, 'Letters', 1, 2, 1)",
                 "insert into cm_MarketingEvent (id, Name, EventType_id, Responsible_id, CalcCoverage, CalcResp, "
                 "PlanningCoverage) values (1, 'Fair', 1, 15, 1, 1, 0), (2, 'Letter', null, 15, 1, 1, 0)",
             })
            exec(sql);
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    void TearDown() override
    {
        dmMarketing = nullptr;
        m_marketing.reset();
        MailFixture::TearDown();
    }

    int count(const QString& sql) { return scalar(sql).toInt(); }

    std::unique_ptr<TdmMarketing> m_marketing;
};

} // namespace vcrm::test
