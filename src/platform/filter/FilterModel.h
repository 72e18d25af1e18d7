#pragma once

#include "platform/filter/FilterTypes.h"

#include <QStringList>

namespace vcrm {

// One line of a filter: a field, an operator and its values, how it joins
// the line before it on its level, and its indentation. Consecutive lines
// indented below a line form a parenthesised group joined to what precedes
// them by the first line's joiner.
struct FilterCondition
{
    QString field;
    FilterOperator op = FilterOperator::Equal;
    QVariantList values;
    // Lookup values: the captions shown for the keys (kept so that a stored
    // filter reads the same when its lookup is not at hand).
    QStringList captions;
    bool orJoin = false; // "or" with the line before it, else "and"
    int level = 0;
};

// The conditions of a filter box over the fields it offers: the editing
// operations the box performs, always leaving a filter that can be written
// as SQL (values of the right type and number, levels that form groups).
// Operations on a line out of range throw Error.
class FilterModel
{
public:
    void setFields(const QList<FilterField>& fields);
    const QList<FilterField>& fields() const { return m_fields; }
    const FilterField* findField(const QString& name) const;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const FilterCondition& at(int index) const;
    const QList<FilterCondition>& items() const { return m_items; }

    // A condition on a field with the field's first operator and default
    // values, appended (or inserted at `index`); returns its line. Throws
    // Error for a field the model does not offer.
    int addCondition(const QString& fieldName, int index = -1);
    // Another field: the operator and values are kept when they fit its type.
    void setField(int index, const QString& fieldName);
    // Another operator (one the field's type offers): values kept where they
    // fit, defaults added, extra ones dropped.
    void setOperator(int index, FilterOperator op);
    // Values checked against the operator (count) and the type (each value is
    // normalised; one that does not fit throws Error, nothing changes).
    void setValues(int index, const QVariantList& values, const QStringList& captions = {});
    void setOrJoin(int index, bool orJoin);
    void remove(int index);
    void clear();
    // Moves a line (with its level) and repairs the levels after it.
    void move(int from, int to);
    // One level deeper (never more than one below the line before it, never
    // the first line) or shallower; false when it cannot move.
    bool indent(int index);
    bool outdent(int index);

    // Replaces every line at once (a loaded filter); levels are repaired.
    void setItems(const QList<FilterCondition>& items);

    // The filter as a user reads it: "Name contains "abc" and (Pages more
    // than 100 or Pages empty)", with translated operator captions.
    QString caption() const;

private:
    FilterCondition& item(int index);
    void repairLevels();
    QList<FilterLookupItem> lookupOf(const FilterField& field) const;
    QVariantList fittedValues(const FilterField& field, FilterOperator op, const QVariantList& old) const;

    QList<FilterField> m_fields;
    QList<FilterCondition> m_items;
};

} // namespace vcrm
