/*
 * Converts between Money and stored values. Reading goes by the type the stored value really has,
 * writing by the type the field declares.
 */
#include "platform/data/MoneyField.h"

#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/util/Error.h"

namespace vcrm {

Money FieldAsMoney(const Field& field)
{
    const QVariant& stored = field.storedValue();
    if (!stored.isValid())
        return {};
    switch (stored.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return Money::fromInt(stored.toLongLong());
    case QMetaType::Double:
        return Money::fromDouble(stored.toDouble());
    case QMetaType::QString:
        // Text that does not parse leaves the switch and meets the same error as an unsuitable
        // type.
        if (const auto m = Money::parse(stored.toString()))
            return *m;
        break;
    default:
        break;
    }
    throw Error(QStringLiteral("The value \"%1\" of the field %2 is not an amount")
                    .arg(stored.toString(), field.fieldName()));
}

void SetFieldMoney(Field& field, Money value)
{
    switch (field.dataType()) {
    case FieldType::String:
    case FieldType::Memo:
        field.setAsString(value.toString());
        break;
    case FieldType::Integer:
        // Rounding comes first because the integer division cuts off decimals: 12.6 becomes 13,
        // where the division alone would give 12.
        field.setAsInteger(value.rounded(0).units() / Money::Scale);
        break;
    default:
        field.setAsFloat(value.toDouble());
        break;
    }
}

void SetParamMoney(Param& param, Money value)
{
    param.setAsFloat(value.toDouble());
}

} // namespace vcrm
