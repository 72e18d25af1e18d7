#pragma once

#include "platform/util/Money.h"

namespace vcrm {

class Field;
class Param;

// Money, rates and percents between a field (or parameter) and the
// four-decimal Money: the stored number read as the decimal it stands for
// (Null reads as 0; a text column is read as written), and written as the
// column's stored form. Throws Error when the value does not convert.
Money FieldAsMoney(const Field& field);
void SetFieldMoney(Field& field, Money value);
// Bound as the double nearest to the value, the money columns' stored form.
void SetParamMoney(Param& param, Money value);

} // namespace vcrm
