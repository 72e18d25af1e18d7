#pragma once

#include "platform/script/ScriptValue.h"

#include <vector>

namespace vcrm::script {

// A non-negative number as decimal digits, rounded half away from zero on its
// 15-digit decimal form.
struct DecimalText
{
    bool negative = false;
    QString integer;  // without leading zeros, empty for 0
    QString fraction; // exactly the asked number of digits
};
DecimalText roundDecimal(double value, int decimals);

// The dialect's Format: %[index:][-][width][.precision]type with the types
// d u x e f g n m s; raises EConvertError for a format item that does not fit its argument.
QString formatString(const QString& format, const std::vector<Value>& args);
// FormatFloat's picture: 0 # . , E+ E- quoted literals and up to three sections.
QString formatFloat(const QString& picture, double value);

} // namespace vcrm::script
