#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vcrm {

class SqlQuery;

// Values of named statement parameters, in the order they were added.
using TSQLParamList = QList<QPair<QString, QVariant>>;

// A piece of SQL our code wrote, with the values of its parameters (":name"
// in the text) kept beside it: a value never becomes part of the text.
struct TSQLBoundText
{
    QString Text;
    TSQLParamList Params;

    bool IsEmpty() const { return Text.trimmed().isEmpty(); }
};

// Gives every occurrence of each name in Query's text its value; a name the
// text does not use is passed over, so one list may serve several statements.
void BindSQLParams(SqlQuery& Query, const TSQLParamList& Params);

// Params followed by More; a name already present keeps its place and takes
// More's value only when both agree. Throws Error when one name is given two
// different values, since the statement could hold only one of them.
void AppendSQLParams(TSQLParamList& Params, const TSQLParamList& More);

} // namespace vcrm
