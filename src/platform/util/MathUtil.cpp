#include "platform/util/MathUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcrm {

qint64 bankersRound(double value)
{
    return qint64(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

double bankersRound(double value, int digits)
{
    // Going through the shortest decimal text removes binary noise such as
    // 2.675 being stored as 2.67499999...
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    const double clean = std::strtod(buffer, nullptr);
    const double scale = std::pow(10.0, digits);
    const double scaled = clean * scale;
    std::snprintf(buffer, sizeof buffer, "%.15g", scaled);
    return std::nearbyint(std::strtod(buffer, nullptr)) / scale;
}

int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const qint64 product = qint64(number) * qint64(numerator);
    qint64 quotient = product / denominator;
    const qint64 remainder = product % denominator;
    if (2 * std::llabs(remainder) >= std::llabs(qint64(denominator)))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return int(quotient);
}

} // namespace vcrm
