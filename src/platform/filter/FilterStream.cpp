/*
 * Converts filter conditions to versioned JSON text and back, and exchanges keys inside such text.
 * SaveFilterStream writes a condition with its field's type name beside the values;
 * LoadFilterStream checks these against the model it is given and returns the conditions, leaving
 * the model unchanged. RekeyFilterStream works on the JSON alone and needs no model. valueToJson
 * and valueFromJson are a pair: a change to how one writes a type needs the matching change in the
 * other.
 */
#include "platform/filter/FilterStream.h"

#include "platform/filter/FilterOperators.h"
#include "platform/filter/FilterValues.h"
#include "platform/i18n/TranslateText.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace vcrm {

namespace {

// Written on saving and compared on loading and rekeying; with another text here, filters already
// stored would be refused.
const QString kFormat = QStringLiteral("vcrm-filter");

// JSON has no date or time type, so these become text, to the second; milliseconds are dropped. A
// lookup key keeps its own kind, number or text, because the data type does not tell which it is.
QJsonValue valueToJson(FilterDataType type, const QVariant& v)
{
    switch (type) {
    case FilterDataType::Integer:
        return QJsonValue(v.toLongLong());
    case FilterDataType::Float:
        return QJsonValue(v.toDouble());
    case FilterDataType::Date:
        return v.toDate().toString(Qt::ISODate);
    case FilterDataType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case FilterDataType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FilterDataType::Boolean:
        return v.toBool();
    case FilterDataType::Lookup:
    case FilterDataType::ExtLookup:
        return QJsonValue::fromVariant(v);
    default:
        return v.toString();
    }
}

// A value of the wrong JSON kind becomes an invalid QVariant, which NormaliseFilterValue then
// refuses. Dates and times stay text here and are parsed there.
QVariant valueFromJson(FilterDataType type, const QJsonValue& j)
{
    switch (type) {
    case FilterDataType::Integer:
        return j.isDouble() ? QVariant(j.toInteger()) : QVariant();
    case FilterDataType::Float:
        return j.isDouble() ? QVariant(j.toDouble()) : QVariant();
    case FilterDataType::Boolean:
        return j.isBool() ? QVariant(j.toBool()) : QVariant();
    case FilterDataType::Text:
    case FilterDataType::Memo:
    case FilterDataType::Date:
    case FilterDataType::DateTime:
    case FilterDataType::Time:
        return j.isString() ? QVariant(j.toString()) : QVariant();
    default:
        return j.toVariant();
    }
}

// Builds a fresh result with ok false and no items, so conditions read before the failing one are
// dropped with it.
FilterStreamResult refused(const QString& why)
{
    FilterStreamResult r;
    r.error = TranslateText(QStringLiteral("The stored filter cannot be used: %1")).arg(why);
    return r;
}

} // namespace

QByteArray SaveFilterStream(const FilterModel& model)
{
    if (model.isEmpty())
        return QByteArray();
    QJsonArray conditions;
    for (const FilterCondition& c : model.items()) {
        const FilterField* field = model.findField(c.field);
        // A condition whose field the model lacks is still written, under the type name of
        // Unknown, rather than left out without notice.
        const FilterDataType fieldType = field ? field->type : FilterDataType::Unknown;
        const FilterDataType valueType = FilterValueType(c.op, fieldType);
        QJsonArray values;
        for (const QVariant& v : c.values)
            values.append(valueToJson(valueType, v));
        QJsonObject o;
        o.insert(QStringLiteral("field"), c.field);
        o.insert(QStringLiteral("type"), FilterDataTypeKey(fieldType));
        o.insert(QStringLiteral("op"), FilterOperatorKey(c.op));
        o.insert(QStringLiteral("join"), c.orJoin ? QStringLiteral("or") : QStringLiteral("and"));
        o.insert(QStringLiteral("level"), c.level);
        o.insert(QStringLiteral("values"), values);
        if (!c.captions.isEmpty())
            o.insert(QStringLiteral("captions"), QJsonArray::fromStringList(c.captions));
        conditions.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kFilterStreamVersion);
    root.insert(QStringLiteral("conditions"), conditions);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

FilterStreamResult LoadFilterStream(const QByteArray& bytes, const FilterModel& model)
{
    if (bytes.isEmpty())
        return {true, {}, {}};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // An invalid document gives an empty object, so this can be taken before the parse error is
    // checked.
    const QJsonObject root = doc.object();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()
        || root.value(QStringLiteral("format")).toString() != kFormat)
        return refused(TranslateText(QStringLiteral("it is not a filter of this program or it is damaged")));
    // A missing or non-numeric version reads as -1 and is refused like any other number that
    // differs from kFilterStreamVersion.
    if (root.value(QStringLiteral("version")).toInt(-1) != kFilterStreamVersion)
        return refused(TranslateText(QStringLiteral("it was stored by another version (%1)"))
                           .arg(root.value(QStringLiteral("version")).toVariant().toString()));
    const QJsonValue list = root.value(QStringLiteral("conditions"));
    if (!list.isArray())
        return refused(TranslateText(QStringLiteral("it is damaged")));
    QList<FilterCondition> items;
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject o = entry.toObject();
        FilterCondition c;
        c.field = o.value(QStringLiteral("field")).toString();
        // The field has to be found first: the type, operator and value checks below all depend on
        // it.
        const FilterField* field = model.findField(c.field);
        if (!field)
            return refused(TranslateText(QStringLiteral("the field %1 is no longer offered")).arg(c.field));
        if (o.value(QStringLiteral("type")).toString() != FilterDataTypeKey(field->type))
            return refused(TranslateText(QStringLiteral("the field %1 changed its type")).arg(field->caption));
        const auto op = FilterOperatorFromKey(o.value(QStringLiteral("op")).toString());
        // An operator with a known key is still refused if the field's type does not offer it.
        if (!op || !FilterOperatorApplies(*op, field->type))
            return refused(TranslateText(QStringLiteral("it is damaged")));
        c.op = *op;
        const QString join = o.value(QStringLiteral("join")).toString();
        if (join != u"and" && join != u"or")
            return refused(TranslateText(QStringLiteral("it is damaged")));
        c.orJoin = join == u"or";
        // A missing level, or one that is not a whole number, becomes -1 and is refused together
        // with negative ones.
        c.level = o.value(QStringLiteral("level")).toInt(-1);
        if (c.level < 0)
            return refused(TranslateText(QStringLiteral("it is damaged")));
        // The operator decides how the values are read: "on date" on a date-time field expects a
        // day, not a date-time.
        const FilterDataType valueType = FilterValueType(c.op, field->type);
        for (const QJsonValue& j : o.value(QStringLiteral("values")).toArray()) {
            const auto v = NormaliseFilterValue(valueType, valueFromJson(valueType, j));
            if (!v)
                return refused(TranslateText(QStringLiteral("a value of %1 is damaged")).arg(field->caption));
            c.values << *v;
        }
        const int wanted = FilterOperatorValueCount(c.op);
        // An operator with a fixed count needs exactly that many values, a list operator at least
        // one. A missing "values" reads as an empty array, so it passes only where the operator
        // takes none.
        if (wanted == kFilterValueList ? c.values.isEmpty() : c.values.size() != wanted)
            return refused(TranslateText(QStringLiteral("a value of %1 is damaged")).arg(field->caption));
        for (const QJsonValue& j : o.value(QStringLiteral("captions")).toArray())
            c.captions << j.toString();
        items << c;
    }
    return {true, items, {}};
}

QByteArray RekeyFilterStream(const QByteArray& bytes, const QString& field, const QHash<qint64, qint64>& keys)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    QJsonObject root = doc.object();
    const QJsonValue list = root.value(QStringLiteral("conditions"));
    if (root.value(QStringLiteral("format")).toString() != kFormat
        || root.value(QStringLiteral("version")).toInt(-1) != kFilterStreamVersion || !list.isArray())
        return {};
    QJsonArray conditions = list.toArray();
    bool changed = false;
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        // The JSON getters return copies, so a new key has to be written back step by step: into
        // values, condition, conditions and finally root.
        QJsonObject condition = conditions.at(i).toObject();
        if (condition.value(QStringLiteral("field")).toString() != field)
            continue;
        QJsonArray values = condition.value(QStringLiteral("values")).toArray();
        bool rekeyed = false;
        for (qsizetype v = 0; v < values.size(); ++v) {
            // a key is stored as a number, or as its text when the list gave text
            const QJsonValue value = values.at(v);
            // Only whole numbers count as keys: for 2.5 toInteger() gives 0, which differs from
            // 2.5. For text, toLongLong() sets the flag, so "abc" is left alone.
            bool whole = value.isDouble() && value.toDouble() == double(value.toInteger());
            const qint64 id = value.isDouble() ? value.toInteger() : value.toString().toLongLong(&whole);
            const auto key = keys.constFind(id);
            // Each value is looked up once, by its old key, so a swap works: with 1 to 2 and 2 to
            // 1, the values 1, 2 become 2, 1. A key mapped to itself is no change.
            if (!whole || key == keys.constEnd() || *key == id)
                continue;
            // The new key keeps the stored kind: with 5 to 9, the number 5 becomes 9 and the text
            // "5" becomes "9".
            values[v] = value.isDouble() ? QJsonValue(*key) : QJsonValue(QString::number(*key));
            rekeyed = true;
        }
        if (!rekeyed)
            continue;
        condition.insert(QStringLiteral("values"), values);
        conditions[i] = condition;
        changed = true;
    }
    if (!changed)
        return {};
    root.insert(QStringLiteral("conditions"), conditions);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace vcrm
