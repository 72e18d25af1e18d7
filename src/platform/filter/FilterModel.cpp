/*
 * Edits an ordered list of conditions against the fields on offer. Fields must be set first,
 * because adding a condition or changing its field, operator or values looks up the field's type
 * there. Type and operator together decide the type and number of values: fittedValues carries old
 * ones over or fills in defaults, while setValues rejects what does not fit. Edits that can upset
 * the nesting end in repairLevels, and caption writes the result through JoinFilterLines.
 */
#include "platform/filter/FilterModel.h"

#include "platform/filter/FilterLines.h"
#include "platform/filter/FilterOperators.h"
#include "platform/filter/FilterValues.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

namespace vcrm {

// Conditions already in the list stay, so one may name a field no longer offered; setOperator and
// setValues then throw for it.
void FilterModel::setFields(const QList<FilterField>& fields)
{
    m_fields = fields;
}

// The pointer leads into m_fields, so it must not be kept across setFields. With duplicate names
// the first one wins.
const FilterField* FilterModel::findField(const QString& name) const
{
    for (const FilterField& field : m_fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

const FilterCondition& FilterModel::at(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw Error(QStringLiteral("The filter has no condition %1").arg(index));
    return m_items[index];
}

FilterCondition& FilterModel::item(int index)
{
    return const_cast<FilterCondition&>(std::as_const(*this).at(index));
}

QList<FilterLookupItem> FilterModel::lookupOf(const FilterField& field) const
{
    return field.lookupItems ? field.lookupItems() : QList<FilterLookupItem>();
}

// Takes old values in order, skipping those that do not convert, then pads with defaults: Between
// with one usable number gives that number and a default, while an operator that wants none gives
// an empty list.
QVariantList FilterModel::fittedValues(const FilterField& field, FilterOperator op, const QVariantList& old) const
{
    const FilterDataType type = FilterValueType(op, field.type);
    const int wanted = FilterOperatorValueCount(op);
    QVariantList values;
    for (const QVariant& v : old) {
        if (wanted != kFilterValueList && values.size() >= wanted)
            break;
        if (const auto fitted = NormaliseFilterValue(type, v))
            values << *fitted;
    }
    // A list operator has no fixed count but still needs one value, as setValues also demands.
    const int least = wanted == kFilterValueList ? 1 : wanted;
    while (values.size() < least)
        values << DefaultFilterValue(type, lookupOf(field));
    return values;
}

int FilterModel::addCondition(const QString& fieldName, int index)
{
    const FilterField* field = findField(fieldName);
    if (!field)
        throw Error(TranslateText(QStringLiteral("The filter has no field %1")).arg(fieldName));
    FilterCondition c;
    c.field = fieldName;
    c.op = FilterOperatorsOf(field->type).value(0, FilterOperator::Empty);
    c.values = fittedValues(*field, c.op, {});
    if (index < 0 || index > m_items.size())
        index = int(m_items.size());
    // The new line joins the group of the line before it: inserted after a line on level 2, it
    // starts on level 2.
    if (index > 0)
        c.level = m_items[index - 1].level;
    m_items.insert(index, c);
    repairLevels();
    return index;
}

void FilterModel::setField(int index, const QString& fieldName)
{
    FilterCondition& c = item(index);
    const FilterField* field = findField(fieldName);
    if (!field)
        throw Error(TranslateText(QStringLiteral("The filter has no field %1")).arg(fieldName));
    // Must be looked up before c.field is overwritten, or it would be the new field itself.
    const FilterField* previous = findField(c.field);
    c.field = fieldName;
    if (!FilterOperatorApplies(c.op, field->type))
        c.op = FilterOperatorsOf(field->type).value(0, FilterOperator::Empty);
    // lookup keys mean nothing on another field
    const bool keepValues = previous && previous->type == field->type && field->type != FilterDataType::Lookup
                            && field->type != FilterDataType::ExtLookup;
    c.values = fittedValues(*field, c.op, keepValues ? c.values : QVariantList());
    c.captions.clear();
}

void FilterModel::setOperator(int index, FilterOperator op)
{
    FilterCondition& c = item(index);
    const FilterField* field = findField(c.field);
    if (!field || !FilterOperatorApplies(op, field->type))
        throw Error(TranslateText(QStringLiteral("The operator does not apply to this field")));
    // Compared before c.op changes. Going from Equal to OnDate on a DateTime field turns the value
    // type into Date, so the old value gives way to a default.
    const bool sameValueType = FilterValueType(op, field->type) == FilterValueType(c.op, field->type);
    c.op = op;
    c.values = fittedValues(*field, op, sameValueType ? c.values : QVariantList());
    if (c.captions.size() > c.values.size())
        c.captions = c.captions.mid(0, c.values.size());
}

void FilterModel::setValues(int index, const QVariantList& values, const QStringList& captions)
{
    FilterCondition& c = item(index);
    const FilterField* field = findField(c.field);
    if (!field)
        throw Error(TranslateText(QStringLiteral("The filter has no field %1")).arg(c.field));
    const int wanted = FilterOperatorValueCount(c.op);
    if (wanted == kFilterValueList ? values.isEmpty() : values.size() != wanted)
        throw Error(TranslateText(QStringLiteral("Wrong number of values for the condition on %1"))
                        .arg(field->caption));
    const FilterDataType type = FilterValueType(c.op, field->type);
    // Collected apart so that a throw halfway leaves the condition untouched.
    QVariantList fitted;
    for (const QVariant& v : values) {
        const auto f = NormaliseFilterValue(type, v);
        if (!f)
            throw Error(TranslateText(QStringLiteral("The value %1 does not fit the field %2"))
                            .arg(v.toString(), field->caption));
        fitted << *f;
    }
    c.values = fitted;
    c.captions = captions;
}

void FilterModel::setOrJoin(int index, bool orJoin)
{
    item(index).orJoin = orJoin;
}

void FilterModel::remove(int index)
{
    item(index);
    m_items.removeAt(index);
    repairLevels();
}

void FilterModel::clear()
{
    m_items.clear();
}

void FilterModel::move(int from, int to)
{
    item(from);
    item(to);
    m_items.move(from, to);
    repairLevels();
}

bool FilterModel::indent(int index)
{
    FilterCondition& c = item(index);
    // A line already one deeper than its predecessor is at the limit. No repair follows the step,
    // since a deeper line only loosens the limit of the next one.
    if (index == 0 || c.level > m_items[index - 1].level)
        return false;
    ++c.level;
    return true;
}

bool FilterModel::outdent(int index)
{
    FilterCondition& c = item(index);
    if (c.level == 0)
        return false;
    --c.level;
    // Lines below may now be too deep: levels 0, 1, 2 with the middle one outdented become 0, 0, 2
    // and are repaired to 0, 0, 1.
    repairLevels();
    return true;
}

void FilterModel::setItems(const QList<FilterCondition>& items)
{
    m_items = items;
    repairLevels();
}

void FilterModel::repairLevels()
{
    // a line is at most one level below the line before it; the first is on top
    for (int i = 0; i < m_items.size(); ++i) {
        // Runs front to back because each limit uses the level just repaired before it: 2, 3, 3
        // becomes 0, 1, 2.
        const int most = i == 0 ? 0 : m_items[i - 1].level + 1;
        m_items[i].level = qBound(0, m_items[i].level, most);
    }
}

QString FilterModel::caption() const
{
    const auto line = [this](int i) {
        const FilterCondition& c = m_items[i];
        const FilterField* field = findField(c.field);
        // A condition whose field is not offered can still be read, by its stored name and with
        // Unknown as its type.
        const FilterDataType type = field ? field->type : FilterDataType::Unknown;
        QString text = (field ? field->caption : c.field) + u' '
                       + TranslateText(FilterOperatorCaption(c.op, type));
        QStringList shown;
        for (int v = 0; v < c.values.size(); ++v) {
            // The captions may be fewer than the values or hold blanks; such values are formatted
            // from the value itself.
            QString s = v < c.captions.size() && !c.captions[v].isEmpty()
                            ? c.captions[v]
                            : FormatFilterValue(FilterValueType(c.op, type), c.values[v]);
            if (type == FilterDataType::Text || type == FilterDataType::Memo)
                s = u'"' + s + u'"';
            shown << s;
        }
        if (c.op == FilterOperator::Between && shown.size() == 2)
            text += u' ' + shown[0] + u' ' + TranslateText(QStringLiteral("and")) + u' ' + shown[1];
        else if (!shown.isEmpty())
            text += u' ' + shown.join(QStringLiteral(", "));
        return text;
    };
    return JoinFilterLines(m_items, line, u' ' + TranslateText(QStringLiteral("and")) + u' ',
                           u' ' + TranslateText(QStringLiteral("or")) + u' ');
}

} // namespace vcrm
