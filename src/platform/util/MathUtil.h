#pragma once

#include <QtGlobal>

namespace vcrm {

// Rounds to the nearest integer, halves to even (the platform's Round).
qint64 bankersRound(double value);
// Rounds to `digits` decimal places, halves to even, on the decimal value the
// user sees (1.005 is treated as the decimal 1.005, not its binary neighbour).
double bankersRound(double value, int digits);

// (number * numerator) / denominator with a 64-bit intermediate, rounded half
// away from zero; -1 when the denominator is 0, as the platform's MulDiv does.
int mulDiv(int number, int numerator, int denominator);

} // namespace vcrm
