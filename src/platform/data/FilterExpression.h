#pragma once

#include "platform/data/FieldType.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vcrm {

class DataSet;

// A dataset filter text: comparisons of fields with literals joined by AND,
// OR, NOT and parentheses, as the program writes them ("IsWorker=1",
// " group_id = 5", "not (IsFiltered = 1)", "Name = 'A''s'", "x is null").
// Operators = <> != < > <= >=; texts in single quotes; comparisons with a
// Null value are false ("= null" and "<> null" test for Null).
class FilterExpression
{
public:
    // Throws Error describing the fault when the text is malformed.
    explicit FilterExpression(const QString& text);
    ~FilterExpression();

    // Resolves field names and converts literals to the fields' types;
    // throws Error naming the dataset and an unknown field.
    void bind(const DataSet& dataSet);
    // Evaluates on one row's stored values (after bind).
    bool matches(const QVariant* cells) const;

    struct Node;
    struct Operand
    {
        QString name;   // field name, empty for a literal
        QVariant value; // the literal (converted to the other side's type by bind)
        int field = -1;
        FieldType type = FieldType::String;
        bool isNull = false; // the literal NULL
    };

private:
    bool evaluate(int node, const QVariant* cells) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
};

} // namespace vcrm
