/*
 * Carries parameter values from lists to a query: AppendSQLParams merges the lists of several SQL
 * pieces, and BindSQLParams sets the merged values.
 */
#include "core/sql/TSQLBoundText.h"

#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"

namespace vcrm {

void BindSQLParams(SqlQuery& Query, const TSQLParamList& Params)
{
    for (const auto& [name, value] : Params) {
        // A name used twice in the text has two parameter objects, and both need the value.
        const int occurrences = Query.params().occurrenceCount(name);
        for (int i = 0; i < occurrences; ++i)
            Query.params().find(name, i)->setValue(value);
    }
}

void AppendSQLParams(TSQLParamList& Params, const TSQLParamList& More)
{
    for (const auto& param : More) {
        bool present = false;
        for (const auto& known : Params) {
            if (known.first.compare(param.first, Qt::CaseInsensitive) != 0)
                continue;
            // When this throws, entries of More ahead of the clashing one are already in Params.
            if (known.second != param.second)
                throw Error(QStringLiteral("The statement parameter %1 was given two values").arg(param.first));
            present = true;
        }
        if (!present)
            Params.append(param);
    }
}

} // namespace vcrm
