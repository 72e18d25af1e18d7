#pragma once

#include <QString>

namespace vcrm {

// The system setting PhoneMask is an edit mask of the older form
// "mask;keep literals;blank", in which 0 is a required digit, 9 an optional
// digit, # a digit or sign, L/l a letter, A/a a letter or digit, C/c any
// character, \ makes the next character a literal and ! only trims blanks.

// The same mask as a QLineEdit input mask (its own letters and blank), or
// empty for an empty mask.
QString PhoneInputMask(const QString& EditMask);

// Whether a phone typed under EditMask fills every digit place of the mask
// (0 and 9). An empty phone (no digit typed) and an empty mask always do.
bool PhoneFillsMask(const QString& EditMask, const QString& Phone);

} // namespace vcrm
