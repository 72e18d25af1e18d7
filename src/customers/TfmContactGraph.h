#pragma once

#include "framework/addinfo/TfmGraphTemplate.h"

namespace vcrm {

// Eleven statistics of the contacts the Contacts section lists: the section's
// condition (WhereClause, its values in WhereParams) is written against
// cm_Contact as the counted contact in every statement.
class TfmContactGraph : public TfmGraphTemplate
{
    Q_OBJECT

public:
    explicit TfmContactGraph(QWidget* parent = nullptr);
    void RefreshChart() override;
    // The statement of statistic `item` (0 to 10) for the current WhereClause;
    // the groups statistic names the user as :GraphUserID (StatisticParams).
    QString StatisticSql(int item) const;
    static TSQLParamList StatisticParams();
};

} // namespace vcrm
